/*
 * Simulates the EMC EM78 one-time-programmable parts in programming mode. A parts table builds
 * each wiring, and static initializers register the serial and port command vocabularies and a
 * chip factory per part. OnCommand tracks entry to and exit from programming mode on every
 * command; on entry it chooses the area and sets the address counter below word 0. For this chip's
 * designs it routes line writes to Line and shift or sample commands to the latch or to Sample.
 * Line steps the address, times programming pulses and hands words to Program, which can only
 * clear bits, while Current feeds reads.
 */
#include "sim/othermcu/Em78Chip.h"

#include <algorithm>
#include <memory>

#include "protocol/Em78Bits.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// This is the shortest low pulse that programs; shorter ones only increment shortPulses.
constexpr long long kPulseUs = 100;

namespace em78chip {
std::uint64_t Pins(int first, int last) {
  std::uint64_t legs = 0;
  // Sets bits first-1 through last-1, so Pins(12, 29) marks socket pins 12-29.
  for (int p = first; p <= last; ++p) legs |= std::uint64_t{1} << (p - 1);
  return legs;
}

// A serial part in a DIP placed from socket pin `first` to `last`.
Em78Part SerialDip(const char* name, int words, int first, int last, int vpp, int vcc, int gnd, int preWords) {
  Em78Part p;
  p.name = name;
  p.words = words;
  p.vppPin = vpp, p.vccPin = vcc, p.gndPin = gnd;
  p.legs = Pins(first, last);
  // preWords counts the steps of the counter before word 0: 1 for the 18-pin parts, 2 for the
  // 28-pin ones.
  p.preWords = preWords;
  return p;
}
// 18-pin DIP in socket pins 12-29.
Em78Part Serial18(const char* name, int words) { return SerialDip(name, words, 12, 29, 15, 25, 16, 1); }
// 28-pin DIP in socket pins 7-34; its counter starts two words before 0.
Em78Part Serial28(const char* name, int words) { return SerialDip(name, words, 7, 34, 34, 8, 10, 2); }

Em78Part Em78p153() {
  Em78Part p;
  p.name = "em78p153";
  p.words = 512;
  p.vppPin = 14, p.vccPin = 11, p.gndPin = 30;
  p.legs = 0x1'FC003F80ull;
  p.areaLine = 2;
  p.configArea = {0x1FFF, 0x1FFF, kEm78p153IdWord};
  return p;
}

Em78Part Em78p458(const char* name) {
  Em78Part p;
  p.name = name;
  p.words = 4096;
  p.vppPin = 22, p.vccPin = 26, p.gndPin = 15;
  p.legs = 0x027E4000ull;
  p.areaLine = 1;
  p.configArea = {0x1FFF, 0x1FFF};
  return p;
}

Em78Part Em78p451() {
  Em78Part p;
  p.name = "em78p451";
  p.words = 4096;
  p.vppPin = 2, p.vccPin = 38, p.gndPin = 1;
  p.legs = 0xAB'F8003003ull;
  // The EM78P451 takes its area from port 0 at entry, not from areaLine.
  p.portProtocol = true;
  return p;
}

std::vector<Em78Part> Parts() {
  return {Serial18("em78p156", 1024), Serial18("em78p256", 2048), Serial18("em78p456", 4096),
          Serial28("em78p247", 2048), Serial28("em78p447", 4096), Em78p451(),
          Em78p153(),                 Em78p458("em78p458"),       Em78p458("em78p459")};
}

// em78p256, em78p456, em78p247 and em78p459 register no design of their own; OnCommand accepts the
// four serial design names for every serial part.
[[maybe_unused]] const bool designs = [] {
  for (const char* name : {"em78p156", "em78p447", "em78p153", "em78p458"})
    RegisterDesign(name, [](Vocabulary& v) { v.Take(Em78Bits::SerialCommandLength, Em78Bits::SerialIsSample); });
  RegisterDesign("em78p451", [](Vocabulary& v) { v.Take(Em78Bits::PortCommandLength, Em78Bits::PortIsSample); });
  return true;
}();

[[maybe_unused]] const bool placed = [] {
  for (const Em78Part& p : Parts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { Place(vp, std::make_shared<Em78Chip>(p)); });
  return true;
}();
}  // namespace em78chip

}  // namespace

bool FindEm78Part(const std::string& name, Em78Part& part) {
  for (const Em78Part& p : em78chip::Parts())
    if (p.name == name) {
      part = p;
      return true;
    }
  return false;
}

std::vector<std::string> Em78PartNames() {
  std::vector<std::string> names;
  for (const Em78Part& p : em78chip::Parts()) names.push_back(p.name);
  return names;
}

Em78Chip::Em78Chip(Em78Part p) : part(std::move(p)) {
  // Program memory starts erased at 0x1FFF, and the config area starts as the part's delivered
  // words.
  program.assign(static_cast<std::size_t>(part.words), 0x1FFF);
  config = part.configArea;
  lines_.fill(-1);
  stepLine_ = part.portProtocol ? 1 : 6;
}

bool Em78Chip::Contacts(int pin) const { return pin >= 1 && pin <= 64 && ((part.legs >> (pin - 1)) & 1); }

bool Em78Chip::Supplied(const VirtualProgrammer& vp) const {
  return vp.VccPin() == part.vccPin && vp.GndPin() == part.gndPin && vp.VccMv() >= 2000 && vp.VccMv() <= 6500;
}

std::uint16_t Em78Chip::Current() const {
  const auto& area = configSelected ? config : program;
  // Negative addresses (before word 0) and addresses past the area read as erased 0x1FFF.
  if (address < 0 || address >= static_cast<int>(area.size())) return 0x1FFF;
  return area[static_cast<std::size_t>(address)];
}

