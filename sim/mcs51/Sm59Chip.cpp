/*
 * Models an SM59 flash 8051 whose writes are timed by a strobe pin. A rising strobe edge, with a
 * write pattern on port 3 and the write condition met, records the operation, address, data and
 * time. The next falling edge, or the loss of the write condition, finishes it. Finish changes the
 * chip only if the operation's write time has passed, and otherwise counts the write as lost. Two
 * tables decode port 3, and ReadAt and BeforeReply answer code reads and the ISP size register.
 */
#include "sim/mcs51/Sm59Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/SocketLevels.h"

namespace sim {
namespace {

// Socket pins of the 40-pin package; Sm59OnPlcc44 moves only VCC and the legs.
constexpr int Rst = 9, Strobe = 17, Psen = 29, Ale = 30, Ea = 31;
constexpr int IspRegister = 0x100;

// Least time a write must stay pending before Finish; security and ISP writes use ConfigUs.
long long WriteTime(Sm59Op op) {
  switch (op) {
    case Sm59Op::Program: return Sm59Chip::ProgramUs;
    case Sm59Op::ChipErase: return Sm59Chip::EraseUs;
    default: return Sm59Chip::ConfigUs;
  }
}

// The size code of an ISP write at 100h + 2n; -1 for another address.
int IspCodeAt(int address) {
  // 0x106 gives code 3, while 0x107 (odd) and 0x120 (offset 32) give -1. Bits above 16 are dropped
  // first, so 0x10106 also gives 3.
  const int offset = (address & 0xFFFF) - IspRegister;
  return offset >= 0 && offset <= 30 && (offset & 1) == 0 ? offset / 2 : -1;
}

}  // namespace

Sm59Spec Sm59Part(const char* name, int size, Sm59Table table) {
  Sm59Spec s;
  s.name = name;
  s.size = size;
  s.table = table;
  return s;
}

void Sm59OnPlcc44(Sm59Spec& spec) {
  spec.vcc = 42;
  // The adapter leaves socket pins 10, 21 and 32 without a leg.
  spec.legs = 0xFF7FEFFDFFull;
}

Sm59Chip::Sm59Chip(Sm59Spec chipSpec) : spec(std::move(chipSpec)), cells(static_cast<std::size_t>(spec.size), 0xFF) {}

int Sm59Chip::Level(const VirtualProgrammer& vp, int pin) const { return SocketLevel(vp, pin); }

bool Sm59Chip::Powered(const VirtualProgrammer& vp) const {
  return vp.GndPin() == spec.gnd && vp.VccPin() == spec.vcc && vp.VccMv() >= ReadMinMv;
}

int Sm59Chip::Port3(const VirtualProgrammer& vp) const {
  int bits = 0;
  // Pins 10 to 15 form bits 0 to 5: pins 14 and 15 high give 0x30, the chip-erase pattern of the
  // SM59064 table.
  for (int i = 0; i < 6; ++i)
    if (Level(vp, 10 + i)) bits |= 1 << i;
  return bits;
}

int Sm59Chip::Address(const VirtualProgrammer& vp) const {
  int a = DrivenAddress(vp, {21, 22, 23, 24, 25, 26, 27, 28});
  // On 128-table parts above 64 KB a high ALE selects the upper bank. sm59064b uses that table,
  // but its 0x10000 size keeps ALE out of the address.
  if (spec.table == Sm59Table::Sm59128 && spec.size > 0x10000 && Level(vp, Ale)) a |= 0x10000;
  return a;
}

Sm59Op Sm59Chip::WriteOp(const VirtualProgrammer& vp) const {
  // Writes need RST and PSEN high and EA low, while ReadAt needs PSEN low.
  if (!Powered(vp) || !Level(vp, Rst) || !Level(vp, Psen) || Level(vp, Ea)) return Sm59Op::None;
  const int p3 = Port3(vp);
  const int isp = IspCodeAt(Address(vp));
  if (spec.table == Sm59Table::Sm59064) {
    if (Level(vp, Ale)) return Sm59Op::None;
    switch (p3) {
      case 0x00: return Sm59Op::Program;
      case 0x30: return Sm59Op::ChipErase;
      case 0x10: return Sm59Op::Security;
      // ISP clear only at 100h itself; ISP set at any even address from 100h to 11Eh.
      case 0x08: return isp == 0 ? Sm59Op::IspClear : Sm59Op::None;
      case 0x0B: return isp >= 0 ? Sm59Op::IspSet : Sm59Op::None;
      default: return Sm59Op::None;
    }
  }
  switch (p3) {
    case 0x00: return Sm59Op::Program;
    case 0x03: return Sm59Op::ChipErase;
    case 0x01: return Sm59Op::Security;
    case 0x23: return isp == 0 ? Sm59Op::IspClear : Sm59Op::None;
    case 0x2F: return isp >= 0 ? Sm59Op::IspSet : Sm59Op::None;
    default: return Sm59Op::None;
  }
}

bool Sm59Chip::WriteCondition(const VirtualProgrammer& vp) const {
  // This is checked again while a write is pending, so a VCC drop below WriteMinMv or a pin change
  // ends the write early.
  if (!Powered(vp) || vp.VccMv() < WriteMinMv || !Level(vp, Rst) || !Level(vp, Psen) || Level(vp, Ea)) return false;
  return spec.table == Sm59Table::Sm59128 || !Level(vp, Ale);
}

std::uint8_t Sm59Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  if (!Level(vp, Rst) || Level(vp, Psen) || Level(vp, Ea)) return 0xFF;
  const int p3 = Port3(vp);
  bool code = false;
  if (spec.table == Sm59Table::Sm59064)
    code = !Level(vp, Ale) && p3 == 0x00;
  else
    code = p3 == 0x00;
  if (!code) return 0xFF;
  // A secured chip reads 0xFF at every address until a chip erase.
  if (secured) return 0xFF;
  return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
}

