#pragma once
// TAt90s2323x: the AT90S2323 and AT90S2343 in low-voltage serial programming
// mode under "at90s2323.bit" (the 8-pin chip in socket pins 17 to 24): one
// lock-and-fuse byte, the clock fuse the only fuse written, one pass of Run.
#include "families/avr/serial/AvrSerial.h"

class TAt90s2323x : public TAvrSpiFrame {
  Q_OBJECT
 public:
  explicit TAt90s2323x(QWidget* parent = nullptr);
  ~TAt90s2323x() override;

  QPushButton* Button3 = nullptr;  // "Rst": the entry alone

  void InitDeviceTable() override;
  void WriteFuseByte(std::uint8_t fuse) override;

 public slots:
  void Button3Click();

 protected:
  void StartPackage() override;
  void AfterBitstreamReload() override;
};

extern TAt90s2323x* At90s2323x;
