/*
 * Models 12-bit PICs in serial programming mode, with program words, four ID words and a
 * configuration word. OnCommand follows supply-pin changes and the start command to enter program
 * mode, then decodes serial commands while VPP is on. Begin-programming and bulk-erase only start
 * a timed cycle. Settle applies that cycle at the next supply, start or serial command, and only
 * if enough elapsed time has passed since it began. Each part in the table registers a socket-chip
 * factory at static initialization.
 */
#include "sim/pic/Pic12Serial.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// The 12-bit serial commands (the 14-bit codes where they agree).
constexpr int kLoad = 2;
constexpr int kRead = 4;
constexpr int kIncrement = 6;
constexpr int kBeginProgramming = 8;
constexpr int kBulkErase = 9;
constexpr int kEndProgramming = 14;

// Minimum programming times: 100 us for OTP parts, 1000 us for flash parts, and 10000 us for a
// bulk erase.
constexpr int kOtpPulseUs = 100;
constexpr int kFlashPulseUs = 1000;
constexpr int kEraseUs = 10000;
constexpr int kVppMinMv = 9000;

// Sizes and oscillators as the data sheets give them; the calibration values
// are invented (a MOVLW with some factory constant).
const Pic12Part kParts[] = {
    {"12c508", 8, 512, true, 0xC94},   {"12c509", 8, 1024, true, 0xC7A},  {"16c505", 14, 1024, true, 0xC6C},
    {"12f508", 8, 512, false, 0xC58},  {"12f509", 8, 1024, false, 0xC46}, {"12f510", 8, 1024, false, 0xC3E},
    {"16f505", 14, 1024, false, 0xC52}, {"16f506", 14, 1024, false, 0xC4A}, {"16f54", 18, 512, false, -1},
    {"16f57", 28, 2048, false, -1},
};

// A byte whose high nibble equals PicBits::FormF0 carries its code in the low nibble; any other
// byte carries it in the low 6 bits.
int Command6(int byte) { return (byte & 0xF0) == PicBits::FormF0 ? byte & 0x0F : byte & 0x3F; }

[[maybe_unused]] const bool declared = [] {
  // Each factory captures its part by value, so every insertion gets fresh memory.
  for (const Pic12Part& p : kParts) RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { InsertPic12(vp, p); });
  return true;
}();

}  // namespace

