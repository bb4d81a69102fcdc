#pragma once
// TAt89c5x: AT89C51/52/55, AT89LV5x, AT80F5x and the OTP AT87F5x in parallel
// mode with 12 V on EA/VPP; signature at 30h, 31h, 32h; a programming strobe
// of 2 or 3 ms; chip erase; three lock bits.
#include "families/mcs51/Mcs51Frame.h"

class TAt89c5x : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TAt89c5x(QWidget* parent = nullptr);
  ~TAt89c5x() override;

  // Modes on P2.6, P2.7, P3.3, P3.6, P3.7.
  static constexpr Mcs51Mode ReadCode{{0, 0, -1, 1, 1}};
  static constexpr Mcs51Mode ReadSignature{{0, 0, -1, 0, 0}};
  static constexpr Mcs51Mode ChipErase{{1, 0, 1, 0, 0}};

  TRadioGroup* RadioGroup2 = nullptr;  // "Speed"

  void InitDeviceTable() override;
  int EnterProgramMode();
  int GuardChip();
  // Lock bit 0, 1 or 2; false when the current check failed.
  bool ProgramLockBit(int lockBit);

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;

 protected:
  void ProgramByte(std::uint8_t data) override;

 private:
  // RST high, PSEN low, ALE/PROG high, EA/VPP high, the mode, address 0, the
  // current check; false ends the handler.
  bool ReadSetup(const Mcs51Mode& mode);
};

extern TAt89c5x* At89c5x;
