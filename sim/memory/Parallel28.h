#pragma once
// The 28-series parallel memories: 5 V EEPROMs (28C16 to 28C040, byte and
// page writes, software data protection, chip clear) and the 28F flash with
// single-cycle commands (12 V bulk-erase parts, the SST 28SF parts with their
// read-sequence protection, the boot-block parts with their block erase and
// status register). Their windows write a byte in several ways: a strobe
// command (0x2B to 0x2E, each on its own socket pin), a page load (0x53 while
// WE# is held low) or WE# driven low and high on its pin; all reach the chip
// here as one write cycle at the address driven plus the address steps
// (ParallelMemory::stepped: 0x28 and 0x53 step it, setting port 1 clears it).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/memory/ParallelMemory.h"

namespace sim {

// What the 28-series models share: the write paths above and the VPP pins.
class WriteCycleMemory : public ParallelMemory {
 public:
  WriteCycleMemory(ParallelPinMap map, int size);
  // The socket pins at VPP: the pin selected last, and a second one selected
  // with bit 7 (programmers from the model 5100 up keep both).
  bool VppOn(const VirtualProgrammer& vp, int pin, int minMv = 11400) const;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 protected:
  // One write cycle of the chip (CE# low, OE# high, WE# pulsed).
  void Write(VirtualProgrammer& vp, int address, std::uint8_t data) override = 0;
  // A page load (0x53) while WE# is held low; the default is a write cycle.
  virtual void PageLoad(VirtualProgrammer& vp, int address, std::uint8_t data) { Write(vp, address, data); }
  // WE# pulled low and released with CE# low and OE# at 12 V (chip clear);
  // false when the chip takes it as a plain write cycle (12 V on OE# only
  // unlocks a boot block).
  virtual bool HighVoltagePulse(VirtualProgrammer& vp, long long lowUs) {
    (void)vp, (void)lowUs;
    return false;
  }
  // CE# taken low with OE# low and WE# high: a read cycle.
  virtual void ReadCycle(VirtualProgrammer& vp, int address) { (void)vp, (void)address; }
  // The supply went away: the chip's state machine starts again.
  virtual void PowerLost() {}
  bool OeAtHighVoltage(const VirtualProgrammer& vp) const { return VppOn(vp, map.oe); }

 private:
  int vppFirst_ = 0;
  int vppSecond_ = 0;
  bool weLow_ = false;
  bool ceLow_ = false;
  bool hvPulse_ = false;
  long long weFellUs_ = 0;
  bool powered_ = false;
};

// A 5 V parallel EEPROM. Bytes written within loadWindowUs of each other in
// one page form a page write (a byte-write part has pages of one byte); the
// write cycle runs writeUs from the last byte, and while it runs reads return
// the data-polling pattern and writes are lost. Unlike a flash page, bytes of
// the page that were not loaded keep their value. Software data protection:
// AA 55 A0 at 5555/2AAA/5555 switches it on, AA 55 80 AA 55 20 off; while it
// is on, only bytes that follow AA 55 A0 are written. 12 V on OE# with CE#
// low and WE# low for clearPulseUs clears the chip.
class ParallelEeprom : public WriteCycleMemory {
 public:
  ParallelEeprom(ParallelPinMap map, int size, int pageSize, long long writeUs);
  int pageSize;
  long long writeUs;
  long long loadWindowUs = 150;
  long long clearPulseUs = 10000;
  bool sdp = false;
  bool canClear = true;
  bool hasSdp = true;   // false: a part without software data protection (2816, 2864)
  int pagesWritten = 0;
  int refusedPages = 0;  // pages written while protected without the command, lost
  int clears = 0;
  int lostWrites = 0;    // bytes that came during a write cycle
  std::vector<int> pageStarts;

  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 protected:
  void Write(VirtualProgrammer& vp, int address, std::uint8_t data) override;
  bool HighVoltagePulse(VirtualProgrammer& vp, long long lowUs) override;
  void PowerLost() override;

 private:
  bool IsCommandAddress(int address, int command) const;
  void Data(int address, std::uint8_t data, long long now);
  void Settle(const VirtualProgrammer& vp) const;
  void Commit() const;

