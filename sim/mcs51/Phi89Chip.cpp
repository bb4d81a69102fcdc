/*
 * Models a flash 8051 in the programmer's socket by watching each command for edges on the
 * ALE/PROG pin. A falling edge records the time, mode and address, and the rising edge turns the
 * pulse into a write if that mode and address still hold and the pulse is long enough. Mode
 * decodes four port pins through one of two tables chosen by the spec. Address joins a driven port
 * byte with eight high-address pins, and ReadAt answers code, signature or control bytes for a
 * 256-byte reply block. Code cells and control bytes start erased, and the security bits gate
 * reads and programming.
 */
#include "sim/mcs51/Phi89Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

constexpr int P26 = 27, P27 = 28, P30 = 10, P31 = 11, P33 = 13, P37 = 17;
constexpr int Rst = 9, Psen = 29, Prog = 30;
// Index i sets address bit 8 + i: index 0 is A8 and index 7 is A15, so this order decides which
// pin sets which high bit.
const int kHighAddressPins[] = {21, 22, 23, 24, 25, 26, 14, 15};

// One mode pattern: the level (0 or 1) each of P2.6, P3.7, P3.0 and P3.1 must read for the
// operation.
struct ModeRow {
  Phi89Op op;
  int p26, p37, p30, p31;
};

// Mode takes the first row whose four levels all match, and a pattern in no row reads as None. The
// two tables give some patterns different meanings: levels 0,0,1,0 are ChipErase here and
// ProgramCode in kAddressMapped.
const ModeRow kModePerByte[] = {
    {Phi89Op::ReadCode, 0, 0, 0, 0},       {Phi89Op::ChipErase, 0, 0, 1, 0},
    {Phi89Op::ProgramCode, 0, 0, 1, 1},    {Phi89Op::ReadSignature, 1, 1, 1, 1},
    {Phi89Op::SecurityBit, 0, 1, 0, 1},    {Phi89Op::EraseControl, 1, 0, 0, 0},
    {Phi89Op::ProgramControl, 1, 0, 0, 1}, {Phi89Op::Initialise, 1, 1, 0, 1},
    {Phi89Op::ReadControl, 1, 0, 1, 1},    {Phi89Op::ClockBit, 1, 1, 1, 0},
};

const ModeRow kAddressMapped[] = {
    {Phi89Op::ReadCode, 0, 0, 0, 0},       {Phi89Op::ChipErase, 0, 1, 1, 1},
    {Phi89Op::ProgramCode, 0, 0, 1, 0},    {Phi89Op::ReadSignature, 1, 1, 1, 1},
    {Phi89Op::ProgramControl, 0, 0, 0, 1}, {Phi89Op::EraseControl, 1, 0, 1, 0},
};

// OnCommand only turns a pulse into a write when the pulse began in one of these modes.
bool IsWrite(Phi89Op op) {
  return op != Phi89Op::None && op != Phi89Op::ReadCode && op != Phi89Op::ReadSignature && op != Phi89Op::ReadControl;
}

// These ops need the long ErasePulseUs pulse in Write; every other write needs only
// ProgramPulseUs.
bool IsErase(Phi89Op op) {
  return op == Phi89Op::ChipErase || op == Phi89Op::EraseControl || op == Phi89Op::Initialise;
}

// The control addresses of the address-mapped table.
constexpr int StatusAt = 0x0000, VectorAt = 0x1000, ClockAt = 0x2000, SecurityAt = 0x3000;

}  // namespace

// Pins, signature, signatureAt and legs keep the Phi89Spec defaults.
Phi89Spec Phi89Part(const char* name, int size, Phi89Table table) {
  Phi89Spec s;
  s.name = name;
  s.size = size;
  s.table = table;
  return s;
}

void Phi89OnPlcc44(Phi89Spec& spec) {
  spec.vcc = 42;
  spec.eaVpp = 33;
  // The adapter leaves socket pins 10, 21 and 32 without a leg.
  spec.legs = 0xFF7FEFFDFFull;
}

// Every code cell starts at 0xFF, the erased value that ProgramCode can only clear bits from.
Phi89Chip::Phi89Chip(Phi89Spec chipSpec) : spec(std::move(chipSpec)), cells(static_cast<std::size_t>(spec.size), 0xFF) {}

// The order matters: the ground pin reads 0 first, then the VPP pin (its low 7 bits compared) and
// VCC read 1, and only then does the programmer's drive count, where anything but 1 reads 0. Pins
// outside 1..48 read 0.
int Phi89Chip::Level(const VirtualProgrammer& vp, int pin) const {
  if (pin <= 0 || pin > 48) return 0;
  if (vp.GndPin() == pin) return 0;
  if ((vp.VppPin() & 0x7F) == pin || vp.VccPin() == pin) return 1;
  return vp.driven[static_cast<std::size_t>(pin)] == 1 ? 1 : 0;
}

