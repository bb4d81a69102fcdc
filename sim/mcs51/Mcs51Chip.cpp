#include "sim/mcs51/Mcs51Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// P2.6, P2.7, P3.3, P3.6, P3.7: the mode pins of the AT89 parts.
const std::vector<int> kAt89ModePins = {27, 28, 13, 16, 17};
constexpr int X = -1;

// AT89C51/52/55 and the AT89S8252 in parallel mode: the self-timed byte write
// takes up to 2.0 ms (tWC) after the program strobe, and the chip erases with
// ALE/PROG held low for 10 ms.
constexpr long long kAt89cByteWriteUs = 2000;
constexpr long long kAt89cErasePulseUs = 10000;
// AT89S51/52/53 and AT89C55WD in parallel mode: a byte write of up to 50 us (tWC).
constexpr long long kAt89sByteWriteUs = 50;
// The EPROM parts: every ALE/PROG program pulse 100 us +-10 us (tGLGH).
constexpr long long kEpromPulseUs = 90;

std::vector<int> Pins21To26() { return {21, 22, 23, 24, 25, 26}; }

bool IsRead(Mcs51Op op) {
  return op == Mcs51Op::ReadCode || op == Mcs51Op::ReadSignature || op == Mcs51Op::ReadLockBits ||
         op == Mcs51Op::ReadConfig || op == Mcs51Op::ReadSecurity || op == Mcs51Op::ReadData ||
         op == Mcs51Op::ReadFuse;
}

bool IsWrite(Mcs51Op op) {
  return op == Mcs51Op::ProgramCode || op == Mcs51Op::ChipErase || op == Mcs51Op::LockBit1 ||
         op == Mcs51Op::LockBit2 || op == Mcs51Op::LockBit3 || op == Mcs51Op::WriteLockByte ||
         op == Mcs51Op::WriteClockBit;
}

// The EPROM parts: A8..A13 on P2.0..P2.5, A14 and A15 on P3.4 and P3.5; modes
// on P2.6, P2.7, P3.6, P3.7, P3.1, P3.3. P2.7 is the read strobe of the
// verify modes, so the read modes do not look at it.
Mcs51Spec EpromBase(const char* name, int size, std::array<std::uint8_t, 3> signature) {
  Mcs51Spec s;
  s.name = name;
  s.size = size;
  s.otp = true;
  s.highAddressPins = Pins21To26();
  s.highAddressPins.push_back(14);
  s.highAddressPins.push_back(15);
  s.modePins = {27, 28, 16, 17, 11, 13};
  s.modes = {{Mcs51Op::ProgramCode, {0, 1, 1, 1, X, X}}, {Mcs51Op::LockBit1, {1, 1, 1, 1, X, X}},
             {Mcs51Op::LockBit2, {1, 1, 0, 0, X, X}},    {Mcs51Op::LockBit3, {1, 0, 1, 0, X, X}},
             {Mcs51Op::ReadConfig, {0, X, 1, 0, X, 1}},  {Mcs51Op::ReadSignature, {0, X, 0, 0, X, X}},
             {Mcs51Op::ReadCode, {0, X, 1, 1, X, X}}};
  s.signatureAt = {0x30, 0x31, 0x60};
  s.signature = signature;
  s.programMv = 12500;
  s.outputEnable = 28;
  s.pulsesToProgram = 5;
  s.programPulseUs = kEpromPulseUs;
  return s;
}

