/*
 * Models serially programmed AVR chips in the virtual programmer's socket. SerialAvrPart builds a
 * part's spec from its socket name. SerialAvrCells holds the flash, EEPROM, fuse and lock state:
 * erase, flash and EEPROM writes pass a busy cycle, and all writes are counted. SerialAvr is the
 * low-voltage serial path: bytes arrive through EngineChip, a RESET pulse starts four-byte
 * framing, the 0xAC 0x53 instruction enables programming, and each later frame runs after its
 * fourth byte. HvspAvr is the high-voltage serial path: it enters when 12 V reaches RESET after
 * VCC, takes an SDI/SII byte pair on each rising clock line, and answers captures with its last OE
 * output.
 */
#include "sim/avr/SerialAvr.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

namespace {

constexpr int kLineHoldLow = 2;  // low: the chip's serial port is selected
constexpr int kLineReset = 3;    // a pulse: the RESET pulse
constexpr int kLineClock = 5;    // high-voltage serial: a rising edge clocks a pair
// VPP on the RESET pin must reach at least 11.5 V for high-voltage serial entry to count.
constexpr int kHvMinMv = 11500;

// The 20-pin chip with pin 1 on socket pin 9: pins 1-10 on 9-18, 11-20 on 23-32.
EngineChipPins Dip20Row9Pins() {
  // Only the legs set is filled below, with 20 socket pins that skip 19 to 22; the two leading
  // values are passed as given.
  EngineChipPins p{13, 14, {}};
  for (int pin = 9; pin <= 18; ++pin) p.legs.insert(pin);
  for (int pin = 23; pin <= 32; ++pin) p.legs.insert(pin);
  return p;
}

}  // namespace

// An unknown name returns the default spec with its name left default-constructed.
SerialAvrSpec SerialAvrPart(const std::string& name) {
  SerialAvrSpec s;
  if (name == "at90s2323" || name == "at90s2343") {
    s.name = name;
    // Only the third signature byte tells the two parts apart.
    s.signature = {0x1E, 0x91, static_cast<std::uint8_t>(name == "at90s2323" ? 0x02 : 0x03)};
    // SPIEN programmed; the AT90S2343 runs from its internal RC (RCEN programmed).
    s.fuses = name == "at90s2323" ? 0xDF : 0xDE;
    s.flashWriteUs = 6000;
    s.eepromWriteUs = 6000;
  } else if (name == "attiny12" || name == "attiny15") {
    s.name = name;
    s.flashBytes = 0x400;
    s.eepromBytes = 0x40;
    s.signature = {0x1E, 0x90, static_cast<std::uint8_t>(name == "attiny12" ? 0x05 : 0x06)};
    s.calibrations = {static_cast<std::uint8_t>(name == "attiny12" ? 0x6C : 0x7A)};
    // With at90sFuses false, Answer reads the fuses with 0x50 and the lock bits or high fuses with
    // 0x58, and Execute takes fuse writes as 0xAC 0xA0 and 0xAC 0xA8.
    s.at90sFuses = false;
    // BODLEVEL BODEN SPIEN RSTDISBL CKSEL3..0; the ATtiny15 has CKSEL1..0 only.
    s.fuseMask = name == "attiny12" ? 0xFF : 0xF3;
    s.fuses = name == "attiny12" ? 0xD2 : 0xD0;
    s.flashWriteUs = 4000;
    s.eepromWriteUs = 8000;
  } else if (name == "attiny26") {
    s.name = name;
    s.signature = {0x1E, 0x91, 0x09};
    // Read by instruction 0x38 with the index in byte 2; indices past the fourth read 0xFF.
    s.calibrations = {0xA1, 0xA4, 0xA8, 0xAC};
    // A nonzero page size makes 0x40 and 0x48 fill pageBuffer and 0x4C write it.
    s.flashPageBytes = 32;
    s.at90sFuses = false;
    s.fuseMask = 0xFF;
    s.fuses = 0xE1;
    // RSTDISBL SPIEN EESAVE BODLEVEL BODEN.
    s.highFuseMask = 0x1F;
    s.highFuses = 0xF7;
    // SPIEN is bit 3 of the high fuse byte, so WriteHighFuses keeps it and WriteFuses does not
    // protect a low-byte bit.
    s.spienBit = 3;
    s.spienInHigh = true;
    s.flashWriteUs = 4500;
    s.eepromWriteUs = 9000;
    s.pins = Dip20Row9Pins();
  }
  return s;
}

// --- the cells ------------------------------------------------------------------------------------

