/*
 * Simulates a classic AVR in parallel high-voltage programming so that the programmer's windows
 * can be run against it. The spec functions give each part its memory sizes, signature, fuses and
 * socket placement, and `AvrChip` keeps the flash, EEPROM, fuse and lock contents. `OnCommand`
 * turns register 0x12 line writes, or single pin commands through the spec's pin map, into signal
 * levels. `SetSignal` watches for edges: a rising XTAL1 calls `Latch`, and a falling WR calls
 * `WriteStrobe`. Sample commands return `Output`, and static registration at the end of the file
 * places each part under its socket name.
 */
#include "sim/AvrChip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// The signal each control line of the AVR bitstreams carries (line 1, the bus
// direction, carries none the chip looks at).
constexpr int kLineSignal[9] = {-1, -1, AvrOe, AvrWr, AvrBs1, AvrXa0, AvrXa1, AvrXtal1, AvrReset};

// The AVR parallel bitstreams name their designs after the chips.
bool AvrDesign(const VirtualProgrammer& vp) {
  const std::string& d = vp.Design();
  // `rfind` from position 0 only tests for a prefix, so a design whose name merely contains
  // "at90s" further along is not taken for an AVR design.
  return d.rfind("at90s", 0) == 0 || d.rfind("atmega", 0) == 0 || d.rfind("Atiny2313", 0) == 0;
}

std::uint64_t PinsFrom(int first, int last) {
  std::uint64_t legs = 0;
  // Pin n sets bit n-1; for example, PinsFrom(7, 34) sets bits 6 to 33.
  for (int pin = first; pin <= last; ++pin) legs |= std::uint64_t{1} << (pin - 1);
  return legs;
}

}  // namespace

AvrSpec At90s8515Spec(bool plcc44) {
  AvrSpec s;
  s.name = "AT90S8515";
  if (plcc44) {
    // On the 44-pin adapter, as the window's 44-pin row places it.
    s.reset = 8;
    s.vcc = 42;
    s.legs = 0x83FF7FEFFDFFull;
  }
  return s;
}

AvrSpec At90s4414Spec() {
  AvrSpec s;
  s.name = "AT90S4414";
  s.flashBytes = 0x1000;
  s.eepromBytes = 0x100;
  s.signature = {0x1E, 0x92, 0x01};
  return s;
}

AvrSpec At90s8535Spec() {
  AvrSpec s;
  s.name = "AT90S8535";
  s.signature = {0x1E, 0x93, 0x03};
  s.reset = 29;
  s.vcc = 30;
  s.gnd = 31;
  s.pins = {};
  return s;
}

AvrSpec At90s2333Spec(int flashBytes) {
  AvrSpec s;
  s.name = flashBytes > 0x800 ? "AT90S4433" : "AT90S2333";
  s.flashBytes = flashBytes;
  // The EEPROM size is a sixteenth of the flash size: 0x800 gives 0x80 bytes and 0x1000 gives
  // 0x100.
  s.eepromBytes = flashBytes / 16;
  s.signature = {0x1E, static_cast<std::uint8_t>(flashBytes > 0x800 ? 0x92 : 0x91),
                 static_cast<std::uint8_t>(flashBytes > 0x800 ? 0x03 : 0x05)};
  // CKSEL 010, BODEN and BODLEVEL unprogrammed, SPIEN programmed.
  s.fuseMask = 0x3F;
  s.fuses = 0xDA;
  s.fuseLockOneByte = false;
  // DIP28 in socket pins 7 to 34.
  s.reset = 7;
  s.vcc = 13;
  s.gnd = 14;
  s.legs = PinsFrom(7, 34);
  s.pins = {};
  return s;
}

AvrSpec Attiny28Spec() {
  // Starting from the AT90S2333 spec keeps its DIP28 placement in pins 7-34 and its two-byte
  // fuse/lock read.
  AvrSpec s = At90s2333Spec(0x800);
  s.name = "ATtiny28";
  s.eepromBytes = 0;
  s.signature = {0x1E, 0x91, 0x07};
  s.calibration = 0x9C;
  // CKSEL 0010, INTCAP unprogrammed.
  s.fuseMask = 0x1F;
  s.fuses = 0xF2;
  return s;
}

