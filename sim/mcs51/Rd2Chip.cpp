/*
 * Models the page-mode 89C51RA2..RD2 on top of Mcs51Chip. Every command goes to the base first,
 * then power and the ALE/PROG level are checked, and a rising PROG edge hands the measured low
 * time to Pulse. Current picks the pattern from five mode pins. Pulse runs the unlock, key, latch
 * and commit steps against the shared latch_, and ReadAt answers code, extra-row and HSB reads.
 * The unlock step, key, latch and pending HSB byte are cleared whenever a command finds the supply
 * off.
 */
#include "sim/mcs51/Rd2Chip.h"

#include <algorithm>
#include <memory>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// A level of X in a pattern means that pin is not compared.
constexpr int X = -1;
struct PatternLevels {
  Rd2Chip::Pattern pattern;
  // levels[i] is compared with spec.modePins[i], so this order must match the modePins order set
  // in Rd2Spec.
  std::array<int, 5> levels;  // P2.6, P2.7, P3.6, P3.7, P3.3
};
// Every read drives P2.7 low after its pattern: the reads do not look at it.
const PatternLevels kPatterns[] = {
    {Rd2Chip::Pattern::Unlock, {1, 0, 1, 0, 0}},      {Rd2Chip::Pattern::Erase, {1, 0, 0, 0, 0}},
    {Rd2Chip::Pattern::HsbWrite, {1, 1, 0, 0, 0}},    {Rd2Chip::Pattern::PageLoad, {0, 1, 0, 1, 0}},
    {Rd2Chip::Pattern::PageCommit, {0, 1, 1, 1, 0}},  {Rd2Chip::Pattern::RowLoad, {1, 1, 0, 1, 1}},
    {Rd2Chip::Pattern::RowCommit, {1, 1, 0, 1, 0}},   {Rd2Chip::Pattern::Key, {1, 1, 0, 0, 1}},
    {Rd2Chip::Pattern::Read, {0, X, 1, 1, 1}},        {Rd2Chip::Pattern::SignatureRead, {0, X, 0, 0, 1}},
    {Rd2Chip::Pattern::ExtraRowRead, {0, X, 0, 0, 0}}, {Rd2Chip::Pattern::HsbRead, {0, X, 0, 1, 1}},
};

Mcs51Spec Rd2Spec(int size, bool plcc44) {
  Mcs51Spec s;
  s.name = "89C51RD2";
  s.size = size;
  // A15 only on the 64 KB part.
  s.highAddressPins = {21, 22, 23, 24, 25, 26, 14};
  // Pin 15 is an address pin only above 0x8000 bytes.
  if (size > 0x8000) s.highAddressPins.push_back(15);
  s.modePins = {27, 28, 16, 17, 13};
  s.programMv = 0;
  if (plcc44) MoveToPlcc44(s);
  return s;
}

}  // namespace

Rd2Chip::Rd2Chip(int size, bool plcc44, bool keyed) : Mcs51Chip(Rd2Spec(size, plcc44)), keyed(keyed) {}

bool Rd2Chip::EaAtWriteLevel(const VirtualProgrammer& vp) const {
  // A keyed write needs the VPP supply on EA at 4000 to 5000 mV.
  return (vp.VppPin() & 0x7F) == spec.eaVpp && vp.VppMv() >= KeyedWriteMv - 500 && vp.VppMv() <= KeyedWriteMv + 500;
}

Rd2Chip::Pattern Rd2Chip::Current(const VirtualProgrammer& vp) const {
  // The first row of kPatterns that matches wins.
  if (!Powered(vp) || Level(vp, spec.rst) != 1 || Level(vp, spec.psen)) return Pattern::None;
  for (const PatternLevels& p : kPatterns) {
    bool match = true;
    for (std::size_t i = 0; i < p.levels.size(); ++i)
      if (p.levels[i] >= 0 && Level(vp, spec.modePins[i]) != p.levels[i]) match = false;
    if (match) return p.pattern;
  }
  return Pattern::None;
}

std::uint8_t Rd2Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  switch (Current(vp)) {
    case Pattern::Read:
      // HSB bit 1 cleared locks the code: every address then reads LockedByte.
      if (!(hsb & 0x02)) return LockedByte;
      return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
    case Pattern::SignatureRead:
    case Pattern::ExtraRowRead: {
      // Only the low address byte counts, so the signature and row bytes repeat in every 256-byte
      // block. Row offsets 0, 1, 4 and 5 give BSB, BSV, HSB and SSB.
      const int a = address & 0xFF;
      if (a == 0x30) return signature[0];
      if (a == 0x31) return signature[1];
      if (a == 0x60) return signature[2];
      if (a == 0x61) return signature[3];
      // The signature read answers the whole row too: a window that writes
      // the row back sends what it read.
      return a == 0 ? bsb : a == 1 ? bsv : a == 4 ? hsb : a == 5 ? ssb : 0xFF;
    }
    case Pattern::HsbRead: return hsb;
    default: return 0xFF;
  }
}

