#pragma once
// TIS89c52ax: IS89C51A/52A and their 3.3 V kin in parallel mode with command
// bytes on the data port latched by P2.6: 0xC0 read, 0x90 signature, 0x20
// erase, 0x40 program, 0x60/0x70/0x80 lock bits (erase and lock bits
// confirmed by 0xD0). Every chip operation first checks the contacts and the
// signature (D5h, 52h); its third byte sets VPP to 12 V (AAh) or 0.
#include "families/mcs51/Mcs51Frame.h"

class QComboBox;

class TIS89c52ax : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TIS89c52ax(QWidget* parent = nullptr);
  ~TIS89c52ax() override;

  struct IsRow {
    const char* Name = "";
    int LastAddress = 0;
    std::uint32_t PinMaskLo = 0;  // the contact mask
    std::uint32_t PinMaskHi = 0;
    int VccLevel = 0;  // mV
  };
  DeviceTable<IsRow, 5> Rows;
  const IsRow& ChosenRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return ChosenRow().LastAddress; }

  static constexpr std::uint8_t ReadCommand = 0xC0, SignatureCommand = 0x90, EraseCommand = 0x20,
                                AfterEraseCommand = 0xA0, ProgramCommand = 0x40, Confirm = 0xD0;
  static constexpr std::uint8_t LockCommands[3] = {0x60, 0x70, 0x80};
  static constexpr int LatchPin = 27, CommandPin = 28;  // P2.6, P2.7

  // --- published components beyond the frame's --------------------------------
  QPushButton* Signate = nullptr;  // "ID" (the frame's ID button)
  QGroupBox* SecurityGroup = nullptr;  // "Security(Cheokd=0)"
  QCheckBox* LB1 = nullptr;
  QCheckBox* LB2 = nullptr;
  QCheckBox* LB3 = nullptr;
  QComboBox* Speed = nullptr;  // "Quick", "Slow"

  void InitDeviceTable() override;
  void EnterProgramMode();
  // Contacts, then the signature: 1 go on (VPP set from the third byte), 0 refused.
  int GuardChip();
  void ProgramLockBit(std::uint8_t command);
  // The command on the data port, latched by a P2.6 pulse with P2.7 high; a
  // read command then takes P2.7 low on address 0 in bus mode 7.
  void LatchCommand(std::uint8_t command, bool read);

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override { SignateClick(); }
  void SignateClick();

 protected:
  bool AdaptRow() override;
  QString DeviceLabel() const override;
  void StartControls() override {}
  void StartLevels() override;
  // The row's contact mask, for the guard's check and the auto-run wait.
  std::uint64_t ContactMask() const override;
  void ProgramByte(std::uint8_t data) override;
  RunTable RunItems() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // Whether the last signature read reached the chip.
  bool signatureRead_ = false;
};

extern TIS89c52ax* IS89c52ax;
