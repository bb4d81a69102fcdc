/*
 * Lists the MDT parts and models how each is programmed in the socket, either in parallel mode or
 * in in-system mode. Static initializers register each design's command vocabulary and one
 * socket-chip factory per part name. Each chip's OnCommand first works out, from the supplies,
 * whether the chip enters or leaves programming mode. Only when the programmer speaks the chip's
 * design does it go on to handle Reg::Lines writes and sample commands. Programming only ANDs bits
 * into a cell, so cells start at 0x3FFF and can only lose bits.
 */
#include "sim/othermcu/MdtChip.h"

#include <memory>

#include "protocol/MdtBits.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

namespace mdtchip {
// VPP at or above this many millivolts on the part's VPP pin counts as on; anything lower takes
// the chip out of programming mode.
constexpr int kVppMinMv = 11000;

// Sets bit p - 1 for every socket pin p from first to last inclusive, so Pins(12, 29) sets bits
// 11-28; the result is 0 when first > last.
std::uint64_t Pins(int first, int last) {
  std::uint64_t legs = 0;
  for (int p = first; p <= last; ++p) legs |= std::uint64_t{1} << (p - 1);
  return legs;
}
}  // namespace mdtchip

// An 18-pin part in socket pins 12-29, a 28-pin part in 7-34.
MdtParallelPart Parallel18(const char* name, int words, int preWords = 2) {
  // Fields in MdtParallelPart order: words, then VPP 15, VCC 25, ground 16, strobe 28, half 29,
  // read 12, clock 27, the leg mask and preWords.
  return {name, words, 15, 25, 16, 28, 29, 12, 27, mdtchip::Pins(12, 29), preWords};
}
MdtParallelPart Parallel28(const char* name, int words) {
  // The 28-pin layout is VPP 34, VCC 8, ground 10, strobe 12, half 13, read 14 and clock 33; Latch
  // and the sample opcode tell the packages apart by vccPin == 8.
  return {name, words, 34, 8, 10, 12, 13, 14, 33, mdtchip::Pins(7, 34), 2};
}

// Builds a fresh vector on every call; the lookup and the registration below both scan it.
std::vector<MdtParallelPart> ParallelParts() {
  // The MDT2051 counter starts one word before word 0, the others two: its
  // window gives no burst of clock pulses when VPP comes on.
  return {Parallel18("mdt2005", 512), Parallel18("mdt2010", 1024), Parallel28("mdt2015", 512),
          Parallel28("mdt2020", 2048), Parallel18("mdt2030", 2048), Parallel18("mdt2051", 1024, 1)};
}

