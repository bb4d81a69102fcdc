/*
 * Simulates PIC18 flash and OTP parts in serial programming, with parts and designs registered at
 * static initialisation. Power-pin control writes enter or leave program mode; leaving lets Settle
 * finish or fail any timed erase or EEPROM write. Each rising clock edge runs Clock, which decodes
 * a 4-bit command from a port. Core emulates the few instructions that move TBLPTR and the EE
 * registers. Table reads shift out a byte, and table writes fill the write buffer or stage pending
 * work. A core command clocked with the hold line set starts a hold; when hold and clock both
 * fall, EndHold commits the pending work if the hold lasted long enough.
 */
#include "sim/pic/Pic18Chip.h"

#include <algorithm>
#include <cctype>

#include "protocol/Pic18Bytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// Settings shared by the 2520-style flash parts: a 32-byte buffer, no panel control, no EEPROM
// unlock, two-byte erase codes and a 0x800-byte boot block.
Pic18Part Flash2xxx(std::string name, int pins, int devid1, int devid2) {
  Pic18Part p;
  p.name = std::move(name);
  p.pins = pins;
  p.devid1 = static_cast<std::uint8_t>(devid1);
  p.devid2 = static_cast<std::uint8_t>(devid2);
  p.writeBuffer = 32;
  p.panelControl = false;
  p.eeUnlock = false;
  p.wideErase = true;
  p.bootBytes = 0x800;
  p.vccMinMv = 2000;
  return p;
}

// OTP parts have no EEPROM and no write buffer, and need a 100 us hold to program.
Pic18Part Otp(std::string name, int pins, int codeBytes) {
  Pic18Part p;
  p.name = std::move(name);
  p.pins = pins;
  p.codeBytes = codeBytes;
  p.eeBytes = 0;
  p.otp = true;
  p.writeBuffer = 0;
  p.panelControl = false;
  p.programUs = 100;
  return p;
}

namespace pic18chip {
// Device IDs from the data sheets (DEVID2 = DEV10:3, DEVID1 = DEV2:0 and the
// revision); the revision bits are the model's.
const std::vector<Pic18Part>& Parts() {
  // Built once on the first call; the flash entries change only name, pins, size and device IDs
  // from Pic18Part's defaults.
  static const std::vector<Pic18Part> parts = [] {
    std::vector<Pic18Part> v;
    const auto flash = [&v](const char* name, int pins, int bytes, int devid1, int devid2) {
      Pic18Part p;
      p.name = name;
      p.pins = pins;
      p.codeBytes = bytes;
      p.devid1 = static_cast<std::uint8_t>(devid1);
      p.devid2 = static_cast<std::uint8_t>(devid2);
      v.push_back(p);
    };
    flash("18f242", 28, 0x4000, 0x82, 0x04);
    flash("18f252", 28, 0x8000, 0x02, 0x04);
    flash("18f442", 40, 0x4000, 0xA2, 0x04);
    flash("18f452", 40, 0x8000, 0x27, 0x04);
    // The 18F2520/4520 IDs are the model's own (the entries check none).
    v.push_back(Flash2xxx("18f2520", 28, 0xC1, 0x10));
    v.push_back(Flash2xxx("18f4520", 40, 0x81, 0x10));
    v.push_back(Otp("18c242", 28, 0x4000));
    v.push_back(Otp("18c252", 28, 0x8000));
    v.push_back(Otp("18c442", 40, 0x4000));
    v.push_back(Otp("18c452", 40, 0x8000));
    return v;
  }();
  return parts;
}
}  // namespace pic18chip

}  // namespace

