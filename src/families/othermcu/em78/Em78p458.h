#pragma once
// TEm78p458x: the EM78P458 and EM78P459 with a 32-row configuration grid (R1
// in rows 0-12, R2 in rows 16-28), kept in a ".c48" file; auto-run waits after
// each good chip.
#include "families/othermcu/em78/Em78Frame.h"

class TEm78p458x : public TEm78GridFrame {
  Q_OBJECT
 public:
  explicit TEm78p458x(QWidget* parent = nullptr);
  void StartSession() override;
  void InitDeviceTable();
  void EnterProgramMode(bool configArea) override;
  // 1 ms waits before VPP, by programmer model.
  static int SettlingWaits(int programmerModel);

 public slots:
  void RdConfigClick() override;
  void WtConfigClick() override;

 protected:
  void ShowBuiltWord() override;
  const char* OptionFileExtension() const override { return ".c48"; }
  optfile::Mode OptionFileMode() const override { return optfile::Mode::Text; }
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;
  std::vector<FormatText> FormatTexts() const override;
};

extern const char* const Em78p458BitNames[32];
