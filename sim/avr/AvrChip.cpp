/*
 * Models an AVR microcontroller sitting in the virtual programmer's socket and answering its
 * parallel programming interface. Factory functions build an AvrSpec for each part: memory sizes,
 * signature, fuses, where it sits in the socket and its timings. AvrChip holds the memories and
 * the latched interface state. Each command reaches OnCommand, where Handle turns it into line or
 * pin levels, a bus byte or a read-back sample. Track then follows power and programming mode.
 * Signal edges do the real work: a rising XTAL1 latches, a falling WR writes and a falling PAGEL
 * loads the page buffer.
 */
#include "sim/avr/AvrChip.h"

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
  // rfind with position 0 can only match at the start, so each test is a prefix check on the
  // design name.
  return d.rfind("at90s", 0) == 0 || d.rfind("atmega", 0) == 0 || d.rfind("Atiny2313", 0) == 0;
}

// Sets bit pin-1 for every socket pin from first to last, in the layout Contacts reads;
// PinsFrom(7, 34) sets bits 6 to 33. Pins must stay within 1 to 64.
std::uint64_t PinsFrom(int first, int last) {
  std::uint64_t legs = 0;
  for (int pin = first; pin <= last; ++pin) legs |= std::uint64_t{1} << (pin - 1);
  return legs;
}

}  // namespace

AvrSpec At90s8515Spec(bool plcc44) {
  AvrSpec s;
  s.name = "AT90S8515";
  // Starts from AvrSpec's defaults; the 44-pin variant changes only RESET, VCC and the leg mask.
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
  // With every pin entry zero, Handle matches no PinHigh/PinLow command and PinLevel drives no
  // pin, so this part is reached only through the line register.
  s.pins = {};
  return s;
}

AvrSpec At90s2333Spec(int flashBytes) {
  AvrSpec s;
  // The flash size picks the part: 0x800 gives the AT90S2333, 0x1000 the AT90S4433.
  s.name = flashBytes > 0x800 ? "AT90S4433" : "AT90S2333";
  s.flashBytes = flashBytes;
  // EEPROM is a sixteenth of flash: 128 bytes for 0x800, 256 for 0x1000.
  s.eepromBytes = flashBytes / 16;
  s.signature = {0x1E, static_cast<std::uint8_t>(flashBytes > 0x800 ? 0x92 : 0x91),
                 static_cast<std::uint8_t>(flashBytes > 0x800 ? 0x03 : 0x05)};
  // CKSEL 010, BODEN and BODLEVEL unprogrammed, SPIEN programmed.
  s.fuseMask = 0x3F;
  s.fuses = 0xDA;
  // False selects the separate fuse, lock, high and extended bytes in Output rather than the
  // packed single byte.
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
  // Reuses the 2048-byte AT90S2333 placement and sizes, then overrides what differs.
  AvrSpec s = At90s2333Spec(0x800);
  s.name = "ATtiny28";
  s.eepromBytes = 0;
  s.signature = {0x1E, 0x91, 0x07};
  // A single calibration byte; Output returns it when the calibrations list is empty.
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
  // Socket pins carrying each AvrSignal, indexed by signal; non-zero entries let PinHigh/PinLow
  // drive that signal, and the RDY/BSY entry is the pin PinLevel answers on.
  s.pins = {11, 13, 16, 17, 18, 19, 21, 15};
  return s;
}

// Entry into parallel programming of the ATmega8 generation: VCC applied for
// at least 100 us before 12 V on RESET, then at least 50 us before a command.
constexpr int kMegaPowerUpUs = 100;
constexpr int kMegaCommandWaitUs = 50;
// The ATmega48/88/168 and ATtiny2313: at least 300 us after 12 V on RESET
// before any parallel programming command.
constexpr int kTinyCommandWaitUs = 300;

