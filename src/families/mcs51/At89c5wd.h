#pragma once
// TAt89c5xwd: AT8xC5xWD-type parts in the 40-pin socket. No device rows of its
// own: the code size and the OTP flag come from the entry's "fla=" and "otp=".
// Signature at 000h, 100h, 200h; two erase cycles judged by the lock bits read
// back; a short programming strobe.
#include "families/mcs51/Mcs51Frame.h"

class TAt89c5xwd : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TAt89c5xwd(QWidget* parent = nullptr);
  ~TAt89c5xwd() override;

  static constexpr Mcs51Mode ReadLockBitsMode{{1, 1, 0, 1, 0}};
  static constexpr int HvPin = 40;

  TRadioGroup* Speed = nullptr;  // "Speed"

  void InitDeviceTable() override;
  int FirstDeviceRow() const override { return 0; }
  int EnterProgramMode();
  // The lock-bit field (0 = none programmed), or -1 when the chip could not
  // be read (the contact check refused).
  int ReadLockBits();
  void ProgramLockBit(int lockBit);  // lock bit 0, 1 or 2

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;

 protected:
  bool AdaptRow() override;
  void StartLevels() override;
  void ProgramByte(std::uint8_t data) override;
};

extern TAt89c5xwd* At89c5xwd;
