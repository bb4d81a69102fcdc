#pragma once
// TAt90s8515x_vela617: AT90S4414/8515/4434/8535 on the 617, which loads no
// bitstream: every signal a socket pin, the data byte on port 0, each read
// byte a 0x01 sample. A list entry whose first ID byte is 2 shows how the
// 4434/8535 are wired to the socket.
#include "families/avr/pins/AvrPins.h"

class TAt90s8515x_vela617 : public TAvrPinFrame {
  Q_OBJECT
 public:
  explicit TAt90s8515x_vela617(QWidget* parent = nullptr);
  ~TAt90s8515x_vela617() override;

  void InitDeviceTable() override;
  int EnterProgramMode() override;
  void PrepareRead() override {}

  static const char* const ConvertTable;

 protected:
  void StartPackage() override {}
  void StartLevels() override;
  void AfterShow() override;
  bool AfterReadFlash() override;
};

extern TAt90s8515x_vela617* At90s8515x_vela617;
