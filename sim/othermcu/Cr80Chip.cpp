/*
 * Simulates the CR80P100, CR80P200 and JS991 one-time-programmable parts as socket models. A
 * file-scope table gives each part's wiring, and static initializers register the "cr80px00"
 * command vocabulary and one chip factory per part. Every command passes through OnCommand, which
 * first tracks whether VPP and the supply are on; on entry it latches a mode and zeroes the clock
 * count. Register writes go to Line, which counts clock rises and times line-E low pulses to
 * program the half-word that Cell picks from the count, and samples read that half back.
 */
#include "sim/othermcu/Cr80Chip.h"

#include <memory>
#include <utility>

#include "protocol/Cr80Bits.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {
using namespace Cr80Bits;

constexpr int kVppMinMv = 11000;
constexpr int kVccMinMv = 2000, kVccMaxMv = 5500;
// All 14 bits set is the erased state; programming can only clear bits from it.
constexpr std::uint16_t kErased = 0x3FFF;
constexpr int kHalfBits = 7;
// Line C chooses a 7-bit half: shift 7 with this mask covers bits 13-7, shift 0 covers bits 6-0.
constexpr std::uint16_t kHalfMask = 0x7F;

std::uint64_t Pins(std::initializer_list<int> pins) {
  std::uint64_t legs = 0;
  // Pin p sets bit p-1, so Pins({14, 16, 25}) sets bits 13, 15 and 24.
  for (int p : pins) legs |= std::uint64_t{1} << (p - 1);
  return legs;
}

// Wired as the window's rows wire them.
std::vector<Cr80Part> Parts() {
  Cr80Part p100;
  p100.name = "cr80p100";
  p100.words = 1024;
  p100.leadPulses = 5;
  p100.vppPin = 14, p100.vccPin = 25, p100.gndPin = 16;
  p100.lineA = 5, p100.lineB = 6, p100.lineC = 8, p100.lineD = 3, p100.lineE = 4, p100.clock = 7;
  p100.dataPort = 0;
  p100.sample = SampleA;
  p100.legs = Pins({14, 16, 25});
  // The p200 starts as a copy of the p100 and overrides words, pins, lines, port and sample; js991
  // keeps the p100 wiring and differs only in name and lead pulses.
  Cr80Part p200 = p100;
  p200.name = "cr80p200";
  p200.words = 2048;
  p200.vppPin = 7, p200.vccPin = 8, p200.gndPin = 10;
  p200.lineA = 2, p200.lineB = 11, p200.lineC = 3, p200.lineD = 5, p200.lineE = 6, p200.clock = 10;
  p200.dataPort = 1;
  p200.sample = SampleB;
  p200.legs = 0x3'FFFFFAC0ull;
  Cr80Part js991 = p100;
  js991.name = "js991";
  js991.leadPulses = 2;
  return {p100, p200, js991};
}

[[maybe_unused]] const bool design = RegisterDesign(
    "cr80px00", [](Vocabulary& v) { v.Take(Cr80Bits::CommandLength, Cr80Bits::IsSample); });

[[maybe_unused]] const bool placed = [] {
  // Each factory lambda captures its part by value, so every placement builds a fresh chip from
  // that wiring.
  for (const Cr80Part& p : Parts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { Place(vp, std::make_shared<Cr80Chip>(p)); });
  return true;
}();
}  // namespace

bool FindCr80Part(const std::string& name, Cr80Part& part) {
  // Rebuilds the table on each call and copies the first exact name match; part is left untouched
  // when nothing matches.
  for (const Cr80Part& p : Parts())
    if (p.name == name) {
      part = p;
      return true;
    }
  return false;
}

std::vector<std::string> Cr80PartNames() {
  std::vector<std::string> names;
  for (const Cr80Part& p : Parts()) names.push_back(p.name);
  return names;
}

Cr80Chip::Cr80Chip(Cr80Part p) : part(std::move(p)) {
  program.assign(static_cast<std::size_t>(part.words), kErased);
  otpRow.fill(kErased);
  option.fill(kErased);
  // Lines start at -1, never written, so the first write of either level counts as an edge in
  // Line.
  lines_.fill(-1);
}

