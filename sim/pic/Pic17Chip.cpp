/*
 * Simulates a PIC17C42/43/44 in parallel programming and, at static initialisation, registers the
 * designs and each part as a socket chip. Control writes to the power pins end program mode once
 * Listening fails. Only a VPP write that finds the chip powered and VPP high enough starts it,
 * resetting the address and step count. All other commands matter only under kPic17ParallelDesign.
 * A Lines write is recorded before the Listening check. Then a rise of the bus clock either
 * latches the address or counts steps, and a long enough pulse on the pulse line programs the bus
 * word. Read samples answer from ReadWord.
 */
#include "sim/pic/Pic17Chip.h"

#include <algorithm>
#include <cctype>

#include "protocol/Pic17Bytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// Program memory from the data sheet: 2K, 4K and 8K words.
const std::vector<Pic17Part>& Parts() {
  // Only the word count differs per part; the pulse width and minimum VPP keep Pic17Part's
  // defaults.
  static const std::vector<Pic17Part> parts = {{"pic17c42", 0x800}, {"pic17c43", 0x1000}, {"pic17c44", 0x2000}};
  return parts;
}

namespace pic17chip {
[[maybe_unused]] const bool declared = [] {
  // The base design fixes command lengths and samples; each package design just includes it.
  RegisterDesign(kPic17ParallelDesign, [](Vocabulary& v) { v.Take(Pic17Bits::CommandLength, Pic17Bits::IsSample); });
  for (const char* name : {"pic17dip40", "pic17TQFP44", "pic17PLCC44"})
    RegisterDesign(name, [](Vocabulary& v) { v.Include(kPic17ParallelDesign); });
  for (const Pic17Part& p : Parts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { InsertPic17(vp, p); });
  return true;
}();
}  // namespace pic17chip

}  // namespace

bool FindPic17Part(const std::string& name, Pic17Part& part) {
  std::string key;
  // Only lowercases the name; the stored names keep their "pic" prefix.
  for (char ch : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const Pic17Part& p : Parts()) {
    if (p.name != key) continue;
    part = p;
    return true;
  }
  return false;
}

// Every part uses the same pins: VPP 12, VCC 21, GND 30.
void InsertPic17(VirtualProgrammer& vp, const Pic17Part& part) { Place(vp, std::make_shared<Pic17Chip>(part, 12, 21, 30)); }

Pic17Chip::Pic17Chip(Pic17Part p, int vpp, int vcc, int gnd)
    : part(std::move(p)), vppPin(vpp), vccPin(vcc), gndPin(gnd) {
  code.assign(static_cast<std::size_t>(part.words), 0xFFFF);
}

bool Pic17Chip::Powered(const VirtualProgrammer& vp) const {
  // VCC must be at least 4500 mV on the chip's own VCC pin with ground on its GND pin.
  return vp.VccPin() == vccPin && vp.GndPin() == gndPin && vp.VccMv() >= 4500;
}

bool Pic17Chip::Listening(const VirtualProgrammer& vp) const {
  // Re-checked on every command, so a power or VPP drop between commands silences the chip from
  // the next one.
  return inProgramMode && Powered(vp) && vp.VppPin() == vppPin && vp.VppMv() >= part.vppMinMv;
}

std::uint16_t Pic17Chip::ReadWord(int at) const {
  if (at >= 0 && at < part.words) return code[static_cast<std::size_t>(at)];
  // With config 0xFFFE, a read at 0xFE03 gives 0xFFFE and a read at 0xFE0A gives 0xFFFF.
  if (at >= Pic17Bits::ConfigBase && at < Pic17Bits::ConfigBase + 8) return 0xFF00 | (config & 0xFF);
  if (at >= Pic17Bits::ConfigBase + 8 && at < Pic17Bits::ConfigBase + 16) return 0xFF00 | config >> 8;
  return 0xFFFF;
}

void Pic17Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const std::uint8_t op = c.op();
  if (op == Cmd::WriteControl) {
    const int control = c.arg(0);
    if (control != Ctl::VccPin && control != Ctl::VppPin && control != Ctl::GndPin) return;
    // Any power-pin write can end the mode, but only a VPP write can start it.
    if (inProgramMode && !Listening(vp)) {
      inProgramMode = false;
    } else if (!inProgramMode && control == Ctl::VppPin && vp.VppPin() == vppPin && Powered(vp) &&
               vp.VppMv() >= part.vppMinMv) {
      inProgramMode = true;
      ++starts;
      address = 0;
      steps_ = 0;
    }
    return;
  }
  if (!vp.Speaks(kPic17ParallelDesign)) return;
  const bool lineChange = op == Cmd::WriteRegister && c.arg(0) == Reg::Lines;
  const int line = c.arg(1) & 0x7F;
  const bool on = (c.arg(1) & Reg::LineOn) != 0;
  bool was = false;
  if (lineChange && line < 8) {
    was = lines_[line];
    lines_[line] = on;
  }
  if (!Listening(vp)) return;
  // A negative port value reads as 0, and only the low byte counts.
  const auto port = [&vp](int n) { return std::max(vp.ports[static_cast<std::size_t>(n)], 0) & 0xFF; };
  if (op == Pic17Bits::ReadLow || op == Pic17Bits::ReadHigh) {
    // With line 4 set the programmer drives the bus: the chip answers nothing.
    const std::uint16_t w = lines_[Pic17Bits::WriteLine] ? 0xFFFF : ReadWord(address);
    vp.Sample(static_cast<std::uint8_t>(op == Pic17Bits::ReadLow ? w & 0xFF : w >> 8));
    return;
  }
  if (!lineChange) return;
  if (line == Pic17Bits::BusClockLine && on && !was) {
    if (lines_[Pic17Bits::WriteLine]) {
      // With port 0 at 0x12 and port 1 at 0x34 the address becomes 0x1234; the step count resets,
      // so the following ClocksPerWord rises reach 0x1235.
      address = port(Pic17Bits::HighPort) << 8 | port(Pic17Bits::LowPort);
      steps_ = 0;
    } else if (++steps_ % Pic17Bits::ClocksPerWord == 0) {
      ++address;
    }
    return;
  }
  if (line != Pic17Bits::PulseLine || on == was) return;
  if (on) {
    // The pulse is timed from its rising edge and judged at its falling edge.
    pulseStart_ = vp.NowUs();
    return;
  }
  if (!lines_[Pic17Bits::WriteLine] || !lines_[Pic17Bits::EnableLine]) return;
  if (vp.NowUs() - pulseStart_ < part.pulseUs) {
    ++shortPulses;
    return;
  }
  ++pulses;
  const int word = port(Pic17Bits::HighPort) << 8 | port(Pic17Bits::LowPort);
  // Code words are ANDed with the bus. In the configuration range the bus is ignored and only bit
  // (address - 0xFE00) clears, e.g. 0xFE05 clears bit 5.
  if (address >= 0 && address < part.words) code[static_cast<std::size_t>(address)] &= static_cast<std::uint16_t>(word);
  if (address >= Pic17Bits::ConfigBase && address < Pic17Bits::ConfigBase + 16)
    config = static_cast<std::uint16_t>(config & ~(1 << (address - Pic17Bits::ConfigBase)));
}

}  // namespace sim
