/*
 * Models an 8051-family flash part in the socket. A spec built by one of the *Spec functions fixes
 * the pin roles, the mode-pin levels for each operation, the high address pins and the signature,
 * and Mcs51Chip reacts to each command routed to it. OnCommand latches the data byte, answers
 * strobe samples by reading at the current address, and calls Write once on the edge where a
 * powered write mode appears with PROG low. BeforeReply fills a whole reply block through ReadAt.
 * The file also registers the two 8051 designs and the socket chip names, each of which places a
 * fresh chip whose cells are all 0xFF.
 */
#include "sim/Mcs51Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// P2.6, P2.7, P3.3, P3.6, P3.7: the mode pins of the AT89 parts.
const std::vector<int> kAt89ModePins = {27, 28, 13, 16, 17};
// Marks a mode pin whose level Mode ignores, because Mode skips levels below 0.
constexpr int X = -1;

std::vector<int> Pins21To26() { return {21, 22, 23, 24, 25, 26}; }

// BeforeReply records a block's start in blockReads only in one of these modes.
bool IsRead(Mcs51Op op) { return op == Mcs51Op::ReadCode || op == Mcs51Op::ReadSignature || op == Mcs51Op::ReadLockBits; }

// OnCommand calls Write only when the mode has just become one of these.
bool IsWrite(Mcs51Op op) {
  return op == Mcs51Op::ProgramCode || op == Mcs51Op::ChipErase || op == Mcs51Op::LockBit1 ||
         op == Mcs51Op::LockBit2 || op == Mcs51Op::LockBit3 || op == Mcs51Op::WriteLockByte;
}

// The write modes and lock bits that the 89S-type parts (and the C55WD) share.
std::vector<Mcs51Mode> At89sModes() {
  // Levels follow kAt89ModePins order, and Mode takes the first entry that matches.
  return {{Mcs51Op::ReadCode, {0, 0, 0, 1, 1}},      {Mcs51Op::ReadSignature, {0, 0, 0, 0, 0}},
          {Mcs51Op::ProgramCode, {0, 1, 1, 1, 1}},   {Mcs51Op::ChipErase, {1, 0, 1, 0, 0}},
          {Mcs51Op::LockBit1, {1, 1, 1, 1, 1}},      {Mcs51Op::LockBit2, {1, 1, 1, 0, 0}},
          {Mcs51Op::LockBit3, {1, 0, 1, 1, 0}}};
}

}  // namespace

// OTP parts keep their cells through ChipErase.
Mcs51Spec At89c5xSpec(int size, bool otp) {
  Mcs51Spec s;
  s.name = otp ? "AT87F5x" : "AT89C5x";
  s.size = size;
  s.otp = otp;
  s.highAddressPins = Pins21To26();
  s.highAddressPins.push_back(10);  // A14 on P3.0
  s.modePins = kAt89ModePins;
  s.modes = {{Mcs51Op::ReadCode, {0, 0, X, 1, 1}},    {Mcs51Op::ReadSignature, {0, 0, X, 0, 0}},
             {Mcs51Op::ProgramCode, {0, 1, X, 1, 1}}, {Mcs51Op::ChipErase, {1, 0, X, 0, 0}},
             {Mcs51Op::LockBit1, {1, 1, X, 1, 1}},    {Mcs51Op::LockBit2, {1, 1, X, 0, 0}},
             {Mcs51Op::LockBit3, {1, 0, X, 1, 0}}};
  s.signatureAt = {0x30, 0x31, 0x32};
  // Size picks the middle signature byte: 0x2000 is not above 0x2000 but is above 0x1000, so it
  // gives 0x52; 0x1000 gives 0x51.
  s.signature = {0x1E, static_cast<std::uint8_t>(size > 0x2000 ? 0x55 : size > 0x1000 ? 0x52 : 0x51), 0xFF};
  return s;
}

Mcs51Spec At89c55wdSpec(int size) {
  Mcs51Spec s;
  s.name = "AT89C55WD";
  s.size = size;
  s.highAddressPins = Pins21To26();
  s.highAddressPins.push_back(14);  // A14 on P3.4
  s.modePins = kAt89ModePins;
  s.modes = At89sModes();
  s.modes.push_back({Mcs51Op::ReadLockBits, {1, 1, 0, 1, 0}});
  // These addresses need the high address pins, so Address must see P2 pins 21 and 22 to reach
  // 0x100 and 0x200.
  s.signatureAt = {0x000, 0x100, 0x200};
  s.signature = {0x1E, 0x55, 0xFF};
  return s;
}