SerialAvrCells::SerialAvrCells(SerialAvrSpec s)
    : spec(std::move(s)),
      flash(static_cast<std::size_t>(spec.flashBytes), 0xFF),
      eeprom(static_cast<std::size_t>(spec.eepromBytes), 0xFF),
      pageBuffer(static_cast<std::size_t>(spec.flashPageBytes), 0xFF),
      fuses(spec.fuses),
      fuseHigh(spec.highFuses) {}

// The busy check comes first, so a write during a cycle counts as lost, not refused, even on a
// locked chip.
bool SerialAvrCells::Writable(VirtualProgrammer& vp) {
  if (!cycle.Accepts(vp)) {
    ++lostWrites;
    return false;
  }
  if (lb1) {
    ++refusedWrites;
    return false;
  }
  return true;
}

// LB1 does not block the erase, which is how the lock bits get cleared; the fuses are left as they
// are.
bool SerialAvrCells::Erase(VirtualProgrammer& vp) {
  if (!cycle.Accepts(vp)) {
    ++lostWrites;
    return false;
  }
  std::fill(flash.begin(), flash.end(), 0xFF);
  std::fill(eeprom.begin(), eeprom.end(), 0xFF);
  lb1 = lb2 = false;
  ++erases;
  cycle.Start(vp, spec.eraseUs);
  return true;
}

bool SerialAvrCells::WriteFlash(VirtualProgrammer& vp, int byteAddress, std::uint8_t data) {
  if (!Writable(vp)) return false;
  // The address wraps modulo the flash size, and AND means a write can only clear bits until an
  // erase: writing 0xF0 over 0x3C leaves 0x30.
  auto& cell = flash[static_cast<std::size_t>(byteAddress % spec.flashBytes)];
  cell &= data;
  ++flashWrites;
  cycle.Start(vp, spec.flashWriteUs, data);
  return true;
}

bool SerialAvrCells::WritePage(VirtualProgrammer& vp, int wordAddress) {
  if (spec.flashPageBytes <= 0 || !Writable(vp)) return false;
  // The byte address is rounded down to its page: word 0x25 in 0x800 bytes with 32-byte pages
  // gives byte 0x4A, page 2, start 0x40.
  const int start = (wordAddress * 2) % spec.flashBytes / spec.flashPageBytes * spec.flashPageBytes;
  for (int i = 0; i < spec.flashPageBytes; ++i) flash[static_cast<std::size_t>(start + i)] &= pageBuffer[static_cast<std::size_t>(i)];
  // Reset to 0xFF so a page that is not reloaded writes nothing new the next time.
  std::fill(pageBuffer.begin(), pageBuffer.end(), 0xFF);
  ++pageWrites;
  cycle.Start(vp, spec.flashWriteUs);
  return true;
}

bool SerialAvrCells::WriteEeprom(VirtualProgrammer& vp, int address, std::uint8_t data) {
  if (!Writable(vp)) return false;
  // EEPROM bytes are replaced rather than ANDed, at the address modulo the EEPROM size.
  eeprom[static_cast<std::size_t>(address % spec.eepromBytes)] = data;
  ++eepromWrites;
  cycle.Start(vp, spec.eepromWriteUs, data);
  return true;
}

void SerialAvrCells::WriteFuses(std::uint8_t low, bool serialMode) {
  // Bits outside fuseMask keep their value, and in serial mode so does SPIEN when it sits in the
  // low byte; for the ATtiny15 (mask 0xF3) bits 2 and 3 never change.
  std::uint8_t keep = static_cast<std::uint8_t>(~spec.fuseMask);
  if (serialMode && !spec.spienInHigh) keep |= static_cast<std::uint8_t>(1u << spec.spienBit);
  fuses = static_cast<std::uint8_t>((fuses & keep) | (low & ~keep));
  ++fuseWrites;
}

void SerialAvrCells::WriteHighFuses(std::uint8_t high) {
  if (spec.highFuseMask == 0) return;
  // Bits outside highFuseMask and the SPIEN bit keep their value in every mode.
  const auto keep = static_cast<std::uint8_t>(~spec.highFuseMask | (1u << spec.spienBit));
  fuseHigh = static_cast<std::uint8_t>((fuseHigh & keep) | (high & ~keep));
  ++fuseWrites;
}

void SerialAvrCells::WriteLock(bool programLb1, bool programLb2) {
  // Lock bits are only ever programmed; the chip erase clears them.
  lb1 = lb1 || programLb1;
  lb2 = lb2 || programLb2;
  // Counted on every call, even when both bits were already programmed.
  ++lockWrites;
}