bool FindPic12Part(const std::string& name, Pic12Part& part) {
  std::string key;
  // Lowercases the name and strips a leading "pic", so "PIC12F508" finds "12f508".
  for (char ch : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (key.rfind("pic", 0) == 0) key.erase(0, 3);
  for (const Pic12Part& p : kParts) {
    if (p.name != key) continue;
    part = p;
    return true;
  }
  return false;
}

std::vector<std::string> Pic12PartNames() {
  std::vector<std::string> names;
  for (const Pic12Part& p : kParts) names.push_back(p.name);
  return names;
}

Pic12Pins Pic12SocketPins(int legs) {
  // Any leg count other than 14, 18 or 28 gets the 8-pin supply pins.
  switch (legs) {
    case 14: return {30, 27, 14};
    case 18: return {15, 25, 16};
    case 28: return {34, 8, 10};
    default: return {20, 17, 24};
  }
}

void InsertPic12(VirtualProgrammer& vp, const Pic12Part& part) {
  const Pic12Pins pins = Pic12SocketPins(part.pins);
  Place(vp, std::make_shared<Pic12Serial>(part, pins.vpp, pins.vcc, pins.gnd));
}

Pic12Serial::Pic12Serial(Pic12Part p, int vpp, int vcc, int gnd)
    : part(std::move(p)), vppPin(vpp), vccPin(vcc), gndPin(gnd) {
  program.assign(static_cast<std::size_t>(part.words), kBlank);
  // The calibration value, when there is one (not -1), goes into the last program word.
  if (part.calibration >= 0) program.back() = static_cast<std::uint16_t>(part.calibration);
}

bool Pic12Serial::Contacts(int pin) const {
  switch (part.pins) {
    // The 14-pin part touches two separate seven-pin rows.
    case 14: return (pin >= 8 && pin <= 14) || (pin >= 27 && pin <= 33);
    case 18: return pin >= 12 && pin <= 29;
    case 28: return pin >= 7 && pin <= 34;
    default: return pin >= 17 && pin <= 24;
  }
}

bool Pic12Serial::Powered(const VirtualProgrammer& vp) const {
  // VCC needs at least 2000 mV, with no upper limit checked.
  return vp.VccPin() == vccPin && vp.GndPin() == gndPin && vp.VccMv() >= 2000;
}

bool Pic12Serial::Listening(const VirtualProgrammer& vp) const {
  return inProgramMode && Powered(vp) && vp.VppPin() == vppPin && vp.VppMv() >= kVppMinMv;
}

std::uint16_t Pic12Serial::ReadAt() const {
  // The layout is the configuration address first, then program words, then the four IDs straight
  // after them (512-515 for a 512-word part); anything else reads blank.
  if (address == kConfigAddress) return configWord;
  if (address < part.words) return program[static_cast<std::size_t>(address)];
  if (address < part.words + 4) return ids[static_cast<std::size_t>(address - part.words)];
  return kBlank;
}

std::uint16_t* Pic12Serial::Cell() {
  if (address == kConfigAddress) return &configWord;
  if (address < part.words) return &program[static_cast<std::size_t>(address)];
  // Uses the same map as ReadAt, but returns nullptr where ReadAt returns blank.
  if (address < part.words + 4) return &ids[static_cast<std::size_t>(address - part.words)];
  return nullptr;
}

void Pic12Serial::EnterProgramMode() {
  inProgramMode = true;
  ++starts;
  // Program mode always starts at the configuration word.
  address = kConfigAddress;
}

void Pic12Serial::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const std::uint8_t op = c.op();
  // Supply changes are followed even while another design is spoken.
  if (op != Cmd::WriteControl && !vp.Speaks(kPicSerialDesign)) return;
  if (op == Cmd::WriteControl && (c.arg(0) == Ctl::VccPin || c.arg(0) == Ctl::VppPin || c.arg(0) == Ctl::GndPin)) {
    // Settling first judges any pending cycle before its supplies change.
    Settle(vp);
    const bool wasPowered = powered_;
    powered_ = Powered(vp);
    if (!powered_) {
      inProgramMode = false;
      // Losing power after having it forgets the start, but a start given while still unpowered is
      // kept.
      if (wasPowered) startGiven_ = false;
    } else if (startGiven_ && !inProgramMode) {
      // The start came before the supply: program mode as VCC comes up.
      EnterProgramMode();
    }
    return;
  }
  if (op == PicBits::Start) {
    Settle(vp);
    startGiven_ = true;
    powered_ = Powered(vp);
    if (powered_) EnterProgramMode();
    return;
  }
  if (op != PicBits::Command && op != PicBits::ReadWord && op != PicBits::LoadWord) return;
  Settle(vp);
  if (!Listening(vp)) return;
  const int command = Command6(c.arg(0));
  if (op == PicBits::ReadWord) {
    // A ReadWord carrying any command other than read returns blank.
    const std::uint16_t w = command == kRead ? ReadAt() : kBlank;
    // Bits 11-8 in the low nibble; the data line's bits above read 1.
    vp.AppendReply(static_cast<std::uint8_t>(w & 0xFF));
    vp.AppendReply(static_cast<std::uint8_t>(0xF0 | ((w >> 8) & 0x0F)));
    return;
  }
  // The 16-bit frame comes from args 1 and 2, and the data word is frame bits 12-1: frame 0x1FFE
  // gives 0xFFF.
  const int frame = c.arg(1) | (c.arg(2) << 8);
  Serial(vp, command, op == PicBits::LoadWord ? (frame >> 1) & 0xFFF : -1);
}

void Pic12Serial::Serial(const VirtualProgrammer& vp, int command, int data) {
  switch (command) {
    case kLoad:
      // A load without data leaves the latch unchanged.
      if (data >= 0) latch_ = data;
      break;
    // The address stops at 0x7FFF.
    case kIncrement: address = std::min(address + 1, 0x7FFF); break;
    case kBeginProgramming:
      cycle_ = Cycle::Program;
      cycleStart_ = vp.elapsedUs;
      cycleAddress_ = address;
      break;
    case kBulkErase:
      // OTP parts ignore bulk erase.
      if (part.otp) break;
      cycle_ = Cycle::Erase;
      cycleStart_ = vp.elapsedUs;
      cycleAddress_ = address;
      break;
    case kEndProgramming: break;  // the pulse was settled above
    default: break;               // 0 and the rest do nothing
  }
}

void Pic12Serial::Settle(const VirtualProgrammer& vp) {
  if (cycle_ == Cycle::None) return;
  const Cycle cycle = cycle_;
  // Clearing the cycle first means each cycle is judged only once.
  cycle_ = Cycle::None;
  const int need = cycle == Cycle::Erase ? kEraseUs : part.otp ? kOtpPulseUs : kFlashPulseUs;
  if (vp.elapsedUs - cycleStart_ < need) {
    ++failedCycles;
    return;
  }
  if (cycle == Cycle::Program) {
    const int here = address;
    // Swapping in the cycle's address makes Cell pick the word the cycle began at, even if
    // increments came after it.
    address = cycleAddress_;
    if (std::uint16_t* cell = Cell()) *cell = static_cast<std::uint16_t>(*cell & latch_);
    address = here;
    ++programCycles;
    return;
  }
  // From an ID location the IDs go too; from the configuration word (or
  // beyond the IDs) code, calibration word and configuration.
  std::fill(program.begin(), program.end(), kBlank);
  configWord = kBlank;
  // ID words are erased only when the erase began at an ID location.
  if (cycleAddress_ >= part.words && cycleAddress_ < part.words + 4) ids.fill(kBlank);
  ++eraseCycles;
}

}  // namespace sim
