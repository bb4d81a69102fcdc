/*
 * Models three groups of 8051-style parts in a virtual programmer's socket: two Winbond flash
 * models built on Mcs51Chip, and a one-time part driven by engine bytes. Each OnCommand first
 * latches a data byte or answers a sample. It then watches one strobe line, stamping the falling
 * edge with vp.NowUs() and acting on the rising edge only if the pulse reached a minimum width.
 * Registration at static initialisation binds socket names to factories that place a newly built
 * chip.
 */
#include "sim/mcs51/W78Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// Shared spec for both Winbond models; the PLCC44 move runs here, before the W78E516 constructor
// appends pin 17.
Mcs51Spec W78Base(const char* name, int size, bool plcc44) {
  Mcs51Spec s;
  s.name = name;
  s.size = size;
  s.highAddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  s.programMv = 0;
  if (plcc44) MoveToPlcc44(s);
  return s;
}

}  // namespace

// --- W78E516 ------------------------------------------------------------------------

W78e516Chip::W78e516Chip(int aprom, bool ldromToo, bool plcc44)
    : Mcs51Chip([&] {
        Mcs51Spec s = W78Base("W78E516", aprom, plcc44);
        s.highAddressPins.push_back(17);  // A16 on P3.7
        return s;
      }()),
      hasLdrom(ldromToo),
      ldrom(static_cast<std::size_t>(LdromSize), 0xFF) {}

// Pins 13 to 10 form a 4-bit code with pin 13 as the top bit, and pins 15 and 16 are checked with
// it. Pin 10 alone high gives 0b0001, which is Program if pin 15 is high. Pins 12 and 11 high give
// 0b0110, which is Erase only with pins 15 and 16 both high. Any combination not listed is None.
W78e516Chip::Mode W78e516Chip::ModeOf(const VirtualProgrammer& vp) const {
  // The programming state: RST back low after its pulse, PSEN low.
  if (Level(vp, spec.rst) || Level(vp, spec.psen)) return Mode::None;
  const int m = Level(vp, 13) << 3 | Level(vp, 12) << 2 | Level(vp, 11) << 1 | Level(vp, 10);
  const int p15 = Level(vp, 15), p16 = Level(vp, 16);
  if (m == 0 && !p15) return Mode::Read;
  if (m == 0b0001 && p15) return Mode::Program;
  if (m == 0b0110 && p15 && p16) return Mode::Erase;
  if (m == 0b1011 && !p15 && p16) return Mode::Id1;
  if (m == 0b1100 && !p15 && p16) return Mode::Id2;
  return Mode::None;
}

std::uint8_t W78e516Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  if (Level(vp, 14)) return 0xFF;
  switch (ModeOf(vp)) {
    case Mode::Read:
      // LDROM uses only the low 12 address bits, so address 0x1234 reads LDROM cell 0x234.
      if (Level(vp, 16)) return hasLdrom ? ldrom[static_cast<std::size_t>(address & (LdromSize - 1))] : 0xFF;
      return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
    case Mode::Id1: return id[0];
    case Mode::Id2: return id[1];
    default: return 0xFF;
  }
}

// The configuration byte is ANDed before the supply check, so it needs no VPP on EA. Code bytes
// need VPP on spec.eaVpp (with the top bit of VppPin() masked) at 4.5 V or more; otherwise refused
// counts up.
void W78e516Chip::Program(const VirtualProgrammer& vp) {
  const int a = Address(vp);
  if (Level(vp, 16)) {
    if ((a & 0xFFFF) == 0xFFFF) {
      config &= data_;
      ++programmed;
      return;
    }
  }
  // Code (APROM or LDROM) takes the programming supply on EA.
  if ((vp.VppPin() & 0x7F) != spec.eaVpp || vp.VppMv() < WriteVccMv) {
    ++refused;
    return;
  }
  if (Level(vp, 16)) {
    if (!hasLdrom) return;
    ldrom[static_cast<std::size_t>(a & (LdromSize - 1))] &= data_;
    ++programmed;
    return;
  }
  ProgramCell(a);
}