AvrSpec At90s1200Spec(int flashBytes) {
  AvrSpec s;
  s.name = flashBytes > 0x400 ? "AT90S2313" : "AT90S1200";
  s.flashBytes = flashBytes;
  s.eepromBytes = flashBytes / 16;
  s.signature = {0x1E, static_cast<std::uint8_t>(flashBytes > 0x400 ? 0x91 : 0x90), 0x01};
  // DIP20 in socket pins 11 to 30: chip pin n on socket pin n + 10.
  s.reset = 11;
  s.vcc = 30;
  s.gnd = 20;
  s.legs = PinsFrom(11, 30);
  // The order is RESET, RDY/BSY, OE, WR, BS1, XA0, XA1, XTAL1; for example, RESET is chip pin 1 on
  // socket pin 11.
  s.pins = {11, 13, 16, 17, 18, 19, 21, 15};
  return s;
}

AvrChip::AvrChip(AvrSpec chipSpec)
    : spec(std::move(chipSpec)),
      flash(static_cast<std::size_t>(spec.flashBytes), 0xFF),
      eeprom(static_cast<std::size_t>(spec.eepromBytes), 0xFF),
      fuses(spec.fuses) {}

bool AvrChip::Powered(const VirtualProgrammer& vp) const {
  return vp.GndPin() == spec.gnd && vp.VccPin() == spec.vcc && vp.VccMv() >= 2700;
}

bool AvrChip::ProgrammingMode(const VirtualProgrammer& vp) const {
  // The top bit of the VPP pin number is masked off before the compare, and the RESET signal level
  // must also be 1.
  return Powered(vp) && (vp.VppPin() & 0x7F) == spec.reset && vp.VppMv() >= 11500 && signals_[AvrReset] == 1;
}

std::uint8_t AvrChip::Output(const VirtualProgrammer& vp) const {
  // OE is active low, so the chip drives the bus only while OE is 0.
  if (!ProgrammingMode(vp) || signals_[AvrOe] != 0) return 0xFF;
  const bool high = signals_[AvrBs1] != 0;
  switch (command_) {
    case AvrBits::ReadFlash: {
      if (ReadsLocked()) return 0x00;
      // The word address wraps at the flash's word count, and max(1, ...) keeps the modulo off
      // zero. On the AT90S8515 (0x1000 words), address 0x1005 reads word 5, which is byte 10, or
      // byte 11 with BS1 high.
      const int word = ((addrHigh_ << 8) | addrLow_) % std::max(1, spec.flashBytes / 2);
      return flash[static_cast<std::size_t>(2 * word + (high ? 1 : 0))];
    }
    case AvrBits::ReadEeprom: {
      if (ReadsLocked() || spec.eepromBytes == 0) return 0x00;
      // A chip with 256 EEPROM bytes or fewer looks at the low address byte only.
      const int a = ((addrHigh_ << 8) | addrLow_) % spec.eepromBytes;
      return eeprom[static_cast<std::size_t>(a)];
    }
    case AvrBits::ReadSignature:
      if (high) return spec.calibration;
      return addrLow_ < 3 ? spec.signature[addrLow_] : 0xFF;
    case AvrBits::ReadFuseLock:
      if (spec.fuseLockOneByte) {
        if (!high) return 0xFF;
        // Fuse bits 5-0 are packed with LB1 in bit 7 and LB2 in bit 6; with lock 0x06 and fuses
        // 0xDF this gives 0x1F | 0x80 | 0x40 = 0xDF.
        return static_cast<std::uint8_t>((fuses & 0x3F) | ((lock >> 1) & 1) << 7 | ((lock >> 2) & 1) << 6);
      }
      // Bits outside the two lock bits always read as 1.
      return high ? static_cast<std::uint8_t>(lock | 0xF9) : fuses;
    default: return 0xFF;
  }
}

