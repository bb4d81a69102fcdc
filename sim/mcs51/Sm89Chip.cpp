/*
 * Models the locked parallel-mode flash 8051 on each programmer command. OnCommand compares pin
 * levels with those it saw at the previous command, so every rule works on edges between commands.
 * The key moves from Off to Armed at power-up or a RST rise with RST high, then to Shifting when
 * RST falls with EA high. ShiftClock then runs on each clock rise until every code byte matches or
 * one fails. Once unlocked, P3.1 falls write into cells or options and P3.7 pulses erase both,
 * while BeforeReply answers block reads through ReadAt.
 */
#include "sim/mcs51/Sm89Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "protocol/Sm89Key.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/SocketLevels.h"

namespace sim {
namespace {
constexpr int KeyClock = 1, KeyData = 3, Rst = 9, Psen = 29, Ale = 30, Ea = 31;
constexpr int P30 = 10, P31 = 11, P32 = 12, P33 = 13, P34 = 14, P35 = 15, P36 = 16, P37 = 17;
}  // namespace

Sm89Spec Sm89Part(const char* name) {
  Sm89Spec s;
  s.name = name;
  s.code = Sm89Key::StandIn;
  return s;
}

void Sm89OnPlcc44(Sm89Spec& spec) {
  spec.vcc = 42;
  spec.legs = 0xFF7FEFFDFFull;
}

Sm89Chip::Sm89Chip(Sm89Spec chipSpec) : spec(std::move(chipSpec)), cells(static_cast<std::size_t>(spec.size), 0xFF) {}

int Sm89Chip::Level(const VirtualProgrammer& vp, int pin) const { return SocketLevel(vp, pin); }

// True when every pin in high reads high and every pin in low reads low; an empty list asks
// nothing of its side.
bool Sm89Chip::Pins(const VirtualProgrammer& vp, std::initializer_list<int> high, std::initializer_list<int> low) const {
  for (int pin : high)
    if (!Level(vp, pin)) return false;
  for (int pin : low)
    if (Level(vp, pin)) return false;
  return true;
}

bool Sm89Chip::Powered(const VirtualProgrammer& vp) const {
  return vp.GndPin() == spec.gnd && vp.VccPin() == spec.vcc && vp.VccMv() >= ReadMinMv;
}

int Sm89Chip::Address(const VirtualProgrammer& vp) const {
  return DrivenAddress(vp, {21, 22, 23, 24, 25, 26, 27, 28});
}

std::uint8_t Sm89Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  // Unpowered or locked, every address answers LockedByte; with the read pattern missing it
  // answers 0xFF instead.
  if (!Powered(vp) || !unlocked) return LockedByte;
  if (!Pins(vp, {P30, P31, P32, P33}, {Ale, P34, P35, P36, P37})) return 0xFF;
  // With PSEN high only addresses 0 and 1 reach the option bytes; any other address reads 0xFF.
  if (Level(vp, Psen)) return address >= 0 && address < 2 ? options[static_cast<std::size_t>(address)] : 0xFF;
  return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
}

Sm89Chip::Write Sm89Chip::ByteWrite(const VirtualProgrammer& vp) const {
  // PSEN low makes a code frame; PSEN high needs P3.0 high as well for an option frame.
  if (!Pins(vp, {P34, P37}, {Ale, P32, P33, P35, P36})) return Write::None;
  if (!Level(vp, Psen)) return Write::Code;
  return Level(vp, P30) ? Write::Option : Write::None;
}

bool Sm89Chip::EraseMode(const VirtualProgrammer& vp) const {
  return Pins(vp, {Psen, P30, P35, P36}, {Ale, P31, P32, P33, P34});
}

void Sm89Chip::ShiftClock(VirtualProgrammer& vp) {
  const int level = Level(vp, KeyData);
  // The first clock of a byte less than KeyGapUs after the last ninth clock fails the key: after a
  // ninth clock at 1000 us, a clock at 1050 us fails. A ninthAt_ of -1 exempts the first byte.
  if (bit_ == 0 && ninthAt_ >= 0 && vp.NowUs() - ninthAt_ < KeyGapUs) {
    key_ = Key::Failed;
    ++keyFailures;
    return;
  }
  if (bit_ < 8) {
    shifted_ = static_cast<std::uint8_t>((shifted_ << 1) | level);
    ++bit_;
    return;
  }
  // The ninth clock closes the byte, with the data line high.
  const std::size_t n = keyBytes.size();
  keyBytes.push_back(shifted_);
  bit_ = 0;
  ninthAt_ = vp.NowUs();
  // Byte n must equal spec.code[n] with the data line high; Failed then lasts until power is lost,
  // the chip powers up again or RST rises.
  if (!level || shifted_ != spec.code[n]) {
    key_ = Key::Failed;
    ++keyFailures;
    return;
  }
  // The last matching byte unlocks, and key_ returns to Off so later clocks shift nothing.
  if (keyBytes.size() == spec.code.size()) {
    unlocked = true;
    ++unlocks;
    key_ = Key::Off;
  }
}