  int step_ = 0;
  std::vector<std::pair<int, std::uint8_t>> pending_;  // command-like bytes not yet known to be commands
  mutable bool unlocked_ = false;  // an SDP command opened the write that follows
  mutable bool open_ = false;
  mutable int pageBase_ = 0;
  mutable long long lastUs_ = 0;
  mutable long long busyUntil_ = 0;
  mutable std::uint8_t lastByte_ = 0xFF;
  mutable bool toggle_ = false;
  mutable std::vector<std::pair<int, std::uint8_t>> loaded_;
};

// A 28F flash with single-cycle commands, in one of three kinds:
//  - Bulk12V (28F256 to 28F020 and the 12 V 28F004/008 rows): commands need
//    12 V on vppPin; 0x20 0x20 starts an erase pulse that the next command
//    ends (it erases when it lasted erasePulseUs), 0xA0 erase verify, 0x40
//    and the byte program, 0x90 ID, 0x00/0xFF read;
//  - Sst (28SF040 kind): no VPP; seven reads at 1823 1820 1822 0418 041B 0419
//    041A unprotect, ... 040A protect (protected when delivered); 0x30 0x30
//    chip erase, 0x20 0xD0 erase of a 256-byte sector, 0x10/0x40 and the byte
//    program;
//  - BootBlock (28F001BX, 28F002BC): 12 V on vppPin; 0x20 0xD0 erases the
//    block of the address, 0x40 and the byte program, 0x70 status, 0x50
//    clear status, 0xFF read array; after erase and program reads return the
//    status (bit 7 ready, bit 5 erase error, bit 4 program error, bit 3 VPP
//    low); the boot block also needs 12 V on bootPin (OE#).
class Flash28F : public WriteCycleMemory {
 public:
  enum class Kind { Bulk12V, Sst, BootBlock };
  Flash28F(ParallelPinMap map, int size, Kind kind);
  Kind kind;
  int vppPin = 5;
  long long erasePulseUs = 10000;
  long long chipEraseUs = 20000;
  long long sectorEraseUs = 4000;
  long long blockEraseUs = 300000;
  long long programUs = 0;
  bool sdp = true;  // Sst: protected
  // BootBlock: the erase blocks in address order, and the boot block.
  std::vector<std::pair<int, int>> blocks;  // first, last
  int bootFirst = -1;
  int bootLast = -1;
  int bootPin = 28;
  std::uint8_t status = 0x80;

  int erasePulses = 0;    // pulses long enough to erase
  int shortPulses = 0;    // pulses ended too soon
  int programmed = 0;
  int refused = 0;        // writes refused (no VPP, protected, boot block locked)
  int lostWrites = 0;     // writes during a busy time
  std::vector<int> erasedSectors;  // Sst: sector starts; BootBlock: block starts

  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  std::uint8_t DataSample(const VirtualProgrammer& vp) const override;

 protected:
  void Write(VirtualProgrammer& vp, int address, std::uint8_t data) override;
  void ReadCycle(VirtualProgrammer& vp, int address) override;
  void PowerLost() override;

 private:
  enum class Mode { Read, Id, EraseSetup, Erasing, EraseVerify, ProgramSetup, Status, ChipEraseSetup, SectorSetup };
  void WriteBulk(VirtualProgrammer& vp, int address, std::uint8_t data);
  void WriteSst(VirtualProgrammer& vp, int address, std::uint8_t data);
  void WriteBoot(VirtualProgrammer& vp, int address, std::uint8_t data);
  bool BootLocked(const VirtualProgrammer& vp, int address) const;
  bool Busy(const VirtualProgrammer& vp) const;

  Mode mode_ = Mode::Read;
  long long eraseStartUs_ = 0;
  long long busyUntil_ = 0;
  std::uint8_t lastByte_ = 0xFF;
  mutable bool toggle_ = false;
  std::vector<int> reads_;  // Sst: the last read cycles' addresses
};

// Where the 28C windows put a chip: the 28-pin EEPROM (A14 on socket pin 7,
// WE# 33, VCC 34), the 32-pin one (the JEDEC map), the 24-pin 2816 (A8-A10 on
// 31, 30, 27, WE# 29, VCC 32).
ParallelPinMap Eeprom28PinMap();
ParallelPinMap Eeprom24PinMap();

// The 28-series chips by part name ("28c256", "at28c64b", "28c010", "2816a",
// "28c64", "28f010", "28sf040", "28f001t", "28f002b", ...), erased and wired
// as their windows' rows drive them; nullptr for a name not listed here.
// Parts28() lists the names.
std::shared_ptr<ParallelMemory> MakePart28(const std::string& part);
const std::vector<std::string>& Parts28();

}  // namespace sim