// Looks the part up by exact lower-case name in the table; an unmatched name leaves the cleared
// name and AvrSpec's defaults.
AvrSpec PageModeSpec(const std::string& name) {
  struct Part {
    const char* name;
    int flash, eeprom, flashPage, eepromPage;
    std::array<std::uint8_t, 3> signature;
    std::uint8_t low, high, ext, extMask;
    // 8515 has no case in the switch below, so those parts keep AvrSpec's default placement.
    int place;  // 28: DIP28 (7-34), 8515: the AT90S8515 place, 8535: the AT90S8535 place, 20: DIP20 (11-30)
  };
  // Sizes, pages, signatures and fuses as shipped, from the data sheets.
  static const Part parts[] = {
      {"atmega8", 0x2000, 512, 64, 4, {0x1E, 0x93, 0x07}, 0xE1, 0xD9, 0xFF, 0x00, 28},
      {"atmega16", 0x4000, 512, 128, 4, {0x1E, 0x94, 0x03}, 0xE1, 0x99, 0xFF, 0x00, 8535},
      {"atmega32", 0x8000, 1024, 128, 4, {0x1E, 0x95, 0x02}, 0xE1, 0x99, 0xFF, 0x00, 8535},
      {"atmega64", 0x10000, 2048, 256, 8, {0x1E, 0x96, 0x02}, 0xE1, 0x99, 0xFD, 0x03, 8535},
      {"atmega128", 0x20000, 4096, 256, 8, {0x1E, 0x97, 0x02}, 0xE1, 0x99, 0xFD, 0x03, 8535},
      {"atmega8515", 0x2000, 512, 64, 4, {0x1E, 0x93, 0x06}, 0xE1, 0xD9, 0xFF, 0x00, 8515},
      {"atmega8535", 0x2000, 512, 64, 4, {0x1E, 0x93, 0x08}, 0xE1, 0xD9, 0xFF, 0x00, 8535},
      {"atmega48", 0x1000, 256, 64, 4, {0x1E, 0x92, 0x05}, 0x62, 0xDF, 0xFF, 0x01, 28},
      {"atmega88", 0x2000, 512, 64, 4, {0x1E, 0x93, 0x0A}, 0x62, 0xDF, 0xF9, 0x07, 28},
      {"atmega168", 0x4000, 512, 128, 4, {0x1E, 0x94, 0x06}, 0x62, 0xDF, 0xF9, 0x07, 28},
      {"attiny2313", 0x800, 128, 32, 4, {0x1E, 0x91, 0x0A}, 0x64, 0xDF, 0xFF, 0x01, 20},
      // Byte-wise EEPROM writes; the ATmega161 has one fuse byte, the ATmega163 a
      // three-bit high fuse byte.
      {"atmega161", 0x4000, 512, 128, 0, {0x1E, 0x94, 0x01}, 0xDA, 0xFF, 0xFF, 0x00, 8515},
      {"atmega162", 0x4000, 512, 128, 0, {0x1E, 0x94, 0x04}, 0x62, 0x99, 0xFF, 0x1E, 8515},
      {"atmega163", 0x4000, 512, 128, 0, {0x1E, 0x94, 0x02}, 0xD2, 0xFF, 0xFF, 0x00, 8535},
  };
  AvrSpec s;
  s.name.clear();
  for (const Part& p : parts) {
    if (name != p.name) continue;
    s.name = p.name;
    s.flashBytes = p.flash;
    s.eepromBytes = p.eeprom;
    s.flashPageBytes = p.flashPage;
    s.eepromPageBytes = p.eepromPage;
    s.signature = p.signature;
    // Low fuse and high fuse use every bit; the extended byte uses only the table's mask, and a
    // zero mask stops Output and WriteFuse from using it.
    s.fuseMask = 0xFF;
    s.fuses = p.low;
    s.highFuseMask = 0xFF;
    s.highFuses = p.high;
    s.extFuseMask = p.extMask;
    s.extFuses = p.ext;
    s.fuseLockOneByte = false;
    s.lockMask = 0x3F;
    s.lb1Bit = 0;
    s.lb2Bit = 1;
    s.eesaveBit = 3;
    // Track refuses entry unless at least this many XTAL1 rises came while powered with RESET low.
    s.entryXtalPulses = 6;
    // One factory byte per calibrated frequency (1, 2, 4, 8 MHz).
    s.calibrations = {0xAB, 0xA7, 0xA2, 0x9E};
    s.pins = {};
    // Busy times set after each write; a WR inside them is counted as lost in WriteStrobe.
    s.flashWriteUs = s.eepromWriteUs = s.fuseWriteUs = 4500;
    s.eraseUs = 9000;
    switch (p.place) {
      case 28:
        s.reset = 7, s.vcc = 13, s.gnd = 14;
        s.legs = PinsFrom(7, 34);
        break;
      case 8535: s.reset = 29, s.vcc = 30, s.gnd = 31; break;
      case 20:
        s.reset = 11, s.vcc = 30, s.gnd = 20;
        s.legs = PinsFrom(11, 30);
        break;
      default: break;
    }
  }
  // These per-name overrides run after the table loop, so they win over its values.
  if (name == "atmega48" || name == "atmega88" || name == "atmega168") s.calibrations = {0x9A};
  if (name == "atmega161" || name == "atmega162" || name == "atmega163") {
    // No clocks needed to enter; one calibration byte; EEPROM bytes take their 3 ms.
    s.entryXtalPulses = 0;
    s.calibrations = {0xA5};
    s.eepromWriteUs = 2500;
  }
  if (name == "atmega161") {
    s.fuseMask = 0x77;  // CKSEL0-2, SUT, SPIEN, BOOTRST
    s.highFuseMask = 0;
    s.eesaveBit = -1;
  }
  if (name == "atmega163") {
    s.fuseMask = 0xEF;  // CKSEL0-3, SPIEN, BODEN, BODLEVEL
    s.highFuseMask = 0x07;  // BOOTRST, BOOTSZ0-1
    s.eesaveBit = -1;
  }
  if (name == "attiny2313") {
    // The 4 MHz and the 8 MHz byte; no XTAL1 needed to enter.
    s.calibrations = {0x5C, 0x61};
    s.entryXtalPulses = 0;
    s.sharedLines = true;
    s.eesaveBit = 6;
  }
  // Depends on the overrides above: the 161/162/163 and ATtiny2313 already have 0 entry pulses, so
  // only the rest get the 100 µs and 50 µs waits.
  if (s.entryXtalPulses > 0) {
    s.powerUpUs = kMegaPowerUpUs;
    s.commandWaitUs = kMegaCommandWaitUs;
  }
  // The ATmega48/88/168 pass the test above first; this replaces both waits, dropping the power-up
  // floor.
  if (name == "atmega48" || name == "atmega88" || name == "atmega168" || name == "attiny2313") {
    // Their VCC has to rise within a window of its own rather than after a
    // floor, which no pause of the box can be held to.
    s.powerUpUs = 0;
    s.commandWaitUs = kTinyCommandWaitUs;
  }
  return s;
}