// The write modes and lock bits that the 89S-type parts (and the C55WD) share.
std::vector<Mcs51Mode> At89sModes() {
  return {{Mcs51Op::ReadCode, {0, 0, 0, 1, 1}},      {Mcs51Op::ReadSignature, {0, 0, 0, 0, 0}},
          {Mcs51Op::ProgramCode, {0, 1, 1, 1, 1}},   {Mcs51Op::ChipErase, {1, 0, 1, 0, 0}},
          {Mcs51Op::LockBit1, {1, 1, 1, 1, 1}},      {Mcs51Op::LockBit2, {1, 1, 1, 0, 0}},
          {Mcs51Op::LockBit3, {1, 0, 1, 1, 0}}};
}

}  // namespace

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
  s.signature = {0x1E, static_cast<std::uint8_t>(size > 0x2000 ? 0x55 : size > 0x1000 ? 0x52 : 0x51), 0xFF};
  s.writeCycleUs = kAt89cByteWriteUs;
  s.erasePulseUs = kAt89cErasePulseUs;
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
  s.signatureAt = {0x000, 0x100, 0x200};
  s.signature = {0x1E, 0x55, 0xFF};
  s.writeCycleUs = kAt89sByteWriteUs;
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
  s.signature = {0x1E, static_cast<std::uint8_t>(size == 0x3000 ? 0x53 : 0x72), 0xFF};
  s.writeCycleUs = kAt89cByteWriteUs;
  s.erasePulseUs = kAt89cErasePulseUs;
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
  s.writeCycleUs = kAt89sByteWriteUs;
  return s;
}

Mcs51Spec Eprom87c5xSpec(int size, std::array<std::uint8_t, 3> signature, int pulses, bool clockBit) {
  Mcs51Spec s = EpromBase(clockBit ? "87C5xX2" : "87C5x", size, signature);
  s.pulsesToProgram = pulses;
  // The X2 parts: the 6-clock bit, written once with P3.6 low and P3.7 high.
  if (clockBit) s.modes.insert(s.modes.begin() + 4, {Mcs51Op::WriteClockBit, {0, 0, 0, 1, 1, 0}});
  return s;
}

Mcs51Spec P87c591Spec() {
  // Signature bytes of our stand-in part (Philips' manufacturer byte first).
  Mcs51Spec s = EpromBase("87C591", 0x4000, {0x15, 0xC7, 0xC1});
  s.rstLevel = 0;
  s.modes.insert(s.modes.begin() + 4, {Mcs51Op::ReadSecurity, {0, X, 0, 1, 1, 0}});
  return s;
}

Mcs51Spec V87c5xSpec(int size) {
  return EpromBase("V87C5x", size,
                   size > 0x4000 ? std::array<std::uint8_t, 3>{0x15, 0xBD, 0xC2} : std::array<std::uint8_t, 3>{0x15, 0xBB, 0xC1});
}

Mcs51Spec Is89c5xaSpec(int size, bool twelveVolt) {
  Mcs51Spec s;
  s.name = twelveVolt ? "IS89C5xA" : "IS89LV5xA";
  s.size = size;
  s.highAddressPins = {21, 22, 23, 24, 25};
  s.signatureAt = {0x30, 0x31, 0x32};
  // The third byte tells the parts programmed at 12 V (AAh) from those
  // programmed at the supply level.
  s.signature = {0xD5, 0x52, static_cast<std::uint8_t>(twelveVolt ? 0xAA : 0xFF)};
  s.programMv = twelveVolt ? 12000 : 0;
  s.outputEnable = 28;
  return s;
}

void MoveToPlcc44(Mcs51Spec& spec) {
  spec.vcc = 42;
  spec.eaVpp = 33;
  spec.legs = 0xFF7FEFFDFFull;
}

Mcs51Chip::Mcs51Chip(Mcs51Spec chipSpec)
    : spec(std::move(chipSpec)),
      cells(static_cast<std::size_t>(spec.size), 0xFF),
      pulses(static_cast<std::size_t>(spec.size), 0) {}

int Mcs51Chip::Level(const VirtualProgrammer& vp, int pin) const {
  if (pin <= 0 || pin > 48) return 0;
  if (vp.GndPin() == pin) return 0;
  if (vp.VppPin() == pin || vp.VccPin() == pin || vp.HvPin() == pin) return 1;
  return vp.driven[static_cast<std::size_t>(pin)] == 1 ? 1 : 0;
}

