#pragma once
// Parallel memory chips in the 40-pin socket under the base bitstream: the
// latch ports, the address pins a window drives, the 1 KB block read (0x27)
// and the write cycles (0x29, 0x2A, 0x2B). A chip takes its pin map from the
// family window's own table, so a window that drives the wrong pin reads or
// programs the wrong address here too.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sim/VirtualProgrammer.h"
#include "sim/core/WriteCycle.h"

namespace sim {

// Where a parallel memory's signals sit in the socket.
struct ParallelPinMap {
  std::vector<int> highAddressPins;  // socket pin of address bit 8, 9, 10, ...
  int ce = 0;                        // chip enable (active low)
  int oe = 0;                        // output enable (active low)
  int we = 0;                        // write enable (active low), 0 = none
  int vcc = 0;                       // socket pin of the chip's VCC
  int gnd = 20;                      // socket pin of the chip's ground
  int a9 = 0;                        // pin whose high voltage selects the ID codes, 0 = none
  int a0 = 0, a1 = 0;                // pins of A0 and A1, driven directly by the code detection
  int pins = 32;                     // DIP legs, bottom-aligned: socket pins 21 - pins/2 to 20 + pins/2
};

// The 32-pin JEDEC flash pinout, bottom-aligned in the 40-pin socket.
ParallelPinMap Jedec32PinMap();
// The 28-pin page-write flash as the page-write windows drive it: A8-A14 on
// socket pins 31, 30, 27, 29, 8, 32, 33, WE# on socket pin 7 (device pin 1).
ParallelPinMap PageWrite28PinMap();

// A 27-series EPROM of `pins` legs (24, 28 or 32), bottom-aligned: address
// bits 8 and up on the EPROM windows' pin list, CE# 26, OE# 28, A9 30, VCC on
// the top-right leg.
ParallelPinMap Eprom27PinMap(int pins);

// Puts the box on the base bitstream's design (BaseBits: the data sample 0x03,
// the block read 0x27, the JEDEC command cycles 0x29/0x2A at 0x5555/0x2AAA,
// the write strobe 0x2B, ...), as a load of "vela3100.bit" would. Every
// virtual programmer starts on it.
void InstallBaseBitstream(VirtualProgrammer& vp);

class ParallelMemory : public SocketModel {
 public:
  ParallelMemory(ParallelPinMap map, int size);

  ParallelPinMap map;
  std::vector<std::uint8_t> cells;  // the chip's contents
  std::uint8_t mfrCode = 0x01;
  std::uint8_t deviceCode = 0xA4;
  std::uint8_t protectCode = 0x00;
  int writeCycles = 0;  // write strobes the chip accepted
  // Address steps (0x28) since latch port 1 was last written (every address
  // set-up writes it first): the counter adds them to the address the port
  // and pins give, with carry into the high bits.
  int stepped = 0;
  std::vector<int> blockReads;  // start address of every block read, in order
  // The chip's internal write cycle: reads poll and writes are lost while it runs.
  WriteCycle cycle;

  // The address the window drives now: low byte from latch port 1 (bit order
  // reversed), high bits from the pin list; masked to the chip's size.
  int Address(const VirtualProgrammer& vp) const;
  bool Powered(const VirtualProgrammer& vp) const;
  bool Selected(const VirtualProgrammer& vp) const;  // CE# low
  bool OutputEnabled(const VirtualProgrammer& vp) const;  // OE# low
  // True while the ID pin carries the high voltage (autoselect).
  bool IdMode(const VirtualProgrammer& vp) const;
  // Whether a write cycle reaches the chip: powered, and OE# high so that the
  // chip does not drive the bus against the data.
  bool Writable(const VirtualProgrammer& vp) const;
  // The byte the chip drives at an address (0xFF when it drives nothing; the
  // polling pattern during a write cycle).
  virtual std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const;
  // What the data sample (0x03) reads: the ID codes of the code detection.
  virtual std::uint8_t DataSample(const VirtualProgrammer& vp) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 protected:
  // One write cycle as the chip sees it.
  virtual void Write(VirtualProgrammer& vp, int address, std::uint8_t data) = 0;
  int Level(const VirtualProgrammer& vp, int pin) const;
};

// A 5 V JEDEC flash: byte program (AA 55 A0 at 5555/2AAA/5555) and chip erase
// (AA 55 80 AA 55 10); programming only clears bits.
class JedecFlash : public ParallelMemory {
 public:
  JedecFlash(ParallelPinMap map, int size);
  // Write-cycle budgets in microseconds (0: done at once). A byte program or
  // chip erase keeps the chip busy this long after its last cycle.
  long long programUs = 0;
  long long eraseUs = 0;
  int erases = 0;
  int programmed = 0;
  int lowestProgrammed = -1;   // lowest and highest address programmed, -1 before any
  int highestProgrammed = -1;

  // Boot-block parts: sectors that refuse program and erase while protected,
  // unless the unprotect voltage (VPP of 11.5 V or more) is on unprotectPin
  // (device pin 1, RESET#, the temporary sector unprotect).
  struct Sector {
    int first = 0;
    int last = 0;
  };
  std::vector<Sector> protectedSectors;
  int unprotectPin = 0;
  int refusedWrites = 0;  // program commands a protected sector refused
  bool Protected(const VirtualProgrammer& vp, int address) const;

  // What ParallelMemory::OnCommand acts on: the address steps and the write cycles.
  CommandSet Takes() const override;

