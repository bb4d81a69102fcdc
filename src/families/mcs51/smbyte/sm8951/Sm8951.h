#pragma once
// TSm8951x: SM8951A to SM89516C. Modes on P3.0 to P3.2 (read 0, program 2,
// security 3, an erase pulse 1); the erase is the row's number of 6 ms
// pulses. Every level at 5 V, the 12 V of the start on EA/VPP for writes.
#include "families/mcs51/smbyte/sm8951/Sm8951Frame.h"

class TSm8951x : public TSm8951Frame {
  Q_OBJECT
 public:
  explicit TSm8951x(QWidget* parent = nullptr);
  ~TSm8951x() override;

  void InitDeviceTable() override;

 public slots:
  void WriteClick() override;
  void EraseClick() override;
  void SecrityClick() override;

 protected:
  // A failing blank check leaves the supplies to the end of the operation.
  void CompareFailedSupplies(bool blank) override;
  // P3.5 high, a pulse of ALE/PROG, PSEN low, mode 0.
  void ReadPins(Access access) override;
};

extern TSm8951x* Sm8951x;
