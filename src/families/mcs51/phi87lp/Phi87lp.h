#pragma once
// TPhi87lpx: the one-time-programmable P87LP760 ... P87LP769 (14 to 20 pins)
// through the serial programming engine of "lp76x.bit" ([0x2F, b] commands).
// Each row names its reset/VPP, VCC and ground pins and its contact mask; the
// 16-bit configuration word lives in the controls and in a two-byte ".EMC"
// file beside the buffer's file (high byte first). No erase, no auto-run.
#include <QString>
#include <cstdint>
#include <string>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QGroupBox;
class TRadioGroup;

class TPhi87lpx : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TPhi87lpx(QWidget* parent = nullptr);
  ~TPhi87lpx() override;

  struct LpRow {
    const char* Name = "";
    std::uint8_t ResetPin = 0, VccPin = 0, GndPin = 0;
    std::uint8_t Unread1[3] = {0, 0, 0};  // 11, 12, 0
    int LastAddress = 0;
    std::uint8_t Unread2[2] = {0, 0};  // 32, 31
    std::uint32_t PinMaskLo = 0, PinMaskHi = 0;
    int PinCount = 0;
  };
  DeviceTable<LpRow, 8> Rows;
  const LpRow& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }

  static constexpr int SignatureAt = 0xFC30, ConfigAt = 0xFD00;
  static constexpr int BlockSize = 64;

  // --- published components ---------------------------------------------------
  QPushButton* ReadToFile = nullptr;  // "Read"
  QPushButton* Blank = nullptr;
  QPushButton* Verify = nullptr;
  QPushButton* Write = nullptr;  // "Program"
  QPushButton* ID = nullptr;
  QPushButton* RdConfig = nullptr;  // "Read CFG"
  QPushButton* WtConfig = nullptr;  // "Config"
  QGroupBox* GroupBox1 = nullptr;   // "Config"
  QCheckBox* CheckSec = nullptr;
  QCheckBox* CheckWtd = nullptr;
  QCheckBox* CheckRPD = nullptr;
  QCheckBox* CheckPRHI = nullptr;
  QCheckBox* CheckBO25 = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;  // "Osc Mode"
  TRadioGroup* RadioGroup2 = nullptr;  // "CLKS"
  QGroupBox* GroupBox2 = nullptr;      // "Run Item"
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;
  QCheckBox* CheckBoxConfig = nullptr;
  QPushButton* Button2 = nullptr;  // "Run"

  // The 16-bit configuration word.
  int ConfigWord = 0;

  void StartSession() override;
  void InitDeviceTable();
  void EnterProgramMode();
  int CheckSignature();
  void ConfigWordToControls();
  void ControlsToConfigWord();
  // The word the controls show, as ControlsToConfigWord encodes it.
  int ControlsWord() const;

  // Engine commands (queued).
  static void SendEngine(std::uint8_t b);
  static void LoadCellAddress(int address);
  static void ProgramCell(std::uint8_t data);
  static void ReadCell();
  static void NextCell();

 public slots:
  void BlankClick();
  void VerifyClick();
  void WriteClick();
  void ReadToFileClick();
  void RdConfigClick();
  void WtConfigClick();
  void IDClick();
  void RadioGroup1Click();
  void Button2Click();

 protected:
  long long ProgressMax() const override { return ChosenRow().LastAddress; }
  int ContactGndPin() const override { return ChosenRow().GndPin; }
  std::uint64_t ContactMask() const override;
  const char* OptionFileExtension() const override { return ".EMC"; }
  optfile::Mode OptionFileMode() const override { return optfile::Mode::Binary; }
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // The code walk in 64-byte blocks: the address once, then 64 reads and steps a reply.
  BlockWalk CodeWalk();
  // The code against 0xFF (blank) or the buffer: false at the first byte that
  // differs, with its text, the progress there, OpAbort := 1 and the supplies off.
  bool CompareCells(bool blank);
  // The step's text, the programming state, the engine at cell 0 and the
  // current check: false ends the handler.
  bool StartAtCell0(const char* text);
  // Contact check, then the signature question: false ends the handler.
  bool CheckedChip();
};

extern TPhi87lpx* Phi87lpx;
