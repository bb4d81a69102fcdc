#pragma once
// TEm78p451x: the EM78P451. Words travel as a 6-bit and a 7-bit half on port
// 0, strobed by lines 1-4 of register 0x12; a contact check opens every
// operation and Run offers auto-run.
#include "families/othermcu/em78/Em78Frame.h"

class QCheckBox;
class TRadioGroup;

class TEm78p451x : public TEm78TableFrame<3> {
  Q_OBJECT
 public:
  explicit TEm78p451x(QWidget* parent = nullptr);
  void StartSession() override;
  void InitDeviceTable();

  TRadioGroup* RadioGroup1 = nullptr;  // "(MS)"
  TRadioGroup* RadioGroup2 = nullptr;  // "(CLKS）"
  TRadioGroup* RadioGroup3 = nullptr;  // "(HLF)"
  QCheckBox* CheckWtd = nullptr;       // "ENWDTB"
  QCheckBox* CheckSec = nullptr;       // "PTB"
  QCheckBox* CheckBox0 = nullptr;      // "RCT"
  QCheckBox* CheckBox1 = nullptr;      // "HLP"
  QCheckBox* CheckBox2 = nullptr;      // "DEL1"
  QCheckBox* CheckBox3 = nullptr;      // "DEL0"

  void EnterProgramMode();
  // Area 0 program memory, 2 the configuration word.
  void EnterArea(int area);
  void Open(bool configArea) override;
  void NextAddress() override;
  void WriteWord(int w) override;
  void ReadWord() override;

 public slots:
  void RdConfigClick() override;
  void WtConfigClick() override;
  void CheckBox0Click() { BuildConfigWord(); }
  void CheckTYPClick() { BuildConfigWord(); }

 protected:
  void ReadLines() override;
  void WriteLines() override;
  bool OpenForProgram() override;
  bool OpenForVerify() override;
  void ToBufferLayout(unsigned char* block, int words) override;
  void AfterBitstreamReload() override;
};
