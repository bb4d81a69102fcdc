/*
 * Models the page-program flash's command set on top of the gen-2 bus chip. OnCommand watches the
 * command stream for port-3 bytes taken by a rising strobe line and passes them to LoadByte, while
 * BusCycle and Program turn the bitstream's bus cycles into Write calls. Write follows the two
 * unlock writes and then arms a page load, chip erase, unprotect or ID mode. LoadByte collects one
 * page in latch_, and FinishLoad ANDs it into the cells and starts the write cycle that ReadUnit
 * reports while it runs.
 */
#include "sim/memory/PageProgramFlash.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

namespace pageprogramflash {
[[maybe_unused]] const bool designs = RegisterGen2Design("mx1611sop44");

// For BURNIX_SOCKET: an MX29F1610 in SOP44, wired as the window's row 1, erased.
[[maybe_unused]] const bool placed = RegisterSocketChip("mx29f1610-sop44", [](VirtualProgrammer& vp) {
  // The size 0x200000 gives 16 sectors of 0x20000 bytes for the protect flags.
  Place(vp, std::make_shared<PageProgramFlash>(Gen2Pins{21, 30, 0, 0, 0, 0xC3FFFFFFFFFFULL}, 0x200000, 0xC2, 0xF1));
});

// The chip decodes the word address (the address without A-1).
bool AtUnlock1(int a) { return ((a >> 1) & 0x7FFF) == 0x5555; }
bool AtUnlock2(int a) { return ((a >> 1) & 0x7FFF) == 0x2AAA; }
}  // namespace pageprogramflash

bool IsLineValue(const Command& c, int value) {
  return c.op() == Cmd::WriteRegister && c.arg(0) == Gen2Bits::Lines && c.arg(1) == value;
}

// The commands of the page stream between two bytes: the strobe line, the
// ports, and the filler that pads a packet. Anything else ends a page load.
bool InPageStream(const Command& c) {
  return IsLineValue(c, Gen2Bits::StrobeLine) || IsLineValue(c, Gen2Bits::StrobeLine | Gen2Bits::LineOn) ||
         c.op() == Cmd::WritePort(3) || c.op() == Cmd::WritePort(0) || c.op() == Cmd::Filler;
}

}  // namespace

PageProgramFlash::PageProgramFlash(Gen2Pins p, int size, unsigned mfr, unsigned device, int minMv)
    : Gen2Chip(p, 8, size), mfrCode(mfr), deviceCode(device), programMinMv(minMv) {
  protectedSectors.assign(static_cast<std::size_t>(std::max(1, size / kSector)), false);
}

bool PageProgramFlash::SectorProtected(int address) const {
  // The address wraps at the chip size, so an address past the end names the sector it aliases to.
  const auto s = static_cast<std::size_t>((address % Size()) / kSector);
  return s < protectedSectors.size() && protectedSectors[s];
}

void PageProgramFlash::Protect(int address, bool on) {
  const auto s = static_cast<std::size_t>((address % Size()) / kSector);
  if (s < protectedSectors.size()) protectedSectors[s] = on;
}

void PageProgramFlash::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal || !vp.Speaks(kGen2Design)) {
    Gen2Chip::OnCommand(vp, c);
    return;
  }
  // Any command outside the page stream writes the page loaded so far before it acts, so reads and
  // bus cycles never meet a half-loaded page.
  if (!InPageStream(c)) FinishLoad(vp);
  if (c.op() == Cmd::WritePort(3)) {
    port3_ = c.arg(0);
    portByte_ = true;
  }
  // Taken before the base class updates the line state: the strobe rises only if the line was low
  // before this command.
  const bool strobeRises = IsLineValue(c, Gen2Bits::StrobeLine | Gen2Bits::LineOn) && Line(Gen2Bits::StrobeLine) == 0;
  Gen2Chip::OnCommand(vp, c);
  // Each port-3 value loads once; a second strobe with no new port write loads nothing.
  if (strobeRises && portByte_) {
    portByte_ = false;
    const int a = Gen2Address(vp);
    LoadByte(vp, a, port3_);
    SetGen2Address(vp, a + 1);
  }
}

void PageProgramFlash::LoadByte(VirtualProgrammer& vp, int address, std::uint8_t value) {
  // A byte is stray unless AA 55 A0 armed the load, the bus is in write state and no write cycle
  // is running.
  if (!pageArmed_ || !WriteState(vp) || !cycle.Accepts(vp)) {
    ++strayBytes;
    return;
  }
  const int page = (address % Size()) / kPage;
  // The first byte fixes the page: address 0x1234 gives page 0x24 (0x1234 / 128), so later bytes
  // must fall in 0x1200 to 0x127F.
  if (latch_.empty()) loadPage_ = page;
  if (page != loadPage_) {
    ++strayBytes;
    return;
  }
  latch_.emplace_back(address % Size(), value);
  if (static_cast<int>(latch_.size()) == kPage) FinishLoad(vp);
}

