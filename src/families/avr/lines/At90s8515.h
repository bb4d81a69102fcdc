#pragma once
// TAt90s8515x: AT90S4414/8515/4434/8535 in DIP40 or on the 44-pin adapter,
// parallel high-voltage programming through the control lines of the
// "at90s8515" bitstreams, with a placement check at the entry.
#include "families/avr/lines/AvrLines.h"

class TAt90s8515x : public TAvrLineFrame {
  Q_OBJECT
 public:
  explicit TAt90s8515x(QWidget* parent = nullptr);
  ~TAt90s8515x() override;

  void InitDeviceTable() override;
  int EnterProgramMode() override;

 protected:
  void StartPackage() override;
};

extern TAt90s8515x* At90s8515x;

// The rows of the AT90S8515 and AT90S8535 windows (package pins set at the start).
void FillAt90s8515Rows(DeviceTable<TAvrFrame::DeviceRow, 8>& devices);