// Memories start erased (0xFF) and the lock byte starts at its mask, all unprogrammed. Page
// buffers are as large as a page, which is zero bytes for parts without page writes.
AvrChip::AvrChip(AvrSpec chipSpec)
    : spec(std::move(chipSpec)),
      flash(static_cast<std::size_t>(spec.flashBytes), 0xFF),
      eeprom(static_cast<std::size_t>(spec.eepromBytes), 0xFF),
      fuses(spec.fuses),
      fuseHigh(spec.highFuses),
      fuseExt(spec.extFuses),
      lock(spec.lockMask),
      flashPage_(static_cast<std::size_t>(spec.flashPageBytes), 0xFF),
      eepromPage_(static_cast<std::size_t>(spec.eepromPageBytes), 0xFF),
      eepromLoaded_(static_cast<std::size_t>(spec.eepromPageBytes), false) {}

bool AvrChip::Powered(const VirtualProgrammer& vp) const {
  // Both supply selectors must name this part's pins and VCC must be at least 2.7 V; any other
  // wiring counts as unpowered.
  return vp.GndPin() == spec.gnd && vp.VccPin() == spec.vcc && vp.VccMv() >= 2700;
}

bool AvrChip::RawProgrammingMode(const VirtualProgrammer& vp) const {
  // Bit 7 of the VPP selector marks a 5100's auxiliary supply and is masked off, so RESET matches
  // either way. RESET must also be driven high at 11.5 V or more.
  return Powered(vp) && (vp.VppPin() & 0x7F) == spec.reset && vp.VppMv() >= 11500 && signals_[AvrReset] == 1;
}

