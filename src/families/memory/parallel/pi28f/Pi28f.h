#pragma once
// TPi28fxxx: 28F flash with single-cycle commands and 12 V on VPP (28F256 to
// 28F040, the 28F004/008 rows): erase by repeated erase pulses (0x20 0x20),
// each followed by an erase-verify cycle (0xA0), program by 0x40 and the byte.
// The SST 28SF window and the boot-block window build on it.
#include <array>
#include <span>
#include <utility>

#include "families/kit/DeviceTable.h"
#include "families/memory/parallel/ParallelMemoryFrame.h"

class TPi28fxxx : public TParallelMemoryFrame {
  Q_OBJECT
 public:
  explicit TPi28fxxx(QWidget* parent = nullptr);
  ~TPi28fxxx() override;

  // The row of the 28F windows: the frame's columns, the VPP pin and, for
  // the boot-block parts, the boot block's own VPP pin, the VPP level, the
  // erase blocks (size in KB, count; count 0 ends the list) and the boot block.
  struct FlashRecord : DeviceRecord {
    int VppPin = 5;
    int BootPin = 0;
    int VppLevel = 12000;
    std::array<std::pair<int, int>, 16> BlockList{};
    int BootStart = -1;
    int BootEnd = -1;
  };
  static FlashRecord Row(const DeviceRecord& common, int vppPin = 5) {
    FlashRecord r;
    static_cast<DeviceRecord&>(r) = common;
    r.VppPin = vppPin;
    return r;
  }

  // The 32-pin map: address bits 8 to 18.
  static constexpr std::array<int, 11> AddressPins32 = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 5};
  // Erase passes before the first look at the chip, and the most passes.
  static constexpr int BlindErasePasses = 20;
  static constexpr int MaxErasePasses = 101;

  DeviceTable<FlashRecord, 20> Devices;
  const DeviceRecord& Record() const override { return Devices[CurrentRow()]; }
  const FlashRecord& Chosen() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  // The table is filled from the window's constant rows at every start; they
  // are the rows the device lists may name.
  void InitDeviceTable() override { Devices.Fill(rows_); }
  int DeviceRowCount() const override { return static_cast<int>(rows_.size()); }
  std::string DeviceRowName(int row) const override { return family::RowNameAt(rows_, row); }

 public slots:
  void EraseClick() override;
  void OnClose() override;

 protected:
  // The 28F windows built on this one bring their own rows.
  template <std::size_t N>
  TPi28fxxx(QWidget* parent, const std::array<FlashRecord, N>& rows)
      : TPi28fxxx(parent, std::span<const FlashRecord>(rows)) {
    static_assert(N <= 20, "more rows than the table holds");
  }
  TPi28fxxx(QWidget* parent, std::span<const FlashRecord> rows);
  bool StartVccLevel(int& vcc) override { return VccFromEntryAtLeast(2500, vcc); }
  // Per block: the write bus; then (ProgramBlock) CE# low, OE# high, VPP on
  // its pin and per byte 0x40, strobe, the byte, strobe, address step.
  void BeforeProgramBlock(int blockAddress) override;
  void ProgramBlock(int blockAddress, int first, int last) override;
  // VPP on its pin before a block's bytes (none in the SST window).
  virtual void BlockVpp();
  // The block at each multiple of 1 KB is read back.
  bool AfterProgramBlock(int blockAddress, int first, int last) override;
  void ProgramByte(int address, unsigned char data) override;
  RunTable RunItems() override;
  // What a program read-back shows at a difference: buffer offset, buffer
  // byte, chip byte.
  const char* ReadBackErrorText = "Error!!!";
  std::vector<FormatText> FormatTexts() const override;
 private:
  std::span<const FlashRecord> rows_;
};

extern TPi28fxxx* Pi28fxxx;
