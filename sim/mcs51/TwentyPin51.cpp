/*
 * Models 20-pin 8051 parts seated in a 40-pin socket, using a shared base and three subclasses
 * that each follow their own programming protocol. TwentyPin51::OnCommand is the single entry
 * point for each command: it latches the bus byte and passes the command to Heard, then answers a
 * sample. After that it compares the levels of socket pins 11 to 30 with their last known levels,
 * stamps when each pin went low and calls Edge for every change. The subclass Edge methods drive
 * counters, registers and writes from these edges, and Drive supplies the byte that a sample
 * reads. Static initializers register the socket names.
 */
#include "sim/mcs51/TwentyPin51.h"

#include <algorithm>
#include <memory>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

// --- what the three share ------------------------------------------------------------

TwentyPin51::TwentyPin51(std::string chipName, int chipSize)
    : name(std::move(chipName)), size(chipSize), cells(static_cast<std::size_t>(chipSize), 0xFF) {
  levels_.fill(0);
}

int TwentyPin51::Level(const VirtualProgrammer& vp, int pin) const {
  // Pins outside 1 to 48 and the ground pin read low; the supply pins read high; any other pin is
  // high only when the programmer drives a 1 on it.
  if (pin <= 0 || pin > 48 || vp.GndPin() == pin) return 0;
  if (vp.VppPin() == pin || vp.VccPin() == pin) return 1;
  return vp.driven[static_cast<std::size_t>(pin)] == 1 ? 1 : 0;
}

bool TwentyPin51::Powered(const VirtualProgrammer& vp) const {
  return vp.GndPin() == Gnd && vp.VccPin() == Vcc && vp.VccMv() >= 2700;
}

bool TwentyPin51::ProgrammingVoltage(const VirtualProgrammer& vp, int mv) const {
  // Bit 7 of the VPP pin number is masked off before it is compared with RST.
  return (vp.VppPin() & 0x7F) == Rst && vp.VppMv() >= mv;
}

void TwentyPin51::ProgramCell(int address, std::uint8_t value) {
  // Writes refused for a write lock or an out-of-range address count in refused and leave the cell
  // unchanged.
  if (writeLocked || address < 0 || address >= size) {
    ++refused;
    return;
  }
  // Programming can only clear bits: a cell at F0h programmed with 3Ch becomes 30h, so restoring a
  // 1 needs EraseAll.
  cells[static_cast<std::size_t>(address)] &= value;
  ++programmed;
}

void TwentyPin51::EraseAll() {
  std::fill(cells.begin(), cells.end(), 0xFF);
  // Erasing also removes both locks, so it is the only way a locked part becomes writable again.
  readLocked = writeLocked = false;
  ++erases;
}

void TwentyPin51::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const bool base = vp.Speaks(kBaseDesign);
  if (base && c.op() == BaseBits::BusByte) bus_ = c.arg(0);
  Heard(vp, c);
  // The sample sees the chip as it is before the command's pins move it on.
  if (base && c.op() == BaseBits::ReadStep && vp.IsSample(c.op()))
    vp.Sample(Powered(vp) ? Drive(vp) : NoPowerByte);
  // Pins that take their levels as the supply comes on make no edges.
  const bool powered = Powered(vp);
  // On the first powered command, edges is false: pins take their levels silently, so a pin driven
  // high before power-up does not count as a rising edge.
  const bool edges = powered && wasPowered_;
  wasPowered_ = powered;
  for (int pin = 11; pin <= 30; ++pin) {
    const int level = powered ? Level(vp, pin) : 0;
    if (level == levels_[static_cast<std::size_t>(pin)]) continue;
    levels_[static_cast<std::size_t>(pin)] = level;
    // The low time stamp also covers a power-down, when every pin drops to 0; pulse lengths in
    // Edge are measured from it.
    if (!level) lowSince_[pin] = vp.NowUs();
    if (edges) Edge(vp, pin, level);
  }
}

// --- AT89C1051/2051/4051 ----------------------------------------------------------------

namespace {
// The second signature byte is chosen by size: 4 KB and up, 2 KB and up, otherwise the smallest
// code.
std::uint8_t At89SizeCode(int size) { return size >= 0x1000 ? 0x41 : size >= 0x800 ? 0x21 : 0x11; }
}  // namespace

At89cx051::At89cx051(int chipSize)
    : TwentyPin51(chipSize >= 0x1000 ? "AT89C4051" : chipSize >= 0x800 ? "AT89C2051" : "AT89C1051", chipSize),
      signature{0x1E, At89SizeCode(chipSize)} {}

At89cx051::Mode At89cx051::CurrentMode(const VirtualProgrammer& vp) const {
  // P3.3, P3.4, P3.5, P3.7 as the data sheet's mode table gives them.
  const int code = Level(vp, P33) << 3 | Level(vp, P34) << 2 | Level(vp, P35) << 1 | Level(vp, P37);
  switch (code) {
    case 0b0011: return Mode::ReadCode;
    case 0b0111: return Mode::WriteCode;
    case 0b1000: return Mode::ChipErase;
    case 0b1111: return Mode::LockBit1;
    case 0b1100: return Mode::LockBit2;
    case 0b0000: return Mode::ReadSignature;
    default: return Mode::None;
  }
}

