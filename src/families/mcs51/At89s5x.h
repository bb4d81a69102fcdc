#pragma once
// TAt89s5x1: AT89S51/52/53 in parallel mode with designs of their own; the
// signature at 000h, 100h, 200h; erase with two short pulses around a power
// cycle; a 100 us programming strobe; VPP at 0 V outside erase, programming
// and the lock bits.
#include "families/mcs51/Mcs51Frame.h"

class TAt89s5x1 : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TAt89s5x1(QWidget* parent = nullptr);
  ~TAt89s5x1() override;

  TRadioGroup* Speed = nullptr;  // "Speed"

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
  void Button1Click() override;

 protected:
  void StartLevels() override;
  std::uint64_t ContactMask() const override { return Dip40Mask(); }
  void ProgramByte(std::uint8_t data) override;
};

extern TAt89s5x1* At89s5x1;
