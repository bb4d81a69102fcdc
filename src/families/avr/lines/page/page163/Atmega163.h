#pragma once
// TAtmega163x: the ATmega163 (and the ATmega161/162 rows) with its bitstream chosen
// by the row's ground pin.
#include "families/avr/lines/page/page163/AvrPage163.h"

class TAtmega163x : public TAvrPage163Frame {
  Q_OBJECT
 public:
  explicit TAtmega163x(QWidget* parent = nullptr);
  ~TAtmega163x() override;

 protected:
  void StartPackage() override;
};

extern TAtmega163x* Atmega163x;
