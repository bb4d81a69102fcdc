#pragma once
// TV87c58x: the V87C54 and V87C58 OTP parts, read byte by byte with strobes
// after a first strobe at FFh whose byte is thrown away; signature at 30h and
// 31h; 12.7 V on EA/VPP for programming and for the lock bits chosen by boxes.
#include "families/mcs51/eprom/Mcs51EpromFrame.h"

class TV87c58x : public TMcs51StrobeFrame {
  Q_OBJECT
 public:
  explicit TV87c58x(QWidget* parent = nullptr);
  ~TV87c58x() override;

  void InitDeviceTable() override;
  void EnterProgramMode(bool blankOrVerify = false) { StrobeProgramMode(blankOrVerify); }
  int GuardChip();
  bool ProgramLockBit(const Mcs51Mode& lockBit) { return StrobeLockBit(lockBit); }

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void VerifyClick() override { StrobeVerify(); }
  void WriteClick() override { StrobeWrite(); }
  void SecrityClick() override;
  void IDClick() override;

 protected:
  void StartLevels() override;
  void ReadModePins(bool blankOrVerify) override;
  int StrobeGuard() override;
  void ProgramModeExtras() override;
  bool BeforeFirstBlock() override;
  bool LockBitPulse() override;
  RunTable RunItems() override { return StrobeRunItems(); }
  std::vector<FormatText> FormatTexts() const override;
};

extern TV87c58x* V87c58x;
