#pragma once
// TP17c4x: the one-time-programmable PIC17C42/43/44 in their parallel mode: a
// 16-bit address/data bus, a 1 ms program pulse a word, and the sixteen
// configuration locations 0xFE00-0xFE0F programmed from eight check boxes
// (a ticked box programs its location, which clears its bit).
#include <array>
#include <string>

#include "families/pic/catalogue/PicCatalogue.h"

class QLabel;

class TP17c4x : public TPicCatalogueFrame {
  Q_OBJECT
 public:
  explicit TP17c4x(QWidget* parent = nullptr);
  ~TP17c4x() override;

  void StartSession() override;

  QLabel* Image1 = nullptr;  // the package picture, shown for the DIP40
  // Read CFG's sixteen words, two bytes each in reply order.
  std::array<unsigned char, 64> ConfigBytes{};

  void InitDeviceTable() override;
  void ProgramWord(int) override {}
  void EnterProgramMode() override;
  // Queue only.
  void Pic17LoadAddress(int a);
  void Pic17PulseLine(int n, int count);
  void Pic17ReadWord();
  // The configuration location each box programs (-1: none).
  static int BoxLocation(int box);

 public slots:
  void ReadToFileClick() override;
  void BlankClick() override;
  void WriteClick() override;
  void VerifyClick() override;
  void RdConfigClick() override;
  void WtConfigClick() override;

 protected:
  bool Guard(PicOp) override { return true; }
  int BuildConfigWord() const override { return 0; }
  void ShowConfigWord(int) override {}
  const char* OptionFileExtension() const override { return ".c48"; }
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;

 private:
  std::array<QCheckBox*, 8> Boxes() const;
  // Image1 with the named picture of the package; hidden for none.
  void ShowImage(const char* name);
  // Clear line 5, VPP and VCC off.
  void EndOperation();
  // The read loop over program memory; visit(a, block) false stops it (the
  // operation has ended). False after a short reply or a stop.
  template <typename Visit>
  bool ReadLoop(Visit visit);
  // Blank (expected nullptr: every byte 0xFF) or Verify over the read loop;
  // false after the first difference (reported, the operation ended).
  bool CompareCode(const unsigned char* expected);
};

extern TP17c4x* P17c4x;