bool FindPic18Part(const std::string& name, Pic18Part& part) {
  std::string key;
  for (char ch : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The stored names lack "pic", so it is stripped here; Pic18PartNames and the registration add
  // it back.
  if (key.rfind("pic", 0) == 0) key.erase(0, 3);
  for (const Pic18Part& p : pic18chip::Parts()) {
    if (p.name != key) continue;
    part = p;
    return true;
  }
  return false;
}

std::vector<std::string> Pic18PartNames() {
  std::vector<std::string> names;
  for (const Pic18Part& p : pic18chip::Parts()) names.push_back("pic" + p.name);
  return names;
}

void InsertPic18(VirtualProgrammer& vp, const Pic18Part& part) {
  // 28-pin parts get VPP 7, VCC 26 and GND 25; every other pin count gets 1, 32 and 31.
  if (part.pins == 28)
    Place(vp, std::make_shared<Pic18Chip>(part, 7, 26, 25));
  else
    Place(vp, std::make_shared<Pic18Chip>(part, 1, 32, 31));
}

namespace {

namespace pic18chip {
[[maybe_unused]] const bool declared = [] {
  RegisterDesign(kPic18SerialDesign,
                 [](Vocabulary& v) { v.Take(Pic18Bits::CommandLength, Pic18Bits::IsSample); });
  for (const char* name : {"pic18dip40", "pic18dip28", "pic18f2331dip28", "pic18dip18", "pic18tqfp44"})
    RegisterDesign(name, [](Vocabulary& v) { v.Include(kPic18SerialDesign); });
  // The 44-pin bitstreams also carry the 14-bit serial bytes.
  for (const char* name : {"pic18plcc44", "pic18qfp44"})
    RegisterDesign(name, [](Vocabulary& v) {
      v.Include("picserial");
      v.Include(kPic18SerialDesign);
    });
  for (const Pic18Part& p : Parts())
    RegisterSocketChip("pic" + p.name, [p](VirtualProgrammer& vp) { InsertPic18(vp, p); });
  return true;
}();
}  // namespace pic18chip

}  // namespace

Pic18Chip::Pic18Chip(Pic18Part p, int vpp, int vcc, int gnd)
    : part(std::move(p)), vppPin(vpp), vccPin(vcc), gndPin(gnd) {
  code.assign(static_cast<std::size_t>(part.codeBytes), 0xFF);
  ids.fill(0xFF);
  config.fill(0xFF);
  eeprom.assign(static_cast<std::size_t>(part.eeBytes), 0xFF);
  // At least one byte, so the modulo in TableWrite has a nonzero size even for OTP parts with
  // writeBuffer 0.
  buffer_.assign(static_cast<std::size_t>(std::max(part.writeBuffer, 1)), 0xFF);
}

bool Pic18Chip::Contacts(int pin) const {
  const int n = part.pins;
  // Centred in the 40-pin window: 28 pins give 7-34 and 40 pins give 1-40.
  return pin >= 21 - n / 2 && pin <= 20 + n / 2;
}

bool Pic18Chip::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == vccPin && vp.GndPin() == gndPin && vp.VccMv() >= part.vccMinMv;
}

bool Pic18Chip::Listening(const VirtualProgrammer& vp) const {
  return inProgramMode && Powered(vp) && vp.VppPin() == vppPin && vp.VppMv() >= 9000;
}