std::uint8_t SerialAvrCells::ReadFlash(const VirtualProgrammer& vp, int byteAddress) const {
  // Reads give 0xFF while a write is busy or when both lock bits are programmed; LB1 alone still
  // lets the flash be read.
  if (cycle.Busy(vp) || (lb1 && lb2)) return 0xFF;
  return flash[static_cast<std::size_t>(byteAddress % spec.flashBytes)];
}

std::uint8_t SerialAvrCells::ReadEeprom(const VirtualProgrammer& vp, int address) const {
  if (cycle.Busy(vp) || (lb1 && lb2)) return 0xFF;
  return eeprom[static_cast<std::size_t>(address % spec.eepromBytes)];
}

std::uint8_t SerialAvrCells::Signature(int index) const {
  return index >= 0 && index < 3 ? spec.signature[static_cast<std::size_t>(index)] : 0xFF;
}

std::uint8_t SerialAvrCells::Calibration(int index) const {
  return index >= 0 && index < static_cast<int>(spec.calibrations.size()) ? spec.calibrations[static_cast<std::size_t>(index)]
                                                                          : 0xFF;
}

std::uint8_t SerialAvrCells::LockAndFuse() const {
  // Bits 7 and 6 read 1 while LB1 and LB2 are unprogrammed, bits 0 and 5 carry the fuses, bits 1
  // to 4 read 1: shipped fuses 0xDF with no lock give 0xDF.
  std::uint8_t v = static_cast<std::uint8_t>(0x1E | (fuses & 0x21));
  if (!lb1) v |= 0x80;
  if (!lb2) v |= 0x40;
  return v;
}

std::uint8_t SerialAvrCells::LockBits() const {
  std::uint8_t v = 0xFF;
  // A programmed LB1 clears bit 1 and a programmed LB2 clears bit 2; every other bit reads 1.
  if (lb1) v &= static_cast<std::uint8_t>(~0x02);
  if (lb2) v &= static_cast<std::uint8_t>(~0x04);
  return v;
}

// --- low-voltage serial ----------------------------------------------------------------------------

SerialAvr::SerialAvr(SerialAvrSpec s, std::string design)
    : EngineChip(std::move(design), s.pins), SerialAvrCells(std::move(s)) {
  // The line EngineChip tests for this chip's selection (low selects it).
  selectLine = kLineHoldLow;
}

void SerialAvr::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // The base handles the command first; the power state is then checked after it.
  EngineChip::OnCommand(vp, c);
  // Without its supply the chip forgets the reset pulse and programming mode.
  const bool powered = Powered(vp);
  if (!powered) {
    enabled = false;
    resetHigh_ = false;
    pos_ = 0;
  }
  // On power-up pos_ is -1, so Byte drops everything until LineChanged sees a RESET pulse.
  if (powered && !wasPowered_) {
    enabled = false;
    pos_ = -1;  // no instruction until a RESET pulse
  }
  wasPowered_ = powered;
}

// A newly selected chip frames no bytes until a RESET pulse.
void SerialAvr::Select(VirtualProgrammer& /*vp*/) { pos_ = -1; }

void SerialAvr::LineChanged(VirtualProgrammer& /*vp*/, int line, bool high) {
  // A fall after a rise on the RESET line while selected completes the pulse: programming is
  // disabled and framing restarts at byte 0.
  if (line != kLineReset || !selected_) return;
  if (high) {
    resetHigh_ = true;
  } else if (resetHigh_) {
    resetHigh_ = false;
    enabled = false;
    pos_ = 0;
    ++resets;
  }
}

void SerialAvr::ByteIn(VirtualProgrammer& vp, std::uint8_t b) { Byte(vp, b); }

std::uint8_t SerialAvr::ByteOut(VirtualProgrammer& vp) {
  // With two bytes framed after 0xAC 0x53 the chip echoes 0x53 as the third byte; with three
  // framed and programming on it answers the fourth from Answer; else 0xFF.
  const std::uint8_t out = pos_ == 2 && frame_[0] == 0xAC && frame_[1] == 0x53 ? frame_[1]
                           : pos_ == 3 && enabled                             ? Answer(vp)
                                                                              : 0xFF;
  // The byte clocked in while answering counts as 0x00 in the frame.
  Byte(vp, 0x00);
  return out;
}

void SerialAvr::Byte(VirtualProgrammer& vp, std::uint8_t b) {
  if (pos_ < 0) return;
  frame_[static_cast<std::size_t>(pos_++)] = b;
  if (pos_ < 4) return;
  pos_ = 0;
  Execute(vp);
}

