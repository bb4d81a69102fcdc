#pragma once
// TAt89x8252x: AT89LS8252 and AT89LS53 in parallel mode, 12 V on EA/VPP in
// every mode, reads included; the first AT89LS8252 row spans 10 KB (flash and
// data EEPROM) in one range; the lock bits go to the chip as a data byte.
#include "families/mcs51/Mcs51Frame.h"

class TAt89x8252x : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TAt89x8252x(QWidget* parent = nullptr);
  ~TAt89x8252x() override;

  static constexpr Mcs51Mode ReadCode{{0, 0, -1, 1, 1}};
  static constexpr Mcs51Mode ReadSignature{{0, 0, -1, 0, 0}};
  static constexpr Mcs51Mode ProgramCode{{0, 1, -1, 1, 1}};
  static constexpr Mcs51Mode ChipErase{{1, 0, 1, 0, 0}};
  static constexpr Mcs51Mode WriteLockBits{{1, 0, 1, 1, 0}};

  void InitDeviceTable() override;
  int EnterProgramMode();
  int GuardChip();
  // One lock byte; false when the current check failed.
  bool ProgramLockBit(std::uint8_t data);

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;

 protected:
  std::uint64_t ContactMask() const override { return Dip40Mask(); }
  void ProgramByte(std::uint8_t data) override;

 private:
  bool ReadSetup(const Mcs51Mode& mode);
};

extern TAt89x8252x* At89x8252x;
