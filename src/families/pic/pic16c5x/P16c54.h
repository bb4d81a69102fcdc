#pragma once
// TP16c54x: the PIC16C54/56/58 in their 18-pin DIP, parallel mode.
#include "families/pic/pic16c5x/Pic16c5x.h"

class TP16c54x : public TPic16c5xFrame {
  Q_OBJECT
 public:
  explicit TP16c54x(QWidget* parent = nullptr);
  void InitDeviceTable() override;
};
