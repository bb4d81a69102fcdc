#pragma once
// TP16c57x: the PIC16C55/57 in their 28-pin DIP, parallel mode; one 100 us
// wait per word, and Run repeats chip after chip with "Auto run".
#include "families/pic/pic16c5x/Pic16c5x.h"

class TP16c57x : public TPic16c5xFrame {
  Q_OBJECT
 public:
  explicit TP16c57x(QWidget* parent = nullptr);
  void InitDeviceTable() override;

 protected:
  // The swap wait watches socket pins 12 to 29 (the 18-pin window's mask),
  // all of them pins of the chip.
  PassOpener RunOpener() const override { return PassOpener::None; }
  bool PassPrelude() override;
};
