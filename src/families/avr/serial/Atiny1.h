#pragma once
// TAtiny1x: the ATtiny11, ATtiny12 and ATtiny15 in low-voltage serial
// programming mode under "at90s2323.bit" (8-pin, socket pins 17 to 24): byte
// writes as the AT90S2323 window, one fuse byte of eight boxes, one
// calibration byte, a 100 ms power-off gap before every entry.
#include "families/avr/serial/AvrSerial.h"

class TAtiny1x : public TAvrSpiFrame {
  Q_OBJECT
 public:
  explicit TAtiny1x(QWidget* parent = nullptr);
  ~TAtiny1x() override;

  void InitDeviceTable() override;
  void WriteFuseByte(std::uint8_t fuse) override;

 protected:
  void StartPackage() override;
  bool PowerAndReset() override;
};

extern TAtiny1x* Atiny1x;