std::uint8_t SerialAvr::Answer(const VirtualProgrammer& vp) const {
  const std::uint8_t op = frame_[0];
  // The word address wraps modulo the word count, at least 1: with 0x400 bytes, bytes 0x02 0x05
  // give word 0x205 % 0x200 = 5.
  const int word = (frame_[1] << 8 | frame_[2]) % std::max(1, spec.flashBytes / 2);
  switch (op) {
    case 0x20: return ReadFlash(vp, word * 2);
    case 0x28: return ReadFlash(vp, word * 2 + 1);
    case 0xA0: return ReadEeprom(vp, frame_[2]);
    case 0x30: return Signature(frame_[2] & 0x03);
    case 0x38: return spec.calibrations.empty() ? 0xFF : Calibration(frame_[2]);
    case 0x50: return spec.at90sFuses ? 0xFF : FuseRead();
    case 0x58:
      if (spec.at90sFuses) return LockAndFuse();
      // Byte 1 of 0x08 reads the high fuses, with the bits the chip lacks read as 1.
      if (frame_[1] == 0x08 && spec.highFuseMask != 0) return static_cast<std::uint8_t>(fuseHigh | ~spec.highFuseMask);
      return LockBits();
    default: return 0xFF;
  }
}

void SerialAvr::Execute(VirtualProgrammer& vp) {
  const std::uint8_t op = frame_[0], b1 = frame_[1], b2 = frame_[2], b3 = frame_[3];
  // Until enabled, every frame but the enable instruction is dropped, though bytes are still
  // counted in fours.
  if (!enabled) {
    if (op == 0xAC && b1 == 0x53) {
      enabled = true;
      ++enables;
    }
    return;
  }
  const int word = (b1 << 8 | b2) % std::max(1, spec.flashBytes / 2);
  switch (op) {
    case 0xAC:
      // Byte 1 from 0x80 to 0x9F erases; the 0xF9 pattern programs LB1 or LB2 where bit 1 or 2 is
      // 0; 0xBE or 0xBF set fuse bit 0 from byte 1 on AT90S-style parts.
      if ((b1 & 0xE0) == 0x80) {
        Erase(vp);
      } else if ((b1 & 0xF9) == 0xF9) {
        WriteLock((b1 & 0x02) == 0, (b1 & 0x04) == 0);
      } else if (spec.at90sFuses && (b1 & 0xFE) == 0xBE) {
        WriteFuses(static_cast<std::uint8_t>((fuses & ~0x01) | (b1 & 0x01)), true);
      } else if (!spec.at90sFuses && b1 == 0xA0) {
        WriteFuses(b3, true);
      } else if (!spec.at90sFuses && b1 == 0xA8) {
        WriteHighFuses(b3);
      }
      return;
    case 0x40:
    case 0x48:
      if (spec.flashPageBytes > 0) {
        const int words = spec.flashPageBytes / 2;
        // The word index is byte 2 modulo the words per page: a 32-byte page with byte 2 0x13 puts
        // a 0x48 high byte at index 7.
        pageBuffer[static_cast<std::size_t>((b2 % words) * 2 + (op == 0x48 ? 1 : 0))] = b3;
      } else {
        WriteFlash(vp, word * 2 + (op == 0x48 ? 1 : 0), b3);
      }
      return;
    case 0x4C:
      // Ignored on chips that write flash byte by byte.
      if (spec.flashPageBytes > 0) WritePage(vp, word);
      return;
    case 0xC0:
      WriteEeprom(vp, b2, b3);
      return;
    default:
      return;
  }
}

// --- high-voltage serial ---------------------------------------------------------------------------

HvspAvr::HvspAvr(SerialAvrSpec s) : SerialAvrCells(std::move(s)) {}

bool HvspAvr::Powered(const VirtualProgrammer& vp) const {
  // Powered only when the programmer's VCC and GND sit on this chip's own pins and VCC reaches
  // 4000 mV.
  return vp.VccPin() == vccPin && vp.GndPin() == gndPin && vp.VccMv() >= 4000;
}

bool HvspAvr::Contacts(int pin) const { return (pin >= 11 && pin <= 14) || (pin >= 27 && pin <= 30); }

// vccBeforeHv_ is set by any powered check without high voltage, so 12 V enters the mode only if
// it arrives after VCC; power and 12 V appearing together in one check do not enter.
void HvspAvr::Track(const VirtualProgrammer& vp) {
  const bool powered = Powered(vp);
  const bool hv = vp.VppPin() == resetPin && vp.VppMv() >= kHvMinMv;
  if (!powered) {
    entered = false;
    vccBeforeHv_ = false;
  } else if (!hv) {
    entered = false;
    vccBeforeHv_ = true;
  } else if (vccBeforeHv_) {
    // 12 V on RESET after VCC: high-voltage serial mode.
    entered = true;
  }
}

