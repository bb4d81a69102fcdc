#pragma once
// TPW785x: the older Winbond flash 8051s W78E51 ... W78E516B and the W77E54/58
// in parallel mode with 12.5 V on EA and a 14 V erase. Modes on pins 10, 16
// and 17; pin 16 is the program and erase strobe, pins 13 and 17 the read
// strobe (64 samples to a reply). Beside the code: the configuration byte at
// FFFFh and, on the W77E5x, two seed bytes at FFFEh and FFFDh.
#include "families/mcs51/Mcs51Frame.h"

class QLabel;

class TPW785x : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TPW785x(QWidget* parent = nullptr);
  ~TPW785x() override;

  // Row: name, three bytes nothing reads (12, 0, 1), the part's kind (1 the
  // W78E5x, 'B' the W78E5xB, '7' the W77E5x) and the last code address.
  struct PwRow {
    const char* Name = "";
    std::uint8_t Unread[3] = {0, 0, 0};
    char DeviceType = 0;
    int LastAddress = 0;
  };
  DeviceTable<PwRow, 13> Rows;
  const PwRow& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return ChosenRow().LastAddress; }

  static constexpr int ProgramMv = 12500, EraseMv = 14000;
  static constexpr int StrobePin = 16;

  // --- published components beyond the frame's --------------------------------
  QGroupBox* GroupBox2 = nullptr;  // "Config"
  QCheckBox* CheckBox6 = nullptr;  // "Lock"
  QCheckBox* CheckBox7 = nullptr;  // "No MOVC"
  QCheckBox* CheckBox8 = nullptr;  // "Encryption"
  QCheckBox* CheckBox9 = nullptr;  // "Full osc"
  QLineEdit* Edit1 = nullptr;      // seed at FFFEh
  QLineEdit* Edit2 = nullptr;      // seed at FFFDh
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;

  void InitDeviceTable() override;
  int GuardChip();
  void EnterProgramMode();
  // P3.3 high, P3.7 low, P3.3 low, a sample, P3.7 high.
  void ReadStrobe();
  void ProgramConfigByte(std::uint8_t value);
  // The configuration byte the boxes give (only enabled boxes count for
  // "Encryption" and "Full osc").
  std::uint8_t ConfigByte() const;

 public slots:
  void ReadRom() override;
  void EraseClick() override;
  void BlankClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void IDClick() override;
  void SecrityClick() override;

 protected:
  void StartControls() override;
  void StartLevels() override;
  void ProgramByte(std::uint8_t data) override;
  int CheckSignature() override;
  BlockWalk ChipWalk() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // The seeds as last read from the edits, whole.
  int seed0_ = 0xFF, seed1_ = 0xFF;
};

extern TPW785x* PW785x;