bool Phi89Chip::Powered(const VirtualProgrammer& vp) const {
  return vp.GndPin() == spec.gnd && vp.VccPin() == spec.vcc && vp.VccMv() >= 4500;
}

Phi89Op Phi89Chip::Mode(const VirtualProgrammer& vp) const {
  // Modes are decoded only with RST high and PSEN low; in any other state the mode is None, so no
  // pulse can write.
  if (!Powered(vp) || Level(vp, Rst) != 1 || Level(vp, Psen) != 0) return Phi89Op::None;
  const int p26 = Level(vp, P26), p37 = Level(vp, P37), p30 = Level(vp, P30), p31 = Level(vp, P31);
  const auto match = [&](const auto& table) {
    for (const ModeRow& m : table)
      if (m.p26 == p26 && m.p37 == p37 && m.p30 == p30 && m.p31 == p31) return m.op;
    return Phi89Op::None;
  };
  return spec.table == Phi89Table::ModePerByte ? match(kModePerByte) : match(kAddressMapped);
}

int Phi89Chip::Address(const VirtualProgrammer& vp) const {
  // A negative port value reads as 0. Port 0x34 with pin 14 (index 6) high gives 0x34 | 0x4000 =
  // 0x4034.
  int a = vp.ports[Mcs51Bits::AddressPort] < 0 ? 0 : vp.ports[Mcs51Bits::AddressPort] & 0xFF;
  for (int bit = 0; bit < 8; ++bit)
    if (Level(vp, kHighAddressPins[bit])) a |= 0x100 << bit;
  return a;
}

std::uint8_t Phi89Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  // P2.7 high: the outputs are off and the pull-ups answer.
  if (Level(vp, P27)) return 0xFF;
  // Any mode not handled here, writes and None included, reads 0xFF.
  switch (Mode(vp)) {
    case Phi89Op::ReadCode:
      // Security bit 2 keeps the code from being read out.
      if (security & 2) return 0xFF;
      return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
    case Phi89Op::ReadSignature:
      // Only the exact addresses below answer; 0x4000 gives the third signature byte and 0x5000
      // the first, and any address in between reads 0xFF.
      if (spec.table == Phi89Table::AddressMapped) {
        switch (address) {
          case StatusAt: return status;
          case VectorAt: return vector;
          case ClockAt: return clock;
          case SecurityAt: return static_cast<std::uint8_t>(security);
          case 0x4000: return spec.signature[2];
          case 0x5000: return spec.signature[0];
          case 0x6000: return spec.signature[1];
          default: return 0xFF;
        }
      }
      // The older table looks the address up in signatureAt; with BpPart's {5, 6, 4}, address 5
      // gives signature[0] and address 4 gives signature[2].
      for (std::size_t i = 0; i < spec.signatureAt.size(); ++i)
        if (address == spec.signatureAt[i]) return spec.signature[i];
      return 0xFF;
    case Phi89Op::ReadControl:
      switch (address) {
        case 0: return static_cast<std::uint8_t>(security);
        case 1: return status;
        case 2: return vector;
        case 3: return clock;
        default: return 0xFF;
      }
    default: return 0xFF;
  }
}

bool Phi89Chip::WriteCondition(const VirtualProgrammer& vp) const {
  // Power, RST and PSEN are already checked through Mode in OnCommand; this adds the data-drive
  // pins and the VPP level on the spec's EA/VPP pin.
  return Level(vp, P27) == 1 && Level(vp, P33) == 0 && (vp.VppPin() & 0x7F) == spec.eaVpp && vp.VppMv() >= WriteMinMv;
}