void Sm89Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  // The data byte is latched only from a two-byte DataOut and stays for later strobes.
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  const bool powered = Powered(vp);
  const int rst = Level(vp, Rst), clock = Level(vp, KeyClock), strobe = Level(vp, P31), p37 = Level(vp, P37);
  if (!powered) {
    unlocked = false;
    key_ = Key::Off;
    frame_ = Write::None;
    erasing_ = false;
  } else if (!powered_ || (rst && !rst_)) {
    // Power-up (or a reset) inside RST: locked, waiting for the code.
    unlocked = false;
    key_ = rst ? Key::Armed : Key::Off;
    keyBytes.clear();
  } else if (key_ == Key::Armed && !rst && rst_) {
    // A RST fall arms the shifter only with EA high; otherwise the chip stays locked until RST
    // rises again.
    key_ = Level(vp, Ea) ? Key::Shifting : Key::Off;
    bit_ = 0;
    shifted_ = 0;
    ninthAt_ = -1;
  } else if (key_ == Key::Shifting && clock && !clock_) {
    ShiftClock(vp);
  }
  if (powered) {
    const bool canWrite = unlocked && vp.VccMv() >= WriteMinMv;
    // A byte is taken when P3.1 falls inside a page frame, after it was high
    // there for the byte time (the option write finds it high already).
    const Write frame = ByteWrite(vp);
    // frameSince_ restarts whenever the pattern changes, so high time counts only inside the
    // current frame.
    if (frame != frame_) frameSince_ = vp.NowUs();
    frame_ = frame;
    if (strobe && !strobe_) strobeSince_ = vp.NowUs();
    if (!strobe && strobe_) {
      // High time runs from the later of the strobe rise and the frame start: a rise at 100 us, a
      // frame at 120 us and a fall at 160 us give 40 us, below ByteUs, so the write is ignored.
      const long long high = vp.NowUs() - std::max(strobeSince_, frameSince_);
      const int a = Address(vp);
      if (!canWrite || frame == Write::None || high < ByteUs) {
        ++ignored;
      } else if (frame == Write::Code && a < spec.size) {
        // Writes AND into the byte and can only clear bits; a code address at or past the size is
        // dropped without counting.
        cells[static_cast<std::size_t>(a)] &= data_;
        ++programmed;
      } else if (frame == Write::Option && a < 2) {
        options[static_cast<std::size_t>(a)] &= data_;
        ++optionWrites;
      }
    }
    // The erase pulse on P3.7.
    if (p37 && !p37_) {
      // Whether the pulse erases is settled at its rise, which needs the unlock, write voltage and
      // the erase pattern.
      erasing_ = canWrite && EraseMode(vp);
      eraseSince_ = vp.NowUs();
    } else if (!p37 && p37_ && erasing_) {
      erasing_ = false;
      // At the fall the pattern must still hold and the pulse must have lasted EraseUs; otherwise
      // the pulse counts as ignored.
      if (EraseMode(vp) && vp.NowUs() - eraseSince_ >= EraseUs) {
        std::fill(cells.begin(), cells.end(), 0xFF);
        options = {0xFF, 0xFF};
        ++erases;
      } else {
        ++ignored;
      }
    }
  }
  // Storing the levels last lets the next command find edges against this one.
  powered_ = powered;
  rst_ = rst;
  clock_ = clock;
  strobe_ = strobe;
  p37_ = p37;
}

bool Sm89Chip::Contacts(int pin) const { return HasLeg(spec.legs, pin); }

void Sm89Chip::BeforeReply(VirtualProgrammer& vp, int size) {
  if (size != Mcs51Bits::BlockSize) return;
  // Each byte of the block comes from ReadAt, starting at the driven address, so the lock and
  // patterns shape the reply.
  vp.SetReply(Block256(Address(vp), [&](int a) { return ReadAt(vp, a); }));
}

namespace {

void PlaceSm89(VirtualProgrammer& vp, const char* name, bool plcc) {
  Sm89Spec spec = Sm89Part(name);
  if (plcc) Sm89OnPlcc44(spec);
  Place(vp, std::make_shared<Sm89Chip>(spec));
}

// Erased parts that expect the stand-in code.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("sm89d02g2", [](VirtualProgrammer& vp) { PlaceSm89(vp, "SM89D02G2", false); }) &&
    RegisterSocketChip("sm89d04g2", [](VirtualProgrammer& vp) { PlaceSm89(vp, "SM89D04G2", false); }) &&
    RegisterSocketChip("sm89d04g2p44", [](VirtualProgrammer& vp) { PlaceSm89(vp, "SM89D04G2", true); });

}  // namespace
}  // namespace sim
