#pragma once
// A 16-Mbit page-program flash of the MX29F1610 kind on the gen-2 bus, worked
// byte-wide (A-1 the lowest address bit), so that its commands sit at 0xAAAA
// and 0x5554. Bus cycles of its bitstream: 1 = AA at 0xAAAA, 2 = 55 at 0x5554,
// 3 = A0 (page program), 4 = 80 (erase set-up), 5 = 10 (chip erase), 7 = 90
// (ID); 0 opens the bus and writes nothing. A single write cycle comes as
// 0x43 b at the box's address.
//
// Page program: after AA 55 A0 the bytes of one 128-byte page are loaded, each
// from port 3 by a rising edge of line 4, at the box's address, which the
// bitstream advances after each byte. The page is written (AND, as flash
// cells take it) when its 128th byte is in, or when anything else reaches the
// chip first; the chip is then busy for programUs. A byte outside the page
// being loaded, or one that comes with no A0 before it, is not taken.
//
// Program and erase need VCC at programMinMv; reads work from 2.7 V. Sectors
// of 128 KB can be protected: they refuse program and erase, and AA 55 60 AA
// 55 then 40 anywhere unprotects them all. In ID mode bytes 0-1 read the
// maker, 2-3 the device, 4-5 1 when the sector of the address is protected.
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/memory/Gen2Bus.h"
#include "sim/core/WriteCycle.h"

namespace sim {

class PageProgramFlash : public Gen2Chip {
 public:
  static constexpr int kPage = 128;
  static constexpr int kSector = 0x20000;

  PageProgramFlash(Gen2Pins pins, int size, unsigned mfr, unsigned device, int programMinMv = 4500);

  unsigned mfrCode;
  unsigned deviceCode;
  int programMinMv;
  long long programUs = 0;  // a page's write cycle
  long long eraseUs = 0;    // the chip erase
  WriteCycle cycle;
  std::vector<bool> protectedSectors;
  bool autoselect = false;

  int erases = 0;
  int unprotects = 0;
  std::vector<int> pagesWritten;  // first address of each page written, in order
  int refusedPages = 0;           // pages a protected sector refused
  int strayBytes = 0;             // page bytes that no page load took
  int lowVccWrites = 0;           // programs and erases refused for a VCC below programMinMv

  bool SectorProtected(int address) const;
  void Protect(int address, bool on);

  unsigned ReadUnit(const VirtualProgrammer& vp, int address) override;
  void BusCycle(VirtualProgrammer& vp, int n) override;
  void Program(VirtualProgrammer& vp, int address, unsigned value, Gen2Program kind) override;
  void PowerLost() override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  void Write(VirtualProgrammer& vp, int address, unsigned data);
  void LoadByte(VirtualProgrammer& vp, int address, std::uint8_t value);
  // Writes the bytes loaded so far as one page.
  void FinishLoad(VirtualProgrammer& vp);
  bool AtProgramLevel(const VirtualProgrammer& vp) const { return vp.VccMv() >= programMinMv; }

  int step_ = 0;  // unlock writes seen: 0, 1 (AA), 2 (AA 55)
  bool eraseSetUp_ = false;
  bool unprotectSetUp_ = false;
  bool pageArmed_ = false;
  int loadPage_ = 0;
  std::vector<std::pair<int, std::uint8_t>> latch_;
  bool portByte_ = false;  // port 3 holds a byte no strobe has taken yet
  std::uint8_t port3_ = 0xFF;
};

}  // namespace sim