bool Mcs51Chip::Powered(const VirtualProgrammer& vp) const {
  if (vp.GndPin() != spec.gnd) return false;
  return (vp.VccPin() == spec.vcc && vp.VccMv() >= 2700) || (vp.HvPin() == spec.vcc && vp.VppMv() >= 2700);
}

bool Mcs51Chip::ProgrammingVoltage(const VirtualProgrammer& vp) const {
  if (spec.programMv == 0) return true;
  return (vp.VppPin() & 0x7F) == spec.eaVpp && vp.VppMv() >= spec.programMv - 500;
}

bool Mcs51Chip::OutputEnabled(const VirtualProgrammer& vp) const {
  return spec.outputEnable == 0 || Level(vp, spec.outputEnable) == 0;
}

Mcs51Op Mcs51Chip::Mode(const VirtualProgrammer& vp) const {
  if (Level(vp, spec.rst) != spec.rstLevel || Level(vp, spec.psen)) return Mcs51Op::None;
  for (const Mcs51Mode& m : spec.modes) {
    bool match = true;
    for (std::size_t i = 0; i < m.levels.size() && i < spec.modePins.size(); ++i)
      if (m.levels[i] >= 0 && Level(vp, spec.modePins[i]) != m.levels[i]) match = false;
    if (match) return m.op;
  }
  return Mcs51Op::None;
}

int Mcs51Chip::Address(const VirtualProgrammer& vp) const {
  int a = vp.ports[Mcs51Bits::AddressPort] < 0 ? 0 : vp.ports[Mcs51Bits::AddressPort] & 0xFF;
  for (std::size_t bit = 0; bit < spec.highAddressPins.size(); ++bit)
    if (Level(vp, spec.highAddressPins[bit])) a |= 1 << (8 + bit);
  return a;
}

std::array<std::uint8_t, 2> Mcs51Chip::SecurityBytes() const {
  // LB1, LB2, LB3 in bits 5, 4, 3 of the second byte.
  return {0x00, static_cast<std::uint8_t>((locks & 1) << 5 | (locks & 2) << 3 | (locks & 4) << 1)};
}

std::uint8_t Mcs51Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  // Its outputs off, the chip leaves the data port to the pull-ups.
  if (!OutputEnabled(vp)) return 0xFF;
  switch (Mode(vp)) {
    case Mcs51Op::ReadCode:
      if (locks & 2) return LockedByte;
      return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
    case Mcs51Op::ReadSignature:
      for (std::size_t i = 0; i < spec.signatureAt.size(); ++i)
        if (address == spec.signatureAt[i]) return spec.signature[i];
      return 0xFF;
    case Mcs51Op::ReadLockBits: return static_cast<std::uint8_t>((locks & 7) << 2);
    case Mcs51Op::ReadConfig: return sixClock ? 0xEF : 0xFF;  // bit 4 set: 12 clocks
    case Mcs51Op::ReadSecurity: return SecurityBytes()[0];
    default: return 0xFF;
  }
}

void Mcs51Chip::ProgramCell(int a, std::uint8_t data) {
  if (a < 0 || a >= spec.size || (locks & 1)) return;
  cells[static_cast<std::size_t>(a)] &= data;
  ++programmed;
  if (lowestProgrammed < 0 || a < lowestProgrammed) lowestProgrammed = a;
  highestProgrammed = std::max(highestProgrammed, a);
}

void Mcs51Chip::BeginWrite(VirtualProgrammer& vp, Mcs51Op op) {
  strobe_ = Strobe{};
  if (!ProgrammingVoltage(vp)) {
    ++refused;
    return;
  }
  strobe_.op = op;
  strobe_.address = Address(vp);
  strobe_.data = data_;
  strobe_.lost = op == Mcs51Op::ProgramCode && !cycle.Accepts(vp);
}