void At89cx051::Edge(VirtualProgrammer& vp, int pin, int level) {
  if (pin == Rst && level) counter = 0;
  // The counter wraps at the part size: on a 2 KB part, a rising XTAL1 at 0x7FF brings it back to
  // 0.
  if (pin == Xtal1 && level) counter = (counter + 1) % size;
  if (pin != P32 || !level) return;
  // The write happens as P3.2 comes back high, after a pulse long enough.
  const long long lowUs = vp.NowUs() - lowSince_[P32];
  const Mode mode = CurrentMode(vp);
  // A P3.2 pulse in a read mode or an unknown mode is ignored without counting as refused.
  if (mode == Mode::None || mode == Mode::ReadCode || mode == Mode::ReadSignature) return;
  // A chip erase needs a low pulse of at least ErasePulseUs, while every other write mode needs
  // only ProgramPulseUs, and all of them need RST at ProgramMv.
  if (!ProgrammingVoltage(vp, ProgramMv) || lowUs < (mode == Mode::ChipErase ? ErasePulseUs : ProgramPulseUs)) {
    ++refused;
    return;
  }
  switch (mode) {
    case Mode::WriteCode: ProgramCell(counter, bus_); break;
    case Mode::ChipErase: EraseAll(); break;
    case Mode::LockBit1: writeLocked = true; break;
    case Mode::LockBit2: readLocked = writeLocked = true; break;
    default: break;
  }
}

std::uint8_t At89cx051::Drive(const VirtualProgrammer& vp) const {
  if (!Level(vp, Rst)) return 0xFF;
  switch (CurrentMode(vp)) {
    // Counter addresses the byte; once the chip is read-locked, code reads give LockedByte, and
    // the signature only answers at counters 0 and 1.
    case Mode::ReadCode: return readLocked ? LockedByte : cells[static_cast<std::size_t>(counter)];
    case Mode::ReadSignature: return counter < 2 ? signature[static_cast<std::size_t>(counter)] : 0xFF;
    default: return 0xFF;
  }
}

// --- 97C1051/2051 -------------------------------------------------------------------------

Otp97cx051::Otp97cx051(int chipSize)
    : TwentyPin51(chipSize >= 0x800 ? "97C2051" : "97C1051", chipSize),
      signature{0xDA, static_cast<std::uint8_t>(chipSize >= 0x800 ? 0x21 : 0x11)} {}

void Otp97cx051::Step() {
  // A new address starts a fresh count of program pulses.
  counter = (counter + 1) % size;
  pulseRun_ = 0;
}

void Otp97cx051::Heard(VirtualProgrammer& /*vp*/, const Command& c) {
  const std::uint8_t op = c.op();
  // Only writes to ports 1 to 3 are recorded, as the numbers 1 to 3, for the lock set-up check; a
  // new bus byte restarts the pulse count.
  if (op > Cmd::WritePort0 && op <= Cmd::WritePort(3)) portWrites_.push_back(op - Cmd::WritePort0);
  if (op == BaseBits::BusByte) pulseRun_ = 0;
}

void Otp97cx051::Edge(VirtualProgrammer& vp, int pin, int level) {
  // A rising RST below the programming voltage is the entry only while P3.0 is high; in any other
  // case it changes nothing.
  if (pin == Rst && level && !ProgrammingVoltage(vp, ProgramMv)) {
    if (Level(vp, P30)) {
      counter = 0;
      entry_ = true;
      pulseRun_ = 0;
      portWrites_.clear();
    }
    return;
  }
  if (pin == P30) {
    // After the entry, the first P3.0 fall only ends the entry, and every later change steps the
    // counter: entry, low (counter 0), high (1), low (2).
    if (entry_ && !level)
      entry_ = false;
    else
      Step();
    return;
  }
  if (pin != P32 || !level) return;
  if (!ProgrammingVoltage(vp, ProgramMv)) return;
  // The lock-bit set-up: ports 3, 2 and 1 written in this order since the entry.
  const std::size_t n = portWrites_.size();
  // Only the last three port writes count, so writing port 3, then 2, then 1, with port 3 written
  // again afterwards, breaks the set-up.
  const bool lockSetUp = n >= 3 && portWrites_[n - 3] == 3 && portWrites_[n - 2] == 2 && portWrites_[n - 1] == 1;
  const int mode = Level(vp, P33) << 3 | Level(vp, P34) << 2 | Level(vp, P35) << 1 | Level(vp, P37);
  if (lockSetUp) {
    // The lock is set on exactly the 25th pulse, with no minimum pulse length; port 2 at FFh sets
    // lock bit 1, at F3h lock bit 2, and other values set nothing.
    if (++pulseRun_ != PulsesPerByte) return;
    if (vp.ports[2] == 0xFF) locks |= 1;
    if (vp.ports[2] == 0xF3) locks |= 2;
    writeLocked = locks != 0;
    readLocked = (locks & 2) != 0;
    return;
  }
  if (mode != 0b0111) return;
  // A short pulse is counted as refused and also resets the run, so all 25 pulses must come in a
  // row at full length.
  if (vp.NowUs() - lowSince_[P32] < PulseUs) {
    ++refused;
    pulseRun_ = 0;
    return;
  }
  if (runAddress_ != counter) pulseRun_ = 0;
  runAddress_ = counter;
  // Only the 25th pulse at one address programs; later pulses at the same address do not write
  // again until a new bus byte or address resets the run.
  if (++pulseRun_ == PulsesPerByte) ProgramCell(counter, bus_);
}

