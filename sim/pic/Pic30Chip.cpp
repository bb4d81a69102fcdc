/*
 * Models a dsPIC30F in the programmer's socket, registered at static initialisation under each
 * part name. OnCommand watches the VCC, VPP and ground assignments to enter or leave programming,
 * records line changes, and on each rise of the clock line Clock gathers a packet from the ports.
 * A SIX packet goes to Execute, which updates the W registers and special registers in data_ and
 * passes table instructions to Table. Table collects writes in latches_, and setting WR starts a
 * timed NVMCON operation. Settle runs on every later command and, once the part's time has passed,
 * has Finish apply the latches to the cells.
 */
#include "sim/pic/Pic30Chip.h"

#include <algorithm>
#include <cctype>

#include "protocol/Pic30Bytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

namespace pic30chip {
// Sizes from the data sheets (program memory in addresses, two an
// instruction; data EEPROM in bytes). The device IDs are the model's own.
const std::vector<Pic30Part>& Parts() {
  // Built once, on the first call; every later call returns the same vector.
  static const std::vector<Pic30Part> parts = [] {
    std::vector<Pic30Part> v;
    const auto part = [&v](const char* name, int pins, int addresses, int ee, int id) {
      Pic30Part p;
      p.name = name;
      p.pins = pins;
      p.codeAddresses = addresses;
      p.eeBytes = ee;
      p.deviceId = static_cast<std::uint16_t>(id);
      // Every part in the table gets the same revision word.
      p.revision = 0x1001;
      v.push_back(p);
    };
    part("dspic30f2010", 28, 0x2000, 1024, 0x0C40);
    part("dspic30f3010", 28, 0x4000, 1024, 0x0C01);
    part("dspic30f4012", 28, 0x8000, 1024, 0x0C02);
    part("dspic30f3011", 40, 0x4000, 1024, 0x0C03);
    part("dspic30f4011", 40, 0x8000, 1024, 0x0C04);
    part("dspic30f3012", 18, 0x4000, 1024, 0x0C05);
    return v;
  }();
  return parts;
}
}  // namespace pic30chip

// An erased 24-bit instruction word.
constexpr int kBlank = 0xFFFFFF;

}  // namespace

bool FindPic30Part(const std::string& name, Pic30Part& part) {
  std::string key;
  // The lookup ignores case, so "dsPIC30F2010" finds dspic30f2010; on a miss, part is left as it
  // was.
  for (char ch : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const Pic30Part& p : pic30chip::Parts()) {
    if (p.name != key) continue;
    part = p;
    return true;
  }
  return false;
}

// Any pin count other than 40 or 18 is placed as a 28-pin part.
void InsertPic30(VirtualProgrammer& vp, const Pic30Part& part) {
  if (part.pins == 40)
    Place(vp, std::make_shared<Pic30Chip>(part, 1, 32, 31));
  else if (part.pins == 18)
    Place(vp, std::make_shared<Pic30Chip>(part, 15, 25, 16));
  else
    Place(vp, std::make_shared<Pic30Chip>(part, 7, 26, 25));
}

namespace {

namespace pic30chip {
// Runs during static initialisation: each package design includes the serial design, and each part
// becomes a socket chip that InsertPic30 places.
[[maybe_unused]] const bool declared = [] {
  RegisterDesign(kPic30SerialDesign, [](Vocabulary& v) { v.Take(Pic30Bits::CommandLength, Pic30Bits::IsSample); });
  for (const char* name : {"pic30plcc44", "pic30qfp44", "pic30dip40", "pic30dip28", "pic30dip18"})
    RegisterDesign(name, [](Vocabulary& v) { v.Include(kPic30SerialDesign); });
  for (const Pic30Part& p : Parts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { InsertPic30(vp, p); });
  return true;
}();
}  // namespace pic30chip

}  // namespace

