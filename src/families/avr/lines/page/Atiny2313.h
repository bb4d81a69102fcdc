#pragma once
// TAtiny2313x: the ATtiny2313 in DIP20, page-mode programming on a chip that
// shares its pins: BS1 is PAGEL too (line 4) and XA1 is BS2 (line 6).
#include "families/avr/lines/page/AvrPage.h"

class TAtiny2313x : public TAvrPageFrame {
  Q_OBJECT
 public:
  explicit TAtiny2313x(QWidget* parent = nullptr);
  ~TAtiny2313x() override;

  void InitDeviceTable() override;
  int EnterProgramMode() override;

 protected:
  void StartPackage() override;
  bool LockAllowed(std::uint8_t lock) override;
};

extern TAtiny2313x* Atiny2313x;