std::uint8_t Otp97cx051::Drive(const VirtualProgrammer& vp) const {
  if (!Level(vp, Rst)) return 0xFF;
  const int mode = Level(vp, P33) << 3 | Level(vp, P34) << 2 | Level(vp, P35) << 1 | Level(vp, P37);
  // The mode bits follow the same order as At89cx051: 0b0011 reads code and 0 reads the signature.
  if (mode == 0b0011) return readLocked ? LockedByte : cells[static_cast<std::size_t>(counter)];
  if (mode == 0) return counter < 2 ? signature[static_cast<std::size_t>(counter)] : 0xFF;
  return 0xFF;
}

// --- SyncMOS 4051-type ---------------------------------------------------------------------

SyncMos4051::SyncMos4051(int chipSize)
    : TwentyPin51(chipSize >= 0x1000 ? "SM894051" : chipSize >= 0x800 ? "SM892051" : "SM891051", chipSize) {}

void SyncMos4051::Edge(VirtualProgrammer& vp, int pin, int level) {
  if (pin == Xtal1 && level) {
    // P3.1 is bit 1 and P3.0 bit 0: P3.1 high with P3.0 low gives 2, so the bus byte goes into the
    // data register.
    switch (Level(vp, P31) << 1 | Level(vp, P30)) {
      case 0: addressHigh = bus_; break;
      case 1: addressLow = bus_; break;
      case 2: data = bus_; break;
      default: command = bus_; break;
    }
    return;
  }
  // The command stays in its register after it runs, so each later P3.3 pulse runs it again until
  // a new command byte is clocked in.
  if (pin != P33 || !level || command == 0x00) return;
  const long long lowUs = vp.NowUs() - lowSince_[P33];
  // Every command needs RST high as well as VPP on RST at ProgramMv.
  const bool voltage = ProgrammingVoltage(vp, ProgramMv) && Level(vp, Rst);
  switch (command) {
    case 0x23:
      if (!voltage || lowUs < ProgramPulseUs) {
        ++refused;
        return;
      }
      ProgramCell(Address(), data);
      break;
    case 0x83:
      // Erasing also needs VCC of at least EraseVccMv, on top of the longer pulse.
      if (!voltage || lowUs < ErasePulseUs || vp.VccMv() < EraseVccMv) {
        ++refused;
        return;
      }
      EraseAll();
      break;
    case 0x13:
      if (!voltage || lowUs < ProgramPulseUs) {
        ++refused;
        return;
      }
      readLocked = writeLocked = true;
      break;
    default: break;
  }
}

std::uint8_t SyncMos4051::Drive(const VirtualProgrammer& vp) const {
  // The read command runs while P3.3 is low.
  if (!Level(vp, Rst) || Level(vp, P33) || command != 0x00) return 0xFF;
  // Address() wraps at the size: on a 1 KB part, high 05h and low 10h give 0x510 % 0x400 = 0x110.
  return readLocked ? LockedByte : cells[static_cast<std::size_t>(Address())];
}

namespace {

template <class Chip>
void PlaceTwentyPin(VirtualProgrammer& vp, int size) {
  // Each registered socket name creates a new erased chip of the given subclass and size.
  Place(vp, std::make_shared<Chip>(size));
}

namespace twentypin51 {
// Erased flash parts and unprogrammed OTP parts.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("at89c1051", [](VirtualProgrammer& vp) { PlaceTwentyPin<At89cx051>(vp, 0x400); }) &&
    RegisterSocketChip("at89c2051", [](VirtualProgrammer& vp) { PlaceTwentyPin<At89cx051>(vp, 0x800); }) &&
    RegisterSocketChip("at89c4051", [](VirtualProgrammer& vp) { PlaceTwentyPin<At89cx051>(vp, 0x1000); }) &&
    RegisterSocketChip("97c1051", [](VirtualProgrammer& vp) { PlaceTwentyPin<Otp97cx051>(vp, 0x400); }) &&
    RegisterSocketChip("97c2051", [](VirtualProgrammer& vp) { PlaceTwentyPin<Otp97cx051>(vp, 0x800); }) &&
    RegisterSocketChip("sm89c1051", [](VirtualProgrammer& vp) { PlaceTwentyPin<SyncMos4051>(vp, 0x400); }) &&
    RegisterSocketChip("sm89c2051", [](VirtualProgrammer& vp) { PlaceTwentyPin<SyncMos4051>(vp, 0x800); }) &&
    RegisterSocketChip("sm894051", [](VirtualProgrammer& vp) { PlaceTwentyPin<SyncMos4051>(vp, 0x1000); });
}  // namespace twentypin51

}  // namespace
}  // namespace sim