Pic30Chip::Pic30Chip(Pic30Part p, int vpp, int vcc, int gnd)
    : part(std::move(p)), vppPin(vpp), vccPin(vcc), gndPin(gnd) {
  // For example, 0x2000 addresses hold 4096 instructions, and 1024 EEPROM bytes hold 512 words.
  code.assign(static_cast<std::size_t>(part.codeAddresses / 2), kBlank);
  config.fill(0xFFFF);
  eeprom.assign(static_cast<std::size_t>(part.eeBytes / 2), 0xFFFF);
}

bool Pic30Chip::Contacts(int pin) const {
  // The 18-pin part sits at socket pins 12-29 rather than being centred.
  if (part.pins == 18) return (pin >= 12 && pin <= 29);
  const int n = part.pins;
  // Centred in the 40-pin socket: 28 pins give 7-34, and 40 pins give 1-40.
  return pin >= 21 - n / 2 && pin <= 20 + n / 2;
}

bool Pic30Chip::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == vccPin && vp.GndPin() == gndPin && vp.VccMv() >= part.vccMinMv;
}

bool Pic30Chip::Listening(const VirtualProgrammer& vp) const {
  // VPP must be at least 9000 mV on the part's own MCLR pin, and power must hold, for as long as
  // programming lasts.
  return inProgramMode && Powered(vp) && vp.VppPin() == vppPin && vp.VppMv() >= 9000;
}

void Pic30Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const std::uint8_t op = c.op();
  if (op == Cmd::WriteControl) {
    const int control = c.arg(0);
    if (control != Ctl::VccPin && control != Ctl::VppPin && control != Ctl::GndPin) return;
    // Only a VPP write can start programming, and only while VDD and ground are already right,
    // which enforces VDD before VPP. Losing any of the three while programming runs Settle as
    // leaving: an operation whose time has passed completes, and any other is cut short.
    if (inProgramMode && !Listening(vp)) {
      Settle(vp, true);
      inProgramMode = false;
    } else if (!inProgramMode && control == Ctl::VppPin && vp.VppPin() == vppPin && Powered(vp) &&
               vp.VppMv() >= 9000) {
      // MCLR rises to VIHH with VDD already up: the chip starts from reset.
      inProgramMode = true;
      ++starts;
      // Reset clears the W registers and special registers, the latches, the unlock step, any
      // operation and the REGOUT word.
      data_.fill(0);
      latches_.clear();
      unlock_ = 0;
      operation_ = 0;
      out_ = 0xFFFF;
    }
    return;
  }
  if (!vp.Speaks(kPic30SerialDesign)) return;
  const bool lineChange = op == Cmd::WriteRegister && c.arg(0) == Reg::Lines;
  const int line = c.arg(1) & 0x7F;
  const bool on = (c.arg(1) & Reg::LineOn) != 0;
  bool was = false;
  if (lineChange && line < static_cast<int>(lines_.size())) {
    was = lines_[static_cast<std::size_t>(line)];
    lines_[static_cast<std::size_t>(line)] = on;
  }
  if (!Listening(vp)) return;
  // Time only moves forward for an operation here, on each command the chip hears, so completion
  // is noticed lazily.
  Settle(vp, false);
  if (op == Pic30Bits::ReadLow) {
    vp.Sample(static_cast<std::uint8_t>(out_ & 0xFF));
    return;
  }
  if (op == Pic30Bits::ReadHigh) {
    vp.Sample(static_cast<std::uint8_t>(out_ >> 8));
    return;
  }
  // Only a low-to-high change of the clock line clocks in a packet; repeated high writes are
  // ignored.
  if (lineChange && line == Pic30Bits::ClockLine && on && !was) Clock(vp);
}

