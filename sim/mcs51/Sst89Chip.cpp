/*
 * Models the SST89 and P89V flash 8051s in their host mode as socket chips driven by the
 * programmer's command stream. OnCommand handles each command in a fixed order: it first completes
 * or drops the write in progress, then latches the data byte and answers strobes through ReadAt.
 * After that it follows RST and PSEN to enter or leave host mode, and PROG edges to start writes.
 * Mode decodes the four pattern pins together with the address high byte. A write pattern held
 * through a whole PROG pulse goes to Pulse, which starts the WriteCycle and parks the change in
 * pending_ until Finish commits it once the cycle is no longer busy. CellOf maps addresses onto
 * the cells vector through the selected block, and BeforeReply fills 256-byte replies from the
 * same ReadAt.
 */
#include "sim/mcs51/Sst89Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// Socket pins read for the four-bit command pattern and for the host-mode entry and PROG pulses.
constexpr int P37 = 17, P36 = 16, P27 = 28, P26 = 27;
constexpr int Rst = 9, Psen = 29, Prog = 30, Ea = 31;
// Entry k supplies address bit 8 + k: pin 14 at index 6 sets 0x4000, pin 15 sets 0x8000.
const int kHighAddressPins[] = {21, 22, 23, 24, 25, 26, 14, 15};

// Every op other than None and the two reads is carried out by a PROG pulse, block select and the
// configuration bits included.
bool IsWrite(Sst89Op op) { return op != Sst89Op::None && op != Sst89Op::ReadSignature && op != Sst89Op::ReadCode; }

// One row per part: main block from address 0, second block at secondStart (0x10000 puts it behind
// the block select), the device byte and the lowest VCC in millivolts.
struct Part {
  const char* name;
  Sst89Flavour flavour;
  int mainSize, secondStart, secondSize;
  std::uint8_t device;  // the byte at 31h: our stand-ins, but for the BFh at 30h
  int minMv;
};

// Sizes from the data sheets (SST89E51RD to E54RD and the P89V51Rx2 as the
// windows' rows give them).
const Part kParts[] = {
    {"SST89C54", Sst89Flavour::SstC5x, 0x4000, 0xF000, 0x1000, 0xE0, 4500},
    {"SST89C58", Sst89Flavour::SstC5x, 0x8000, 0xF000, 0x1000, 0xE1, 4500},
    {"SST89E554RC", Sst89Flavour::Sst, 0x8000, 0xE000, 0x2000, 0xF6, 4500},
    {"SST89V554RC", Sst89Flavour::Sst, 0x8000, 0xE000, 0x2000, 0xE6, 2700},
    {"SST89E564RD", Sst89Flavour::Sst, 0x10000, 0x10000, 0x2000, 0xF7, 4500},
    {"SST89V564RD", Sst89Flavour::Sst, 0x10000, 0x10000, 0x2000, 0xE7, 2700},
    {"SST89E51RD", Sst89Flavour::Sst, 0x1000, 0xE000, 0x2000, 0xF1, 4500},
    {"SST89E52RD", Sst89Flavour::Sst, 0x2000, 0xE000, 0x2000, 0xF2, 4500},
    {"SST89E54RD", Sst89Flavour::Sst, 0x4000, 0xE000, 0x2000, 0xF3, 4500},
    {"P89V51RB2", Sst89Flavour::P89v, 0x4000, 0xE000, 0x2000, 0x91, 4500},
    {"P89V51RC2", Sst89Flavour::P89v, 0x8000, 0xE000, 0x2000, 0x92, 4500},
    {"P89V51RD2", Sst89Flavour::P89v, 0x10000, 0x10000, 0x2000, 0x93, 4500},
};

}  // namespace

// Scans the whole table without stopping, so the last row whose name matches wins; with no match
// the part stays kParts[4], the SST89E564RD row.
Sst89Spec Sst89Part(const std::string& name) {
  const Part* part = &kParts[4];
  for (const Part& p : kParts)
    if (name == p.name) part = &p;
  Sst89Spec s;
  s.name = part->name;
  s.flavour = part->flavour;
  s.mainSize = part->mainSize;
  s.secondStart = part->secondStart;
  s.secondSize = part->secondSize;
  s.signature = {0xBF, part->device};
  s.minMv = part->minMv;
  return s;
}

// Moves VCC and the EA supply to their adapter socket pins; ground stays on the spec's pin.
void Sst89OnPlcc44(Sst89Spec& spec) {
  spec.vcc = 42;
  spec.eaVpp = 33;
  // The adapter leaves socket pins 10, 21 and 32 without a leg.
  spec.legs = 0xFF7FEFFDFFull;
}