// The data byte and any sample use the pins as they stand before this command's edge is judged.
// Example: pin 14 falls at 1000 us and rises at 1040 us; 40 us is under ProgramPulseUs, so nothing
// is written and nothing is counted. enable_ starts at 1, so a first command that sees pin 14 low
// counts as a fall.
void W78e516Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) vp.Sample(ReadAt(vp, Address(vp)));
  const bool canWrite = Powered(vp) && vp.VccMv() >= WriteVccMv;
  const Mode mode = ModeOf(vp);
  const int enable = Level(vp, 14);
  if (enable_ && !enable) fallUs_ = vp.NowUs();
  // A byte goes in as pin 14 comes back high after a pulse long enough.
  if (!enable_ && enable && mode == Mode::Program) {
    if (!canWrite) ++refused;
    else if (vp.NowUs() - fallUs_ >= ProgramPulseUs) Program(vp);
  }
  enable_ = enable;
  // The erase runs while pin 14 is held low in the erase mode.
  if (mode == Mode::Erase && !enable && canWrite) {
    // erased_ allows one erase per hold, and leaving the erase condition resets both the timer and
    // the flag. A hold that starts at 2000 us erases on the first command at 17000 us or later.
    if (eraseSinceUs_ < 0) eraseSinceUs_ = vp.NowUs();
    if (!erased_ && vp.NowUs() - eraseSinceUs_ >= EraseHoldUs) {
      std::fill(cells.begin(), cells.end(), 0xFF);
      std::fill(ldrom.begin(), ldrom.end(), 0xFF);
      config = 0xFF;
      ++erases;
      erased_ = true;
    }
  } else {
    eraseSinceUs_ = -1;
    erased_ = false;
  }
}

// --- W78E5x / W77E5x -------------------------------------------------------------------

W78e5xChip::W78e5xChip(int size, bool seedsToo, bool plcc44)
    : Mcs51Chip(W78Base(seedsToo ? "W77E5x" : "W78E5x", size, plcc44)), hasSeeds(seedsToo) {}

bool W78e5xChip::InProgrammingState(const VirtualProgrammer& vp) const {
  // RST high, ALE low, the other mode pins low.
  return Powered(vp) && Level(vp, spec.rst) && !Level(vp, spec.prog) && !Level(vp, 11) && !Level(vp, 12);
}

std::uint8_t W78e5xChip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  // The data port carries the chip's byte only while P3.7 and P3.3 are low.
  if (!InProgrammingState(vp) || Level(vp, 17) || Level(vp, 13) || Level(vp, 16)) return 0xFF;
  // Pin 16 must be low as well, so the byte is driven only during a strobe pulse. With pin 10
  // high, the signature answers at addresses 0 and 1 only.
  if (Level(vp, 10)) return address == 0 || address == 1 ? id[static_cast<std::size_t>(address)] : 0xFF;
  return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
}

void W78e5xChip::Strobe(VirtualProgrammer& vp) {
  const bool erase = Level(vp, 10) != 0;
  const int ea = (vp.VppPin() & 0x7F) == spec.eaVpp ? vp.VppMv() : 0;
  if (!InProgrammingState(vp) || !Level(vp, 17) || Level(vp, 13) || ea < (erase ? EraseMv : ProgramMv)) {
    ++refused;
    return;
  }
  if (erase) {
    if (vp.NowUs() - fallUs_ < ErasePulseUs) return;
    std::fill(cells.begin(), cells.end(), 0xFF);
    config = 0xFF;
    seeds = {0xFF, 0xFF};
    ++erases;
    return;
  }
  if (vp.NowUs() - fallUs_ < ProgramPulseUs) return;
  const int a = Address(vp);
  if (a == 0xFFFF) {
    config &= data_;
    ++programmed;
  } else if (hasSeeds && (a == 0xFFFE || a == 0xFFFD)) {
    seeds[a == 0xFFFE ? 0 : 1] &= data_;
    ++programmed;
  } else {
    ProgramCell(a);
  }
}

void W78e5xChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) vp.Sample(ReadAt(vp, Address(vp)));
  // P3.6 is the strobe: low starts the pulse, high again ends it.
  const int strobe = Level(vp, 16);
  if (strobe_ && !strobe) fallUs_ = vp.NowUs();
  if (!strobe_ && strobe) Strobe(vp);
  strobe_ = strobe;
}

void W78e5xChip::BeforeReply(VirtualProgrammer& /*vp*/, int /*size*/) {
  // Read by samples only: a 256-byte reply carries nothing of the chip.
}

// --- P87LP76x ----------------------------------------------------------------------------

Lp76xChip::Lp76xChip(int bytes) : size(bytes), cells(static_cast<std::size_t>(bytes), 0xFF) {}

bool Lp76xChip::Contacts(int pin) const { return pin == 9 || pin == 10 || pin == 30 || pin == 31 || pin == 32; }

std::uint8_t Lp76xChip::CellAt(int a) const {
  if (a >= 0 && a < size) return cells[static_cast<std::size_t>(a)];
  if (a == SignatureAt || a == SignatureAt + 1) return id[static_cast<std::size_t>(a - SignatureAt)];
  if (a == ConfigAt || a == ConfigAt + 1) return config[static_cast<std::size_t>(a - ConfigAt)];
  return 0xFF;
}

