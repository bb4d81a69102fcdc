#pragma once
// TSST89e564x: the SST89E/V564RD and the smaller SST89 parts in host mode.
// The 564RD rows walk the fixed range 0x00000 to 0x11FFF, block 1 reached by
// the block select at 0x10000; the other rows walk their chip's memory with
// the gap skipped and select no block.
#include "families/mcs51/sst89/Sst89Frame.h"

class TSST89e564x : public TSst89Frame {
  Q_OBJECT
 public:
  explicit TSST89e564x(QWidget* parent = nullptr);
  ~TSST89e564x() override;

  void InitDeviceTable() override;
  std::vector<Span> Spans() const override;

 protected:
  // The rows with a second block behind the block select (SST89E/V564RD).
  bool TwoBlockRow() const { return SstRow().Block1Start >= 0x10000; }
  bool SendsBlockSelect() const override { return TwoBlockRow(); }
  void StartLevels() override;
};

extern TSST89e564x* SST89e564x;