bool AvrChip::ProgrammingMode(const VirtualProgrammer& vp) const { return RawProgrammingMode(vp) && entered_; }

// Runs after every command. It stamps when power came, decides entry on the rising edge of raw
// mode and resets the interface on its falling edge. For example, power at 0 µs and 12 V at 80 µs
// with powerUpUs 100 counts an early entry and leaves entered_ false until raw mode is left and
// reached again.
void AvrChip::Track(const VirtualProgrammer& vp) {
  const bool raw = RawProgrammingMode(vp);
  const bool powered = Powered(vp);
  if (powered && poweredSince_ < 0) poweredSince_ = vp.NowUs();
  if (!powered) poweredSince_ = -1;
  if (raw && !wasRaw_) {
    const bool settled = vp.NowUs() - poweredSince_ >= spec.powerUpUs;
    if (!settled) ++earlyEntries;
    entered_ = settled && xtalPulses_ >= spec.entryXtalPulses;
    enteredAt_ = vp.NowUs();
  }
  if (!raw && wasRaw_) {
    // Leaving programming mode resets the chip's interface.
    entered_ = false;
    xtalPulses_ = 0;
    command_ = addrLow_ = addrHigh_ = 0;
    data_ = dataLow_ = dataHigh_ = 0xFF;
    std::fill(flashPage_.begin(), flashPage_.end(), 0xFF);
    std::fill(eepromLoaded_.begin(), eepromLoaded_.end(), false);
  }
  // Entry clocks must come in the same powered spell as the entry.
  if (!powered) xtalPulses_ = 0;
  wasRaw_ = raw;
}

