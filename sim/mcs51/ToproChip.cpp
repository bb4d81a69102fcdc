/*
 * Models a Topro flash 8051 that the programmer drives through an eight-line control latch on port
 * 2, a data register and address ports 0 and 1. OnCommand tracks power on every command and passes
 * each 2-byte latch write to Latch. Latch runs three state machines over the latch values: the
 * read key, the timed erase sequence, and the bit-1 program strobe. BeforeReply answers 256-byte
 * block replies from the cells, but only while the read state holds. Static initializers register
 * the designs and the socket names.
 */
#include "sim/mcs51/ToproChip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

constexpr int kLatchPort = 2;
// Bit 6 is taken as A16 by Address on parts over 64 KB, and the read-key comparison masks it out.
constexpr std::uint8_t kBank = 0x40;
// A program frame: bit 2 high, bits 7 and 5 low.
constexpr std::uint8_t kFrameMask = 0xA4, kFrame = 0x04;
constexpr std::uint8_t kStrobe = 0x02;

}  // namespace

ToproChip::ToproChip(int bytes, bool onAdapter)
    : size(bytes), plcc44(onAdapter), cells(static_cast<std::size_t>(bytes), 0xFF) {}

bool ToproChip::Powered(const VirtualProgrammer& vp) const {
  // Runs on every command, so any change of ground pin, VCC pin or level counts as a power-up or
  // power-down in OnCommand; the VCC pin moves from 40 to 42 on the 44-pin adapter.
  return vp.GndPin() == 20 && vp.VccPin() == (plcc44 ? 42 : 40) && vp.VccMv() >= 2700;
}

int ToproChip::Address(const VirtualProgrammer& vp) const {
  // An undriven port (negative) reads as 0; for example, port 0 at 0x34 and port 1 at 0x12 give
  // 0x1234, or 0x11234 on a 128 KB part with the bank bit latched.
  int a = (vp.ports[0] < 0 ? 0 : vp.ports[0] & 0xFF) | (vp.ports[1] < 0 ? 0 : (vp.ports[1] & 0xFF) << 8);
  if (size > 0x10000 && (latch_ & kBank)) a |= 0x10000;
  return a;
}

std::uint8_t ToproChip::CellAt(int address) const {
  if (address >= 0 && address < size) return cells[static_cast<std::size_t>(address)];
  // The lock cell is only reached here on parts smaller than 64 KB; on 64 KB parts 0xFFFF falls
  // inside the cells.
  return address == LockAddress ? lockCell : 0xFF;
}

void ToproChip::Program(int address, std::uint8_t data) {
  if (address >= 0 && address < size) {
    cells[static_cast<std::size_t>(address)] &= data;
  } else if (address == LockAddress) {
    lockCell &= data;
  } else {
    // Addresses past the part and off the lock cell are dropped without counting in programmed.
    return;
  }
  ++programmed;
}

void ToproChip::Latch(const VirtualProgrammer& vp, std::uint8_t value) {
  const std::uint8_t was = latch_;
  latch_ = value;
  latches.push_back(value);
  // Every value is recorded, but without power none of the state machines advance.
  if (!powered_) return;
  const long long now = vp.NowUs();

  // The read state: FFh, then AFh.
  if (value == 0xFF) keyed_ = true;
  else if ((value & ~kBank) != 0xAF) keyed_ = false;
  // FFh arms the key and any value other than AFh or EFh disarms it; FFh itself leaves reading_
  // false, since FFh with bit 6 cleared is BFh, and a following EFh both keeps the key and reads
  // from the upper bank.
  reading_ = keyed_ && (value & ~kBank) == 0xAF;

  // The erase: 45h held, then C5h, E1h, C5h.
  if (value == 0x45) {
    // Repeated 45h writes keep the first time stamp, so the hold is timed from the first 45h.
    if (eraseStep_ != 1) eraseFromUs_ = now;
    eraseStep_ = 1;
  } else if (value == 0xC5 && eraseStep_ == 1) {
    // A C5h that comes before the hold has run EraseHoldUs resets the sequence to its start.
    eraseStep_ = now - eraseFromUs_ >= EraseHoldUs ? 2 : 0;
  } else if (value == 0xE1 && eraseStep_ == 2) {
    eraseStep_ = 3;
  } else if (value == 0xC5 && eraseStep_ == 3) {
    std::fill(cells.begin(), cells.end(), 0xFF);
    lockCell = 0xFF;
    ++erases;
    eraseStep_ = 0;
  } else {
    eraseStep_ = 0;
  }

  // A pulse of bit 1: the byte and address at its rise, written at its fall.
  const bool frame = (value & kFrameMask) == kFrame && (was & kFrameMask) == kFrame;
  if (!(was & kStrobe) && (value & kStrobe)) {
    if ((value & kFrameMask) != kFrame) {
      ++strayPulses;
      riseUs_ = -1;
    } else {
      riseUs_ = now;
      riseAddress_ = Address(vp);
      riseData_ = data_;
    }
  } else if ((was & kStrobe) && !(value & kStrobe)) {
    // The address and data captured at the rise are written; for example, a rise at 1000 us and a
    // fall at 1025 us make a 25 us pulse, which is at least ProgramPulseUs and so programs.
    if (frame && riseUs_ >= 0 && now - riseUs_ >= ProgramPulseUs) Program(riseAddress_, riseData_);
    riseUs_ = -1;
  }
}

void ToproChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  // Any state left from before a power change is discarded, so the read key and the erase sequence
  // must be run again after power-up.
  const bool powered = Powered(vp);
  if (powered != powered_) {
    // Power-up or power-down: the chip starts from reset.
    keyed_ = reading_ = false;
    eraseStep_ = 0;
    riseUs_ = -1;
    powered_ = powered;
  }
  // Only the 2-byte form of the data command loads the data register; a program pulse takes its
  // byte at the rise of bit 1.
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Cmd::WritePort(kLatchPort) && vp.CommandLength(c.op()) == 2) Latch(vp, c.arg(0));
}

void ToproChip::BeforeReply(VirtualProgrammer& vp, int replySize) {
  if (replySize != Mcs51Bits::BlockSize) return;
  // Replies of any other size are left alone; without power the whole block is NoPowerByte, and
  // when powered but not in the read state it is all FFh.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(replySize), Powered(vp) ? 0xFF : NoPowerByte);
  if (Powered(vp) && reading_) {
    const int start = Address(vp);
    // Reads stay within the 256-byte page of the start address and wrap around in it: from 0x12F0,
    // byte 0x20 comes from 0x1210.
    for (int i = 0; i < replySize; ++i)
      block[static_cast<std::size_t>(i)] = CellAt((start & ~0xFF) | ((start + i) & 0xFF));
  }
  vp.SetReply(block);
}

bool ToproChip::Contacts(int pin) const {
  // Bit n-1 of the mask says whether pin n has a leg; the adapter's mask clears some bits.
  const std::uint64_t legs = plcc44 ? 0xFF7FEFFDFFull : 0xFFFFFFFFFFull;
  return pin >= 1 && pin <= 48 && (legs >> (pin - 1) & 1) != 0;
}

namespace {

void DeclareTp2804(Vocabulary& v) { v.Take(Mcs51Bits::CommandLength, Mcs51Bits::IsSample); }

void PlaceTopro(VirtualProgrammer& vp, int size, bool plcc44 = false) {
  Place(vp, std::make_shared<ToproChip>(size, plcc44));
}

namespace toprochip {
// Both designs take the same command-length and sample rules from Mcs51Bits.
[[maybe_unused]] const bool declared =
    RegisterDesign("tp2804", DeclareTp2804) && RegisterDesign("tp2804p44", DeclareTp2804);

// Erased parts; "p44": on the 44-pin adapter.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("tp2804-51", [](VirtualProgrammer& vp) { PlaceTopro(vp, 0x1000); }) &&
    RegisterSocketChip("tp2804-52", [](VirtualProgrammer& vp) { PlaceTopro(vp, 0x2000); }) &&
    RegisterSocketChip("tp2804-54", [](VirtualProgrammer& vp) { PlaceTopro(vp, 0x4000); }) &&
    RegisterSocketChip("tp2804-58", [](VirtualProgrammer& vp) { PlaceTopro(vp, 0x8000); }) &&
    RegisterSocketChip("pt2804", [](VirtualProgrammer& vp) { PlaceTopro(vp, 0x10000); }) &&
    RegisterSocketChip("pt2804p44", [](VirtualProgrammer& vp) { PlaceTopro(vp, 0x10000, true); }) &&
    RegisterSocketChip("pt2808", [](VirtualProgrammer& vp) { PlaceTopro(vp, 0x20000); }) &&
    RegisterSocketChip("pt2808p44", [](VirtualProgrammer& vp) { PlaceTopro(vp, 0x20000, true); });
}  // namespace toprochip

}  // namespace
}  // namespace sim