void Pic18Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const std::uint8_t op = c.op();
  if (op == Cmd::WriteControl) {
    const int control = c.arg(0);
    if (control != Ctl::VccPin && control != Ctl::VppPin && control != Ctl::GndPin) return;
    // Settle(true) completes an erase or EEPROM write whose time is up and fails one that is not;
    // a pending program write is dropped.
    if (inProgramMode && !Listening(vp)) {
      Settle(vp, true);
      inProgramMode = false;
      holding_ = false;
      pending_ = Pending::None;
    } else if (!inProgramMode && control == Ctl::VppPin && vp.VppPin() == vppPin && Powered(vp) &&
               vp.VppMv() >= 9000) {
      // MCLR rises to VIHH with VDD already up.
      inProgramMode = true;
      // Entry resets the pointer, EECON1, the unlock state, the panel mode, the erase arm, the
      // pulse flag and the buffer. Memory and counters are kept.
      ++starts;
      tblptr = 0;
      eecon1_ = 0;
      unlock_ = 0;
      singlePanel_ = false;
      eraseArmed_ = false;
      afterPulse_ = false;
      std::fill(buffer_.begin(), buffer_.end(), 0xFF);
    }
    return;
  }
  if (!vp.Speaks(kPic18SerialDesign)) return;
  const bool lineChange = op == Cmd::WriteRegister && c.arg(0) == Reg::Lines;
  const int line = c.arg(1) & 0x7F;
  const bool on = (c.arg(1) & Reg::LineOn) != 0;
  bool was = false;
  if (lineChange && line < static_cast<int>(lines_.size())) {
    was = lines_[static_cast<std::size_t>(line)];
    lines_[static_cast<std::size_t>(line)] = on;
  }
  if (!Listening(vp)) return;
  // Runs before every command a listening chip hears, so timed erases and EEPROM writes finish by
  // elapsed time.
  Settle(vp, false);
  if (op == Pic18Bits::ReadSample) {
    // Answers the byte last shifted by a table read or ShiftOutTablat.
    vp.Sample(shifted_);
    return;
  }
  if (!lineChange || line >= static_cast<int>(lines_.size())) return;
  if (line == Pic18Bits::ClockLine && on && !was) Clock(vp);
  // Tested after Clock, so one line write can both clock and end a hold; the hold ends only with
  // hold and clock both low.
  if (holding_ && !lines_[Pic18Bits::HoldLine] && !lines_[Pic18Bits::ClockLine]) EndHold(vp);
}

void Pic18Chip::Clock(VirtualProgrammer& vp) {
  const auto port = [&vp](int n) { return std::max(vp.ports[static_cast<std::size_t>(n)], 0); };
  const int command = port(Pic18Bits::CommandPort) & 0x0F;
  const int operand = (port(Pic18Bits::OperandLowPort) & 0xFF) | (port(Pic18Bits::OperandHighPort) & 0xFF) << 8;
  // Hold line plus a core command starts a programming hold; the operand is not executed.
  if (lines_[Pic18Bits::HoldLine] && command == Pic18::CoreInstruction) {
    holding_ = true;
    holdStart_ = vp.NowUs();
    return;
  }
  // EndHold sets afterPulse_ on OTP parts, and only the next clock sees it: a TableWriteInc2 right
  // after a pulse is skipped there.
  const bool endsPulse = afterPulse_;
  afterPulse_ = false;
  switch (command) {
    case Pic18::CoreInstruction: Core(operand); break;
    case Pic18::ShiftOutTablat: shifted_ = tablat_; break;
    case Pic18::TableRead:
      shifted_ = ReadAt(tblptr);
      // TBLPTR wraps at 22 bits.
      tblptr = (tblptr + 1) & 0x3FFFFF;
      break;
    case Pic18::TableWriteInc2:
      if (endsPulse && part.otp) break;
      [[fallthrough]];
    case Pic18::TableWrite:
    case Pic18::TableWriteProgram: TableWrite(command, operand); break;
    default: break;
  }
}

// Any other register maps to one scratch byte, so a MOVWF to it followed by a MOVF from it reads
// the value back.
std::uint8_t* Pic18Chip::Register(int f) {
  switch (f) {
    case 0xA6: return &eecon1_;
    case 0xA8: return &eedata_;
    case 0xA9: return &eeadr_;
    case 0xAA: return &eeadrh_;
    case 0xF5: return &tablat_;
    default: return &scratch_;
  }
}

