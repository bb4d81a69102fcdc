/*
 * Models the AT89S8253 for the virtual programmer. Each command first latches the data port and
 * answers samples from ReadAt. It then settles any pending self-timed write and finally watches
 * ALE/PROG for a falling edge that loads the data port. Loads gather in one Pending record of a
 * single mode and page. Commit applies it only when a later command arrives at least WriteUs after
 * the last load; losing power, losing the programming voltage or changing mode before then drops
 * it and adds to lostWrites.
 */
#include "sim/mcs51/At89s8253Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

// Each mode code lists the levels of P3.3 to P3.7 in modePins order; the signature bytes are read
// from 30h, 31h and 32h.
Mcs51Spec At89s8253Spec() {
  Mcs51Spec s;
  s.name = "AT89S8253";
  s.size = At89s8253Chip::CodeSize;
  s.highAddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  s.modePins = {13, 14, 15, 16, 17};  // P3.3 to P3.7
  s.modes = {{Mcs51Op::ReadCode, {0, 0, 1, 1, 1}},      {Mcs51Op::ReadData, {0, 0, 0, 1, 1}},
             {Mcs51Op::ProgramCode, {0, 1, 1, 1, 1}},   {Mcs51Op::WriteData, {0, 1, 0, 1, 1}},
             {Mcs51Op::ChipErase, {1, 0, 1, 0, 0}},     {Mcs51Op::ReadSignature, {0, 0, 1, 0, 0}},
             {Mcs51Op::WriteLockBits, {1, 0, 1, 1, 0}}, {Mcs51Op::WriteFuse, {0, 1, 1, 0, 1}},
             {Mcs51Op::ReadFuse, {1, 1, 1, 0, 1}}};
  s.signatureAt = {0x30, 0x31, 0x32};
  s.signature = {0x1E, 0x73, 0xFF};
  return s;
}

At89s8253Chip::At89s8253Chip(Mcs51Spec chipSpec)
    : Mcs51Chip(std::move(chipSpec)), data(static_cast<std::size_t>(DataSize), 0xFF) {}

// Code reads give LockedRead once locks bit 1 (lock bit 2) is set, and 0xFF past CodeSize. EEPROM
// reads wrap the address into 2 KB by a mask. The fuse reads with its high nibble set, so the
// shipped 0x0A reads as 0xFA. Other modes go to the base class.
std::uint8_t At89s8253Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  switch (Mode(vp)) {
    case Mcs51Op::ReadCode:
      if (locks & 2) return LockedRead;
      return address >= 0 && address < CodeSize ? cells[static_cast<std::size_t>(address)] : 0xFF;
    case Mcs51Op::ReadData: return data[static_cast<std::size_t>(address & (DataSize - 1))];
    case Mcs51Op::ReadFuse: return static_cast<std::uint8_t>(0xF0 | fuse);
    default: return Mcs51Chip::ReadAt(vp, address);
  }
}

void At89s8253Chip::Load(VirtualProgrammer& vp, Mcs51Op op) {
  if (!ProgrammingVoltage(vp)) {
    ++refused;
    return;
  }
  // Code loads: a = 0x1234 gives page 0x1200 and offset 0x34. EEPROM loads wrap first: a = 0x0A45
  // gives 0x245, page 0x240, offset 5. Fuse, lock and erase loads keep page -1 and offset 0, so
  // their byte lands in bytes[0].
  const int a = Address(vp);
  int page = -1, offset = 0;
  if (op == Mcs51Op::ProgramCode) {
    page = a & ~(CodePage - 1);
    offset = a & (CodePage - 1);
  } else if (op == Mcs51Op::WriteData) {
    page = a & (DataSize - 1) & ~(DataPage - 1);
    offset = a & (DataPage - 1);
  }
  // A load that is not for the page being loaded ends that page unwritten.
  if (pending_.op != Mcs51Op::None && (pending_.op != op || pending_.page != page)) {
    ++lostWrites;
    pending_ = Pending{};
  }
  if (pending_.op == Mcs51Op::None) {
    pending_.op = op;
    pending_.page = page;
    pending_.bytes.fill(-1);
  }
  // Each load restarts the WriteUs timer, so a page is written only after its last load; loading
  // one offset twice keeps the later byte.
  pending_.bytes[static_cast<std::size_t>(offset)] = data_;
  pending_.since = vp.NowUs();
}

