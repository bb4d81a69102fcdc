#pragma once
// What the 27-series EPROM windows share (TP27x, TPW27x, TP27sfx): a row with
// its VPP and program pins, address driving without a WE# step, the blank
// check from DeviceStart over the whole device, the EPROM read, the verify of
// exactly the requested bytes, the pulse-per-byte block program with read-back
// of aligned blocks, and the close that takes every supply and pin down.
#include <array>
#include <functional>
#include <span>
#include <string>

#include "families/kit/DeviceTable.h"
#include "families/memory/parallel/ParallelMemoryFrame.h"

class TEpromFrame : public TParallelMemoryFrame {
  Q_OBJECT
 public:
  // Fixed pins of every EPROM row.
  static constexpr int A9Pin = 30;

  struct EpromRecord : DeviceRecord {
    int VppPin = 0;     // socket pin of VPP while programming and erasing
    int PgmPin = 0;     // socket pin of the program pulse (PGM#, or CE#)
    int PulseTime = 0;  // below 10: 100 us pulse units, else 1 ms (TP27x)
    int VppLevel = 0;   // mV, set at start (TP27x)
  };
  static constexpr int MaxRows = 22;

  // The window's constant rows (row 0 the placeholder): every start fills the
  // table from them, and they are the rows the device lists may name.
  template <std::size_t N>
  TEpromFrame(QWidget* parent, const std::array<EpromRecord, N>& rows)
      : TEpromFrame(parent, std::span<const EpromRecord>(rows)) {
    static_assert(N <= MaxRows, "more rows than the table holds");
  }

  // A row by its size (SizedRow) with the package's VPP and PGM pins.
  static EpromRecord MakeRow(const char* name, int last, int vcc, int vpp, int pgm, std::uint32_t lo,
                             std::uint32_t hi) {
    EpromRecord r;
    static_cast<DeviceRecord&>(r) = SizedRow(name, last, vcc, lo, hi);
    r.VppPin = vpp;
    r.PgmPin = pgm;
    return r;
  }

  DeviceTable<EpromRecord, MaxRows> Devices;
  const EpromRecord& Row() const { return Devices[CurrentRow()]; }
  const DeviceRecord& Record() const override { return Row(); }
  void InitDeviceTable() override { Devices.Fill(rows_); }
  int DeviceRowCount() const override { return static_cast<int>(rows_.size()); }
  std::string DeviceRowName(int row) const override { return family::RowNameAt(rows_, row); }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }

 public slots:
  void ReadClick() override;
  void BlankClick() override;
  void OnClose() override;

 protected:
  TEpromFrame(QWidget* parent, std::span<const EpromRecord> rows);

  // The EPROM start up to the buffer window: programmer, row, bitstream, VCC
  // level, bus modes, caption, title. False when the start was refused.
  bool BeginStart(bool loadBitstream);
  // Verify of the requested bytes: DataLength bytes from DeviceStart against
  // the buffer from BufferStart.
  void VerifyRequested();
  // The block program, one pulse per byte and 0x28 after it; a block that
  // starts on a 1 KB boundary is read back right after it.
  struct BlockProgram {
    bool settleFirst = false;  // PGM high, 0x1B and a second current check before the loop; PGM high per block
    bool throughLast = false;  // the loop runs while d <= LastAddress (else while d < LastAddress)
    std::function<void()> pulse;
  };
  void ProgramBlocks(const BlockProgram& how);
  // The steps of one block, for ProgramBlocks and the windows that walk their
  // blocks otherwise. Opening: the write bus, the block's address, progress
  // at buffer offset o, PGM high when asked, CE# and OE# high, VPP on the
  // row's pin (queued).
  void OpenProgramBlock(long long a, long long o, bool pgmHighFirst);
  // count bytes from buffer offset o, each with CE# low, a PGM# pulse around
  // pulse() and the address step (queued).
  void QueuePulsedBytes(long long o, long long count, const std::function<void()>& pulse);
  // After the block's flush: a block at chip address a that starts on a 1 KB
  // boundary is read back against the buffer from o, for the chip bytes
  // before end (ReadBack); others pass unread.
  bool ReadBackAlignedBlock(long long a, long long o, long long end);
  // The read-back of one block from chip address a against the buffer from
  // offset o, for the chip bytes before end; on a difference the error text,
  // VCC off, OpAbort := 1, false.
  bool ReadBack(long long a, long long o, long long end);
  // The bytes the requested span touches in the buffer (at most the device).
  long long RequestedBytes() const;

  void ProgramByte(int, unsigned char) override {}
  RunTable RunItems() override;

  // TP27x: Read covers the whole device and pauses 0x1B before the bus mode.
  bool ReadWithSettle = false;
  const char* ReadDoneText = "OK!";

 private:
  std::span<const EpromRecord> rows_;
};