bool Cr80Chip::Supplied(const VirtualProgrammer& vp) const {
  return vp.VccPin() == part.vccPin && vp.GndPin() == part.gndPin && vp.VccMv() >= kVccMinMv &&
         vp.VccMv() <= kVccMaxMv;
}

bool Cr80Chip::VppOn(const VirtualProgrammer& vp) const {
  return Supplied(vp) && vp.VppPin() == part.vppPin && vp.VppMv() >= kVppMinMv;
}

std::uint16_t* Cr80Chip::Cell() {
  // Example: with 5 lead pulses, 13 clock rises give placed 8 and word 2, while 14 give placed 9,
  // between words, so no cell.
  const int placed = pulsesSinceVpp_ - part.leadPulses;
  if (mode_ < 0 || placed < 0 || placed % 4 != 0) return nullptr;
  const auto w = static_cast<std::size_t>(placed / 4);
  switch (mode_) {
    case ModeProgram: return w < program.size() ? &program[w] : nullptr;
    case ModeOtpRow: return w < otpRow.size() ? &otpRow[w] : nullptr;
    case ModeOption: return w < option.size() ? &option[w] : nullptr;
    case ModeSecurity: return w == 0 ? &security : nullptr;
    default: return nullptr;
  }
}

void Cr80Chip::Line(VirtualProgrammer& vp, int n, bool high) {
  const int before = lines_[static_cast<std::size_t>(n)];
  lines_[static_cast<std::size_t>(n)] = high ? 1 : 0;
  // Only edges act; a repeated level, or any level while out of programming mode, just updates
  // lines_.
  if (before == (high ? 1 : 0) || mode_ < 0) return;
  if (n == part.clock && high) {
    ++pulsesSinceVpp_;
    return;
  }
  if (n != part.lineE) return;
  if (!high) {
    pulseStart_ = Level(part.lineD) == 1 && Level(LineRead) == 0 ? vp.NowUs() : -1;
    return;
  }
  if (pulseStart_ < 0) return;
  const long long length = vp.NowUs() - pulseStart_;
  pulseStart_ = -1;
  std::uint16_t* cell = Cell();
  // Line D must still be high at the rise, and the clock count must sit on a word of the current
  // area.
  if (Level(part.lineD) != 1 || !cell) return;
  // A pulse that is too short is counted but leaves the cell as it is.
  if (length < ProgramUs) {
    ++shortPulses;
    return;
  }
  const int shift = Level(part.lineC) == 1 ? kHalfBits : 0;
  const int value = vp.ports[static_cast<std::size_t>(part.dataPort)] & kHalfMask;
  *cell &= static_cast<std::uint16_t>(~(kHalfMask << shift) | (value << shift));
  ++pulses;
}

void Cr80Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // Losing VPP or the supply drops the mode at once, and a new entry needs VPP to come back.
  if (!VppOn(vp)) {
    mode_ = -1;
  } else if (mode_ == -1) {
    // The mode is what the data port holds as VPP comes on; without line B
    // high the chip takes none.
    const int port = vp.ports[static_cast<std::size_t>(part.dataPort)];
    // Example: port 0x0D with line B high takes mode 5 (0x0D & 7).
    mode_ = Level(part.lineB) == 1 && port >= 0 ? port & 7 : 7;
    pulsesSinceVpp_ = 0;
    pulseStart_ = -1;
    ++entries;
  }
  // Mode tracking above runs for every command, even those of other designs; only cr80px00
  // commands reach the lines and samples.
  if (!vp.Speaks("cr80px00")) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    // The low 7 bits name the line and LineOn gives its level; numbers 16 and up are dropped
    // because lines_ holds 16 entries.
    const int n = c.arg(1) & 0x7F;
    if (n < 16) Line(vp, n, (c.arg(1) & Reg::LineOn) != 0);
    return;
  }
  if (c.op() != part.sample || Level(LineRead) != 1) return;
  const std::uint16_t* cell = Cell();
  // Example: with line C high, cell 0x2A55 gives (0x2A55 >> 7) & 0x7F = 0x54.
  const int shift = Level(part.lineC) == 1 ? kHalfBits : 0;
  vp.Sample(static_cast<std::uint8_t>(cell ? (*cell >> shift) & kHalfMask : 0));
}

}  // namespace sim
