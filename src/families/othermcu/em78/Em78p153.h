#pragma once
// TEm78p153x: the EM78P153 (512 words) with a 16-row configuration grid that
// goes to the chip as two words; the configuration area also holds an ID word.
#include "families/othermcu/em78/Em78Frame.h"

class TEm78p153x : public TEm78GridFrame {
  Q_OBJECT
 public:
  explicit TEm78p153x(QWidget* parent = nullptr);
  void StartSession() override;
  void InitDeviceTable();
  void EnterProgramMode(bool configArea) override;

 public slots:
  void RdConfigClick() override;
  void WtConfigClick() override;

 protected:
  void ShowBuiltWord() override;
  void ShowConfigWord() override;
  // The ".EMC" file is written at close and not taken back into the grid (its
  // layout is shared with windows whose words mean other bits); a file found
  // at opening shows the word the window holds.
  void OptionsFromFile(const std::string&) override { ShowConfigWord(); }
};

extern const char* const Em78p153BitNames[16];
