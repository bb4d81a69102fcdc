#pragma once
// TAtmegax: ATmega8/16/32/64/128 and the ATmega8515/8535 in the AT90S8515 and
// AT90S8535 places, parallel high-voltage programming with page writes.
#include "families/avr/lines/page/AvrPage.h"

class TAtmegax : public TAvrPageFrame {
  Q_OBJECT
 public:
  explicit TAtmegax(QWidget* parent = nullptr);
  ~TAtmegax() override;

  void InitDeviceTable() override;

 protected:
  void StartPackage() override;
};

extern TAtmegax* Atmegax;
