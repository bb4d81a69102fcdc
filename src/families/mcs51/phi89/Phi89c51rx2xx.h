#pragma once
// TPhi89c51rx2xx1: the P89C51RA2 to RD2 with 4.5 V on EA/VPP, reaching the
// status byte, boot vector, clock byte and security bits at addresses
// (0000h, 1000h, 2000h, 3000h to 5000h) and reading the signature at 5000h,
// 6000h, 4000h; the chosen package's pins for every contact check.
#include "families/mcs51/phi89/Phi89Frame.h"

class TPhi89c51rx2xx1 : public TPhi89Frame {
  Q_OBJECT
 public:
  explicit TPhi89c51rx2xx1(QWidget* parent = nullptr);
  ~TPhi89c51rx2xx1() override;

  // The modes of these parts (pins P2.6, P3.7, P3.0, P3.1).
  static constexpr Mcs51Mode ReadCode = PhiMode(0, 0, 0, 0);
  static constexpr Mcs51Mode ChipErase = PhiMode(0, 1, 1, 1);
  static constexpr Mcs51Mode ProgramCode = PhiMode(0, 0, 1, 0);
  static constexpr Mcs51Mode ReadSignatureAndControl = PhiMode(1, 1, 1, 1);
  static constexpr Mcs51Mode ProgramControl = PhiMode(0, 0, 0, 1);
  static constexpr Mcs51Mode EraseControl = PhiMode(1, 0, 1, 0);
  // Where the control bytes and security bits sit.
  static constexpr int StatusAt = 0x0000, VectorAt = 0x1000, ClockAt = 0x2000, SecurityAt = 0x3000;
  static constexpr int SignatureAt[3] = {0x5000, 0x6000, 0x4000};

  void InitDeviceTable() override;
  void EnterProgramMode() override;
  int GuardChip() override;

 public slots:
  void ReadRom() override;
  void EraseClick() override;
  void WriteClick() override;
  void IDClick() override;
  void SecrityClick() override;
  void ConfigClick() override;
  void Button2Click() override;

 protected:
  void ProgramByte(std::uint8_t data) override;
  std::vector<FormatText> FormatTexts() const override;
  RunTable RunItems() override;
  // Power-up, read code with ALE/PROG high and P2.7, P3.3 low, the current
  // check; Blank lets P3.4 go.
  bool ReadSetup(bool forVerify) override;
};

extern TPhi89c51rx2xx1* Phi89c51rx2xx1;