// 0x12000 cells hold the 64 KB of block 0 plus 8 KB of block 1 at 0x10000, all starting erased at
// 0xFF.
Sst89Chip::Sst89Chip(Sst89Spec chipSpec) : spec(std::move(chipSpec)), cells(0x12000, 0xFF) {}

// Unlike SocketLevel, the VPP pin reads high only at EaHighMv (2000 mV) or more, and the auxiliary
// supply pin is not treated as high.
int Sst89Chip::Level(const VirtualProgrammer& vp, int pin) const {
  if (pin <= 0 || pin > 48) return 0;
  if (vp.GndPin() == pin) return 0;
  if (vp.VccPin() == pin) return 1;
  if ((vp.VppPin() & 0x7F) == pin) return vp.VppMv() >= EaHighMv ? 1 : 0;
  return vp.driven[static_cast<std::size_t>(pin)] == 1 ? 1 : 0;
}

bool Sst89Chip::EaHigh(const VirtualProgrammer& vp) const {
  // A supply on EA decides its level; otherwise the design's drive of EA.
  if ((vp.VppPin() & 0x7F) == spec.eaVpp) return vp.VppMv() >= EaHighMv;
  return Level(vp, Ea) == 1;
}

// Needs the exact ground and VCC pins of the spec; for example, 3300 mV powers a V part (minMv
// 2700) but not an E part (4500).
bool Sst89Chip::Powered(const VirtualProgrammer& vp) const {
  return vp.GndPin() == spec.gnd && vp.VccPin() == spec.vcc && vp.VccMv() >= spec.minMv;
}

// An undriven address port (negative) counts as 0. For example, port 0x34 with pins 21 and 23 high
// gives 0x534.
int Sst89Chip::Address(const VirtualProgrammer& vp) const {
  int a = vp.ports[Mcs51Bits::AddressPort] < 0 ? 0 : vp.ports[Mcs51Bits::AddressPort] & 0xFF;
  for (int bit = 0; bit < 8; ++bit)
    if (Level(vp, kHighAddressPins[bit])) a |= 0x100 << bit;
  return a;
}

// Outside host mode, or unpowered, every pattern is None. Patterns 1001 and 1000 are resolved by
// the address high byte: 1001 with 0xA5xx or 0x55xx is a block select, while 1000 with 0x55xx is
// the clock bit. The other high bytes give RB1 or RB0 only on C5x parts.
Sst89Op Sst89Chip::Mode(const VirtualProgrammer& vp) const {
  if (!Powered(vp) || !hostMode) return Sst89Op::None;
  const int pattern = Level(vp, P37) << 3 | Level(vp, P36) << 2 | Level(vp, P27) << 1 | Level(vp, P26);
  const int high = Address(vp) >> 8;
  const bool c5x = spec.flavour == Sst89Flavour::SstC5x;
  switch (pattern) {
    case 0b0000: return Sst89Op::ReadSignature;
    case 0b1100: return Sst89Op::ReadCode;
    case 0b1110: return Sst89Op::ProgramCode;
    case 0b0001: return Sst89Op::ChipErase;
    case 0b1001:
      if (high == 0xA5 || high == 0x55) return Sst89Op::SelectBlock;
      if (high == 0x5A) return Sst89Op::Sc0;
      if (high == 0xAA) return Sst89Op::Sc1;
      return c5x ? Sst89Op::Rb1 : Sst89Op::None;
    case 0b1000:
      if (high == 0x55) return Sst89Op::Clock;
      return c5x ? Sst89Op::Rb0 : Sst89Op::None;
    case 0b1111: return Sst89Op::Sb1;
    case 0b0011: return Sst89Op::Sb2;
    case 0b0101: return Sst89Op::Sb3;
    default: return Sst89Op::None;
  }
}

// Behind the select, block 1 maps 0..secondSize-1 to 0x10000 + address, so on a 564RD 0x1234
// becomes cell 0x11234 and 0x2000 becomes -1. Otherwise block is ignored: on a 554RC 0xE100 is
// cell 0xE100 and 0x9000 is -1.
int Sst89Chip::CellOf(int address) const {
  if (address < 0 || address > 0xFFFF) return -1;
  const bool behindSelect = spec.secondStart >= 0x10000;
  if (block == 1 && behindSelect) return address < spec.secondSize ? 0x10000 + address : -1;
  if (address < spec.mainSize) return address;
  if (!behindSelect && address >= spec.secondStart && address < spec.secondStart + spec.secondSize) return address;
  return -1;
}

