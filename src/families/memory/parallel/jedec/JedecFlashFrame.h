#pragma once
// What the 29F byte-program windows other than the AMD one share: the 32-pin
// JEDEC layout, a table of 20 rows with the VPP pin of the boot-block parts
// and a VCC level, the byte step of the JEDEC unit with the family's wait
// after the strobe, the per-block bus set-up and read-back of the windows
// that check what they programmed, and the chip-erase wait.
#include <array>
#include <span>
#include <string>

#include "families/kit/DeviceTable.h"
#include "families/memory/parallel/JedecCommands.h"
#include "families/memory/parallel/ParallelMemoryFrame.h"

class TJedecFlashFrame : public TParallelMemoryFrame {
  Q_OBJECT
 public:
  // The frame's columns and the family's own.
  struct JedecRecord : DeviceRecord {
    int VppPin = 0;       // socket pin that gets VPP during erase (5 = device pin 1), 0 = none
    int VccLevel = 5000;  // VCC level set at start (mV)
  };
  static JedecRecord Row(const DeviceRecord& common, int vppPin = 0, int vccLevel = 5000) {
    JedecRecord r;
    static_cast<DeviceRecord&>(r) = common;
    r.VppPin = vppPin;
    r.VccLevel = vccLevel;
    return r;
  }

  static constexpr int MaxRows = 20;
  // The 29F001 to 29F008 boot-block rows (top and bottom), VPP on device pin 1.
  static const std::array<JedecRecord, 8>& BootBlockRows();

  // The window's constant rows (row 0 the placeholder), followed in the
  // table by the boot-block rows when asked: every start fills the table
  // from them, and they are the rows the device lists may name.
  template <std::size_t N>
  TJedecFlashFrame(QWidget* parent, const std::array<JedecRecord, N>& rows, bool withBootBlockRows)
      : TJedecFlashFrame(parent, std::span<const JedecRecord>(rows), withBootBlockRows) {
    static_assert(N <= MaxRows, "more rows than the table holds");
  }

  DeviceTable<JedecRecord, MaxRows> Devices;
  const DeviceRecord& Record() const override { return Devices[CurrentRow()]; }
  const JedecRecord& Chosen() const { return Devices[CurrentRow()]; }
  void InitDeviceTable() override;
  int DeviceRowCount() const override;
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  // The name of a row, also before the first start (the table is then filled
  // from the window's constants, as a start would).
  std::string DeviceRowName(int row) const override {
    if (Devices.Written() == 0) const_cast<TJedecFlashFrame*>(this)->InitDeviceTable();
    if (row < 0 || row >= Devices.Written()) return {};
    return std::string(family::RowName(Devices[row]));
  }

 protected:
  TJedecFlashFrame(QWidget* parent, std::span<const JedecRecord> rows, bool withBootBlockRows);

  // The wait after each programmed byte's strobe.
  jedec::AfterStrobe AfterStrobe = jedec::AfterStrobe::ThreeFillers;
  // Each block begins with the write bus mode, its address, CE# low and OE# high.
  bool BusSetUpPerBlock = false;
  // Each block that starts on a 1 KB boundary is read back and compared.
  bool ReadBackBlocks = false;
  // Tsst29xf1: CE# high after a block that read back well.
  bool CeHighAfterReadBack = false;
  // Verify's mismatch text is also the read-back's.
  const char* ReadBackError = "Error!!!";

  void ProgramByte(int address, unsigned char data) override;
  void BeforeProgramBlock(int blockAddress) override;
  void ProgramBlock(int blockAddress, int first, int last) override;
  bool AfterProgramBlock(int blockAddress, int first, int last) override;

  // The chip-erase cycles (write bus mode, the address and CE#/OE# set by
  // the caller), then `rounds` waits of 100 ms, each sent at once, with
  // "Erase... %d" in the message edit.
  void EraseCyclesAndWait(int rounds);
  // The chip erase of the windows that put the row's VPP pin (and, when not 0,
  // extraVppPin) on the chip for it: the pins reset (resetPins) or VCC off,
  // all pins low and a pause, the supplies, the write bus, address 0, OE#
  // high, CE# low, then EraseCyclesAndWait.
  void EraseWithRowVpp(int rounds, int extraVppPin, bool resetPins);

 private:
  std::span<const JedecRecord> rows_;
  bool withBootBlockRows_ = false;
};
