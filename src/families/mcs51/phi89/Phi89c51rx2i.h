#pragma once
// TPhi89c51rx2: the P89C51RA2 to RD2 with 4.5 V on EA/VPP; four erase pulses
// of half a second; the security bits written as bytes; the status byte, the
// boot vector and the one-time 6-clock bit; lock bits, status byte, boot
// vector and clock byte read back.
#include "families/mcs51/phi89/Phi89Frame.h"

class TPhi89c51rx2 : public TPhi89Frame {
  Q_OBJECT
 public:
  explicit TPhi89c51rx2(QWidget* parent = nullptr);
  ~TPhi89c51rx2() override;

  void InitDeviceTable() override;
  void EnterProgramMode() override;
  int GuardChip() override;
  void ErasePulse() override;

 public slots:
  void ReadRom() override;
  void EraseClick() override;
  void WriteClick() override;
  void IDClick() override;
  void SecrityClick() override;
  void ConfigClick() override;
  void Button2Click() override;

 protected:
  void StartControls() override {}
  void ProgramByte(std::uint8_t data) override;
  std::vector<FormatText> FormatTexts() const override;
  RunTable RunItems() override;
  // Blank and Verify read alike: P3.4 let go, EA/VPP on the auxiliary supply.
  bool ReadSetup(bool forVerify) override;
};

extern TPhi89c51rx2* Phi89c51rx2;