void Pic18Chip::Core(int word) {
  if (word == Pic18::Nop) {
    // The second NOP after an EraseControl write starts the erase; Settle stamps its start at the
    // next event.
    if (eraseArmed_ && ++eraseNops_ == 2) {
      eraseArmed_ = false;
      erasing_ = true;
      eraseStart_ = -1;
      // Two-byte codes join control bytes 5 and 4, e.g. 0x3F and 0x8F give 0x3F8F; other parts use
      // byte 4 alone.
      eraseCode_ = part.wideErase ? control_[5] << 8 | control_[4] : control_[4];
    }
    return;
  }
  const int f = word & 0xFF;
  const int high = word >> 8;
  if (high == 0x0E) {  // MOVLW
    w_ = static_cast<std::uint8_t>(f);
    return;
  }
  if (high == 0x6E) {  // MOVWF f
    switch (f) {
      // Only the low six bits of W reach the upper pointer byte, keeping TBLPTR within 22 bits.
      case 0xF8: tblptr = (tblptr & 0x00FFFF) | (w_ & 0x3F) << 16; break;
      case 0xF7: tblptr = (tblptr & 0x3F00FF) | w_ << 8; break;
      case 0xF6: tblptr = (tblptr & 0x3FFF00) | w_; break;
      case 0xA7:  // EECON2: the unlock sequence
        // Writing 0x55 sets the state to 1, and 0xAA right after it sets 2; any other write resets
        // it to 0.
        unlock_ = w_ == 0x55 ? 1 : (w_ == 0xAA && unlock_ == 1 ? 2 : 0);
        break;
      default: *Register(f) = w_; break;
    }
    return;
  }
  if (high == 0x50) {  // MOVF f, W
    w_ = *Register(f);
    return;
  }
  if (word == Pic18::IncfTblptrL) {
    tblptr = (tblptr & 0x3FFF00) | ((tblptr + 1) & 0xFF);
    return;
  }
  // Bits 11-9 give the bit number and bit 12 set means clear: 0x84A6 sets bit 2 and 0x94A6 clears
  // it.
  if ((word & 0xE000) == 0x8000 && f == 0xA6) {  // BSF/BCF EECON1, b
    const int bit = (word >> 9) & 7;
    const bool set = (word & 0x1000) == 0;
    if (!set) {
      eecon1_ = static_cast<std::uint8_t>(eecon1_ & ~(1 << bit));
      return;
    }
    eecon1_ = static_cast<std::uint8_t>(eecon1_ | 1 << bit);
    // The top two EECON1 bits clear select data EEPROM.
    const bool dataEeprom = (eecon1_ & 0xC0) == 0;
    // The EEPROM address wraps modulo its size; 1 stands in for an empty EEPROM.
    const int address = (eeadrh_ << 8 | eeadr_) % std::max(part.eeBytes, 1);
    if (bit == 0) {  // RD
      // RD clears itself and loads EEDATA at once.
      eecon1_ &= 0xFE;
      if (dataEeprom && part.eeBytes > 0) eedata_ = eeprom[static_cast<std::size_t>(address)];
    } else if (bit == 1) {  // WR
      const bool unlocked = !part.eeUnlock || unlock_ == 2;
      unlock_ = 0;
      // A write needs data EEPROM selected, WREN (bit 2), the unlock if the part needs it, EEPROM
      // present and no write running; otherwise WR drops at once. The unlock is used up either
      // way.
      if (!dataEeprom || !(eecon1_ & 0x04) || !unlocked || part.eeBytes == 0 || eeWriting_) {
        eecon1_ &= 0xFD;
        return;
      }
      eeWriting_ = true;
      eeStart_ = -1;  // set by Settle at the next event
      eeAddress_ = address;
      eeValue_ = eedata_;
    }
  }
  // GOTO and anything else: nothing the model keeps.
}