std::uint8_t AvrChip::Output(const VirtualProgrammer& vp) const {
  // OE is active low, so the chip drives the bus only with OE at 0 in programming mode; otherwise
  // the bus floats high.
  if (!ProgrammingMode(vp) || signals_[AvrOe] != 0) return 0xFF;
  const bool high = signals_[AvrBs1] != 0;
  const bool bs2 = signals_[AvrBs2] != 0;
  switch (command_) {
    case AvrBits::ReadFlash: {
      if (ReadsLocked()) return 0x00;
      // Flash is word-addressed with wraparound. For 0x2000 bytes (4096 words), address 0x1234 is
      // 4660 % 4096 = word 564, and BS1 picks byte 1128 or 1129.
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
      if (high) {
        if (spec.calibrations.empty()) return spec.calibration;
        // The low address byte selects a calibration byte; one past the list reads 0xFF.
        return addrLow_ < spec.calibrations.size() ? spec.calibrations[addrLow_] : 0xFF;
      }
      return addrLow_ < 3 ? spec.signature[addrLow_] : 0xFF;
    case AvrBits::ReadFuseLock: {
      if (spec.fuseLockOneByte) {
        if (!high) return 0xFF;
        // Packs the one-byte form: fuse bits 0-5 stay in place, lock bit 1 goes to bit 7 and lock
        // bit 2 to bit 6.
        return static_cast<std::uint8_t>((fuses & 0x3F) | ((lock >> 1) & 1) << 7 | ((lock >> 2) & 1) << 6);
      }
      // Bits outside lockMask read as 1, as do unused high and extended fuse bits below.
      const auto lockByte = static_cast<std::uint8_t>(lock | ~spec.lockMask);
      if (high && bs2 && spec.highFuseMask) return static_cast<std::uint8_t>(fuseHigh | ~spec.highFuseMask);
      if (!high && bs2 && spec.extFuseMask) return static_cast<std::uint8_t>(fuseExt | ~spec.extFuseMask);
      return high ? lockByte : fuses;
    }
    default: return 0xFF;
  }
}

// XA1/XA0 select what the bus byte loads: 10 loads the command, 00 an address byte (BS1 picks
// high), 01 data (BS1 picks the low or high data byte). 11 loads nothing.
void AvrChip::Latch() {
  const int xa0 = signals_[AvrXa0], xa1 = signals_[AvrXa1];
  if (xa1 && !xa0) {
    command_ = bus_;
  } else if (!xa1 && !xa0) {
    (signals_[AvrBs1] ? addrHigh_ : addrLow_) = bus_;
  } else if (!xa1 && xa0) {
    data_ = bus_;
    (signals_[AvrBs1] ? dataHigh_ : dataLow_) = bus_;
  }
}

void AvrChip::LatchPage() {
  if (command_ == AvrBits::WriteFlash && spec.flashPageBytes > 0) {
    // The word's place in the page comes from the low address bits, which needs power-of-two page
    // sizes. With 64-byte pages the mask is 31, so address 0x45 fills bytes 10 and 11.
    const int k = addrLow_ & (spec.flashPageBytes / 2 - 1);
    flashPage_[static_cast<std::size_t>(2 * k)] = dataLow_;
    flashPage_[static_cast<std::size_t>(2 * k + 1)] = dataHigh_;
  } else if (command_ == AvrBits::WriteEeprom && spec.eepromPageBytes > 0) {
    const int k = addrLow_ & (spec.eepromPageBytes - 1);
    eepromPage_[static_cast<std::size_t>(k)] = dataLow_;
    eepromLoaded_[static_cast<std::size_t>(k)] = true;
  }
}

void AvrChip::WriteStrobe(VirtualProgrammer& vp) {
  // Order of checks: no write command means silence, then outside programming mode is counted
  // refused, then a WR while busy is counted lost.
  switch (command_) {
    case AvrBits::ChipErase: case AvrBits::WriteFlash: case AvrBits::WriteEeprom: case AvrBits::WriteFuse:
    case AvrBits::WriteLock:
      break;
    default: return;  // WR with no write command latched does nothing
  }
  if (!ProgrammingMode(vp)) {
    ++refusedWrites;
    return;
  }
  if (vp.NowUs() < busyUntil_) {
    ++lostWrites;
    return;
  }
  int busy = 0;
  switch (command_) {
    case AvrBits::ChipErase: {
      std::fill(flash.begin(), flash.end(), 0xFF);
      // EESAVE is programmed when its fuse bit reads 0, and then the erase keeps the EEPROM.
      const bool keepEeprom = spec.eesaveBit >= 0 && (fuseHigh >> spec.eesaveBit & 1) == 0;
      if (!keepEeprom) std::fill(eeprom.begin(), eeprom.end(), 0xFF);
      lock = spec.lockMask;
      ++erases;
      busy = spec.eraseUs;
      break;
    }
    case AvrBits::WriteFlash: {
      if (WritesLocked()) {
        ++refusedWrites;
        return;
      }
      const int words = std::max(1, spec.flashBytes / 2);
      const int word = ((addrHigh_ << 8) | addrLow_) % words;
      if (spec.flashPageBytes > 0) {
        // The page the address names takes the buffer; the buffer is then empty.
        const int pageWords = spec.flashPageBytes / 2;
        // AND-ing models programming as clearing bits only, so rewriting without an erase can only
        // turn ones into zeros. With 32-word pages, word 100 commits to words 96 to 127.
        const int base = word & ~(pageWords - 1);
        for (int k = 0; k < spec.flashPageBytes; ++k)
          flash[static_cast<std::size_t>(2 * base + k)] &= flashPage_[static_cast<std::size_t>(k)];
        std::fill(flashPage_.begin(), flashPage_.end(), 0xFF);
      } else {
        // Parts without pages write one byte at a time, and BS1 selects the high byte of the word.
        flash[static_cast<std::size_t>(2 * word + (signals_[AvrBs1] ? 1 : 0))] &= data_;
      }
      ++flashWrites;
      busy = spec.flashWriteUs;
      break;
    }
    case AvrBits::WriteEeprom: {
      if (WritesLocked() || spec.eepromBytes == 0) {
        ++refusedWrites;
        return;
      }
      const int a = ((addrHigh_ << 8) | addrLow_) % spec.eepromBytes;
      if (spec.eepromPageBytes > 0) {
        const int base = a & ~(spec.eepromPageBytes - 1);
        // Only bytes loaded by PAGEL since the last commit are written; the rest of the EEPROM
        // page keeps its contents.
        for (int k = 0; k < spec.eepromPageBytes; ++k)
          if (eepromLoaded_[static_cast<std::size_t>(k)])
            eeprom[static_cast<std::size_t>(base + k)] = eepromPage_[static_cast<std::size_t>(k)];
        std::fill(eepromLoaded_.begin(), eepromLoaded_.end(), false);
      } else {
        eeprom[static_cast<std::size_t>(a)] = data_;
      }
      ++eepromWrites;
      busy = spec.eepromWriteUs;
      break;
    }
    case AvrBits::WriteFuse: {
      const bool bs1 = signals_[AvrBs1] != 0, bs2 = signals_[AvrBs2] != 0;
      // BS2 alone selects the extended byte and BS1 alone the high byte; anything else, or a zero
      // mask, writes the low fuse byte.
      if (bs2 && !bs1 && spec.extFuseMask)
        fuseExt = static_cast<std::uint8_t>((data_ & spec.extFuseMask) | ~spec.extFuseMask);
      else if (bs1 && !bs2 && spec.highFuseMask)
        fuseHigh = static_cast<std::uint8_t>((data_ & spec.highFuseMask) | ~spec.highFuseMask);
      else
        fuses = static_cast<std::uint8_t>((data_ & spec.fuseMask) | ~spec.fuseMask);
      ++fuseWrites;
      busy = spec.fuseWriteUs;
      break;
    }
    case AvrBits::WriteLock:
      // Lock bits are only ever programmed; the chip erase clears them.
      lock &= static_cast<std::uint8_t>(data_ | ~spec.lockMask);
      ++lockWrites;
      busy = spec.fuseWriteUs;
      break;
    default: return;
  }
  // WakeAt lets a hold waiting on RDY/BSY see the pin rise at this time.
  busyUntil_ = vp.NowUs() + busy;
  vp.WakeAt(busyUntil_);
}

void AvrChip::SetSignal(VirtualProgrammer& vp, AvrSignal s, int level) {
  const int before = signals_[s];
  signals_[s] = level;
  // A rise within commandWaitUs of entry is counted and not latched. Rises while powered with
  // RESET low count toward the entry clocks Track checks.
  if (s == AvrXtal1 && !before && level) {
    if (entered_ && vp.NowUs() - enteredAt_ < spec.commandWaitUs)
      ++earlyLatches;
    else
      Latch();
    // Entry clocks: powered, with RESET held low.
    if (Powered(vp) && !signals_[AvrReset]) ++xtalPulses_;
  }
  // WR acts on its falling edge and PAGEL on its falling edge in programming mode; raising either
  // does nothing.
  if (s == AvrWr && before && !level) WriteStrobe(vp);
  if (s == AvrPagel && before && !level && ProgrammingMode(vp)) LatchPage();
}

void AvrChip::SetLine(VirtualProgrammer& vp, int line, int level) {
  if (spec.sharedLines) {
    if (line == 9 || line == 10) return;
    if (line == 4) SetSignal(vp, AvrPagel, level);
    if (line == 6) SetSignal(vp, AvrBs2, level);
  }
  if (line == 9) return SetSignal(vp, AvrPagel, level);
  if (line == 10) return SetSignal(vp, AvrBs2, level);
  if (line >= 1 && line <= 8 && kLineSignal[line] >= 0) SetSignal(vp, static_cast<AvrSignal>(kLineSignal[line]), level);
}

void AvrChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // Handle runs first so Track sees the levels this command set; SetSignal inside it still sees
  // the mode from before the command.
  Handle(vp, c);
  Track(vp);
}

