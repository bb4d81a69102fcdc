#pragma once
// TT89c51rd2x: the 89C51RA2 to RD2 in page mode (rows to 64 KB), five HSB
// boxes and the SSB edit; TT89c51rc2x: its twin for the parts to 32 KB, with
// pin 15 held high, six HSB boxes and no SSB edit.
#include "families/mcs51/rd2/Rd2Frame.h"

class TT89c51rd2x : public TRd2Frame {
  Q_OBJECT
 public:
  explicit TT89c51rd2x(QWidget* parent = nullptr);
  ~TT89c51rd2x() override;
};

class TT89c51rc2x : public TRd2Frame {
  Q_OBJECT
 public:
  explicit TT89c51rc2x(QWidget* parent = nullptr);
  ~TT89c51rc2x() override;

  // Pin 15 stays high: the parts to 32 KB have no A15.
  void SetAddress(int address) override;
  void AfterBlockAddress(int address) override;
};

extern TT89c51rd2x* T89c51rd2x;
extern TT89c51rc2x* T89c51rc2x;