// pending_ is cleared before it is applied, so each load set is written once.
void At89s8253Chip::Commit() {
  const Pending p = pending_;
  pending_ = Pending{};
  switch (p.op) {
    case Mcs51Op::ProgramCode: {
      // ProgramCell is called with data_ holding each loaded byte in turn, and the port value
      // latched by DataOut is restored afterwards. Offsets never loaded (-1) leave their cells
      // untouched.
      const std::uint8_t port = data_;
      for (int i = 0; i < CodePage; ++i) {
        if (p.bytes[static_cast<std::size_t>(i)] < 0) continue;
        data_ = static_cast<std::uint8_t>(p.bytes[static_cast<std::size_t>(i)]);
        ProgramCell(p.page + i);
      }
      data_ = port;
      ++pageWrites;
      break;
    }
    case Mcs51Op::WriteData:
      // The EEPROM erases each byte before it writes it.
      for (int i = 0; i < DataPage; ++i)
        if (p.bytes[static_cast<std::size_t>(i)] >= 0)
          data[static_cast<std::size_t>(p.page + i)] = static_cast<std::uint8_t>(p.bytes[static_cast<std::size_t>(i)]);
      ++pageWrites;
      break;
    case Mcs51Op::ChipErase:
      std::fill(cells.begin(), cells.end(), 0xFF);
      std::fill(data.begin(), data.end(), 0xFF);
      locks = 0;
      ++erases;
      break;
    case Mcs51Op::WriteFuse:
      // Only the low four bits of the loaded byte become the fuse.
      fuse = static_cast<std::uint8_t>(p.bytes[0] & 0x0F);
      ++fuseWrites;
      break;
    // Example: a loaded 0xFC has bits 0 and 1 low, so locks |= 3.
    case Mcs51Op::WriteLockBits:
      // Bits 0, 1, 2 low program lock bits 1, 2, 3; only an erase clears them.
      for (int bit = 0; bit < 3; ++bit)
        if (!(p.bytes[0] & (1 << bit))) locks |= 1 << bit;
      ++lockWrites;
      break;
    default: break;
  }
}

// The latch and sample come first so a read in this command sees the current port. The pending
// write is committed or dropped before the edge check, so a load after a finished window starts a
// new Pending instead of counting as lost.
void At89s8253Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) vp.Sample(ReadAt(vp, Address(vp)));
  // Counted on every command that finds 5 V or more on the package's EA/VPP pin while VCC is not
  // on its pin.
  if ((vp.VppPin() & 0x7F) == spec.eaVpp && vp.VppMv() >= 5000 && vp.VccPin() != spec.vcc) ++vppWithoutVcc;
  const bool powered = Powered(vp);
  const Mcs51Op mode = powered ? Mode(vp) : Mcs51Op::None;
  if (pending_.op != Mcs51Op::None) {
    // Elapsed time is checked only when a command arrives; a write whose time is up is committed
    // even if power has gone since.
    if (vp.NowUs() - pending_.since >= WriteUs)
      Commit();
    else if (!powered || !ProgrammingVoltage(vp) || mode != pending_.op) {
      ++lostWrites;
      pending_ = Pending{};
    }
  }
  const int prog = Level(vp, spec.prog);
  const bool write = mode == Mcs51Op::ProgramCode || mode == Mcs51Op::WriteData || mode == Mcs51Op::ChipErase ||
                     mode == Mcs51Op::WriteFuse || mode == Mcs51Op::WriteLockBits;
  // A load is the high-to-low change of ALE/PROG between two commands; prog_ starts at 1, so the
  // first low seen counts.
  if (write && prog_ && !prog) Load(vp, mode);
  prog_ = prog;
}

namespace {

// && runs the second registration only when the first returned true. The p44 name places the same
// chip with its spec moved by MoveToPlcc44.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("at89s8253", [](VirtualProgrammer& vp) { Place(vp, std::make_shared<At89s8253Chip>(At89s8253Spec())); }) &&
    RegisterSocketChip("at89s8253p44", [](VirtualProgrammer& vp) {
      Mcs51Spec spec = At89s8253Spec();
      MoveToPlcc44(spec);
      Place(vp, std::make_shared<At89s8253Chip>(spec));
    });

}  // namespace
}  // namespace sim
