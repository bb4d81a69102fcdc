#include "sim/othermcu/HoltekChip.h"

#include <memory>
#include <utility>

#include "protocol/HoltekBits.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {
using namespace HoltekBits;

// Program words keep 14 bits; option words are stored whole.
constexpr std::uint16_t kProgramMask = 0x3FFF;

namespace holtekchip {
constexpr int kVppMinMv = 11500;
constexpr int kVccMinMv = 4500, kVccMaxMv = 5500;

// The socket pins of a DIP placed with pin 1 in socket row firstRow.
std::uint64_t DipLegs(int firstRow, int pins) {
  std::uint64_t legs = 0;
  for (int k = 0; k < pins / 2; ++k) {
    // Pin 1 sits in row firstRow on one side, and the package folds onto socket pin 41 minus the
    // row. Example: firstRow 3 with 18 pins marks socket pins 3-11 and 30-38.
    legs |= std::uint64_t{1} << (firstRow + k - 1);
    legs |= std::uint64_t{1} << (40 - firstRow - k);
  }
  return legs;
}

HoltekPart Part(const char* name, const char* design, int words, int vpp, int vcc, int gnd, int firstRow,
                int pins) {
  HoltekPart p;
  p.name = name;
  p.design = design;
  p.words = words;
  p.vppPin = vpp, p.vccPin = vcc, p.gndPin = gnd;
  p.legs = DipLegs(firstRow, pins);
  return p;
}

// Placed as the window's diagrams place their packages; VPP and VCC on the
// pins of the window's row, ground where the shipped entry's "gnd=" puts it.
std::vector<HoltekPart> Parts() {
  return {Part("ht48r05a1", "HoltekStd", 1024, 31, 32, 10, 3, 18),
          Part("ht48r10a1", "HoltekStd", 1024, 31, 32, 11, 1, 24),
          Part("ht48r30a1", "HoltekStd", 2048, 31, 32, 11, 1, 28),
          Part("ht48ra01", "Holtek2", 1024, 12, 8, 10, 1, 24)};
}

[[maybe_unused]] const bool designs = [] {
  for (const char* name : {"HoltekStd", "Holtek2"})
    RegisterDesign(name, [](Vocabulary& v) { v.Take(HoltekBits::CommandLength, HoltekBits::IsSample); });
  return true;
}();

[[maybe_unused]] const bool placed = [] {
  for (const HoltekPart& p : Parts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { Place(vp, std::make_shared<HoltekChip>(p)); });
  return true;
}();
}  // namespace holtekchip
}  // namespace

bool FindHoltekPart(const std::string& name, HoltekPart& part) {
  for (const HoltekPart& p : holtekchip::Parts())
    if (p.name == name) {
      part = p;
      return true;
    }
  return false;
}

std::vector<std::string> HoltekPartNames() {
  std::vector<std::string> names;
  for (const HoltekPart& p : holtekchip::Parts()) names.push_back(p.name);
  return names;
}

HoltekChip::HoltekChip(HoltekPart p) : part(std::move(p)) {
  // Unprogrammed program words read 0, and programming ORs bits in.
  program.assign(static_cast<std::size_t>(part.words), 0);
  lines_.fill(-1);
}

bool HoltekChip::Powered(const VirtualProgrammer& vp) const {
  // VPP is part of the power test, so the chip is in programming mode exactly while all three
  // supplies sit on their pins.
  return vp.VccPin() == part.vccPin && vp.GndPin() == part.gndPin && vp.VccMv() >= holtekchip::kVccMinMv &&
         vp.VccMv() <= holtekchip::kVccMaxMv && vp.VppPin() == part.vppPin && vp.VppMv() >= holtekchip::kVppMinMv;
}

std::uint16_t HoltekChip::WordAt(int area, int address) const {
  if (area == AreaProgram && address >= 0 && address < part.words)
    return program[static_cast<std::size_t>(address)];
  if (area == AreaOption && address >= 0 && address < static_cast<int>(options.size()))
    return options[static_cast<std::size_t>(address)];
  // Other areas, and addresses past either area, read 0.
  return 0;
}