// After 8, 0x0A or 2, the next byte is that sub-command's operand: the bytes 8, 0x34, 0x0A, 0x12
// leave address_ at 0x1234. A 0x0E acts only after a 0x0C at least ProgramPulseUs earlier.
// Signature and other addresses ignore the write.
void Lp76xChip::Engine(VirtualProgrammer& vp, std::uint8_t b) {
  if (operand_) {
    if (operand_ == 8) address_ = (address_ & 0xFF00) | b;
    else if (operand_ == 0x0A) address_ = (address_ & 0x00FF) | b << 8;
    else data_ = b;
    operand_ = 0;
    return;
  }
  switch (b) {
    case 8:
    case 0x0A:
    case 2: operand_ = b; break;
    case 0x0C: pulseFromUs_ = vp.NowUs(); break;
    case 0x0E:
      if (pulseFromUs_ >= 0 && vp.NowUs() - pulseFromUs_ >= ProgramPulseUs) {
        if (!entered_) {
          ++refused;
        } else if (address_ < size) {
          cells[static_cast<std::size_t>(address_)] &= data_;
          ++programmed;
        } else if (address_ == ConfigAt || address_ == ConfigAt + 1) {
          config[static_cast<std::size_t>(address_ - ConfigAt)] &= data_;
          ++programmed;
        }
      }
      pulseFromUs_ = -1;
      break;
    case 4: latched_ = entered_ ? CellAt(address_) : 0xFF; break;
    case 6: address_ = (address_ + 1) & 0xFFFF; break;
    default: break;
  }
}

// entered_ is set only when VPP first rises, and only if VCC is up at that moment; VPP raised
// before VCC keeps the part out until VPP drops and rises again. A sample gives the latched byte
// once, then 0xFF until sub-command 4 latches again.
void Lp76xChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal || !vp.Speaks("lp76x")) return;
  const bool powered = vp.GndPin() == GndPin && vp.VccPin() == VccPin && vp.VccMv() >= 2700;
  const bool vpp = (vp.VppPin() & 0x7F) == VppPin && vp.VppMv() >= EnterMv;
  // VPP rising on RST with VCC already there enters the programming state.
  if (vpp && !vppOn_) entered_ = powered;
  if (!vpp || !powered) entered_ = false;
  vppOn_ = vpp;
  if (c.op() == Lp76xBits::Engine && vp.CommandLength(c.op()) == 2) Engine(vp, c.arg(0));
  if (c.op() == Lp76xBits::ReadCell && vp.IsSample(c.op())) {
    vp.Sample(latched_);
    latched_ = 0xFF;
  }
}

namespace {

template <class Chip, class... Args>
void PlaceChip(VirtualProgrammer& vp, Args... args) {
  Place(vp, std::make_shared<Chip>(args...));
}

namespace w78chip {
// The && chain registers left to right and stops at the first registration that returns false.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("w78e516b", [](VirtualProgrammer& vp) { PlaceChip<W78e516Chip>(vp, 0x10000, true); }) &&
    RegisterSocketChip("w78e58b", [](VirtualProgrammer& vp) { PlaceChip<W78e516Chip>(vp, 0x8000, true); }) &&
    RegisterSocketChip("w78e54c", [](VirtualProgrammer& vp) { PlaceChip<W78e516Chip>(vp, 0x4000, false); }) &&
    RegisterSocketChip("w77e532", [](VirtualProgrammer& vp) { PlaceChip<W78e516Chip>(vp, 0x20000, true); }) &&
    RegisterSocketChip("w78e58", [](VirtualProgrammer& vp) { PlaceChip<W78e5xChip>(vp, 0x8000, false); }) &&
    RegisterSocketChip("w78e516", [](VirtualProgrammer& vp) { PlaceChip<W78e5xChip>(vp, 0xFFFF, false); }) &&
    RegisterSocketChip("w78e58b5x", [](VirtualProgrammer& vp) { PlaceChip<W78e5xChip>(vp, 0x8000, false); }) &&
    RegisterSocketChip("w77e58", [](VirtualProgrammer& vp) { PlaceChip<W78e5xChip>(vp, 0x8000, true); }) &&
    RegisterSocketChip("w77e58p44", [](VirtualProgrammer& vp) { PlaceChip<W78e5xChip>(vp, 0x8000, true, true); }) &&
    RegisterSocketChip("p87lp760", [](VirtualProgrammer& vp) { PlaceChip<Lp76xChip>(vp, 0x400); }) &&
    RegisterSocketChip("p87lp762", [](VirtualProgrammer& vp) { PlaceChip<Lp76xChip>(vp, 0x800); }) &&
    RegisterSocketChip("p87lp764", [](VirtualProgrammer& vp) { PlaceChip<Lp76xChip>(vp, 0x1000); });
}  // namespace w78chip

}  // namespace
}  // namespace sim