void Pic18Chip::TableWrite(int command, int operand) {
  const int address = tblptr;
  const std::uint8_t lo = static_cast<std::uint8_t>(operand & 0xFF);
  const std::uint8_t hi = static_cast<std::uint8_t>(operand >> 8);
  // Control bytes 0x3C0000-7 take the operand's low byte at even addresses and its high byte at
  // odd ones.
  if (address >= 0x3C0000 && address <= 0x3C0007) {
    const std::uint8_t b = address & 1 ? hi : lo;
    control_[static_cast<std::size_t>(address - 0x3C0000)] = b;
    if (address == Pic18::EraseControl && !part.otp) {
      eraseArmed_ = true;
      eraseNops_ = 0;
    }
    // Panel bit 0 clear selects single-panel writes, which panel-controlled parts need before a
    // row can program.
    if (address == Pic18::PanelControl) singlePanel_ = (b & 1) == 0;
    return;
  }
  if (part.otp) {
    // An OTP part stages one word per TableWriteInc2 and advances the pointer by 2; other table
    // writes are ignored.
    if (command != Pic18::TableWriteInc2) return;
    pending_ = Pending::OtpWord;
    pendingAddress_ = address;
    pendingWord_ = operand;
    tblptr = (tblptr + 2) & 0x3FFFFF;
    return;
  }
  if (address >= Pic18::ConfigBase && address < Pic18::ConfigBase + 16) {
    // A configuration byte is staged only by the program command, taking the operand byte that
    // matches the address parity.
    if (command == Pic18::TableWriteProgram) {
      pending_ = Pending::ConfigByte;
      pendingAddress_ = address;
      pendingWord_ = address & 1 ? hi : lo;
    }
    return;
  }
  const std::size_t n = buffer_.size();
  // The buffer index is the address modulo the buffer size: with 32 bytes, 0x41 goes to index 1.
  buffer_[static_cast<std::size_t>(address) % n] = lo;
  buffer_[static_cast<std::size_t>(address + 1) % n] = hi;
  if (command == Pic18::TableWriteInc2) tblptr = (tblptr + 2) & 0x3FFFFF;
  if (command == Pic18::TableWriteProgram) {
    pending_ = Pending::Row;
    pendingAddress_ = address;
  }
}

void Pic18Chip::EndHold(const VirtualProgrammer& vp) {
  holding_ = false;
  const Pending pending = pending_;
  pending_ = Pending::None;
  if (part.otp) afterPulse_ = true;
  if (pending == Pending::None) return;
  // A hold shorter than programUs fails, and a buffered row is discarded with it.
  if (vp.NowUs() - holdStart_ < part.programUs) {
    ++failedCycles;
    if (pending == Pending::Row) std::fill(buffer_.begin(), buffer_.end(), 0xFF);
    return;
  }
  const bool codeSpace = (eecon1_ & 0xC0) == 0x80;  // EEPGD set, CFGS clear
  switch (pending) {
    case Pending::Row: {
      const int n = static_cast<int>(buffer_.size());
      // With 32 bytes, a staged address of 0x47 programs the row at 0x40-0x5F.
      const int row = pendingAddress_ & ~(n - 1);
      // A row needs EEPGD set and CFGS clear; a panel-controlled part also needs single-panel
      // mode. Otherwise the buffer clears and nothing counts.
      const bool allowed = codeSpace && (!part.panelControl || singlePanel_);
      for (int j = 0; j < n && allowed; ++j) {
        const int a = row + j;
        const std::uint8_t b = buffer_[static_cast<std::size_t>(j)];
        if (a < part.codeBytes) code[static_cast<std::size_t>(a)] &= b;
        if (a >= Pic18::IdBase && a < Pic18::IdBase + 8) ids[static_cast<std::size_t>(a - Pic18::IdBase)] &= b;
      }
      std::fill(buffer_.begin(), buffer_.end(), 0xFF);
      if (allowed) ++programCycles;
      break;
    }
    case Pending::ConfigByte:
      // A configuration byte needs EEPGD and CFGS both set, and is stored as is, not ANDed.
      if ((eecon1_ & 0xC0) == 0xC0) {
        config[static_cast<std::size_t>(pendingAddress_ - Pic18::ConfigBase)] = static_cast<std::uint8_t>(pendingWord_);
        ++programCycles;
      }
      break;
    case Pending::OtpWord:
      // The low byte goes to the staged address and the high byte to the next, each ANDed into
      // code or configuration.
      for (int k = 0; k < 2; ++k) {
        const int a = pendingAddress_ + k;
        const std::uint8_t b = static_cast<std::uint8_t>(pendingWord_ >> (8 * k));
        if (a < part.codeBytes) code[static_cast<std::size_t>(a)] &= b;
        if (a >= Pic18::ConfigBase && a < Pic18::ConfigBase + 16) config[static_cast<std::size_t>(a - Pic18::ConfigBase)] &= b;
      }
      ++programCycles;
      break;
    case Pending::None: break;
  }
}