void AvrChip::Latch() {
  const int xa0 = signals_[AvrXa0], xa1 = signals_[AvrXa1];
  // With XA1 and XA0 both high, the rising XTAL1 latches nothing.
  if (xa1 && !xa0) {
    command_ = bus_;
  } else if (!xa1 && !xa0) {
    (signals_[AvrBs1] ? addrHigh_ : addrLow_) = bus_;
  } else if (!xa1 && xa0) {
    data_ = bus_;
  }
}

void AvrChip::WriteStrobe(VirtualProgrammer& vp) {
  if (!ProgrammingMode(vp)) {
    ++refusedWrites;
    return;
  }
  // A write while busy is counted and dropped, and it does not extend the busy time.
  if (vp.NowUs() < busyUntil_) {
    ++lostWrites;
    return;
  }
  int busy = 0;
  switch (command_) {
    case AvrBits::ChipErase:
      std::fill(flash.begin(), flash.end(), 0xFF);
      std::fill(eeprom.begin(), eeprom.end(), 0xFF);
      lock = 0x06;
      ++erases;
      busy = spec.eraseUs;
      break;
    case AvrBits::WriteFlash: {
      if (WritesLocked()) {
        ++refusedWrites;
        return;
      }
      const int word = ((addrHigh_ << 8) | addrLow_) % std::max(1, spec.flashBytes / 2);
      // The AND means programming can only clear bits; only the chip erase brings them back to 1.
      flash[static_cast<std::size_t>(2 * word + (signals_[AvrBs1] ? 1 : 0))] &= data_;
      ++flashWrites;
      busy = spec.flashWriteUs;
      break;
    }
    case AvrBits::WriteEeprom: {
      if (WritesLocked() || spec.eepromBytes == 0) {
        ++refusedWrites;
        return;
      }
      eeprom[static_cast<std::size_t>(((addrHigh_ << 8) | addrLow_) % spec.eepromBytes)] = data_;
      ++eepromWrites;
      busy = spec.eepromWriteUs;
      break;
    }
    case AvrBits::WriteFuse:
      // Fuse bits the chip lacks always read 1; with mask 0x21 and data 0x00 the result is 0xDE.
      fuses = static_cast<std::uint8_t>((data_ & spec.fuseMask) | ~spec.fuseMask);
      ++fuseWrites;
      busy = spec.fuseWriteUs;
      break;
    case AvrBits::WriteLock:
      // Lock bits are only ever programmed; the chip erase clears them.
      lock &= static_cast<std::uint8_t>(data_ | ~0x06);
      ++lockWrites;
      busy = spec.fuseWriteUs;
      break;
    default: return;
  }
  // Commands that write nothing return earlier, so only real writes set the busy end that
  // `PinLevel` and the next strobe compare against.
  busyUntil_ = vp.NowUs() + busy;
  vp.WakeAt(busyUntil_);
}

void AvrChip::SetSignal(VirtualProgrammer& vp, AvrSignal s, int level) {
  const int before = signals_[s];
  signals_[s] = level;
  // The old level is read before it is overwritten, so only a rising XTAL1 latches and only a
  // falling WR writes. Setting the same level again does nothing.
  if (s == AvrXtal1 && !before && level) Latch();
  if (s == AvrWr && before && !level) WriteStrobe(vp);
}

void AvrChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const std::uint8_t op = c.op();
  if (op == Cmd::WriteRegister && c.arg(0) == Reg::Lines && AvrDesign(vp)) {
    // The low 7 bits give the line number and `Reg::LineOn` gives its level.
    const int line = c.arg(1) & 0x7F;
    if (line >= 1 && line <= 8 && kLineSignal[line] >= 0)
      SetSignal(vp, static_cast<AvrSignal>(kLineSignal[line]), (c.arg(1) & Reg::LineOn) ? 1 : 0);
    return;
  }
  if (op == Cmd::PinHigh || op == Cmd::PinLow) {
    // Every signal mapped to this socket pin follows the pin. Pin 0 means unmapped, and RDY/BSY is
    // skipped because the chip drives it.
    for (int s = 0; s < 8; ++s)
      if (spec.pins[static_cast<std::size_t>(s)] != 0 && spec.pins[static_cast<std::size_t>(s)] == c.arg(0) &&
          s != AvrRdyBsy)
        SetSignal(vp, static_cast<AvrSignal>(s), op == Cmd::PinHigh ? 1 : 0);
    return;
  }
  // The length check makes the port write count only where the loaded design gives it one data
  // byte.
  if (op == Cmd::WritePort(AvrBits::DataPort) && vp.CommandLength(op) == 2) {
    bus_ = c.arg(0);
    return;
  }
  if (op == BaseBits::BusByte && vp.CommandLength(op) == 2 && !AvrDesign(vp)) {
    bus_ = c.arg(0);
    return;
  }
  if (!vp.IsSample(op)) return;
  if (op == AvrBits::Capture && AvrDesign(vp)) {
    // The placement status: bit 0 follows XTAL1 on a chip that sits right.
    vp.Sample(static_cast<std::uint8_t>(Powered(vp) ? signals_[AvrXtal1] : 0));
  } else if ((op == AvrBits::BusSample && (AvrDesign(vp) || vp.model == 617)) ||
             (op == BaseBits::ReadStep && !AvrDesign(vp))) {
    vp.Sample(Output(vp));
  }
}

int AvrChip::PinLevel(const VirtualProgrammer& vp, int pin) const {
  // Only the mapped RDY/BSY pin answers, with 1 once the busy time has passed and 0 before it; -1
  // leaves every other pin to the rest of the socket.
  if (pin == 0 || pin != spec.pins[AvrRdyBsy] || !Powered(vp)) return -1;
  return vp.NowUs() >= busyUntil_ ? 1 : 0;
}

// Pins outside 1-48 never make contact; inside that range, bit pin-1 of `legs` decides.
bool AvrChip::Contacts(int pin) const { return pin >= 1 && pin <= 48 && (spec.legs >> (pin - 1) & 1) != 0; }

namespace {

// The 617 has no bitstream to load: its firmware samples the bus with 0x01.
void Fit617(VirtualProgrammer& vp) {
  // Defines 0x01 on the 617 as a one-byte sample command, so `IsSample` accepts it.
  if (vp.model == 617) vp.DefineCommand(AvrBits::BusSample, 1, {}, true);
}
[[maybe_unused]] const bool fitted = VirtualProgrammer::RegisterInstaller(&Fit617);

void PlaceAvr(VirtualProgrammer& vp, AvrSpec spec) { Place(vp, std::make_shared<AvrChip>(std::move(spec))); }

// Erased parts in the placement of their bitstream windows (the pin-driven
// windows take the DIP40 AT90S8515 and the DIP20 parts as they are).
[[maybe_unused]] const bool placed =
    RegisterSocketChip("at90s8515", [](VirtualProgrammer& vp) { PlaceAvr(vp, At90s8515Spec()); }) &&
    RegisterSocketChip("at90s8515p44", [](VirtualProgrammer& vp) { PlaceAvr(vp, At90s8515Spec(true)); }) &&
    RegisterSocketChip("at90s8535", [](VirtualProgrammer& vp) { PlaceAvr(vp, At90s8535Spec()); }) &&
    RegisterSocketChip("at90s2333", [](VirtualProgrammer& vp) { PlaceAvr(vp, At90s2333Spec(0x800)); }) &&
    RegisterSocketChip("at90s4433", [](VirtualProgrammer& vp) { PlaceAvr(vp, At90s2333Spec(0x1000)); }) &&
    RegisterSocketChip("attiny28", [](VirtualProgrammer& vp) { PlaceAvr(vp, Attiny28Spec()); }) &&
    RegisterSocketChip("at90s1200", [](VirtualProgrammer& vp) { PlaceAvr(vp, At90s1200Spec(0x400)); }) &&
    RegisterSocketChip("at90s2313", [](VirtualProgrammer& vp) { PlaceAvr(vp, At90s1200Spec(0x800)); });

}  // namespace
}  // namespace sim