void Phi89Chip::Write(VirtualProgrammer& vp, Phi89Op op, int a, long long widthUs) {
  // A refused or short pulse only counts, leaving every cell and control byte as it was.
  if (!WriteCondition(vp)) {
    ++refused;
    return;
  }
  // The width is the low time OnCommand measured: 60 us programs a byte but is short for a chip
  // erase, which needs 100000 us.
  if (widthUs < (IsErase(op) ? ErasePulseUs : ProgramPulseUs)) {
    ++shortPulses;
    return;
  }
  const bool mapped = spec.table == Phi89Table::AddressMapped;
  switch (op) {
    case Phi89Op::ProgramCode:
      // Security bit 1 stops further programming.
      if ((security & 1) || a < 0 || a >= spec.size) return;
      // The data is ANDed in, so a 0 bit stays 0 until an erase: 0x0F written over 0xF0 leaves
      // 0x00.
      cells[static_cast<std::size_t>(a)] &= data_;
      ++programmed;
      break;
    case Phi89Op::ChipErase:
      // Chip erase clears code and security bits but keeps status, vector and clock; only
      // Initialise resets all of them.
      std::fill(cells.begin(), cells.end(), 0xFF);
      security = 0;
      ++erases;
      break;
    case Phi89Op::SecurityBit:
      // Whatever the data: the address picks the bit.
      if ((a & 0xFF) < 3) security |= 1 << (a & 0xFF);
      break;
    case Phi89Op::EraseControl:
      // The clock byte is kept here, so a set 6-clock bit survives.
      status = vector = 0xFF;
      ++controlErases;
      break;
    case Phi89Op::ProgramControl:
      if (mapped) {
        if (a == StatusAt) status &= data_;
        if (a == VectorAt) vector &= data_;
        if (a == ClockAt) clock = SixClockByte;
        // 0x3000, 0x4000 and 0x5000 set security bits 0, 1 and 2: (0x5000 - 0x3000) >> 12 = 2.
        if (a == SecurityAt || a == 0x4000 || a == 0x5000) security |= 1 << ((a - SecurityAt) >> 12);
      } else {
        if (a == 0) status &= data_;
        if (a == 1) vector &= data_;
      }
      break;
    case Phi89Op::ClockBit: clock = SixClockByte; break;
    case Phi89Op::Initialise:
      std::fill(cells.begin(), cells.end(), 0xFF);
      security = 0;
      status = vector = clock = 0xFF;
      ++inits;
      break;
    default: break;
  }
}

void Phi89Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  // The byte stays until the next two-byte DataOut, so it must be sent before the pulse that
  // writes it.
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  const int prog = Level(vp, Prog);
  // prog_ starts at 1, so a first command that finds PROG low counts as a falling edge.
  if (prog_ && !prog) {
    fellAt_ = vp.NowUs();
    fellIn_ = Mode(vp);
    fellAddress_ = Address(vp);
  } else if (!prog_ && prog && IsWrite(fellIn_)) {
    // The write takes the pulse whole: the same mode and address at both edges.
    if (Mode(vp) == fellIn_ && Address(vp) == fellAddress_)
      Write(vp, fellIn_, fellAddress_, vp.NowUs() - fellAt_);
    else
      ++refused;
    // Cleared so a later rising edge without a new fall cannot write again.
    fellIn_ = Phi89Op::None;
  }
  prog_ = prog;
}

// Bit n-1 of the legs mask tells whether socket pin n has a leg.
bool Phi89Chip::Contacts(int pin) const { return pin >= 1 && pin <= 48 && (spec.legs >> (pin - 1) & 1) != 0; }

void Phi89Chip::BeforeReply(VirtualProgrammer& vp, int size) {
  // Only block-sized replies are filled with chip data.
  if (size != Mcs51Bits::BlockSize) return;
  const int start = Address(vp);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i)
    block[static_cast<std::size_t>(i)] = ReadAt(vp, (start & ~0xFF) | ((start + i) & 0xFF));
  vp.SetReply(block);
}

namespace {

void PlacePhi89(VirtualProgrammer& vp, Phi89Spec spec, bool plcc) {
  if (plcc) Phi89OnPlcc44(spec);
  Place(vp, std::make_shared<Phi89Chip>(spec));
}

Phi89Spec BpPart() {
  Phi89Spec s = Phi89Part("P89C52BP", 0x2000);
  s.signatureAt = {5, 6, 4};
  return s;
}

// Erased parts.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("p89c51u", [](VirtualProgrammer& vp) { PlacePhi89(vp, Phi89Part("P89C51U", 0x1000), false); }) &&
    RegisterSocketChip("p89c58u", [](VirtualProgrammer& vp) { PlacePhi89(vp, Phi89Part("P89C58U", 0x8000), false); }) &&
    RegisterSocketChip("p89c52bp", [](VirtualProgrammer& vp) { PlacePhi89(vp, BpPart(), false); }) &&
    RegisterSocketChip("p89c51rd2", [](VirtualProgrammer& vp) { PlacePhi89(vp, Phi89Part("P89C51RD2", 0x10000), false); }) &&
    RegisterSocketChip("p89c51rd2p44",
                       [](VirtualProgrammer& vp) { PlacePhi89(vp, Phi89Part("P89C51RD2", 0x10000), true); }) &&
    RegisterSocketChip("p89c51rd2xx", [](VirtualProgrammer& vp) {
      // The xx names take the address-mapped table; the other names keep the mode-per-byte
      // default.
      PlacePhi89(vp, Phi89Part("P89C51RD2", 0x10000, Phi89Table::AddressMapped), false);
    }) &&
    RegisterSocketChip("p89c51rd2xxp44", [](VirtualProgrammer& vp) {
      PlacePhi89(vp, Phi89Part("P89C51RD2", 0x10000, Phi89Table::AddressMapped), true);
    });

}  // namespace
}  // namespace sim
