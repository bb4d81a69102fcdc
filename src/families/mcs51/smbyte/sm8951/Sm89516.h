#pragma once
// TSm89516x: parts up to the SM8958 and SM89516. Modes on P3.1 and P3.2;
// reads ask for 4.4 V, which the power-up replaces by 5 V; the erase is one
// pulse of 1 s with ALE/PROG, P3.0 and P3.5 low, shown step by step.
#include "families/mcs51/smbyte/sm8951/Sm8951Frame.h"

class TSm89516x : public TSm8951Frame {
  Q_OBJECT
 public:
  explicit TSm89516x(QWidget* parent = nullptr);
  ~TSm89516x() override;

  void InitDeviceTable() override;

  static constexpr int ReadMv = 4400, WriteMv = 5000;
  static constexpr int EraseSteps = 10;

 public slots:
  void WriteClick() override;
  void EraseClick() override;
  void SecrityClick() override;

 protected:
  // CheckSocket: the contact check alone.
  void GuardPower() override {}
  void EntryPower() override;
  // The read level, then the power-up (which sets 5 V again).
  void ReadPowerUp() override;
  // P3.3 high, ALE/PROG and PSEN low, mode 3.
  void ReadPins(Access access) override;
};

extern TSm89516x* Sm89516x;
