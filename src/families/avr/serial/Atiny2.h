#pragma once
// TAtiny2x: the ATtiny26 in low-voltage serial programming mode under
// "ATdip20spi.bit" (the 20-pin chip drawn from socket row 9): flash written a
// 32-byte page at a time, a low and a high fuse byte of sixteen boxes, four
// calibration bytes.
#include "families/avr/serial/AvrSerial.h"

class TAtiny2x : public TAvrSpiFrame {
  Q_OBJECT
 public:
  explicit TAtiny2x(QWidget* parent = nullptr);
  ~TAtiny2x() override;

  void InitDeviceTable() override;
  void WriteFuseByte(std::uint8_t fuse) override;
  void WriteHighFuseByte(std::uint8_t fuse);

  std::vector<FormatText> FormatTexts() const override;

 public slots:
  void WtFuseClick() override;
  void ReadFuseClick() override;

 protected:
  void StartPackage() override;
  void AfterShow() override;
  bool PowerAndReset() override;
  void ProgramFlash() override;

  ConfigBinding HighFuses;
};

extern TAtiny2x* Atiny2x;
