#pragma once
// TAtiny28x: the ATtiny28 (flash only) in DIP28 under "atmega8dip28.bit":
// verify at a chosen VCC level, the RC calibration byte, five fuse bits.
#include "families/avr/lines/AvrLines.h"

class TAtiny28x : public TAvrLineFrame {
  Q_OBJECT
 public:
  explicit TAtiny28x(QWidget* parent = nullptr);
  ~TAtiny28x() override;

  QComboBox* VeriyVolt = nullptr;  // "Verify5.0V" ... "Verify2.5V"

  void InitDeviceTable() override;
  int EnterProgramMode() override;
  int VerifyLevel() const override;

 protected:
  void StartPackage() override;
  void ShowNote() override {}
};

extern TAtiny28x* Atiny28x;