// Power comes first, then a running write cycle (whatever Poll gives), and only then the mode. A
// signature read answers at 0x30 and 0x31 alone.
std::uint8_t Sst89Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  if (cycle.Busy(vp)) return cycle.Poll();
  switch (Mode(vp)) {
    case Sst89Op::ReadSignature:
      if (address == 0x30) return spec.signature[0];
      if (address == 0x31) return spec.signature[1];
      return 0xFF;
    case Sst89Op::ReadCode: {
      if (security != 0) return LockedByte;
      const int cell = CellOf(address);
      return cell < 0 ? NoCellByte : cells[static_cast<std::size_t>(cell)];
    }
    default:
      // Out of the host mode, or in a write pattern: nobody drives the data port.
      return 0xFF;
  }
}

// Records block << 16 | address only while keepWalks is set and the pattern is ReadCode.
void Sst89Chip::NoteRead(const VirtualProgrammer& vp, int address) {
  if (keepWalks && Mode(vp) == Sst89Op::ReadCode) codeReads.push_back(block << 16 | address);
}

// A program ANDs the byte into its cell, so it can only clear bits. A chip erase resets block 1 as
// well as block 0 and clears the security bits.
void Sst89Chip::Finish() {
  switch (pending_) {
    case Sst89Op::ProgramCode:
      cells[static_cast<std::size_t>(pendingCell_)] &= pendingData_;
      ++programmed;
      break;
    case Sst89Op::ChipErase:
      std::fill(cells.begin(), cells.end(), 0xFF);
      security = 0;
      ++erases;
      break;
    case Sst89Op::Sc0: sc0 = true; break;
    case Sst89Op::Sc1: sc1 = true; break;
    case Sst89Op::Clock: clock6 = true; break;
    case Sst89Op::Rb0: rb0 = true; break;
    case Sst89Op::Rb1: rb1 = true; break;
    case Sst89Op::Sb1: security |= 1; break;
    case Sst89Op::Sb2: security |= 2; break;
    case Sst89Op::Sb3: security |= 4; break;
    default: break;
  }
  pending_ = Sst89Op::None;
}

// Without EA high, or while the cycle turns the pulse away, the pulse is only counted as lost.
void Sst89Chip::Pulse(VirtualProgrammer& vp, Sst89Op op, int address) {
  if (!EaHigh(vp) || !cycle.Accepts(vp)) {
    ++lostWrites;
    return;
  }
  switch (op) {
    case Sst89Op::SelectBlock: {
      // Block 0 when the A5 test agrees with the SST order: a P89V with 0xA5xx gets block 1, an
      // SST with 0x55xx gets block 1. The select takes effect at once, with no write cycle.
      const bool sstOrder = spec.flavour != Sst89Flavour::P89v;
      const bool a5 = (address >> 8) == 0xA5;
      block = (a5 == sstOrder) ? 0 : 1;
      ++blockSelects;
      return;
    }
    case Sst89Op::ProgramCode: {
      // Recorded before the range and lock checks, so refused and lost pulses appear in the walk
      // too.
      if (keepWalks) programPulses.push_back(block << 16 | address);
      const int cell = CellOf(address);
      // The range is checked before the lock, so an address outside the memory counts as lost even
      // on a locked part.
      if (cell < 0) {
        ++lostWrites;
        return;
      }
      if (security != 0) {
        ++refused;
        return;
      }
      pendingCell_ = cell;
      pendingData_ = data_;
      pending_ = op;
      cycle.Start(vp, ByteProgramUs, data_);
      return;
    }
    case Sst89Op::ChipErase:
      pending_ = op;
      cycle.Start(vp, ChipEraseUs, 0xFF);
      return;
    // Configuration and security bits take the byte-program time and, unlike byte programs, are
    // accepted on a locked part.
    default:
      pending_ = op;
      cycle.Start(vp, ByteProgramUs, 0xFF);
      return;
  }
}

