#pragma once
// TPhi89c5x: the P89C51Uxx to P89C58Uxx, P89C51RA+ to RD+ and RA2 to RD2 with
// 12 V on EA/VPP; erase in three long pulses; security bits by 50 us pulses;
// the status byte and boot vector of the Rx+ and Rx2 rows; initialise; the
// lock bits, status byte and boot vector read back.
#include "families/mcs51/phi89/Phi89Frame.h"

class TPhi89c5x : public TPhi89Frame {
  Q_OBJECT
 public:
  explicit TPhi89c5x(QWidget* parent = nullptr);
  ~TPhi89c5x() override;

  QPushButton* Init = nullptr;   // "初始化"
  QCheckBox* initial = nullptr;  // Run item "初始化"

  void InitDeviceTable() override;
  void EnterProgramMode() override;
  int GuardChip() override;
  void LockPulse();

 public slots:
  void ReadRom() override;
  void EraseClick() override;
  void WriteClick() override;
  void IDClick() override;
  void SecrityClick() override;
  void ConfigClick() override;
  void InitClick();
  void Button2Click() override;

 protected:
  void StartControls() override;
  void ProgramByte(std::uint8_t data) override;
  std::vector<FormatText> FormatTexts() const override;
  RunTable RunItems() override;
  // Bus mode 7, read code, ALE/PROG high, P2.7 and P3.3 low, EA/VPP high for
  // Verify; sent, then the current check.
  bool ReadSetup(bool forVerify) override;
};

extern TPhi89c5x* Phi89c5x;
