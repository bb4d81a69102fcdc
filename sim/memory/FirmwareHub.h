#pragma once
// Firmware-hub and LPC flash chips on the bus of "i82802.bit" (FwhBits in
// protocol/CommandBytes.h), in their address/address-multiplexed programming
// mode: the bitstream's address counter, its write cycles (the register-0x12
// pairs strobed by line 4, 0x4C), its program-and-step bytes (0x3C for the
// JEDEC chips, 0x3D for the single-cycle chips) and its 1 KB block read
// (0x37). Two command sets:
//  - JEDEC (SST49LF002A-008A): AA 55 90 for the ID, AA 55 80 AA 55 10 chip
//    erase, AA 55 80 AA 55 then 0x30 (4 KB sector) or 0x50 (64 KB block) at
//    the sector's address, F0 back to the array;
//  - single-cycle (82802Ax, AT49LL0x0): 0xFF array, 0x90 ID, 0x70 status,
//    0x20 (0x21 on the blocks from bootFrom on) then 0xD0 at the block:
//    block erase; erase and program need 12 V on the VPP pin and leave the
//    chip reading its status until 0xFF.
// The chip works at 3.3 V: powered means VCC 3.0-3.6 V on its VCC pin, its
// ground selected. VCC going off, or line 6 going off (RST#), resets it.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/VirtualProgrammer.h"
#include "sim/core/WriteCycle.h"

namespace sim {

class FirmwareHub : public SocketModel {
 public:
  enum class CommandSet { Jedec, SingleCycle };
  // size: the chip's address space (a power of two); firstAddress: the lowest
  // address it implements (below it nothing answers); legs: its contact mask
  // (bit i - 1: socket pin i).
  FirmwareHub(CommandSet set, int size, std::uint64_t legs, std::uint8_t mfr, std::uint8_t device);

  CommandSet set;
  std::vector<std::uint8_t> cells;
  int firstAddress = 0;
  std::uint64_t legs;
  std::uint8_t mfrCode;
  std::uint8_t deviceCode;
  int vccPin = 36;
  int gndPin = 20;
  int vppPin = 5;  // single-cycle chips: 12 V here for erase and program
  // Single-cycle chips: the erase blocks (ascending starts; 64 KB steps when
  // empty); the blocks that start at or above bootFrom take 0x21, the others 0x20.
  std::vector<int> blockStarts;
  int bootFrom = 0x7FFFFFFF;
  // A fault: the next this many erases do nothing.
  int failingErases = 0;

  // What the chip did.
  int programmed = 0;           // bytes programmed
  int refused = 0;              // program or erase commands it did not carry out
  int chipErases = 0;
  std::vector<int> erased;      // start of every sector or block erased, in order
  std::vector<int> blockReads;  // counter at every block read
  std::vector<std::uint8_t> eraseCommands;  // the erase set-up byte of each block erase (0x20, 0x21)

  // The chip's program and erase time (SST49LF): reads poll, writes are lost.
  sim::WriteCycle cycle;

  int Counter() const { return counter_; }
  bool Powered(const VirtualProgrammer& vp) const;
  bool ReadMode() const { return line_[1] == 1 && line_[3] == 0; }
  bool WriteMode() const { return line_[1] == 0 && line_[3] == 1; }
  // The byte a read at this address gives now.
  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const;
  // The 0x37 block: 1024 bytes from the counter, which steps past them.
  std::vector<std::uint8_t> ReadBlock(const VirtualProgrammer& vp);

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override { return pin >= 1 && pin <= 48 && (legs >> (pin - 1) & 1) != 0; }

 private:
  enum class Mode { Array, Id, Status };
  void Reset();
  // One write cycle of the bus, as the chip's command decoder sees it.
  void BusCycle(VirtualProgrammer& vp, int address, std::uint8_t data);
  void JedecCycle(int address, std::uint8_t data);
  void SingleCycle(const VirtualProgrammer& vp, int address, std::uint8_t data);
  void Program(const VirtualProgrammer& vp, int address, std::uint8_t data, bool viaJedec);
  void Erase(int start, int size);
  bool HighVoltage(const VirtualProgrammer& vp) const;
  int Mask(int address) const { return address & static_cast<int>(cells.size() - 1); }
  bool Implemented(int address) const { return Mask(address) >= firstAddress; }

  Mode mode_ = Mode::Array;
  int counter_ = 0;
  std::array<int, 8> line_{-1, -1, -1, -1, -1, -1, -1, -1};
  int cycleWhere_ = -1;  // the first value of the pending pair (-1: none)
  bool cycleLet_ = false;
  bool strobeLow_ = false;
  bool wasPowered_ = false;
  int jedecStep_ = 0;     // bytes of the JEDEC unlock seen
  bool eraseArmed_ = false;
  long long pendingEraseUs_ = 0;
  bool programNext_ = false;
  int eraseSetup_ = 0;    // single-cycle: the set-up byte awaiting 0xD0 (0: none)
};

}  // namespace sim