// Fields are name, design, words, VPP, VCC and ground pins, then the leg mask; for example
// mdt10p43 has 512 words with VPP 15, VCC 25 and ground 16.
std::vector<MdtIspPart> IspParts() {
  return {{"mdt10p73", "mdt10p73", 4096, 7, 26, 14, 0x3'FFFFFF80ull},
          {"mdt10p74", "mdt10p40pin", 4096, 1, 32, 31, 0xFF'FFFFFFFFull},
          {"mdt10p55", "mdt10p14_16_18fan", 1024, 28, 25, 16, 0x7F00FE00ull},
          {"mdt10p56", "mdt10p14_16_18fan", 1024, 28, 25, 16, 0x7FC3FE00ull},
          {"mdt10p43", "mdt10p18pin", 512, 15, 25, 16, 0x1FFFF800ull},
          {"mdt10p41a1", "mdt10p14_16_18fan", 1024, 28, 25, 16, 0x09FFF000ull},
          {"mdt10p53", "mdt10p8pin", 1024, 20, 17, 24, 0x00FF0000ull}};
}

namespace mdtchip {
// Runs at static initialization and gives the parallel design and every ISP design the vocabulary
// that fixes command lengths and marks which ops are samples.
[[maybe_unused]] const bool designs = [] {
  RegisterDesign("mdt2000", [](Vocabulary& v) { v.Take(MdtBits::ParallelCommandLength, MdtBits::ParallelIsSample); });
  for (const char* name : MdtBits::IspDesigns)
    RegisterDesign(name, [](Vocabulary& v) { v.Take(MdtBits::IspCommandLength, MdtBits::IspIsSample); });
  return true;
}();

// Each factory captures its part by value, so every placement builds a new chip with erased
// memory.
[[maybe_unused]] const bool placed = [] {
  for (const MdtParallelPart& p : ParallelParts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { Place(vp, std::make_shared<MdtParallelChip>(p)); });
  for (const MdtIspPart& p : IspParts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { Place(vp, std::make_shared<MdtIspChip>(p)); });
  return true;
}();
}  // namespace mdtchip

// Needs VCC and ground on exactly these pins, with VCC between 2000 and 6500 mV inclusive.
bool Supplies(const VirtualProgrammer& vp, int vccPin, int gndPin) {
  return vp.VccPin() == vccPin && vp.GndPin() == gndPin && vp.VccMv() >= 2000 && vp.VccMv() <= 6500;
}

}  // namespace

// Matches names exactly and case-sensitively; on a miss it leaves part unchanged and returns
// false.
bool FindMdtParallelPart(const std::string& name, MdtParallelPart& part) {
  for (const MdtParallelPart& p : ParallelParts())
    if (p.name == name) {
      part = p;
      return true;
    }
  return false;
}

bool FindMdtIspPart(const std::string& name, MdtIspPart& part) {
  for (const MdtIspPart& p : IspParts())
    if (p.name == name) {
      part = p;
      return true;
    }
  return false;
}

// --- parallel mode ---------------------------------------------------------------------

MdtParallelChip::MdtParallelChip(MdtParallelPart p) : part(std::move(p)) {
  program.assign(static_cast<std::size_t>(part.words), 0x3FFF);
  // -1 marks a line never written, so the first write of either level counts as a change in Line.
  lines_.fill(-1);
}

bool MdtParallelChip::Supplied(const VirtualProgrammer& vp) const {
  return Supplies(vp, part.vccPin, part.gndPin);
}

int MdtParallelChip::Latch(const VirtualProgrammer& vp) const {
  // 28-pin parts (VCC pin 8) take latch 1 and the others latch 0; a port never written (negative)
  // reads as 0xFF.
  const int v = vp.ports[part.vccPin == 8 ? MdtBits::Latch28 : MdtBits::Latch18];
  return v < 0 ? 0xFF : v;
}

std::uint16_t* MdtParallelChip::Cell() {
  // In the configuration area only address 0 maps, to the config word.
  if (configSelected) return Address() == 0 ? &config : nullptr;
  const int a = Address();
  // Negative addresses during the preWords lead-in map to nothing: with preWords 2, four clock
  // rises give Address() = 1 - 2 = -1, which returns nullptr.
  return a >= 0 && a < part.words ? &program[static_cast<std::size_t>(a)] : nullptr;
}

void MdtParallelChip::Line(VirtualProgrammer& vp, int n, bool high) {
  // Line numbers outside 0-63 are dropped.
  if (n < 0 || n >= static_cast<int>(lines_.size())) return;
  const int before = lines_[static_cast<std::size_t>(n)];
  lines_[static_cast<std::size_t>(n)] = high ? 1 : 0;
  // Levels are recorded even outside the mode, but edges only act inside it and only when the
  // level actually changes.
  if (!inMode || before == (high ? 1 : 0)) return;
  // Every four rises step one word, since Address() is clockRises_ / 4 - preWords.
  if (n == part.clockPin && high) ++clockRises_;
  if (n != part.strobePin) return;
  if (!high) {
    // A strobe fall starts timing a programming pulse.
    strobeFell_ = vp.NowUs();
    return;
  }
  // A rise with no recorded fall, for instance when the fall came before mode entry reset
  // strobeFell_, programs nothing.
  if (strobeFell_ < 0) return;
  const long long held = vp.NowUs() - strobeFell_;
  strobeFell_ = -1;
  // Only a write-mode strobe programs.
  if (lines_[MdtBits::ModeLine] != 0) return;
  // A pulse shorter than kMdtParallelPulseUs (4000 us) is counted but leaves the cell unchanged.
  if (held < kMdtParallelPulseUs) {
    ++shortPulses;
    return;
  }
  std::uint16_t* cell = Cell();
  if (!cell) return;
  const int bits = Latch(vp) & 0x7F;
  // The AND mask keeps the other half at ones: data 0x55 into the upper half gives 0x55 << 7 |
  // 0x7F = 0x2AFF.
  const bool upper = lines_[static_cast<std::size_t>(part.halfPin)] == 1;
  *cell &= static_cast<std::uint16_t>(upper ? (bits << 7 | 0x7F) : (0x3F80 | bits));
  ++pulses;
}

void MdtParallelChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const bool vppOn = Supplied(vp) && vp.VppPin() == part.vppPin && vp.VppMv() >= mdtchip::kVppMinMv;
  if (vppOn && !inMode) {
    inMode = true;
    ++entries;
    // The latch value when VPP arrives picks the area: 1 selects the configuration word, and
    // anything else (0xFF when unset) selects program memory. Clearing the clock count restarts
    // the address at -preWords.
    configSelected = Latch(vp) == 1;
    clockRises_ = 0;
    strobeFell_ = -1;
  } else if (!vppOn) {
    // Leaving the mode keeps the clock count; only the next entry resets it.
    inMode = false;
  }
  // Mode tracking above runs whatever design is spoken; line and sample handling need mdt2000.
  if (!vp.Speaks("mdt2000")) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    // The low 7 bits of the argument give the line number, and the LineOn flag gives the level.
    Line(vp, c.arg(1) & 0x7F, (c.arg(1) & Reg::LineOn) != 0);
    return;
  }
  const std::uint8_t sample = part.vccPin == 8 ? MdtBits::Sample28 : MdtBits::Sample18;
  if (!inMode || c.op() != sample) return;
  // A read needs ModeLine high (read mode) and the part's read pin low.
  if (lines_[MdtBits::ModeLine] != 1 || lines_[static_cast<std::size_t>(part.readPin)] != 0) return;
  const std::uint16_t* cell = Cell();
  // Addresses that map to no cell read as erased 0x3FFF.
  const int word = cell ? *cell : 0x3FFF;
  const bool upper = lines_[static_cast<std::size_t>(part.halfPin)] == 1;
  // The upper half returns bits 13-7, so word 0x2AFF gives 0x55.
  vp.Sample(static_cast<std::uint8_t>(upper ? (word >> 7) & 0x7F : word & 0x7F));
}

