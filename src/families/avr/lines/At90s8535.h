#pragma once
// TAt90s8535x: the twin of TAt90s8515x for the "at90s8535" bitstreams: the
// chip sits otherwise in the socket, and the entry has no placement check.
#include "families/avr/lines/AvrLines.h"

class TAt90s8535x : public TAvrLineFrame {
  Q_OBJECT
 public:
  explicit TAt90s8535x(QWidget* parent = nullptr);
  ~TAt90s8535x() override;

  void InitDeviceTable() override;
  int EnterProgramMode() override;

 protected:
  void StartPackage() override;
};

extern TAt90s8535x* At90s8535x;