void Sst89Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const bool powered = Powered(vp);
  // A write in progress is committed as soon as its cycle is no longer busy, even if the supply is
  // gone; it is dropped only when power fails while the cycle is still busy.
  if (pending_ != Sst89Op::None) {
    if (!cycle.Busy(vp))
      Finish();
    else if (!powered) {
      // The supply went while the cells were being written.
      pending_ = Sst89Op::None;
      ++interrupted;
    }
  }
  // Only the two-byte form of DataOut latches the byte a later program pulse writes.
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) {
    NoteRead(vp, Address(vp));
    vp.Sample(ReadAt(vp, Address(vp)));
  }

  // RST counts as low without power, so a power loss leaves host mode and needs a fresh RST rise
  // to enter again.
  const int rst = powered ? Level(vp, Rst) : 0;
  const int psen = Level(vp, Psen);
  if (!powered || !rst) {
    hostMode = false;
    armed_ = false;
  } else {
    // Arming needs PSEN already high on the command where RST rises; entry then waits for PSEN to
    // fall and always starts in block 0.
    if (!rst_ && psen) armed_ = true;
    if (armed_ && psen_ && !psen) {
      hostMode = true;
      armed_ = false;
      block = 0;
      ++entries;
    }
  }
  rst_ = rst;
  psen_ = psen;

  // prog_ starts at 1, so the first command seen with PROG low is taken as a falling edge. The
  // pattern and address are captured there and compared again at the rising edge.
  const int prog = Level(vp, Prog);
  if (prog_ && !prog) {
    fellIn_ = Mode(vp);
    fellAddress_ = Address(vp);
  } else if (!prog_ && prog && IsWrite(fellIn_)) {
    // The command takes the pulse whole: the same pattern and address at both edges.
    if (Mode(vp) == fellIn_ && Address(vp) == fellAddress_)
      Pulse(vp, fellIn_, fellAddress_);
    else
      ++lostWrites;
    fellIn_ = Sst89Op::None;
  }
  prog_ = prog;
}

// Bit pin - 1 of legs marks a leg on socket pin pin.
bool Sst89Chip::Contacts(int pin) const { return pin >= 1 && pin <= 48 && (spec.legs >> (pin - 1) & 1) != 0; }

// Handles only 256-byte replies. The low byte wraps inside the page, so a start of 0x12F0 reads
// 0x12F0 to 0x12FF, then 0x1200 to 0x12EF.
void Sst89Chip::BeforeReply(VirtualProgrammer& vp, int size) {
  if (size != Mcs51Bits::BlockSize) return;
  const int start = Address(vp);
  std::vector<std::uint8_t> block256(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    const int address = (start & ~0xFF) | ((start + i) & 0xFF);
    NoteRead(vp, address);
    block256[static_cast<std::size_t>(i)] = ReadAt(vp, address);
  }
  vp.SetReply(block256);
}

namespace {

// The adapter pins are set in the spec before the chip is built from it.
void PlaceSst89(VirtualProgrammer& vp, const char* part, bool plcc) {
  Sst89Spec spec = Sst89Part(part);
  if (plcc) Sst89OnPlcc44(spec);
  Place(vp, std::make_shared<Sst89Chip>(spec));
}

// Erased parts; "p44": on the 44-pin adapter.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("sst89c54", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89C54", false); }) &&
    RegisterSocketChip("sst89c58", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89C58", false); }) &&
    RegisterSocketChip("sst89e554rc", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89E554RC", false); }) &&
    RegisterSocketChip("sst89v554rc", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89V554RC", false); }) &&
    RegisterSocketChip("sst89e564rd", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89E564RD", false); }) &&
    RegisterSocketChip("sst89v564rd", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89V564RD", false); }) &&
    RegisterSocketChip("sst89e564rdp44", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89E564RD", true); }) &&
    RegisterSocketChip("sst89e554rcp44", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89E554RC", true); }) &&
    RegisterSocketChip("sst89c58p44", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89C58", true); }) &&
    RegisterSocketChip("sst89e51rd", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89E51RD", false); }) &&
    RegisterSocketChip("sst89e52rd", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89E52RD", false); }) &&
    RegisterSocketChip("sst89e54rd", [](VirtualProgrammer& vp) { PlaceSst89(vp, "SST89E54RD", false); }) &&
    RegisterSocketChip("p89v51rb2", [](VirtualProgrammer& vp) { PlaceSst89(vp, "P89V51RB2", false); }) &&
    RegisterSocketChip("p89v51rc2", [](VirtualProgrammer& vp) { PlaceSst89(vp, "P89V51RC2", false); }) &&
    RegisterSocketChip("p89v51rd2", [](VirtualProgrammer& vp) { PlaceSst89(vp, "P89V51RD2", false); }) &&
    RegisterSocketChip("p89v51rd2p44", [](VirtualProgrammer& vp) { PlaceSst89(vp, "P89V51RD2", true); });

}  // namespace
}  // namespace sim