Mcs51Spec At89ls8252Spec(int size) {
  Mcs51Spec s;
  s.name = "AT89LS8252";
  s.size = size;
  s.highAddressPins = Pins21To26();
  s.modePins = kAt89ModePins;
  s.modes = {{Mcs51Op::ReadCode, {0, 0, X, 1, 1}},    {Mcs51Op::ReadSignature, {0, 0, X, 0, 0}},
             {Mcs51Op::ProgramCode, {0, 1, X, 1, 1}}, {Mcs51Op::ChipErase, {1, 0, 1, 0, 0}},
             {Mcs51Op::WriteLockByte, {1, 0, 1, 1, 0}}};
  s.signatureAt = {0x30, 0x31, 0x32};
  // Only a size of exactly 0x3000 gives 0x53; any other size gives 0x72.
  s.signature = {0x1E, static_cast<std::uint8_t>(size == 0x3000 ? 0x53 : 0x72), 0xFF};
  return s;
}

Mcs51Spec At89s5xSpec(int size) {
  Mcs51Spec s;
  s.name = "AT89S5x";
  s.size = size;
  s.highAddressPins = Pins21To26();
  s.highAddressPins.push_back(14);  // A14 on P3.4
  s.highAddressPins.push_back(15);  // A15 on P3.5
  s.modePins = kAt89ModePins;
  s.modes = At89sModes();
  s.signatureAt = {0x000, 0x100, 0x200};
  s.signature = {0x1E, static_cast<std::uint8_t>(size > 0x2000 ? 0x53 : size > 0x1000 ? 0x52 : 0x51), 0x06};
  return s;
}

// legs is a mask with bit pin-1 set for each touching pin, and Contacts reads it; VCC and EA/VPP
// move with it.
void MoveToPlcc44(Mcs51Spec& spec) {
  spec.vcc = 42;
  spec.eaVpp = 33;
  spec.legs = 0xFF7FEFFDFFull;
}

Mcs51Chip::Mcs51Chip(Mcs51Spec chipSpec) : spec(std::move(chipSpec)), cells(static_cast<std::size_t>(spec.size), 0xFF) {}

// Supply pins read 1 whatever their voltage, and ground reads 0. A pin that is not driven (-1)
// reads 0, as does a pin outside 1..48.
int Mcs51Chip::Level(const VirtualProgrammer& vp, int pin) const {
  if (pin <= 0 || pin > 48) return 0;
  if (vp.GndPin() == pin) return 0;
  if (vp.VppPin() == pin || vp.VccPin() == pin || vp.HvPin() == pin) return 1;
  return vp.driven[static_cast<std::size_t>(pin)] == 1 ? 1 : 0;
}

// Needs ground on spec.gnd and at least 2700 mV on spec.vcc, fed either as VCC or through the HV
// pin at the VPP level.
bool Mcs51Chip::Powered(const VirtualProgrammer& vp) const {
  if (vp.GndPin() != spec.gnd) return false;
  return (vp.VccPin() == spec.vcc && vp.VccMv() >= 2700) || (vp.HvPin() == spec.vcc && vp.VppMv() >= 2700);
}

// A programMv of 0 needs no programming level. Otherwise bit 7 of the VPP pin is masked off, and
// 500 mV below is accepted: 12000 takes 11500 and up.
bool Mcs51Chip::ProgrammingVoltage(const VirtualProgrammer& vp) const {
  if (spec.programMv == 0) return true;
  return (vp.VppPin() & 0x7F) == spec.eaVpp && vp.VppMv() >= spec.programMv - 500;
}

// RST must be high and PSEN low. Levels past the end of modePins are not compared.
Mcs51Op Mcs51Chip::Mode(const VirtualProgrammer& vp) const {
  if (!Level(vp, spec.rst) || Level(vp, spec.psen)) return Mcs51Op::None;
  for (const Mcs51Mode& m : spec.modes) {
    bool match = true;
    for (std::size_t i = 0; i < m.levels.size() && i < spec.modePins.size(); ++i)
      if (m.levels[i] >= 0 && Level(vp, spec.modePins[i]) != m.levels[i]) match = false;
    if (match) return m.op;
  }
  return Mcs51Op::None;
}

// The low byte comes from the address port, which is 0 while unwritten, and each high pin i that
// is high sets bit 8+i. For example, port 0x34 with pins 21 and 23 high gives 0x534.
int Mcs51Chip::Address(const VirtualProgrammer& vp) const {
  int a = vp.ports[Mcs51Bits::AddressPort] < 0 ? 0 : vp.ports[Mcs51Bits::AddressPort] & 0xFF;
  for (std::size_t bit = 0; bit < spec.highAddressPins.size(); ++bit)
    if (Level(vp, spec.highAddressPins[bit])) a |= 1 << (8 + bit);
  return a;
}