void Mcs51Chip::EndWrite(VirtualProgrammer& vp, long long width) {
  if (strobe_.op == Mcs51Op::None) return;
  const long long needed = strobe_.op == Mcs51Op::ProgramCode ? spec.programPulseUs
                           : strobe_.op == Mcs51Op::ChipErase ? spec.erasePulseUs
                                                              : 0;
  if (width < needed) {
    ++shortPulses;
    return;
  }
  if (strobe_.lost) return;
  Write(vp, strobe_);
}

void Mcs51Chip::Write(VirtualProgrammer& vp, const Strobe& s) {
  switch (s.op) {
    case Mcs51Op::ProgramCode: {
      const int a = s.address;
      if (a >= 0 && a < spec.size) ++pulses[static_cast<std::size_t>(a)];
      // A cell takes the byte after the train of pulses its part needs.
      if (a == pulseAddress_ && s.data == pulseData_) {
        ++pulseRun_;
      } else {
        pulseAddress_ = a;
        pulseData_ = s.data;
        pulseRun_ = 1;
      }
      if (pulseRun_ >= spec.pulsesToProgram) ProgramCell(a, s.data);
      cycle.Start(vp, spec.writeCycleUs, s.data);
      break;
    }
    case Mcs51Op::WriteClockBit:
      ++clockWrites;
      sixClock = true;
      break;
    case Mcs51Op::ChipErase:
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
        if (!(s.data & (0x80 >> bit))) locks |= 1 << bit;
      break;
    default: break;
  }
}

void Mcs51Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) vp.Sample(ReadAt(vp, Address(vp)));
  // ALE/PROG low in a write mode, powered: a write strobe.
  const bool powered = Powered(vp);
  const Mcs51Op mode = powered && !Level(vp, spec.prog) ? Mode(vp) : Mcs51Op::None;
  const bool writing = IsWrite(mode);
  if (writing && !writing_.On()) BeginWrite(vp, mode);
  const long long width = writing_.Follow(vp, writing);
  // A strobe cut short by the supply going away writes nothing.
  if (width >= 0 && powered) EndWrite(vp, width);
}

bool Mcs51Chip::Contacts(int pin) const { return pin >= 1 && pin <= 48 && (spec.legs >> (pin - 1) & 1) != 0; }

void Mcs51Chip::BeforeReply(VirtualProgrammer& vp, int size) {
  // The security read answers its two bytes in every 64-byte reply.
  if (size == 64 && Powered(vp) && Mode(vp) == Mcs51Op::ReadSecurity) {
    const auto bytes = SecurityBytes();
    vp.SetReply({bytes[0], bytes[1]});
    return;
  }
  if (size != Mcs51Bits::BlockSize) return;
  const int start = Address(vp);
  if (Powered(vp) && IsRead(Mode(vp))) blockReads.push_back(start);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i)
    block[static_cast<std::size_t>(i)] = ReadAt(vp, (start & ~0xFF) | ((start + i) & 0xFF));
  vp.SetReply(block);
}

Is89c52Chip::Is89c52Chip(Mcs51Spec chipSpec) : Mcs51Chip(std::move(chipSpec)) {}

std::uint8_t Is89c52Chip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  if (!OutputEnabled(vp) || Level(vp, spec.rst) != spec.rstLevel || Level(vp, spec.psen)) return 0xFF;
  if (command == 0xC0) {
    if (locks & 2) return LockedByte;
    return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
  }
  if (command == 0x90)
    for (std::size_t i = 0; i < spec.signatureAt.size(); ++i)
      if (address == spec.signatureAt[i]) return spec.signature[i];
  return 0xFF;
}

