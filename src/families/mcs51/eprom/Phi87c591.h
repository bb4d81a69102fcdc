#pragma once
// TPhi87c591x: the 87C591 OTP part, read byte by byte with strobes, RST low in
// every mode; signature at 30h, 31h, 60h; the three lock bits chosen by boxes
// and the security byte read back ("Read Secu").
#include "families/mcs51/eprom/Mcs51EpromFrame.h"

class TPhi87c591x : public TMcs51StrobeFrame {
  Q_OBJECT
 public:
  explicit TPhi87c591x(QWidget* parent = nullptr);
  ~TPhi87c591x() override;

  QPushButton* ReadID = nullptr;  // "Read Secu"

  void InitDeviceTable() override;
  void EnterProgramMode() { StrobeProgramMode(); }
  // The contact check on the DIP40 pins: 0 when it refused.
  int GuardChip();
  bool ProgramLockBit(const Mcs51Mode& lockBit) { return StrobeLockBit(lockBit); }
  // The security byte from the two bytes the chip answers.
  static std::uint8_t SecurityByte(std::uint8_t first, std::uint8_t second);

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void VerifyClick() override { StrobeVerify(); }
  void WriteClick() override { StrobeWrite(); }
  void SecrityClick() override;
  void IDClick() override;
  void ReadIDClick();

 protected:
  void StartControls() override;
  void StartLevels() override;
  void ReadModePins(bool blankOrVerify) override;
  int StrobeGuard() override { return GuardChip(); }
  void LockBitDataStep() override;
  bool LockBitPulse() override;
  RunTable RunItems() override { return StrobeRunItems(); }
  std::vector<FormatText> FormatTexts() const override;
};

extern TPhi87c591x* Phi87c591x;
