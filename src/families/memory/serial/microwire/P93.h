#pragma once
// TP93cxx: 93C46, 93C56, 93C57, 93C66 and 93C86 Microwire EEPROMs in 8-bit and
// 16-bit organisation, bit-banged on socket pins 17 to 24 under "p93cxxx.bit".
#include "families/memory/serial/microwire/MicrowireFrame.h"

class TP93cxx : public TMicrowireFrame {
  Q_OBJECT
 public:
  explicit TP93cxx(QWidget* parent = nullptr);
  void InitDeviceTable() override;
};
