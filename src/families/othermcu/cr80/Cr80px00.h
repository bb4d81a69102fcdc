#pragma once
// TCr80px00x: the one-time-programmable CR80P100, CR80P200 and JS991. The
// chip's mode and clock are lines of register 0x12 whose numbers each row
// gives, its 14-bit words travel in two 7-bit halves on the row's data port.
// A single window on the kit; it keeps no option file.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TRadioGroup;

struct Cr80Row {
  const char* Name = "";
  int VppPin = 0;
  int VccPin = 0;
  int GndPin = 0;
  int LineA = 0, LineB = 0, LineC = 0, LineD = 0, LineE = 0;
  int ClockLine = 0;
  int DataPort = 0;
  int SampleCommand = 0;
  int CodeLast = 0;  // inclusive last byte of the program image
  std::uint32_t MaskLo = 0;  // contact mask, socket pin p = bit p - 1
  std::uint32_t MaskHi = 0;
};

class TCr80px00x : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TCr80px00x(QWidget* parent = nullptr);

  // --- published components -------------------------------------------------
  QPushButton* ReadToFile = nullptr;
  QPushButton* Blank = nullptr;
  QPushButton* Write = nullptr;  // "Program"
  QPushButton* Verify = nullptr;
  QPushButton* RdConfig = nullptr;  // "Statns"
  QPushButton* WtConfig = nullptr;  // "Config"
  QPushButton* Security = nullptr;
  QPushButton* WrOTProw = nullptr;  // "OTPROW"
  QPushButton* SoftSecu = nullptr;
  QGroupBox* GroupBox1 = nullptr;    // "Config"
  TRadioGroup* RadioGroup2 = nullptr;  // "Osc Mode"
  TRadioGroup* RadioGroup1 = nullptr;  // "WTD"
  TRadioGroup* RadioGroup3 = nullptr;  // "Osc Delan"
  QGroupBox* GroupBox3 = nullptr;    // "OTPROW"
  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;  // ID "3100"
  QLabel* Label3 = nullptr;
  QLineEdit* Edit2 = nullptr;  // the buffer's sum
  QCheckBox* ProtectBox1 = nullptr;
  QComboBox* VeriyVolt = nullptr;
  QGroupBox* GroupBox2 = nullptr;  // "Run Item"
  QPushButton* Button2 = nullptr;  // "Run"
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;
  QCheckBox* CheckBoxConfig = nullptr;
  QCheckBox* CheckBoxSec = nullptr;
  QCheckBox* CheckBoxID = nullptr;  // "Otprow"

  DeviceTable<Cr80Row, 4> Devices;
  const Cr80Row& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return 4; }
  std::string DeviceRowName(int row) const override { return std::string(family::RowName(Devices[row])); }

  int OptionValue = 0x3F;
  // The runtime library's generator for the soft-security value (0..32767);
  // tests put their own.
  std::function<int()> Random;

  void StartSession() override;
  void InitDeviceTable();

  // --- the chip's protocol ------------------------------------------------------
  // 1 ready, 0 stop (the contact check has reported).
  int EnterProgramMode();
  void EnterMode(int mode);
  void ClockPulses(int n);
  void ProgramPulse();
  void WriteWord(int w);
  void ReadWord();
  void BuildOption();
  void ShowOption();

  void SetLine(int n) const;
  void ClearLine(int n) const;
  // VPP off its pin, then VCC.
  static void Release();

 public slots:
  void ReadToFileClick();
  void BlankClick();
  void WriteClick();
  void VerifyClick();
  void WtConfigClick();
  void RdConfigClick();
  void SecurityClick();
  void WrOTProwClick();
  void SoftSecuClick();
  void Radio1Click();
  void Button2Click();

 protected:
  long long ProgressMax() const override { return Row().CodeLast; }
  int ContactGndPin() const override { return Row().GndPin; }
  std::uint64_t ContactMask() const override { return (std::uint64_t{Row().MaskHi} << 32) | Row().MaskLo; }
  void AfterBitstreamReload() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // Power-up and the mode: false when the operation stopped.
  bool OpenMode(int mode, bool checkCurrent);
  // Blank and Verify: the words of the open mode, 32 a block from word 0,
  // each held against want(buffer byte of the word); the first that differs
  // shows failText and sets OpAbort. False when it stopped.
  bool CompareWords(const std::function<int(int)>& want, const char* failText);
  // The soft-security stamp; false when refused (Run then ends).
  bool StampSoftSecurity();
  // A write that needs the buffer window: refused without one.
  bool NeedBufferWindow();
};
