#pragma once
// TAtmega161x: the ATmega161 at 3.3 V in DIP40 or on the 44-pin adapter, one fuse byte.
#include "families/avr/lines/page/page163/AvrPage163.h"

class TAtmega161x : public TAvrPage163Frame {
  Q_OBJECT
 public:
  explicit TAtmega161x(QWidget* parent = nullptr);
  ~TAtmega161x() override;

 protected:
  void StartPackage() override;
  void StartLevels() override;
  void EraseChip() override;
  std::vector<FuseSample> FuseSamples() const override;
  QString FuseReadMessage() const override;
  void ShowFuseRead() override;
  std::vector<FuseByteWrite> FuseByteWrites(std::uint8_t low, std::uint8_t high, std::uint8_t extended) const override;
};

extern TAtmega161x* Atmega161x;
