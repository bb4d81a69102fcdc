#pragma once
// TAT90sx: AT90S1200 and AT90S2313 (20-pin, in socket pins 11 to 30) and the
// 40-pin AT90S4414 and AT90S8515 under the base bitstream: every signal a
// socket pin, the data byte with 0x26, each read byte a 0x25 sample. Run
// makes one pass.
#include "families/avr/pins/AvrPins.h"

class TAT90sx : public TAvrPinFrame {
  Q_OBJECT
 public:
  explicit TAT90sx(QWidget* parent = nullptr);
  ~TAT90sx() override;

  void InitDeviceTable() override;
  int EnterProgramMode() override;
  void PrepareRead() override { ReadMode(); }

 protected:
  void StartPackage() override;
  void StartLevels() override;
};

extern TAT90sx* AT90sx;