void Is89c52Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) vp.Sample(ReadAt(vp, Address(vp)));
  const bool powered = Powered(vp) && Level(vp, spec.rst) == spec.rstLevel;
  const int latch = Level(vp, 27);
  const int prog = Level(vp, spec.prog);
  // P2.6 going high latches the data port as the command.
  if (powered && latch && !latch_) {
    command = data_;
    commands.push_back(command);
  }
  // ALE/PROG going low carries out the latched command.
  if (powered && !prog && prog_) {
    const bool confirmed = data_ == 0xD0;
    const bool write = command == 0x40 || (confirmed && (command == 0x20 || command == 0x60 || command == 0x70 ||
                                                         command == 0x80));
    if (write && !ProgrammingVoltage(vp)) {
      ++refused;
    } else if (command == 0x40) {
      ProgramCell(Address(vp));
    } else if (write && command == 0x20) {
      std::fill(cells.begin(), cells.end(), 0xFF);
      locks = 0;
      ++erases;
    } else if (write) {
      locks |= 1 << ((command - 0x60) >> 4);
    }
  }
  latch_ = latch;
  prog_ = prog;
}

namespace {

// The 8051 designs speak the base design's 8051 bytes.
void DeclareP51(Vocabulary& v) { v.Take(Mcs51Bits::CommandLength, Mcs51Bits::IsSample); }

void PlaceMcs51(VirtualProgrammer& vp, Mcs51Spec spec, bool plcc) {
  if (plcc) MoveToPlcc44(spec);
  Place(vp, std::make_shared<Mcs51Chip>(spec));
}

[[maybe_unused]] const bool declared = RegisterDesign("p51dip40", DeclareP51) && RegisterDesign("p51plcc44", DeclareP51);

namespace mcs51chip {
// Erased parts; "p44": on the 44-pin adapter.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("at89c51", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89c5xSpec(0x1000), false); }) &&
    RegisterSocketChip("at89c52", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89c5xSpec(0x2000), false); }) &&
    RegisterSocketChip("at89c52p44", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89c5xSpec(0x2000), true); }) &&
    RegisterSocketChip("at89c55wd", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89c55wdSpec(), false); }) &&
    RegisterSocketChip("at89ls8252", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89ls8252Spec(), false); }) &&
    RegisterSocketChip("at89s52", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89s5xSpec(0x2000), false); }) &&
    RegisterSocketChip("at89s52p44", [](VirtualProgrammer& vp) { PlaceMcs51(vp, At89s5xSpec(0x2000), true); }) &&
    // Unprogrammed EPROM/OTP parts: an 87C52, an 87C54X2 with its 6-clock
    // bit, a 97C51 that takes 25 pulses a byte, the 87C591 and the V87C5x.
    RegisterSocketChip("87c52", [](VirtualProgrammer& vp) { PlaceMcs51(vp, Eprom87c5xSpec(0x2000, {0x15, 0x97, 0xC0}, 5), false); }) &&
    RegisterSocketChip("87c54x2", [](VirtualProgrammer& vp) {
      PlaceMcs51(vp, Eprom87c5xSpec(0x4000, {0x15, 0xBB, 0xC1}, 5, true), false);
    }) &&
    RegisterSocketChip("97c51", [](VirtualProgrammer& vp) { PlaceMcs51(vp, Eprom87c5xSpec(0x1000, {0x15, 0x92, 0x92}, 25), false); }) &&
    RegisterSocketChip("87c591", [](VirtualProgrammer& vp) { PlaceMcs51(vp, P87c591Spec(), false); }) &&
    RegisterSocketChip("v87c54", [](VirtualProgrammer& vp) { PlaceMcs51(vp, V87c5xSpec(0x4000), false); }) &&
    RegisterSocketChip("v87c58", [](VirtualProgrammer& vp) { PlaceMcs51(vp, V87c5xSpec(0x8000), false); }) &&
    // Erased IS89C52A (12 V) and IS89LV52A (3.3 V, programmed at the supply level).
    RegisterSocketChip("is89c52a", [](VirtualProgrammer& vp) { Place(vp, std::make_shared<Is89c52Chip>(Is89c5xaSpec(0x2000, true))); }) &&
    RegisterSocketChip("is89lv52a", [](VirtualProgrammer& vp) { Place(vp, std::make_shared<Is89c52Chip>(Is89c5xaSpec(0x2000, false))); });
}  // namespace mcs51chip

}  // namespace
}  // namespace sim
