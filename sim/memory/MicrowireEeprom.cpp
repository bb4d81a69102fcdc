/*
 * Models Microwire EEPROMs of the 93C and 93S families on socket pins. OnCommand tracks which pins
 * the window made inputs, resets the chip on every change of power, answers the sample command
 * with the DO level, and on pin commands follows CS and SK edges. Each SK rising edge with CS high
 * moves Clock through the start bit, two opcode bits, the address bits and then data bits or
 * read-out, with AddressComplete choosing the branch by opcode. Write, erase and the all-cell
 * commands act only when CS falls after a complete frame, and then start a write cycle that DO
 * reports as busy.
 */
#include "sim/memory/MicrowireEeprom.h"

#include <algorithm>
#include <cstring>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

namespace {

// Two-bit opcodes, top bit first; kSpecial is qualified by the top two address bits, which take
// the values kEwds..kEwen.
constexpr int kRead = 2, kWrite = 1, kErase = 3, kSpecial = 0;
constexpr int kEwds = 0, kWral = 1, kEral = 2, kEwen = 3;

// addressBits8 and addressBits16: address bits clocked in with 8-bit and with 16-bit organisation.
struct MicrowireGeometry {
  const char* name;
  MicrowireEeprom::Kind kind;
  int bytes;
  int addressBits8;
  int addressBits16;
};

namespace microwireeeprom {
constexpr MicrowireGeometry kChips[] = {
    {"93c46", MicrowireEeprom::Kind::C93, 128, 7, 6},   {"93c56", MicrowireEeprom::Kind::C93, 256, 9, 8},
    {"93c57", MicrowireEeprom::Kind::C93, 256, 8, 7},   {"93c66", MicrowireEeprom::Kind::C93, 512, 9, 8},
    {"93c76", MicrowireEeprom::Kind::C93, 1024, 11, 10}, {"93c86", MicrowireEeprom::Kind::C93, 2048, 11, 10},
    {"93s46", MicrowireEeprom::Kind::S93, 128, 6, 6},   {"93s56", MicrowireEeprom::Kind::S93, 256, 8, 8},
    {"93s66", MicrowireEeprom::Kind::S93, 512, 8, 8},
};

// The chip built depends on the programmer model at the time it is placed.
[[maybe_unused]] const bool placed = [] {
  for (const MicrowireGeometry& g : kChips)
    RegisterSocketChip(g.name, [name = g.name](VirtualProgrammer& vp) { Place(vp, MakeMicrowireEeprom(name, vp.model)); });
  return true;
}();
}  // namespace microwireeeprom

}  // namespace

MicrowirePins MicrowireSocketPins() { return {17, 18, 19, 20, 21, 22, 23, 24}; }
MicrowirePins Microwire617Pins() { return {15, 16, 17, 18, 23, 24, 25, 26}; }

// Exact, case-sensitive name match, nullptr when unknown. The 617 uses its own pin set and answers
// DO through the data sample in bit 1; other models use the pin sample in bit 0.
std::shared_ptr<MicrowireEeprom> MakeMicrowireEeprom(const char* name, int model) {
  for (const MicrowireGeometry& g : microwireeeprom::kChips) {
    if (std::strcmp(g.name, name) != 0) continue;
    const bool is617 = model == 617;
    auto chip = std::make_shared<MicrowireEeprom>(g.kind, is617 ? Microwire617Pins() : MicrowireSocketPins(), g.bytes,
                                                  g.addressBits8, g.addressBits16);
    chip->sampleOp = is617 ? BaseBits::DataSample : SerialBits::PinSample;
    chip->sampleBit = is617 ? 1 : 0;
    return chip;
  }
  return nullptr;
}

MicrowireEeprom::MicrowireEeprom(Kind k, MicrowirePins p, int bytes, int bits8, int bits16)
    : kind(k), pins(p), addressBits8(bits8), addressBits16(bits16), cells(static_cast<std::size_t>(bytes), 0xFF) {}

// The ground pin reads 0, the VCC or VPP pin reads 1, any other pin reads 1 only when driven to 1;
// pins outside 1..48 read 0.
int MicrowireEeprom::Level(const VirtualProgrammer& vp, int pin) const {
  if (pin <= 0 || pin > 48) return 0;
  if (vp.GndPin() == pin) return 0;
  if (vp.VccPin() == pin || vp.VppPin() == pin) return 1;
  return vp.driven[static_cast<std::size_t>(pin)] == 1 ? 1 : 0;
}

bool MicrowireEeprom::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == pins.vcc && vp.VccMv() >= 1800 && vp.GndPin() == pins.gnd;
}

