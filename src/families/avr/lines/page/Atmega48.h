#pragma once
// TAtmega48x: ATmega48/88/168 in DIP28, the page-mode window with an
// extended fuse byte.
#include "families/avr/lines/page/AvrPage.h"

class TAtmega48x : public TAvrPageFrame {
  Q_OBJECT
 public:
  explicit TAtmega48x(QWidget* parent = nullptr);
  ~TAtmega48x() override;

  void InitDeviceTable() override;

 protected:
  void StartPackage() override;
};

extern TAtmega48x* Atmega48x;