// Without power every address reads NoPowerByte. Code addresses outside the array read 0xFF, and
// lock bit 2 hides all code.
std::uint8_t Mcs51Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  switch (Mode(vp)) {
    case Mcs51Op::ReadCode:
      if (locks & 2) return LockedByte;
      return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
    case Mcs51Op::ReadSignature:
      for (std::size_t i = 0; i < spec.signatureAt.size(); ++i)
        if (address == spec.signatureAt[i]) return spec.signature[i];
      return 0xFF;
    // Lock bits appear in bits 2..4, so locks 5 reads 0x14.
    case Mcs51Op::ReadLockBits: return static_cast<std::uint8_t>((locks & 7) << 2);
    default: return 0xFF;
  }
}

// A write without the programming level is counted in refused and dropped.
void Mcs51Chip::Write(VirtualProgrammer& vp, Mcs51Op op) {
  if (!ProgrammingVoltage(vp)) {
    ++refused;
    return;
  }
  switch (op) {
    case Mcs51Op::ProgramCode: {
      const int a = Address(vp);
      // Writes past the end, or under lock bit 1, are dropped without being counted. Programming
      // only clears bits, since an AND with the latched byte cannot bring a 0 back to 1; only
      // ChipErase does that.
      if (a >= spec.size || (locks & 1)) break;
      cells[static_cast<std::size_t>(a)] &= data_;
      ++programmed;
      if (lowestProgrammed < 0 || a < lowestProgrammed) lowestProgrammed = a;
      highestProgrammed = std::max(highestProgrammed, a);
      break;
    }
    case Mcs51Op::ChipErase:
      // Erase also clears every lock bit.
      if (spec.otp) break;
      std::fill(cells.begin(), cells.end(), 0xFF);
      locks = 0;
      ++erases;
      break;
    case Mcs51Op::LockBit1: locks |= 1; break;
    case Mcs51Op::LockBit2: locks |= 2; break;
    case Mcs51Op::LockBit3: locks |= 4; break;
    case Mcs51Op::WriteLockByte:
      // P0.7, P0.6, P0.5 low program LB1, LB2, LB3.
      for (int bit = 0; bit < 3; ++bit)
        if (!(data_ & (0x80 >> bit))) locks |= 1 << bit;
      break;
    default: break;
  }
}

// The data byte is latched only while the design gives DataOut two bytes, and a strobe is answered
// only when the design marks it a sample. writing_ makes a write fire once per entry into a write
// mode; PROG going high, or any loss of the mode, arms it again.
void Mcs51Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) vp.Sample(ReadAt(vp, Address(vp)));
  // ALE/PROG low in a write mode, powered: the write happens as the condition arises.
  const Mcs51Op mode = Powered(vp) && !Level(vp, spec.prog) ? Mode(vp) : Mcs51Op::None;
  const bool writing = IsWrite(mode);
  if (writing && !writing_) Write(vp, mode);
  writing_ = writing;
}

bool Mcs51Chip::Contacts(int pin) const { return pin >= 1 && pin <= 48 && (spec.legs >> (pin - 1) & 1) != 0; }

// The block is read at one address and mode, and wraps within the 256-byte page of its start. A
// start of 0x1F0 reads 0x1F0..0x1FF, then 0x100..0x1EF.
void Mcs51Chip::BeforeReply(VirtualProgrammer& vp, int size) {
  if (size != Mcs51Bits::BlockSize) return;
  const int start = Address(vp);
  if (Powered(vp) && IsRead(Mode(vp))) blockReads.push_back(start);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i)
    block[static_cast<std::size_t>(i)] = ReadAt(vp, (start & ~0xFF) | ((start + i) & 0xFF));
  vp.SetReply(block);
}

namespace {

// The 8051 designs speak the base design's 8051 bytes.
void DeclareP51(Vocabulary& v) { v.Take(Mcs51Bits::CommandLength, Mcs51Bits::IsSample); }

// spec is a copy, so MoveToPlcc44 changes only this chip's pinout.
void PlaceMcs51(VirtualProgrammer& vp, Mcs51Spec spec, bool plcc) {
  if (plcc) MoveToPlcc44(spec);
  Place(vp, std::make_shared<Mcs51Chip>(spec));
}

// Both package designs declare the same vocabulary.
[[maybe_unused]] const bool declared = RegisterDesign("p51dip40", DeclareP51) && RegisterDesign("p51plcc44", DeclareP51);

// Erased parts; "p44": on the 44-pin adapter.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("at89c51", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89c5xSpec(0x1000), false); }) &&
    RegisterSocketChip("at89c52", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89c5xSpec(0x2000), false); }) &&
    RegisterSocketChip("at89c52p44", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89c5xSpec(0x2000), true); }) &&
    RegisterSocketChip("at89c55wd", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89c55wdSpec(), false); }) &&
    RegisterSocketChip("at89ls8252", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89ls8252Spec(), false); }) &&
    RegisterSocketChip("at89s52", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89s5xSpec(0x2000), false); }) &&
    RegisterSocketChip("at89s52p44", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89s5xSpec(0x2000), true); });

}  // namespace
}  // namespace sim