// ORG high (or left open: the chip pulls it up) selects 16 bits.
bool MicrowireEeprom::Wide(const VirtualProgrammer& vp) const {
  // 93S parts are always 16-bit; on a 93C, ORG counts as high unless it is driven to 0.
  return kind == Kind::S93 || vp.driven[static_cast<std::size_t>(pins.org)] != 0;
}

int MicrowireEeprom::Words(bool wide) const { return static_cast<int>(cells.size()) / (wide ? 2 : 1); }

// The address is masked to the word count, and 16-bit words sit low byte first: on a 93c46 with 16
// bits (64 words), address 0x41 reads cells 2 and 3.
std::uint16_t MicrowireEeprom::Word(int address, bool wide) const {
  const int a = address & (Words(wide) - 1);
  if (!wide) return cells[static_cast<std::size_t>(a)];
  return static_cast<std::uint16_t>(cells[static_cast<std::size_t>(2 * a)] |
                                    cells[static_cast<std::size_t>(2 * a + 1)] << 8);
}

void MicrowireEeprom::Store(int address, std::uint16_t value, bool wide) {
  const int a = address & (Words(wide) - 1);
  if (!wide) {
    cells[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(value);
    return;
  }
  cells[static_cast<std::size_t>(2 * a)] = static_cast<std::uint8_t>(value);
  cells[static_cast<std::size_t>(2 * a + 1)] = static_cast<std::uint8_t>(value >> 8);
}

void MicrowireEeprom::Reset() {
  phase_ = Phase::Idle;
  bits_ = 0;
  dout_ = -1;
}

void MicrowireEeprom::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const std::uint8_t op = c.op();
  // DO is read from the chip only while its pin is in this input set.
  if (op == Cmd::WriteControl && c.arg(0) == Ctl::PinControlOn) inputs_.insert(c.arg(1));
  if (op == Cmd::WriteControl && c.arg(0) == Ctl::PinControlOff) inputs_.erase(c.arg(1));

  const bool powered = Powered(vp);
  // Latches the current CS and SK levels too, so the first pin command after power-up is not taken
  // as an edge.
  if (powered != powered_) {
    // Power-up (and power-down) leaves the chip idle and write-disabled.
    powered_ = powered;
    ewen_ = false;
    Reset();
    csHigh_ = Level(vp, pins.cs);
    skHigh_ = Level(vp, pins.sk);
  }

  // DO not made an input reads back what the box drives; with CS high and a write cycle running
  // outside read-out it reads 0 (busy); otherwise the chip's bit, or 1 when the chip drives
  // nothing (dout_ is -1).
  if (op == sampleOp && vp.IsSample(op)) {
    int level = 1;
    if (!inputs_.count(pins.dout)) level = vp.driven[static_cast<std::size_t>(pins.dout)] == 0 ? 0 : 1;
    else if (powered_ && csHigh_ && phase_ != Phase::ReadOut && cycle.Busy(vp)) level = 0;  // busy
    else if (powered_ && dout_ >= 0) level = dout_;
    ++samplesAnswered;
    vp.Sample(static_cast<std::uint8_t>(level << sampleBit));
    return;
  }
  if (!powered_ || (op != Cmd::PinHigh && op != Cmd::PinLow)) return;

  const bool cs = Level(vp, pins.cs), sk = Level(vp, pins.sk);
  // Edges are taken against the previous levels before they are updated: CS rising restarts the
  // frame, CS falling commits it, SK rising counts only while CS is high.
  const bool csRose = cs && !csHigh_, csFell = !cs && csHigh_, skRose = sk && !skHigh_;
  csHigh_ = cs;
  skHigh_ = sk;
  if (csRose) Reset();
  if (csFell) ChipSelectFalls(vp);
  if (skRose && cs) Clock(vp);
}