void PageProgramFlash::FinishLoad(VirtualProgrammer& vp) {
  if (latch_.empty()) return;
  // The arm is spent whatever the outcome, so each page needs its own AA 55 A0.
  pageArmed_ = false;
  const int first = loadPage_ * kPage;
  if (!AtProgramLevel(vp)) {
    ++lowVccWrites;
  } else if (SectorProtected(first)) {
    ++refusedPages;
  } else {
    // Only the loaded bytes are programmed; the rest of the page keeps its value.
    for (const auto& [a, v] : latch_) SetUnit(a, UnitAt(a) & v);
    pagesWritten.push_back(first);
    cycle.Start(vp, programUs, latch_.back().second);
  }
  latch_.clear();
}

unsigned PageProgramFlash::ReadUnit(const VirtualProgrammer& vp, int address) {
  if (!ReadState(vp)) return Mask();
  if (cycle.Busy(vp)) return cycle.Poll();
  if (autoselect) {
    // Picks by word address: bytes 0-1 give 0, 2-3 give 1, 4-5 give 2, 6-7 the default; 0x20004
    // reports whether sector 1 is protected.
    switch ((address >> 1) & 0x03) {
      case 0: return mfrCode;
      case 1: return deviceCode;
      case 2: return SectorProtected(address) ? 1 : 0;
      default: return 0;
    }
  }
  return UnitAt(address);
}

void PageProgramFlash::BusCycle(VirtualProgrammer& vp, int n) {
  switch (n) {
    case 1: Write(vp, 0xAAAA, 0xAA); break;
    case 2: Write(vp, 0x5554, 0x55); break;
    case 3: Write(vp, 0xAAAA, 0xA0); break;
    case 4: Write(vp, 0xAAAA, 0x80); break;
    case 5: Write(vp, 0xAAAA, 0x10); break;
    case 7: Write(vp, 0xAAAA, 0x90); break;
    default: break;  // cycle 0 opens the bus
  }
}

void PageProgramFlash::Program(VirtualProgrammer& vp, int address, unsigned value, Gen2Program kind) {
  FinishLoad(vp);
  // The bitstream's byte command is one write cycle of the command set.
  if (kind == Gen2Program::Byte && WriteState(vp)) Write(vp, address, value & 0xFF);
}

void PageProgramFlash::Write(VirtualProgrammer& vp, int address, unsigned data) {
  if (!cycle.Accepts(vp)) return;
  // 0xF0 resets from any step, even between unlock writes, and leaves ID mode.
  if (data == 0xF0) {
    autoselect = eraseSetUp_ = unprotectSetUp_ = pageArmed_ = false;
    step_ = 0;
    return;
  }
  switch (step_) {
    case 0: step_ = pageprogramflash::AtUnlock1(address) && data == 0xAA ? 1 : 0; return;
    case 1: step_ = pageprogramflash::AtUnlock2(address) && data == 0x55 ? 2 : 0; return;
    default: break;
  }
  // Every command write clears the unlock count, so each command needs a fresh AA 55 before it.
  step_ = 0;
  if (unprotectSetUp_) {
    unprotectSetUp_ = false;
    // After 60 and another AA 55 the write must be 40; any other value drops the set-up with
    // nothing done.
    if (data != 0x40) return;
    if (!AtProgramLevel(vp)) {
      ++lowVccWrites;
      return;
    }
    std::fill(protectedSectors.begin(), protectedSectors.end(), false);
    ++unprotects;
    return;
  }
  if (eraseSetUp_) {
    eraseSetUp_ = false;
    if (data != 0x10 || !pageprogramflash::AtUnlock1(address)) return;
    if (!AtProgramLevel(vp)) {
      ++lowVccWrites;
      return;
    }
    // Protected sectors keep their data, yet the erase is counted and the chip is busy for eraseUs
    // all the same.
    for (int a = 0; a < Units(); ++a)
      if (!SectorProtected(a)) SetUnit(a, 0xFF);
    ++erases;
    cycle.Start(vp, eraseUs, 0x00);
    return;
  }
  // Command codes count only at the first unlock address.
  if (!pageprogramflash::AtUnlock1(address)) return;
  switch (data) {
    case 0xA0: pageArmed_ = true; break;
    case 0x80: eraseSetUp_ = true; break;
    case 0x60: unprotectSetUp_ = true; break;
    case 0x90: autoselect = true; break;
    default: break;
  }
}

void PageProgramFlash::PowerLost() {
  autoselect = eraseSetUp_ = unprotectSetUp_ = pageArmed_ = false;
  step_ = 0;
  // A page still in the latch when power goes is dropped unwritten.
  latch_.clear();
  portByte_ = false;
}

}  // namespace sim
