#pragma once
// TAt90s2333x: AT90S2333, AT90S4433 (and the ATmega8 row) in DIP28, parallel
// high-voltage programming under "atmega8dip28.bit"; six fuse bits; Run makes
// one pass.
#include "families/avr/lines/AvrLines.h"

class TAt90s2333x : public TAvrLineFrame {
  Q_OBJECT
 public:
  explicit TAt90s2333x(QWidget* parent = nullptr);
  ~TAt90s2333x() override;

  void InitDeviceTable() override;
  int EnterProgramMode() override;

 protected:
  void StartPackage() override;
};

extern TAt90s2333x* At90s2333x;