 protected:
  void Write(VirtualProgrammer& vp, int address, std::uint8_t data) override;

 private:
  int step_ = 0;  // position in the command sequence
  bool eraseArmed_ = false;
};

// A 29F00x boot-block part: the 16 KB boot sector at the top (T) or bottom
// (B) of the chip is protected; 12 V on device pin 1 (socket pin 5) unprotects
// it while it is there.
std::shared_ptr<JedecFlash> MakeBootBlockFlash(ParallelPinMap map, int size, bool top);

// A 5 V page-write flash (29C, 29EE, W29C, EM29SF): a page is loaded byte by
// byte (page-load commands 0x53 while WE# is held low, write strobes 0x2B, or
// the strobe 0x2E) at an address counter that the address set loads and 0x28
// and 0x53 step; the page is written when no byte came for loadWindowUs (and
// WE# is high again): the page's cells are erased and take the bytes loaded,
// so bytes of the page that were not loaded are lost. Software data
// protection: AA 55 A0 switches it on, AA 55 80 AA 55 20 off; each opens a
// page write for the bytes that follow; while it is on, a page loaded
// without AA 55 A0 before it is not written. AA 55 80 AA 55 10 erases the
// chip; a chip with hvErasePin erases when that pin is pulsed low with CE#
// low and 12 V on OE#.
class PageWriteFlash : public ParallelMemory {
 public:
  PageWriteFlash(ParallelPinMap map, int size, int pageSize);
  int pageSize;
  bool sdp = false;
  long long loadWindowUs = 150;
  long long pageWriteUs = 9000;
  long long eraseUs = 20000;
  int hvErasePin = 0;
  int pagesWritten = 0;
  int refusedPages = 0;  // pages loaded while protected, not written
  int erases = 0;
  std::vector<int> pageStarts;  // first address of every page written, in order

  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 protected:
  void Write(VirtualProgrammer& vp, int address, std::uint8_t data) override;

 private:
  void Cycle(VirtualProgrammer& vp, int address, std::uint8_t data);
  void Load(VirtualProgrammer& vp, int address, std::uint8_t data, bool heldByWe);
  // Writes the open page when its load window is over.
  void Settle(const VirtualProgrammer& vp) const;
  void Commit() const;

  int counter_ = 0;  // the address counter's steps since the address was set
  int step_ = 0;
  bool eraseArmed_ = false;
  bool hvLow_ = false;
  mutable bool pageOpen_ = false;
  mutable bool heldByWe_ = false;
  mutable bool commandOpened_ = false;  // an SDP command opened the page write
  mutable long long commandUs_ = 0;
  mutable long long lastLoadUs_ = 0;
  mutable long long busyUntil_ = 0;
  mutable int pageBase_ = 0;
  mutable std::vector<std::pair<int, std::uint8_t>> loaded_;
};

// A UV EPROM: a byte is programmed by a pulse on its program pin (active low,
// or active high on the 2716's CE/PGM) while VPP is routed to its VPP pin at
// its programming level and OE# is high; programming only clears bits. A
// write strobe does nothing to it. Erase() is the UV lamp.
class UvEprom : public ParallelMemory {
 public:
  UvEprom(ParallelPinMap map, int size, int vppPin, int vppMv, int pgmPin, bool pgmActiveHigh = false);
  int vppPin;
  int vppMv;
  int pgmPin;
  bool pgmActiveHigh;
  int programmed = 0;
  int refused = 0;                  // pulses (or strobes) without the programming conditions
  std::vector<long long> pulseUs;   // length of every program pulse that programmed
  void Erase() { std::fill(cells.begin(), cells.end(), 0xFF); }

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 protected:
  void Write(VirtualProgrammer& vp, int address, std::uint8_t data) override;
  // A pulse on the program pin ended after lengthUs: program, erase or refuse.
  virtual void Pulse(VirtualProgrammer& vp, long long lengthUs);
  bool ProgramConditions(const VirtualProgrammer& vp) const;

 private:
  bool pulseActive_ = false;
  long long pulseStartUs_ = 0;
};

// An electrically erasable EPROM (W27E, SST27SF): programs as a UV EPROM; a
// program pulse with VPP at eraseMv on A9 (the VPP pin control with A9's pin,
// bit 7 set where the model keeps VPP on the VPP pin too) erases the chip.
class ElectricEprom : public UvEprom {
 public:
  ElectricEprom(ParallelPinMap map, int size, int vppPin, int vppMv, int pgmPin, int eraseMv);
  int eraseMv;
  int erases = 0;

 protected:
  void Pulse(VirtualProgrammer& vp, long long lengthUs) override;
};

// A static RAM (or an NVRAM module): a WE# pulse writes the byte on the data
// port, on the strobe command of its WE# pin (0x2B 35, 0x2C 33, 0x2D 5, 0x2E 7)
// or by a low-high on the pin itself. It keeps its contents while powered; a
// plain SRAM loses them when VCC goes, an NVRAM (its battery) keeps them.
class StaticRam : public ParallelMemory {
 public:
  StaticRam(ParallelPinMap map, int size, bool nonVolatile);
  bool nonVolatile;
  int writes = 0;
  int losses = 0;  // times VCC went and took the contents along

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 protected:
  void Write(VirtualProgrammer&, int, std::uint8_t) override {}

 private:
  void Store(const VirtualProgrammer& vp);
  bool wasPowered_ = false;
  bool weLow_ = false;
};

}  // namespace sim