void AvrChip::Handle(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const std::uint8_t op = c.op();
  if (op == Cmd::WriteRegister && c.arg(0) == Reg::Lines && AvrDesign(vp)) {
    // The line number is the argument's low 7 bits; the LineOn bit gives the level.
    SetLine(vp, c.arg(1) & 0x7F, (c.arg(1) & Reg::LineOn) ? 1 : 0);
    return;
  }
  if (op == Cmd::PinHigh || op == Cmd::PinLow) {
    // RDY/BSY is skipped because the chip drives that pin itself.
    for (int s = 0; s < 8; ++s)
      if (spec.pins[static_cast<std::size_t>(s)] != 0 && spec.pins[static_cast<std::size_t>(s)] == c.arg(0) &&
          s != AvrRdyBsy)
        SetSignal(vp, static_cast<AvrSignal>(s), op == Cmd::PinHigh ? 1 : 0);
    return;
  }
  // Taken as a bus byte only when the spoken design gives this byte a length of 2.
  if (op == Cmd::WritePort(AvrBits::DataPort) && vp.CommandLength(op) == 2) {
    bus_ = c.arg(0);
    return;
  }
  if (op == BaseBits::BusByte && vp.CommandLength(op) == 2 && !AvrDesign(vp)) {
    bus_ = c.arg(0);
    return;
  }
  // A sample command that none of the branches answer appends nothing, so its reply byte is the
  // design's idle byte.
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
  // RDY/BSY reads low until busyUntil_ passes. Pin 0 or an unpowered chip drives nothing.
  if (pin == 0 || pin != spec.pins[AvrRdyBsy] || !Powered(vp)) return -1;
  return vp.NowUs() >= busyUntil_ ? 1 : 0;
}

// A pin touches the chip when its bit in the leg mask is set; pins outside 1 to 48 never do.
bool AvrChip::Contacts(int pin) const { return pin >= 1 && pin <= 48 && (spec.legs >> (pin - 1) & 1) != 0; }

namespace {

// The 617 has no bitstream to load: its firmware samples the bus with 0x01.
void Fit617(VirtualProgrammer& vp) {
  // Runs for every new box but defines the sample command only on the 617.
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
    RegisterSocketChip("at90s2313", [](VirtualProgrammer& vp) { PlaceAvr(vp, At90s1200Spec(0x800)); }) && [] {
      // Each lambda keeps its own std::string copy of the name for PageModeSpec when the chip is
      // placed.
      for (const char* name : {"atmega8", "atmega16", "atmega32", "atmega64", "atmega128", "atmega8515", "atmega8535",
                               "atmega48", "atmega88", "atmega168", "attiny2313", "atmega161", "atmega162", "atmega163"})
        RegisterSocketChip(name, [name = std::string(name)](VirtualProgrammer& vp) { PlaceAvr(vp, PageModeSpec(name)); });
      return true;
    }();

}  // namespace
}  // namespace sim