void Pic30Chip::Clock(VirtualProgrammer& vp) {
  // Negative port values count as 0.
  const auto port = [&vp](int n) { return std::max(vp.ports[static_cast<std::size_t>(n)], 0) & 0xFF; };
  if (port(Pic30Bits::StartPort) != 1) return;
  const int command = port(Pic30Bits::CommandPort) & 0x0F;
  // Ports 3, 4 and 5 give bits 7-0, 15-8 and 23-16; for example 0x60, 0x05 and 0x20 make 0x200560.
  const std::uint32_t bits = static_cast<std::uint32_t>(port(Pic30Bits::BitsLowPort) | port(Pic30Bits::BitsMidPort) << 8 |
                                                        port(Pic30Bits::BitsHighPort) << 16);
  const bool programmerDrives = lines_[Pic30Bits::DriveLine];
  // A SIX sent while the programmer has released the data pin is dropped.
  if (command == Pic30Bits::Six && programmerDrives) {
    Execute(vp, bits);
  } else if (command == Pic30Bits::RegOut) {
    // With the programmer still driving the data pin the chip's bits are lost.
    out_ = programmerDrives ? 0xFFFF : static_cast<std::uint16_t>(DataWord(Pic30::Visi));
  }
}

void Pic30Chip::SetW(int n, int v) {
  // Wn occupies data bytes 2n and 2n+1, low byte first.
  data_[static_cast<std::size_t>(2 * n)] = static_cast<std::uint8_t>(v & 0xFF);
  data_[static_cast<std::size_t>(2 * n + 1)] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

int Pic30Chip::DataWord(int a) const {
  // The address is forced even and wraps inside the 2 KB data space, so 0x801 reads bytes 0 and 1,
  // which is W0.
  a &= 0x7FE;
  return data_[static_cast<std::size_t>(a)] | data_[static_cast<std::size_t>(a + 1)] << 8;
}

void Pic30Chip::SetDataWord(int a, int v) {
  a &= 0x7FE;
  data_[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(v & 0xFF);
  data_[static_cast<std::size_t>(a + 1)] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// For example, mode 3 with W1 = 0x0800 and step 2 returns 0x0800 and leaves W1 = 0x0802, while
// mode 4 returns and stores 0x07FE. Any mode outside 2-5 uses Wn unchanged.
int Pic30Chip::Effective(int mode, int reg, int step) {
  int w = W(reg);
  int at = w;
  switch (mode) {
    case 2: SetW(reg, w - step); break;        // [Wn--]
    case 3: SetW(reg, w + step); break;        // [Wn++]
    case 4: at = w - step; SetW(reg, at); break;  // [--Wn]
    case 5: at = w + step; SetW(reg, at); break;  // [++Wn]
    default: break;                            // [Wn]
  }
  return at & 0xFFFF;
}

void Pic30Chip::Execute(const VirtualProgrammer& vp, std::uint32_t w) {
  if ((w & 0xF00000) == 0x200000) {  // MOV #k, Wn
    // k is in bits 19-4 and Wn in bits 3-0: 0x200560 loads 0x0056 into W0.
    SetW(static_cast<int>(w & 0xF), static_cast<int>((w >> 4) & 0xFFFF));
    return;
  }
  if ((w & 0xF80000) == 0x880000) {  // MOV Wn, f
    // The field holds a word address, and doubling it gives the byte address, so 0x880190 stores
    // W0 at 0x32.
    const int f = static_cast<int>(((w >> 4) & 0x7FFF) << 1);
    const int v = W(static_cast<int>(w & 0xF));
    SetDataWord(f, v);
    // The unlock needs the first key and then the second key with nothing between them; any other
    // NVMKEY write resets it.
    if (f == Pic30::Nvmkey) unlock_ = v == Pic30::Unlock1 ? 1 : (v == Pic30::Unlock2 && unlock_ == 1 ? 2 : 0);
    return;
  }
  if ((w & 0xFFF87F) == 0xEB0000) {  // CLR Wd
    SetW(static_cast<int>((w >> 7) & 0xF), 0);
    return;
  }
  if ((w >> 16) == 0xBA || (w >> 16) == 0xBB) {
    Table(w);
    return;
  }
  if (w == static_cast<std::uint32_t>(Pic30::BsetNvmconWr)) {
    const int nvmcon = DataWord(Pic30::Nvmcon);
    // A BSET uses up the unlock whether or not it starts anything, so every operation needs a
    // fresh key sequence.
    const bool unlocked = unlock_ == 2;
    unlock_ = 0;
    // WREN (bit 14) and the unlock, or WR stays clear.
    if (!unlocked || !(nvmcon & 0x4000) || operation_) return;
    SetDataWord(Pic30::Nvmcon, nvmcon | 0x8000);
    // The operation is NVMCON's low seven bits, so 0x4001 becomes 0x01.
    operation_ = nvmcon & 0x7F;
    operationStart_ = vp.NowUs();
    return;
  }
  if (w == static_cast<std::uint32_t>(Pic30::BclrNvmconWr)) {
    if (operation_) {
      // Cleared before the operation ended: it stops with the cells as they were.
      operation_ = 0;
      latches_.clear();
      ++failedCycles;
    }
    SetDataWord(Pic30::Nvmcon, DataWord(Pic30::Nvmcon) & 0x7FFF);
    return;
  }
  // NOP, GOTO and anything else: nothing the model keeps.
}

std::uint32_t Pic30Chip::ReadProgramSpace(int address) const {
  address &= ~1;
  if (address >= 0 && address < part.codeAddresses) return code[static_cast<std::size_t>(address / 2)];
  if (address >= Pic30::ConfigBase && address < Pic30::ConfigBase + 2 * Pic30::ConfigWords)
    return config[static_cast<std::size_t>((address - Pic30::ConfigBase) / 2)];
  if (address >= EeFirstAddress() && address < 0x800000)
    return eeprom[static_cast<std::size_t>((address - EeFirstAddress()) / 2)];
  if (address == Pic30::DeviceIdAddress) return part.deviceId;
  if (address == Pic30::DeviceIdAddress + 2) return part.revision;
  if (address == (Pic30::ExecutivePage << 16 | Pic30::ExecutiveMarker)) return executiveWord;
  return 0;
}

void Pic30Chip::Table(std::uint32_t w) {
  const bool write = (w >> 16) == 0xBB;
  const bool high = (w & 0x8000) != 0;
  const bool byte = (w & 0x4000) != 0;
  // The fields are: bit 15 for the high word, bit 14 for byte, destination mode and register in
  // bits 13-7, and source mode and register in bits 6-0.
  const int destMode = static_cast<int>((w >> 11) & 7), destReg = static_cast<int>((w >> 7) & 0xF);
  const int srcMode = static_cast<int>((w >> 4) & 7), srcReg = static_cast<int>(w & 0xF);
  const int step = byte ? 1 : 2;
  const int page = DataWord(Pic30::Tblpag) & 0xFF;
  if (!write) {
    // The source's addressing mode is applied before the destination's, so a post-increment on the
    // source register is already visible if both fields name it.
    const int p = page << 16 | Effective(srcMode, srcReg, step);
    const std::uint32_t word = ReadProgramSpace(p);
    int value = 0;
    // Word reads take bits 15-0. Byte reads take bits 7-0 at an even address and bits 15-8 at an
    // odd one. High reads take bits 23-16, and a high byte read at an odd address gives 0.
    if (!high) value = byte ? (p & 1 ? (word >> 8) & 0xFF : word & 0xFF) : word & 0xFFFF;
    else value = byte ? (p & 1 ? 0 : (word >> 16) & 0xFF) : (word >> 16) & 0xFF;
    if (destMode == 0) {
      // A register-direct byte read replaces only the low byte of Wn.
      SetW(destReg, byte ? (W(destReg) & 0xFF00) | value : value);
      return;
    }
    const int d = Effective(destMode, destReg, step);
    if (byte)
      data_[static_cast<std::size_t>(d & 0x7FF)] = static_cast<std::uint8_t>(value);
    else
      SetDataWord(d, value);
    return;
  }
  int value = 0;
  if (srcMode == 0) {
    value = byte ? W(srcReg) & 0xFF : W(srcReg);
  } else {
    const int s = Effective(srcMode, srcReg, step);
    value = byte ? data_[static_cast<std::size_t>(s & 0x7FF)] : DataWord(s);
  }
  const int p = page << 16 | Effective(destMode, destReg, step);
  const int at = p & ~1;
  // Latches are keyed by even address and start blank, so partial writes merge into one 24-bit
  // word.
  std::uint32_t latch = latches_.count(at) ? latches_[at] : kBlank;
  if (!high) {
    if (!byte)
      latch = (latch & 0xFF0000) | static_cast<std::uint32_t>(value & 0xFFFF);
    else if (p & 1)
      latch = (latch & 0xFF00FF) | static_cast<std::uint32_t>(value & 0xFF) << 8;
    else
      latch = (latch & 0xFFFF00) | static_cast<std::uint32_t>(value & 0xFF);
  } else if (!byte || !(p & 1)) {
    latch = (latch & 0x00FFFF) | static_cast<std::uint32_t>(value & 0xFF) << 16;
  } else {
    // A high byte write to an odd address changes no latch, but the destination register has
    // already been stepped.
    return;  // the phantom byte
  }
  latches_[at] = latch;
  // The last address latched picks the row or configuration word that the operation writes.
  latchAddress_ = at;
}

void Pic30Chip::Settle(const VirtualProgrammer& vp, bool leaving) {
  if (!operation_) return;
  // An unknown operation needs 0 µs and finishes at the next Settle, in Finish's default branch.
  const int needed = operation_ == (Pic30::ProgramRow & 0x7F)     ? part.rowUs
                     : operation_ == (Pic30::EraseAll & 0x7F)     ? part.eraseUs
                     : operation_ == (Pic30::WriteConfig & 0x7F)  ? part.configUs
                     : operation_ == (Pic30::ProgramEeRow & 0x7F) ? part.eeRowUs
                                                                   : 0;
  // Complete: operation_ is cleared before Finish, then WR is cleared.
  if (vp.NowUs() - operationStart_ >= needed) {
    const int done = operation_;
    operation_ = 0;
    Finish(done);
    SetDataWord(Pic30::Nvmcon, DataWord(Pic30::Nvmcon) & 0x7FFF);
  } else if (leaving) {
    operation_ = 0;
    latches_.clear();
    ++failedCycles;
  }
}

void Pic30Chip::Finish(int operation) {
  switch (operation) {
    case Pic30::ProgramRow & 0x7F: {
      // A row is 64 addresses (32 instructions). For example, latchAddress_ 0x0046 selects
      // 0x0040-0x007E, and latches outside that row or past the code are dropped.
      const int row = latchAddress_ & ~63;
      for (const auto& [address, value] : latches_)
        if ((address & ~63) == row && address < part.codeAddresses) code[static_cast<std::size_t>(address / 2)] &= value;
      ++programCycles;
      break;
    }
    case Pic30::EraseAll & 0x7F:
      // Configuration words are left as they are by the erase.
      std::fill(code.begin(), code.end(), kBlank);
      std::fill(eeprom.begin(), eeprom.end(), 0xFFFF);
      ++erases;
      break;
    case Pic30::WriteConfig & 0x7F:
      // Only the low 16 bits of the latch are kept, and only if the last latch falls in the
      // configuration range.
      if (latchAddress_ >= Pic30::ConfigBase && latchAddress_ < Pic30::ConfigBase + 2 * Pic30::ConfigWords) {
        config[static_cast<std::size_t>((latchAddress_ - Pic30::ConfigBase) / 2)] =
            static_cast<std::uint16_t>(latches_[latchAddress_] & 0xFFFF);
        ++programCycles;
      }
      break;
    case Pic30::ProgramEeRow & 0x7F: {
      // An EEPROM row is 32 addresses (16 words), and its words are replaced outright rather than
      // ANDed.
      const int row = latchAddress_ & ~31;
      for (const auto& [address, value] : latches_)
        if ((address & ~31) == row && address >= EeFirstAddress() && address < 0x800000)
          eeprom[static_cast<std::size_t>((address - EeFirstAddress()) / 2)] = static_cast<std::uint16_t>(value & 0xFFFF);
      ++programCycles;
      break;
    }
    default: break;
  }
  // Latches never carry over to the next operation.
  latches_.clear();
}

}  // namespace sim