void MicrowireEeprom::Clock(VirtualProgrammer& vp) {
  const int di = Level(vp, pins.di);
  switch (phase_) {
    case Phase::Idle:
      // While a write cycle runs, the whole frame after the start bit is ignored and counted.
      if (!di) return;  // leading zeros before the start bit
      if (cycle.Busy(vp)) {
        ++ignoredFrames;
        phase_ = Phase::Done;
        complete_ = false;
        return;
      }
      phase_ = Phase::Opcode;
      bits_ = opcode_ = 0;
      complete_ = false;
      return;
    case Phase::Opcode:
      opcode_ = opcode_ * 2 + di;
      if (++bits_ < 2) return;
      // The organisation is latched at the end of the opcode so the address length fits it: a
      // 93c46 takes 7 address bits with 8-bit words, 6 with 16-bit.
      wide_ = Wide(vp);
      phase_ = Phase::Address;
      bits_ = address_ = 0;
      return;
    case Phase::Address:
      address_ = address_ * 2 + di;
      if (++bits_ == (wide_ ? addressBits16 : addressBits8)) AddressComplete(vp);
      return;
    case Phase::Data:
      data_ = data_ * 2 + static_cast<unsigned>(di);
      if (++bits_ < (wide_ ? 16 : 8)) return;
      phase_ = Phase::Done;
      complete_ = true;
      // The ORG pin level is latched here because on the 93S it is the PE pin checked at CS fall.
      peHigh_ = Level(vp, pins.org);
      return;
    case Phase::ReadOut: {
      // The dummy bit is out already, so the first SK edge presents the top bit; once a word is
      // shifted out the next word follows, the address wrapping at the end of the chip (sequential
      // read).
      const int n = wide_ ? 16 : 8;
      if (shiftLeft_ == 0) {
        readAddress_ = (readAddress_ + 1) & (Words(wide_) - 1);
        shift_ = Word(readAddress_, wide_);
        shiftLeft_ = n;
      }
      dout_ = (shift_ >> (n - 1)) & 1;
      shift_ = static_cast<std::uint16_t>(shift_ << 1);
      --shiftLeft_;
      return;
    }
    case Phase::Done: return;
  }
}

void MicrowireEeprom::AddressComplete(VirtualProgrammer& vp) {
  const int bits = wide_ ? addressBits16 : addressBits8;
  bits_ = 0;
  data_ = 0;
  switch (opcode_) {
    case kRead:
      readAddress_ = address_ & (Words(wide_) - 1);
      // With PRE high the 93S answers its protect register.
      if (kind == Kind::S93 && Level(vp, pins.aux)) shift_ = protectRegister;
      else shift_ = Word(readAddress_, wide_);
      shiftLeft_ = wide_ ? 16 : 8;
      dout_ = 0;  // the dummy bit
      phase_ = Phase::ReadOut;
      return;
    case kWrite: phase_ = Phase::Data; return;
    case kErase:
      phase_ = Phase::Done;
      complete_ = true;
      peHigh_ = Level(vp, pins.org);
      return;
    case kSpecial:
      // The special command sits in the top two address bits: a 93c46 with 7 bits and address
      // 0b1100000 gives 3, EWEN. WRAL goes on to take data, EWEN and EWDS act at once, and only
      // ERAL waits for CS to fall.
      special_ = (address_ >> (bits - 2)) & 3;
      if (special_ == kWral) {
        phase_ = Phase::Data;
        return;
      }
      if (special_ == kEwen) ewen_ = true;
      if (special_ == kEwds) ewen_ = false;
      phase_ = Phase::Done;
      complete_ = special_ == kEral;
      peHigh_ = Level(vp, pins.org);
      return;
  }
}

void MicrowireEeprom::ChipSelectFalls(VirtualProgrammer& vp) {
  // Captured before Reset clears the frame; only a complete frame commits, and only while writes
  // are enabled and, on a 93S, PE was high at the end of the frame.
  const bool pending = phase_ == Phase::Done && complete_;
  const int opcode = opcode_;
  Reset();
  complete_ = false;
  if (!pending) return;
  // The 93S writes only with its PE pin (in ORG's place) high.
  if (!ewen_ || (kind == Kind::S93 && !peHigh_)) {
    ++ignoredFrames;
    return;
  }
  const int words = Words(wide_);
  const auto value = static_cast<std::uint16_t>(data_);
  long long us = writeUs;
  // WRITE stores the data, ERASE writes all ones; ERAL and WRAL touch every cell and use
  // eraseAllUs instead of writeUs.
  if (opcode == kWrite) Store(address_, value, wide_);
  else if (opcode == kErase) Store(address_, 0xFFFF, wide_);
  else if (special_ == kEral) std::fill(cells.begin(), cells.end(), 0xFF), us = eraseAllUs;
  else if (special_ == kWral) {
    for (int w = 0; w < words; ++w) Store(w, value, wide_);
    us = eraseAllUs;
  }
  ++writesDone;
  cycle.Start(vp, us);
}

int MicrowireEeprom::PinLevel(const VirtualProgrammer& vp, int pin) const {
  // -1 when the chip does not drive DO.
  if (pin == pins.dout && powered_ && dout_ >= 0 && Powered(vp)) return dout_;
  return -1;
}

// The chip touches only its eight pins.
bool MicrowireEeprom::Contacts(int pin) const {
  return pin == pins.cs || pin == pins.sk || pin == pins.di || pin == pins.dout || pin == pins.gnd ||
         pin == pins.org || pin == pins.aux || pin == pins.vcc;
}

}  // namespace sim