void Pic18Chip::Settle(const VirtualProgrammer& vp, bool leaving) {
  const long long now = vp.NowUs();
  // A cycle begun by an instruction starts its time at the next event.
  if (erasing_ && eraseStart_ < 0) eraseStart_ = now;
  if (eeWriting_ && eeStart_ < 0) eeStart_ = now;
  // The erase applies once eraseUs has passed; leaving earlier counts it as failed and leaves
  // memory untouched.
  if (erasing_ && now - eraseStart_ >= part.eraseUs) {
    erasing_ = false;
    Erase(eraseCode_);
  } else if (erasing_ && leaving) {
    erasing_ = false;
    ++failedErases;
  }
  if (eeWriting_ && now - eeStart_ >= part.eeWriteUs) {
    eeWriting_ = false;
    // The byte lands and WR clears, which a poll of EECON1 can see.
    eeprom[static_cast<std::size_t>(eeAddress_)] = eeValue_;
    eecon1_ &= 0xFD;
    ++eeWrites;
  } else if (eeWriting_ && leaving) {
    eeWriting_ = false;
    ++failedCycles;
  }
}

void Pic18Chip::EraseCode(int first, int last) {
  // Stops at codeBytes, so a block past the end of a smaller part is clipped or skipped.
  for (int a = first; a <= last && a < part.codeBytes; ++a) code[static_cast<std::size_t>(a)] = 0xFF;
}

void Pic18Chip::Erase(int codeValue) {
  const auto all = [this] {
    std::fill(code.begin(), code.end(), 0xFF);
    std::fill(eeprom.begin(), eeprom.end(), 0xFF);
    ids.fill(0xFF);
    config.fill(0xFF);
  };
  ++erases;
  // An unknown code undoes the erase count.
  if (!part.wideErase) {
    switch (codeValue) {
      case 0x80: all(); return;
      case 0x81: std::fill(eeprom.begin(), eeprom.end(), 0xFF); return;
      case 0x83: EraseCode(0, part.bootBytes - 1); return;
      case 0x88: EraseCode(part.bootBytes, 0x1FFF); return;
      case 0x89: case 0x8A: case 0x8B: {
        const int panel = codeValue - 0x88;
        // 0x89 gives panel 1, which erases 0x2000-0x3FFF.
        EraseCode(panel * 0x2000, panel * 0x2000 + 0x1FFF);
        return;
      }
      default: --erases; return;
    }
  }
  switch (codeValue) {
    // This code clears code, EEPROM, IDs and configuration together.
    case 0x3F8F: all(); return;
    case 0x0084: std::fill(eeprom.begin(), eeprom.end(), 0xFF); return;
    case 0x0081: EraseCode(0, part.bootBytes - 1); return;
    case 0x0082: config.fill(0xFF); return;
    case 0x0180: EraseCode(part.bootBytes, 0x1FFF); return;
    case 0x0280: EraseCode(0x2000, 0x3FFF); return;
    case 0x0480: EraseCode(0x4000, 0x5FFF); return;
    case 0x0880: EraseCode(0x6000, 0x7FFF); return;
    case 0x1080: EraseCode(0x8000, 0x9FFF); return;
    case 0x2080: EraseCode(0xA000, 0xBFFF); return;
    default: --erases; return;
  }
}

std::uint8_t Pic18Chip::ReadAt(int address) const {
  // Checked in order: code, IDs, configuration, then the two device ID bytes; anything else reads
  // 0xFF.
  if (address < part.codeBytes) return code[static_cast<std::size_t>(address)];
  if (address >= Pic18::IdBase && address < Pic18::IdBase + 8) return ids[static_cast<std::size_t>(address - Pic18::IdBase)];
  if (address >= Pic18::ConfigBase && address < Pic18::ConfigBase + 16)
    return config[static_cast<std::size_t>(address - Pic18::ConfigBase)];
  if (address == Pic18::DeviceIdAddress) return part.devid1;
  if (address == Pic18::DeviceIdAddress + 1) return part.devid2;
  return 0xFF;
}

}  // namespace sim
