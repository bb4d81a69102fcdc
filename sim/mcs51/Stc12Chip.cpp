#include "sim/mcs51/Stc12Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

namespace {
// Indices into lines_, set through the Lines register.
constexpr int kLineLow = 2, kLineHigh = 5, kLineCommand = 6, kLineByte = 7, kLineReset = 9;

// Sets bits first - 1 to last - 1; Pins(11, 30) places a DIP20 in socket pins 11 to 30.
std::uint64_t Pins(int first, int last) {
  std::uint64_t m = 0;
  for (int p = first; p <= last; ++p) m |= std::uint64_t{1} << (p - 1);
  return m;
}

// Only the end of the buffer is compared, so stray command bytes before a sequence do not stop it
// matching.
bool EndsWith(const std::vector<std::uint8_t>& v, std::initializer_list<std::uint8_t> tail) {
  if (v.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), v.end() - static_cast<std::ptrdiff_t>(tail.size()));
}
}  // namespace

Stc12Package Stc12PackageOf(int pins) {
  if (pins == 28) return {"stc12c5xdip28", 34, Pins(7, 34)};
  if (pins == 32) return {"stc12c5xPlcc32", 36, Pins(5, 36)};
  return {"stc12c5xdip20", 30, Pins(11, 30)};
}

Stc12Chip::Stc12Chip(int flashBytes, int pins)
    : package(Stc12PackageOf(pins)), flash(static_cast<std::size_t>(flashBytes), 0xFF) {
  lines_.fill(false);
}

bool Stc12Chip::Contacts(int pin) const { return pin >= 1 && pin <= 48 && (package.legs >> (pin - 1) & 1) != 0; }

// Ground is fixed at pin 20 for every package; VCC follows the package and must be at least 4000
// mV.
bool Stc12Chip::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == package.vccPin && vp.GndPin() == GndPin && vp.VccMv() >= 4000;
}

// With at most 5 KB of flash, the flash never reaches the option bytes at 0xF000.
std::uint8_t Stc12Chip::Read(int at) const {
  if (at >= 0 && at < static_cast<int>(flash.size())) return flash[static_cast<std::size_t>(at)];
  if (at >= OptionStart && at < OptionStart + 4) return options[static_cast<std::size_t>(at - OptionStart)];
  return 0xFF;
}

void Stc12Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const bool powered = Powered(vp);
  // Power loss forgets entry, reading and any partial buffers, so the entry code has to be sent
  // again.
  if (!powered) {
    entered = listening_ = reading_ = false;
    commands_.clear();
    code_.clear();
  }
  // No command is acted on unless the programmer speaks this package's design.
  if (!vp.Speaks(package.design)) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    // The lines keep their levels whether or not the chip is powered.
    const int line = c.arg(1) & 0x7F;
    const bool high = (c.arg(1) & Reg::LineOn) != 0;
    if (line < 0 || line >= static_cast<int>(lines_.size())) return;
    // Only a low-to-high change counts, and only while powered, though the level is stored either
    // way.
    const bool rising = high && !lines_[static_cast<std::size_t>(line)];
    lines_[static_cast<std::size_t>(line)] = high;
    if (powered && rising) Rise(vp, line);
    return;
  }
  // A capture answers only after entry and an 0xF0 command.
  if (c.op() == SerialBits::Capture && entered && reading_) vp.Sample(Read(address));
}

void Stc12Chip::Rise(VirtualProgrammer& vp, int line) {
  if (line == kLineReset && !entered) {
    // Reset released after the power-up: the entry code is due.
    listening_ = true;
    code_.clear();
    return;
  }
  if (line == kLineByte) Byte(vp, static_cast<std::uint8_t>(std::max(0, vp.ports[1])));
}

void Stc12Chip::Byte(VirtualProgrammer& vp, std::uint8_t b) {
  if (!entered) {
    if (!listening_) return;
    code_.push_back(b);
    if (code_.size() < entryCode.size()) return;
    listening_ = false;
    if (code_ == entryCode) {
      entered = true;
      ++entries;
    } else {
      ++refusedEntries;
    }
    return;
  }
  if (lines_[kLineHigh]) {
    reading_ = false;
    address = (address & 0x00FF) | b << 8;
  } else if (lines_[kLineLow]) {
    reading_ = false;
    address = (address & 0xFF00) | b;
  } else if (lines_[kLineCommand]) {
    RunCommand(vp, b);
  } else if (reading_) {
    // While reading, a data-byte edge steps the address, wrapping 0xFFFF to 0.
    address = (address + 1) & 0xFFFF;
  } else {
    // A data byte clears commands_, so the program sequence must follow its data byte.
    data_ = b;
    commands_.clear();
  }
}

void Stc12Chip::RunCommand(VirtualProgrammer& vp, std::uint8_t b) {
  if (b == 0xF0) {
    reading_ = true;
    commands_.clear();
    return;
  }
  reading_ = false;
  commands_.push_back(b);
  // The program match is tested before the erase sequences. An address in neither the flash nor
  // the option bytes leaves everything unchanged and is not counted.
  if (EndsWith(commands_, {0x88, 0x89, 0xC9, 0x89, 0x81, 0x00})) {
    commands_.clear();
    if (address < static_cast<int>(flash.size()))
      flash[static_cast<std::size_t>(address)] &= data_;
    else if (address >= OptionStart && address < OptionStart + 4)
      options[static_cast<std::size_t>(address - OptionStart)] &= data_;
    else
      return;
    ++writes;
  } else if (EndsWith(commands_, {0x86, 0x87})) {
    eraseStart_ = vp.NowUs();
  } else if (EndsWith(commands_, {0x83, 0x00}) && eraseStart_ >= 0) {
    commands_.clear();
    if (vp.NowUs() - eraseStart_ < EraseUs) {
      ++shortErases;
    } else {
      std::fill(flash.begin(), flash.end(), 0xFF);
      options.fill(0xFF);
      ++erases;
    }
    eraseStart_ = -1;
  }
}

namespace {
namespace stc12chip {
// Flash sizes of the data sheets: 1 KB to 5 KB.
[[maybe_unused]] const bool registered = [] {
  // k times 0x400 bytes: for example, k = 3 with 28 pins registers stc12c3052dip28 with 0xC00
  // bytes.
  for (int k = 1; k <= 5; ++k) {
    const std::string name = "stc12c" + std::to_string(k) + "052";
    for (int pins : {20, 28, 32}) {
      const std::string suffix = pins == 20 ? "" : pins == 28 ? "dip28" : "plcc32";
      RegisterSocketChip(name + suffix, [k, pins](VirtualProgrammer& vp) {
        Place(vp, std::make_shared<Stc12Chip>(k * 0x400, pins));
      });
    }
  }
  return true;
}();
}  // namespace stc12chip
}  // namespace

}  // namespace sim