void HoltekChip::Line(VirtualProgrammer& vp, int n, bool high) {
  const int before = lines_[static_cast<std::size_t>(n)];
  lines_[static_cast<std::size_t>(n)] = high ? 1 : 0;
  // Out of programming mode, and on repeated levels, only the level is recorded; lines_ starts at
  // -1, so a first write counts as an edge.
  if (before == (high ? 1 : 0) || state_ == State::Out) return;
  if (n == LineIdle) {
    if (high) {
      state_ = State::Waiting;
      return;
    }
    strobes_ = nibbles_ = 0;
    word_ = 0;
    addressed_ = false;
    state_ = lines_[LineOut] == 1 ? State::Identifying : State::Taking;
    return;
  }
  if (n == LineOut) {
    if (state_ == State::Taking && high) {
      strobes_ = 0;
      if (addressed_ && nibbles_ == 4)
        state_ = State::Programming;
      else if (addressed_ && nibbles_ == 0)
        state_ = State::Giving;
    } else if (!high && (state_ == State::Programming || state_ == State::Giving)) {
      state_ = State::Taking;
      nibbles_ = 0;
      word_ = 0;
    }
    return;
  }
  if (n == LineStrobe) {
    if (!high) {
      // The strobe acts on its rise, with the time it spent low; a rise without a recorded fall is
      // ignored.
      strobeFall_ = vp.NowUs();
    } else if (strobeFall_ >= 0) {
      Strobe(vp, vp.NowUs() - strobeFall_);
      strobeFall_ = -1;
    }
  }
}

void HoltekChip::Strobe(VirtualProgrammer& vp, long long lowUs) {
  switch (state_) {
    case State::Taking: {
      // A negative port value reads as nibble 0.
      const unsigned nibble = static_cast<unsigned>(vp.ports[DataPort] < 0 ? 0 : vp.ports[DataPort]) & 0x0F;
      if (!addressed_) {
        word_ |= nibble << (4 * nibbles_);
        if (++nibbles_ < AddressNibbles()) return;
        // Example with four nibbles: 0x5, 0x0, 0x0, 0x4 make word_ 0x4005, giving area 1 and
        // address 5.
        const int areaShift = AddressNibbles() == 4 ? 14 : 18;
        area_ = static_cast<int>(word_ >> areaShift) & 3;
        address_ = word_ & ((1u << areaShift) - 1);
        addressed_ = true;
        nibbles_ = 0;
        word_ = 0;
        return;
      }
      if (nibbles_ == 4) nibbles_ = 0, word_ = 0;  // a fifth nibble starts another word
      word_ |= nibble << (4 * nibbles_);
      // Only the low time of the fourth nibble's strobe is kept, and it decides whether the word
      // goes in.
      if (++nibbles_ == 4) lastStrobeUs_ = lowUs;
      return;
    }
    case State::Programming:
      // The word goes in at the fourth strobe; more strobes do nothing until
      // line 3 falls.
      if (++strobes_ != 4) return;
      // The word is ORed in, so programming only sets bits; the address steps even when a short
      // strobe programmed nothing.
      if (lastStrobeUs_ >= ProgramUs) {
        if (area_ == AreaProgram && address_ < program.size()) {
          program[address_] |= static_cast<std::uint16_t>(word_ & kProgramMask);
          ++programmed;
        } else if (area_ == AreaOption && address_ < options.size()) {
          options[address_] |= static_cast<std::uint16_t>(word_);
          ++programmed;
        }
      } else {
        ++shortPulses;
      }
      ++address_;
      return;
    case State::Giving:
      // strobes_ % 4 picks the nibble OnCommand samples, and every fourth rise moves to the next
      // word.
      if (++strobes_ % 4 == 0) ++address_;
      return;
    case State::Identifying: ++strobes_; return;
    default: return;
  }
}

void HoltekChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (!Powered(vp)) {
    state_ = State::Out;
  } else if (state_ == State::Out) {
    state_ = State::Waiting;
    ++entries;
  }
  if (!vp.Speaks(part.design)) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    const int n = c.arg(1) & 0x7F;
    if (n < 16) Line(vp, n, (c.arg(1) & Reg::LineOn) != 0);
    return;
  }
  if (c.op() != PortSample || lines_[LineStrobe] != 0) return;
  if (state_ == State::Giving) {
    // Example: word 0x1234 with strobes_ 1 gives nibble 3, sampled as 0xF3.
    const int nibble = (WordAt(area_, static_cast<int>(address_)) >> (4 * (strobes_ % 4))) & 0x0F;
    vp.Sample(static_cast<std::uint8_t>(0xF0 | nibble));
  } else if (state_ == State::Identifying && strobes_ < 8) {
    // Identification bits go out least significant first, and after eight strobes no sample is
    // given.
    vp.Sample(static_cast<std::uint8_t>(0xF0 | ((part.id >> strobes_) & 1)));
  }
}

}  // namespace sim