// --- in-system mode -----------------------------------------------------------------------

MdtIspChip::MdtIspChip(MdtIspPart p) : part(std::move(p)) {
  program.assign(static_cast<std::size_t>(part.words), 0x3FFF);
  lines_.fill(-1);
}

bool MdtIspChip::Supplied(const VirtualProgrammer& vp) const { return Supplies(vp, part.vccPin, part.gndPin); }

std::uint16_t* MdtIspChip::Cell() {
  // In area 1 only address 0 maps, to the option word; any other address returns nullptr.
  if (area == 1) return address == 0 ? &option : nullptr;
  return address >= 0 && address < part.words ? &program[static_cast<std::size_t>(address)] : nullptr;
}

void MdtIspChip::Take(VirtualProgrammer& vp) {
  namespace I = MdtBits::Isp;
  const int p0 = vp.ports[MdtBits::Latch18] < 0 ? 0 : vp.ports[MdtBits::Latch18];
  const int p1 = vp.ports[MdtBits::Latch28] < 0 ? 0 : vp.ports[MdtBits::Latch28];
  // The command is the five low bits of latch 0 in reversed bit order.
  const int cmd = MdtBits::Reverse5(p0 & 0x1F);
  const bool withData = lines_[MdtBits::IspDataLine] == 1;
  // Data bits 2-0 come from latch 0 bits 7-5, and data bits 7-3 from latch 1 bits 4-0.
  const int data = ((p0 >> 5) | (p1 << 3)) & 0xFF;
  const bool takesData = cmd == I::LoadLow || cmd == I::ReadLow || cmd == I::Area || cmd == I::LoadHigh ||
                         cmd == I::ReadHigh;
  const bool known = takesData || cmd == I::AreaDone || cmd == I::PulseOn || cmd == I::NextWord ||
                     cmd == I::PulseOff;
  if (!known || takesData != withData) {
    ++ignored;
    return;
  }
  switch (cmd) {
    case I::Area: pendingArea_ = data; break;
    case I::AreaDone:
      // Only areas 0 and 1 take effect, and either one resets the address. Any other value, or an
      // AreaDone with no Area before it (-1), leaves the area unchanged; the pending area is
      // cleared in both cases.
      if (pendingArea_ == 0 || pendingArea_ == 1) {
        area = pendingArea_;
        address = 0;
      }
      pendingArea_ = -1;
      break;
    case I::LoadHigh: loadHigh_ = data; break;
    case I::LoadLow: loadLow_ = data; break;
    case I::ReadLow: answerPart_ = 0; break;
    case I::ReadHigh: answerPart_ = 1; break;
    case I::PulseOn: pulseStart_ = vp.NowUs(); break;
    case I::PulseOff:
      // A PulseOff with no PulseOn before it does nothing.
      if (pulseStart_ < 0) break;
      // A pulse of at least kMdtIspPulseUs ANDs loadHigh_ << 7 | loadLow_, cut to 14 bits, into
      // the cell. The loads start at 0xFF and are kept from word to word, and the two overlap at
      // bit 7, which is ORed.
      if (vp.NowUs() - pulseStart_ < kMdtIspPulseUs) {
        ++shortPulses;
      } else if (std::uint16_t* cell = Cell()) {
        *cell &= static_cast<std::uint16_t>((loadHigh_ << 7 | loadLow_) & 0x3FFF);
        ++pulses;
      }
      pulseStart_ = -1;
      break;
    case I::NextWord:
      // The address can run past the last word; Cell then returns nullptr, and reads give 0x3FFF.
      // Clearing answerPart_ means a new ReadLow or ReadHigh is needed before the next answer.
      ++address;
      answerPart_ = -1;
      break;
  }
}

void MdtIspChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const bool vppOn = Supplied(vp) && vp.VppPin() == part.vppPin && vp.VppMv() >= mdtchip::kVppMinMv;
  if (vppOn && !inMode) {
    inMode = true;
    ++entries;
    // Entry resets area, address and pending state, but the loaded data bytes are kept.
    area = 0;
    address = 0;
    pendingArea_ = -1;
    answerPart_ = -1;
    pulseStart_ = -1;
  } else if (!vppOn) {
    inMode = false;
  }
  if (!vp.Speaks(part.design)) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    const int n = c.arg(1) & 0x7F;
    const bool high = (c.arg(1) & Reg::LineOn) != 0;
    if (n >= static_cast<int>(lines_.size())) return;
    const int before = lines_[static_cast<std::size_t>(n)];
    lines_[static_cast<std::size_t>(n)] = high ? 1 : 0;
    // A command is taken only on a low-to-high change of the strobe line; a first write high
    // (before == -1) does not count.
    if (inMode && n == MdtBits::IspStrobeLine && high && before == 0) Take(vp);
    return;
  }
  // An answer needs ReadLow or ReadHigh first, and the same part repeats until NextWord clears it.
  if (!inMode || c.op() != MdtBits::IspAnswer || answerPart_ < 0) return;
  const std::uint16_t* cell = Cell();
  const int word = cell ? *cell : 0x3FFF;
  const int bits = answerPart_ == 0 ? word & 0x7F : (word >> 7) & 0x7F;
  // The seven bits go out in bits 7-1 with bit 0 set, so the low part of an erased word gives 0x7F
  // << 1 | 1 = 0xFF.
  vp.Sample(static_cast<std::uint8_t>(bits << 1 | 1));
}

}  // namespace sim
