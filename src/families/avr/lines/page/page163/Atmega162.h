#pragma once
// TAtmega162x: the ATmega162 in DIP40 or on the 44-pin adapter, with an extended fuse byte.
#include "families/avr/lines/page/page163/AvrPage163.h"

class TAtmega162x : public TAvrPage163Frame {
  Q_OBJECT
 public:
  explicit TAtmega162x(QWidget* parent = nullptr);
  ~TAtmega162x() override;

 protected:
  void StartPackage() override;
  std::vector<FuseSample> FuseSamples() const override;
  QString FuseReadMessage() const override;
  void ShowFuseRead() override;
  std::vector<FuseByteWrite> FuseByteWrites(std::uint8_t low, std::uint8_t high, std::uint8_t extended) const override;
};

extern TAtmega162x* Atmega162x;
