#include "sim/mcs51/W79e82xChip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

namespace {
constexpr int kLineData = 1, kLineClock = 2, kLineLatch = 3, kLineProgram = 4, kLineRead = 5;
constexpr int kDataStart = 0xFC00, kConfig = 0xFD00;
constexpr int kModeRead = 0, kModeProgram = 1, kModeErase = 6;
}  // namespace

W79e82xChip::W79e82xChip(int flashBytes, int dataBytes)
    : flash(static_cast<std::size_t>(flashBytes), 0xFF), data(static_cast<std::size_t>(dataBytes), 0xFF) {
  lines_.fill(false);
}

// Legs holds socket pin n in bit n-1; pins outside 1 to 48 never make contact.
bool W79e82xChip::Contacts(int pin) const { return pin >= 1 && pin <= 48 && (Legs >> (pin - 1) & 1) != 0; }

bool W79e82xChip::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == VccPin && vp.GndPin() == GndPin && vp.VccMv() >= 2400;
}

// Shifting starts only when VPP is in its window after at least one powered command saw VCC
// without VPP; VPP present from the first powered command never starts it. Dropping VPP while
// keeping VCC clears a refused code, allowing a new try on the next rise.
void W79e82xChip::Track(const VirtualProgrammer& vp) {
  const bool vpp = vp.VppPin() == VppPin && vp.VppMv() >= VppMinMv && vp.VppMv() <= VppMaxMv;
  if (!Powered(vp)) {
    entered = shifting_ = refused_ = vccBeforeVpp_ = false;
    return;
  }
  if (!vpp) {
    entered = shifting_ = false;
    vccBeforeVpp_ = true;
    refused_ = false;
    return;
  }
  if (vccBeforeVpp_ && !shifting_ && !entered && !refused_) {
    // VPP after VCC: the chip listens for its entry code.
    shifting_ = true;
    shifted_ = 0;
    bits_ = 0;
  }
}

void W79e82xChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  Track(vp);
  if (!vp.Speaks("w79e82x")) return;
  // Track runs before the Speaks check so supply edges are seen under any bitstream. The low 7
  // bits of the argument name the line, and Reg::LineOn gives its level.
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    Line(vp, c.arg(1) & 0x7F, (c.arg(1) & Reg::LineOn) != 0);
    return;
  }
  if (c.op() == SerialBits::Capture && entered && mode == kModeRead && !lines_[kLineRead]) vp.Sample(Read(address));
}

void W79e82xChip::Line(VirtualProgrammer& vp, int line, bool high) {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return;
  const bool was = lines_[static_cast<std::size_t>(line)];
  lines_[static_cast<std::size_t>(line)] = high;
  const bool rising = high && !was, falling = !high && was;
  // With a two-byte code, byte 0 is checked against bits 15 to 8 of shifted_, so the most
  // significant bit is shifted in first.
  if (line == kLineClock && rising && shifting_) {
    shifted_ = shifted_ << 1 | (lines_[kLineData] ? 1u : 0u);
    if (++bits_ < entryCode.size() * 8) return;
    shifting_ = false;
    bool match = true;
    for (std::size_t i = 0; i < entryCode.size(); ++i)
      match = match && ((shifted_ >> (8 * (entryCode.size() - 1 - i))) & 0xFF) == entryCode[i];
    if (match) {
      entered = true;
      ++entries;
    } else {
      refused_ = true;
      ++refusedEntries;
    }
    return;
  }
  if (!entered) return;
  // Port values below 0 read as 0.
  const std::uint8_t port = static_cast<std::uint8_t>(std::max(0, vp.ports[1]));
  if (line == kLineLatch && rising) {
    // mode takes the raw port byte; only modes 0, 1 and 6 act.
    const bool sel0 = lines_[kLineData], sel1 = lines_[kLineClock];
    if (!sel0 && !sel1)
      address = (address & 0xFF00) | port;
    else if (sel0 && !sel1)
      address = (address & 0x00FF) | port << 8;
    else if (!sel0 && sel1)
      mode = port;
    else
      address = (address + 1) & 0xFFFF;
    return;
  }
  if (line == kLineProgram && falling) {
    pulseStart_ = vp.NowUs();
    return;
  }
  if (line == kLineProgram && rising) {
    const long long width = vp.NowUs() - pulseStart_;
    if (mode == kModeProgram) {
      if (width >= ProgramUs)
        Program(port);
      else
        ++shortPulses;
    } else if (mode == kModeErase) {
      if (width >= EraseUs)
        EraseAll();
      else
        ++shortPulses;
    }
  }
}

std::uint8_t W79e82xChip::Read(int at) const {
  if (at < static_cast<int>(flash.size())) return (config2 & 0x80) == 0 ? LockedPattern : flash[static_cast<std::size_t>(at)];
  if (at >= kDataStart && at < kDataStart + static_cast<int>(data.size()))
    return (config2 & 0x40) == 0 ? LockedPattern : data[static_cast<std::size_t>(at - kDataStart)];
  if (at == kConfig) return config1;
  if (at == kConfig + 1) return config2;
  return 0xFF;
}

// Addresses outside flash, data flash and the two config bytes return without counting a write.
void W79e82xChip::Program(std::uint8_t value) {
  const int at = address;
  if (at < static_cast<int>(flash.size()))
    flash[static_cast<std::size_t>(at)] &= value;
  else if (at >= kDataStart && at < kDataStart + static_cast<int>(data.size()))
    data[static_cast<std::size_t>(at - kDataStart)] &= value;
  else if (at == kConfig)
    config1 &= value;
  else if (at == kConfig + 1)
    config2 &= value;
  else
    return;
  ++writes;
}

void W79e82xChip::EraseAll() {
  std::fill(flash.begin(), flash.end(), 0xFF);
  std::fill(data.begin(), data.end(), 0xFF);
  config1 = config2 = 0xFF;
  ++erases;
}

namespace {
// Program flash and data flash of the data sheets.
struct W79e82xPart {
  const char* name;
  int flash, data;
};

namespace w79e82xchip {
// Each lambda captures its part by value, so it keeps its own flash and data sizes.
[[maybe_unused]] const bool registered = [] {
  for (const W79e82xPart& p : {W79e82xPart{"w79e825", 0x4000, 0x100}, W79e82xPart{"w79e824", 0x2000, 0x100},
                               W79e82xPart{"w79e823", 0x1000, 0x100}, W79e82xPart{"w79e822", 0x800, 0x100}})
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { Place(vp, std::make_shared<W79e82xChip>(p.flash, p.data)); });
  return true;
}();
}  // namespace w79e82xchip
}  // namespace

}  // namespace sim