void Sm59Chip::Finish(VirtualProgrammer& vp) {
  const Sm59Op op = pending_;
  pending_ = Sm59Op::None;
  // pending_ is cleared first, so each write is finished at most once. A Program that ends before
  // ProgramUs has passed is lost.
  if (vp.NowUs() - pendingSince_ < WriteTime(op)) {
    ++lost;
    return;
  }
  switch (op) {
    case Sm59Op::Program:
      if (secured || pendingAddress_ < 0 || pendingAddress_ >= spec.size) return;
      // The data latched at the rising edge is ANDed in, so a program can only clear bits.
      cells[static_cast<std::size_t>(pendingAddress_)] &= pendingData_;
      ++programmed;
      break;
    case Sm59Op::ChipErase:
      std::fill(cells.begin(), cells.end(), 0xFF);
      secured = false;
      ++erases;
      break;
    case Sm59Op::Security: secured = true; break;
    case Sm59Op::IspClear:
      isp = 0xFF;
      ++ispWrites;
      break;
    case Sm59Op::IspSet:
      // Each set ANDs in its code: from 0xFF, writes at 106h and then 10Ah leave 3 & 5 = 1. Only
      // an ISP clear at 100h brings back 0xFF.
      isp &= static_cast<std::uint8_t>(IspCodeAt(pendingAddress_));
      ++ispWrites;
      break;
    default: break;
  }
}

void Sm59Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  // A lapsed condition ends the pending write before the edges are looked at, so the time elapsed
  // by then decides it.
  if (pending_ != Sm59Op::None && !WriteCondition(vp)) Finish(vp);
  const int strobe = Level(vp, Strobe);
  if (strobe_ && !strobe && pending_ != Sm59Op::None) Finish(vp);
  if (!strobe_ && strobe) {
    const Sm59Op op = WriteOp(vp);
    if (op != Sm59Op::None && WriteCondition(vp)) {
      pending_ = op;
      pendingAddress_ = Address(vp);
      pendingData_ = data_;
      pendingSince_ = vp.NowUs();
    } else if (Powered(vp) && Level(vp, Psen)) {
      ++refused;
    }
  }
  strobe_ = strobe;
}

bool Sm59Chip::Contacts(int pin) const { return HasLeg(spec.legs, pin); }

void Sm59Chip::BeforeReply(VirtualProgrammer& vp, int size) {
  if (size != Mcs51Bits::BlockSize) return;
  // The ISP register is read in the table's security pattern with PSEN low; the reply holds it in
  // byte 0 and 0xFF everywhere else.
  const bool ispRead = Powered(vp) && Level(vp, Rst) && !Level(vp, Psen) && !Level(vp, Ea) &&
                       (spec.table == Sm59Table::Sm59064 ? !Level(vp, Ale) && Port3(vp) == 0x10 : Port3(vp) == 0x01);
  if (ispRead) {
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size), 0xFF);
    block[0] = isp;
    vp.SetReply(block);
    return;
  }
  vp.SetReply(Block256(Address(vp), [&](int a) { return ReadAt(vp, a); }));
}

namespace {

void PlaceSm59(VirtualProgrammer& vp, Sm59Spec spec, bool plcc) {
  if (plcc) Sm59OnPlcc44(spec);
  Place(vp, std::make_shared<Sm59Chip>(spec));
}

// Erased parts, the ISP size register unwritten.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("sm59064",
                       [](VirtualProgrammer& vp) { PlaceSm59(vp, Sm59Part("SM59064", 0x10000, Sm59Table::Sm59064), false); }) &&
    RegisterSocketChip("sm59064p44",
                       [](VirtualProgrammer& vp) { PlaceSm59(vp, Sm59Part("SM59064", 0x10000, Sm59Table::Sm59064), true); }) &&
    RegisterSocketChip("sm59064b",
                       [](VirtualProgrammer& vp) { PlaceSm59(vp, Sm59Part("SM59064", 0x10000, Sm59Table::Sm59128), false); }) &&
    RegisterSocketChip("sm59128",
                       [](VirtualProgrammer& vp) { PlaceSm59(vp, Sm59Part("SM59128", 0x20000, Sm59Table::Sm59128), false); }) &&
    RegisterSocketChip("sm59128p44",
                       [](VirtualProgrammer& vp) { PlaceSm59(vp, Sm59Part("SM59128", 0x20000, Sm59Table::Sm59128), true); });

}  // namespace
}  // namespace sim
