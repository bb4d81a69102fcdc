#pragma once
// TP93cxx617: the TP93cxx devices on the programmer model 617, which loads no
// bitstream, holds the chip in socket pins 15 to 18 and 23 to 26 and samples
// the data output with 0x03 in bit 1.
#include "families/memory/serial/microwire/MicrowireFrame.h"

class TP93cxx617 : public TMicrowireFrame {
  Q_OBJECT
 public:
  explicit TP93cxx617(QWidget* parent = nullptr);
  void InitDeviceTable() override;

 protected:
  void PowerDown() override;
};
