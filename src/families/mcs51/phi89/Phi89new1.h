#pragma once
// TPhi89new: the P89C51BP to P89C58BP and the P89C51RA+ to RD+ and RA2 to RD2
// with 4.5 V on EA/VPP from every power-up on; one 200 ms erase pulse; the
// security bits written as bytes; the signature at 5, 6, 4 of its block.
#include "families/mcs51/phi89/Phi89Frame.h"

class TPhi89new : public TPhi89Frame {
  Q_OBJECT
 public:
  explicit TPhi89new(QWidget* parent = nullptr);
  ~TPhi89new() override;

  void InitDeviceTable() override;
  void EnterProgramMode() override;
  int GuardChip() override;
  // The erase holds ALE/PROG low itself; there is no separate pulse.
  void ErasePulse() override {}

 public slots:
  void ReadRom() override;
  void EraseClick() override;
  void WriteClick() override;
  void IDClick() override;
  void SecrityClick() override;

 protected:
  void ProgramByte(std::uint8_t data) override;
  RunTable RunItems() override;
  // The read set-up of Blank and Verify (which lets P3.4 go), then the current check.
  bool ReadSetup(bool forVerify) override;
};

extern TPhi89new* Phi89new;
