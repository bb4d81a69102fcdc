#pragma once
// TSST89c5x1: the SST89C54 and SST89C58 in host mode: the gap-skipping walk,
// reads by 256-byte replies, one "Config" button for the security bits and
// RB0/RB1, and Run chip after chip.
#include "families/mcs51/sst89/Sst89Frame.h"

class TSST89c5x1 : public TSst89Frame {
  Q_OBJECT
 public:
  explicit TSST89c5x1(QWidget* parent = nullptr);
  ~TSST89c5x1() override;

  void InitDeviceTable() override;

 public slots:
  // The "Config" button: SB1 to SB3, RB0 and RB1 as ticked.
  void SecrityClick() override;

 protected:
  void StartLevels() override;
  RunTable RunItems() override;
};

extern TSST89c5x1* SST89c5x1;