void Rd2Chip::Pulse(VirtualProgrammer& vp, long long lowUs) {
  const Pattern p = Current(vp);
  if (p == Pattern::Unlock) {
    // 0x55 gives step 1, even after step 2, and 0xAA right after step 1 or more gives 2; any other
    // byte drops back to 0.
    unlockStep_ = data_ == 0x55 ? 1 : (data_ == 0xAA && unlockStep_ >= 1) ? 2 : 0;
    return;
  }
  if (p == Pattern::Key) {
    // A wrong key byte clears a key given before.
    if (keyed) keyGiven_ = data_ == KeyByte;
    return;
  }
  const bool write = p == Pattern::Erase || p == Pattern::HsbWrite || p == Pattern::PageLoad ||
                     p == Pattern::PageCommit || p == Pattern::RowLoad || p == Pattern::RowCommit;
  if (!write) return;
  // Writes before both unlock bytes, or before the key on a keyed part, only count in
  // ignoredWrites.
  if (unlockStep_ < 2 || (keyed && !keyGiven_)) {
    ++ignoredWrites;
    return;
  }
  if (keyed && !EaAtWriteLevel(vp)) {
    ++refused;
    return;
  }
  // A long pulse commits and a short one only loads: a 200 us PageLoad latches a byte, while a
  // PageCommit must stay low at least 5000 us.
  const bool commit = lowUs >= CommitPulseUs;
  const int a = Address(vp);
  switch (p) {
    case Pattern::PageLoad:
      Latch(a);
      break;
    case Pattern::PageCommit:
      if (!commit) break;
      // Each latched address is programmed through ProgramCell with data_ set to its latched
      // value.
      for (const auto& [address, value] : latch_) {
        data_ = value;
        ProgramCell(address);
      }
      latch_.clear();
      ++commits;
      break;
    case Pattern::Erase:
      if (!commit) break;
      latch_.clear();
      std::fill(cells.begin(), cells.end(), 0xFF);
      // The chip erase takes the lock bits back with the code.
      hsb |= 0x07;
      ++erases;
      break;
    case Pattern::HsbWrite:
      // The data is kept even for a short pulse, so a later long RowLoad pulse can apply it.
      pendingHsb_ = data_;
      if (commit) hsb &= data_;
      break;
    case Pattern::RowLoad:
      // A long RowLoad applies the pending HSB byte by AND; a short one loads the latch like
      // PageLoad.
      if (commit && pendingHsb_ >= 0) hsb &= static_cast<std::uint8_t>(pendingHsb_);
      if (!commit) Latch(a);
      break;
    case Pattern::RowCommit:
      if (!commit) break;
      for (const auto& [address, value] : latch_) {
        // Offsets 0, 1 and 5 replace BSB, BSV and SSB outright instead of ANDing; other offsets
        // are dropped.
        const int at = address & 0x7F;
        if (at == 0) bsb = value;
        if (at == 1) bsv = value;
        if (at == 5) ssb = value;
      }
      latch_.clear();
      ++commits;
      break;
    default: break;
  }
}

void Rd2Chip::Latch(int address) {
  // At most 128 distinct addresses; once the latch is full, only addresses already in it are
  // updated.
  if (latch_.size() < 128 || latch_.count(address)) latch_[address] = data_;
}

void Rd2Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  Mcs51Chip::OnCommand(vp, c);
  if (c.kind != Command::Normal) return;
  const bool powered = Powered(vp);
  if (!powered) {
    // What the unlock opened closes with the supply.
    unlockStep_ = 0;
    keyGiven_ = false;
    latch_.clear();
    pendingHsb_ = -1;
  }
  const int prog = Level(vp, spec.prog);
  // Edges count only when this and the previous command were both powered, so a pulse begun before
  // power-up is not measured.
  if (powered && powered_) {
    if (prog_ && !prog) progLowSince_ = vp.NowUs();
    if (!prog_ && prog) Pulse(vp, vp.NowUs() - progLowSince_);
  }
  powered_ = powered;
  prog_ = prog;
}

namespace {

void PlaceRd2(VirtualProgrammer& vp, int size, bool plcc44, bool keyed = false) {
  Place(vp, std::make_shared<Rd2Chip>(size, plcc44, keyed));
}

// The t89 names build unkeyed parts and the at89 names keyed ones; p44 places them on the 44-pin
// adapter.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("t89c51ra2", [](VirtualProgrammer& vp) { PlaceRd2(vp, 0x2000, false); }) &&
    RegisterSocketChip("t89c51rb2", [](VirtualProgrammer& vp) { PlaceRd2(vp, 0x4000, false); }) &&
    RegisterSocketChip("t89c51rc2", [](VirtualProgrammer& vp) { PlaceRd2(vp, 0x8000, false); }) &&
    RegisterSocketChip("t89c51rd2", [](VirtualProgrammer& vp) { PlaceRd2(vp, 0x10000, false); }) &&
    RegisterSocketChip("t89c51rd2p44", [](VirtualProgrammer& vp) { PlaceRd2(vp, 0x10000, true); }) &&
    RegisterSocketChip("at89c51rd2", [](VirtualProgrammer& vp) { PlaceRd2(vp, 0x10000, false, true); }) &&
    RegisterSocketChip("at89c51rd2p44", [](VirtualProgrammer& vp) { PlaceRd2(vp, 0x10000, true, true); });

}  // namespace
}  // namespace sim