void HvspAvr::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  Track(vp);
  // Only the programmer speaking the Atiny12 design drives this chip.
  if (!vp.Speaks("Atiny12")) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    const int line = c.arg(1) & 0x7F;
    const bool high = (c.arg(1) & Reg::LineOn) != 0;
    if (line != kLineClock) return;
    // Only a rising clock edge in the mode takes a pair, with port 1 as SDI and port 0 as SII;
    // negative port values count as 0.
    if (high && !clock_ && entered)
      Pair(vp, static_cast<std::uint8_t>(std::max(0, vp.ports[1])), static_cast<std::uint8_t>(std::max(0, vp.ports[0])));
    clock_ = high;
    return;
  }
  if (c.op() == SerialBits::Capture && entered) vp.Sample(output_);
}

void HvspAvr::Pair(VirtualProgrammer& vp, std::uint8_t sdi, std::uint8_t sii) {
  ++pairs;
  const int word = (addrHigh_ << 8 | addrLow_) % std::max(1, spec.flashBytes / 2);
  switch (sii) {
    case 0x4C: command_ = sdi; break;
    case 0x0C: addrLow_ = sdi; break;
    case 0x1C: addrHigh_ = sdi; break;
    case 0x2C: dataLow_ = sdi; break;
    case 0x3C: dataHigh_ = sdi; break;
    case 0x6C:
      // A 0x6C pair ends a pulse, and the SII before it says which: 0x64 a WR, 0x68 an OE.
      if (lastSii_ == 0x64) {
        // WR pulse: the low byte's write.
        switch (command_) {
          case 0x80: Erase(vp); break;
          case 0x10: WriteFlash(vp, word * 2, dataLow_); break;
          case 0x11: WriteEeprom(vp, addrLow_, dataLow_); break;
          case 0x40: WriteFuses(dataLow_, false); break;
          // LB1 or LB2 is programmed where bit 1 or bit 2 of the low data byte is 0.
          case 0x20: WriteLock((dataLow_ & 0x02) == 0, (dataLow_ & 0x04) == 0); break;
          default: break;
        }
      } else if (lastSii_ == 0x68) {
        // OE pulse: the low byte out.
        switch (command_) {
          case 0x02: output_ = ReadFlash(vp, word * 2); break;
          case 0x03: output_ = ReadEeprom(vp, addrLow_); break;
          case 0x08: output_ = Signature(addrLow_ & 0x03); break;
          case 0x04: output_ = LockAndFuse(); break;
          default: output_ = 0xFF; break;
        }
      }
      break;
    case 0x7C:
      // 0x7C after 0x74 writes the high flash byte, after 0x78 reads it.
      if (lastSii_ == 0x74 && command_ == 0x10) WriteFlash(vp, word * 2 + 1, dataHigh_);
      if (lastSii_ == 0x78 && command_ == 0x02) output_ = ReadFlash(vp, word * 2 + 1);
      break;
    default: break;
  }
  // Kept so the next 0x6C or 0x7C pair can tell which pulse it ends.
  lastSii_ = sii;
}

// --- socket names ------------------------------------------------------------------------------------

namespace {

// Runs once at static initialization, mapping each socket name to a factory that places a fresh
// chip.
[[maybe_unused]] const bool registered = [] {
  for (const char* name : {"at90s2323", "at90s2343", "attiny12", "attiny15"})
    RegisterSocketChip(name, [name](VirtualProgrammer& vp) {
      // The four parts share the "at90s2323" design; the ATtiny26 uses "ATdip20spi", and the names
      // with "hv" appended place the high-voltage serial model.
      Place(vp, std::make_shared<SerialAvr>(SerialAvrPart(name), "at90s2323"));
    });
  RegisterSocketChip("attiny26", [](VirtualProgrammer& vp) {
    Place(vp, std::make_shared<SerialAvr>(SerialAvrPart("attiny26"), "ATdip20spi"));
  });
  for (const char* name : {"at90s2323", "at90s2343"})
    RegisterSocketChip(std::string(name) + "hv", [name](VirtualProgrammer& vp) {
      Place(vp, std::make_shared<HvspAvr>(SerialAvrPart(name)));
    });
  return true;
}();

}  // namespace

}  // namespace sim