void Em78Chip::Program(int word) {
  auto& area = configSelected ? config : program;
  if (address < 0 || address >= static_cast<int>(area.size())) return;
  // The word is ANDed in, so 0x1FFF with 0x0AAA leaves 0x0AAA, and a later 0x1555 leaves 0.
  // Out-of-range addresses take nothing and count no pulse.
  area[static_cast<std::size_t>(address)] &= static_cast<std::uint16_t>(word & 0x1FFF);
  ++pulses;
}

void Em78Chip::Line(VirtualProgrammer& vp, int n, bool high) {
  if (n < 1 || n > 6) return;
  const int before = lines_[static_cast<std::size_t>(n)];
  lines_[static_cast<std::size_t>(n)] = high ? 1 : 0;
  // lines_ starts at -1, so a first write always counts as an edge; edges act only in programming
  // mode.
  if (!inMode || before == (high ? 1 : 0)) return;
  if (n == stepLine_ && !high) {
    // Two falls of the step line make one word: halfSteps_ 1 leaves the address, and 2 steps it.
    // Each fall restarts the bit output.
    if (++halfSteps_ % 2 == 0) ++address;
    outBit_ = 0;
    return;
  }
  if (part.portProtocol) {
    const bool writing = lines_[3] == 1;
    if (n == 2 && !high && writing) high_ = vp.ports[Em78Bits::DataPort] & 0x3F;
    if (n == 4 && !high) pulseStart_ = vp.NowUs();
    if (n == 4 && high && pulseStart_ >= 0) {
      if (!writing) return;
      if (vp.NowUs() - pulseStart_ >= kPulseUs)
        Program(high_ << 7 | (vp.ports[Em78Bits::DataPort] & 0x7F));
      else
        ++shortPulses;
      pulseStart_ = -1;
    }
    return;
  }
  if (n == 5) outBit_ = 0;
  if (n == 3 && !high) pulseStart_ = vp.NowUs();
  if (n == 3 && high && pulseStart_ >= 0) {
    // A pulse in read mode (line 5 low) is no programming pulse.
    if (lines_[5] != 1) return;
    if (vp.NowUs() - pulseStart_ >= kPulseUs)
      Program(latch_);
    else
      ++shortPulses;
    pulseStart_ = -1;
  }
}

void Em78Chip::Sample(VirtualProgrammer& vp, int count) {
  int value = 0;
  const int word = Current();
  for (int i = 0; i < count; ++i) {
    // Bits go out from bit 12 down, and past bit 0 they read 1. Example: two 8-bit reads of word
    // 0x0AAA give 0x55, then 0x57.
    const int bit = 12 - outBit_++;
    value = value << 1 | (bit >= 0 ? (word >> bit) & 1 : 1);
  }
  vp.Sample(static_cast<std::uint8_t>(value));
}

void Em78Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const bool ours = part.portProtocol ? vp.Speaks("em78p451")
                                      : vp.Speaks("em78p156") || vp.Speaks("em78p447") || vp.Speaks("em78p153") ||
                                            vp.Speaks("em78p458");
  // Programming mode: VPP reaching its pin on a supplied chip; losing VPP or
  // a supply ends it.
  const bool vppOn = Supplied(vp) && vp.VppPin() == part.vppPin && vp.VppMv() >= part.vppMinMv;
  // Entry state is reset only on the transition into the mode; staying powered across commands
  // keeps the counter.
  if (vppOn && !inMode) {
    inMode = true;
    ++entries;
    // For serial parts the area line's level at this moment decides, and a line never written is
    // -1 and selects program memory. The port part selects the config area only when port 0 holds
    // exactly 2.
    const int areaLevel = part.portProtocol ? (vp.ports[Em78Bits::DataPort] == 2 ? 1 : 0)
                                            : lines_[static_cast<std::size_t>(part.areaLine)];
    configSelected = areaLevel == 1;
    // Example: preWords 2 starts the counter at -2, so four falls of the step line reach word 0.
    address = -part.preWords;
    halfSteps_ = 0;
    outBit_ = 0;
    pulseStart_ = -1;
  } else if (!vppOn) {
    inMode = false;
  }
  if (!ours) return;
  // The port part takes its lines from Reg::Lines, the serial parts from Reg::Lines2.
  const int lineRegister = part.portProtocol ? Reg::Lines : Reg::Lines2;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == lineRegister) {
    Line(vp, c.arg(1) & 0x7F, (c.arg(1) & Reg::LineOn) != 0);
    return;
  }
  if (!inMode) return;
  if (part.portProtocol) {
    if (c.op() == Em78Bits::PortSample && lines_[3] == 0) {
      const int word = Current();
      vp.Sample(static_cast<std::uint8_t>(lines_[2] == 1 ? (word >> 7) & 0x3F : word & 0x7F));
    }
    return;
  }
  if (c.op() == Em78Bits::ShiftOut && lines_[5] == 1) {
    const int v = c.arg(0);
    // Takes up to 8 bits of argument 0 from bit 7 down, so a shorter count must be left-aligned; a
    // count of 5 uses bits 7-3. The latch keeps the last 13 bits taken.
    for (int i = 0; i < c.arg(1) && i < 8; ++i) latch_ = ((latch_ << 1) | ((v >> (7 - i)) & 1)) & 0x1FFF;
  } else if (c.op() == Em78Bits::ShiftIn && lines_[5] == 0) {
    // A single shift-in gives out at most 8 bits.
    Sample(vp, std::min<int>(c.arg(0), 8));
  }
}

}  // namespace sim
