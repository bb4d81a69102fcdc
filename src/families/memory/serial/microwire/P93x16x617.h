#pragma once
// TP93x16x617x: 93C46 to 93C86 in 16-bit organisation on the programmer model
// 617 (no bitstream, socket pins 15 to 18 and 23 to 26, samples with 0x03 in
// bit 1), two buffer bytes per word.
#include "families/memory/serial/microwire/MicrowireFrame.h"

class TP93x16x617x : public TMicrowireFrame {
  Q_OBJECT
 public:
  explicit TP93x16x617x(QWidget* parent = nullptr);
  void InitDeviceTable() override;
};
