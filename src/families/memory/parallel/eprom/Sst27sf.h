#pragma once
// TP27sfx: SST27SF electrically erasable EPROMs, programmed a block at a time
// with a short pulse per byte at 12 V and read back, erased with 12 V on VPP
// and A9.
#include <array>

#include "families/memory/parallel/eprom/EpromFrame.h"

class TP27sfx : public TEpromFrame {
  Q_OBJECT
 public:
  explicit TP27sfx(QWidget* parent = nullptr);
  ~TP27sfx() override;

  // Socket pins of address bits 8 to 18.
  static constexpr std::array<int, 11> Sf27AddressPins = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 5};
  // Socket pin pulsed low for the erase.
  static constexpr int ErasePulsePin = 35;

  void StartSession() override;

 public slots:
  void WriteClick() override;
  void EraseClick() override;
};

extern TP27sfx* P27sfx;
