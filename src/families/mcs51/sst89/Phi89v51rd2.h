#pragma once
// TPhi89v51rd2x: the P89V51RB2, RC2 and RD2 in host mode. The walk follows the
// row's blocks: block 0 to its end, then the second block, which the RD2
// reaches through the block select (0x5500 block 0, 0xA500 block 1, the other
// way round from the SST parts).
#include "families/mcs51/sst89/Sst89Frame.h"

class TPhi89v51rd2x : public TSst89Frame {
  Q_OBJECT
 public:
  explicit TPhi89v51rd2x(QWidget* parent = nullptr);
  ~TPhi89v51rd2x() override;

  struct P89vRow {
    const char* Name = "";
    int DeviceSize = 0;
    int Block1Start = 0;
    int Block0End = 0;
  };
  DeviceTable<P89vRow, 8> P89vRows;
  const P89vRow& Device() const { return P89vRows[CurrentRow()]; }
  // Row 1 holds geometry but names no device.
  bool DeviceRowFilled(int index) const override { return index != 1 && P89vRows.IsDevice(index); }
  int DeviceRowCount() const override { return P89vRows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(P89vRows[index])); }

  void InitDeviceTable() override;
  std::vector<Span> Spans() const override;

 protected:
  bool SendsBlockSelect() const override { return Device().DeviceSize > 0x10000; }
  bool AdaptRow() override;
  void StartControls() override;
  std::vector<ConfigCommand> ConfigCommands() const override;
  std::vector<FormatText> FormatTexts() const override;
};

extern TPhi89v51rd2x* Phi89v51rd2x;
