/*
 * Builds two Mcs51Chip variants for the STC89 families and registers their socket names. Stc89Chip
 * keeps the base's mode and read handling and times its own write pulses: a pulse runs while pin
 * 11 is low and pin 12 or 13 is high, and it is judged when it ends. Pulse then checks length, VCC
 * and mode, and records the VCC seen at each write, erase and block read. Stc89leChip takes its
 * address low byte from a latch loaded with the data byte and its high byte from pins 10 to 17. It
 * answers strobes itself through Driven and times program pulses on pin 12 and erase pulses on pin
 * 13.
 */
#include "sim/mcs51/Stc89Chip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

constexpr int X = -1;
constexpr int StrobePin = 11, ProgramPin = 12, ErasePin = 13;

// The modes look at P3.7, P3.6, P3.5, P3.4 and P3.0; P3.1 to P3.3 carry the pulses.
Mcs51Spec Stc89Spec(const std::string& name, int ispEnd, std::array<std::uint8_t, 2> signature) {
  // Cells cover the whole range through the ISP end. Mode rows give the levels of modePins in
  // order: ReadCode is pins 17, 16 and 15 high with 14 and 10 low.
  Mcs51Spec s;
  s.name = name;
  s.size = ispEnd + 1;
  s.highAddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  s.modePins = {17, 16, 15, 14, 10};
  s.modes = {{Mcs51Op::ReadCode, {1, 1, 1, 0, 0}},    {Mcs51Op::ReadSignature, {0, 1, 1, 0, 0}},
             {Mcs51Op::ChipErase, {1, 0, 0, 0, 1}},   {Mcs51Op::ProgramCode, {1, 0, 1, 1, 1}},
             {Mcs51Op::WriteOptions, {0, 1, 0, 1, 1}}};
  s.signatureAt = {0, 1, X};
  s.signature = {signature[0], signature[1], 0xFF};
  s.programMv = 0;
  return s;
}

// The modes look at P2.7, P2.5, P2.3, P2.1, P1.2 and P1.6; P2.6, P2.4, P2.2
// and P2.0 carry the strobes.
Mcs51Spec Stc89leSpec(const std::string& name, int size) {
  Mcs51Spec s;
  s.name = name;
  s.size = size;
  s.modePins = {28, 26, 24, 22, 3, 7};
  s.modes = {{Mcs51Op::ReadCode, {1, 1, 0, 0, 1, 0}},     {Mcs51Op::ChipErase, {1, 0, 0, 1, 1, 1}},
             {Mcs51Op::ProgramCode, {1, 0, 1, 0, 1, 0}},  {Mcs51Op::WriteOptions, {1, 0, 1, 0, 1, 1}},
             {Mcs51Op::ReadOptions, {1, 1, 0, 0, 1, 1}},  {Mcs51Op::ReadId0, {0, 0, 0, 0, 1, 0}},
             {Mcs51Op::ReadId1, {0, 0, 0, 0, 1, 1}}};
  s.programMv = 0;
  return s;
}

}  // namespace

// --- STC89C5xRC ------------------------------------------------------------------------

Stc89Chip::Stc89Chip(const std::string& name, int ap, int isp, int end, std::array<std::uint8_t, 2> signature)
    : Mcs51Chip(Stc89Spec(name, end, signature)), apEnd(ap), ispStart(isp), ispEnd(end) {}

// The AP area and the ISP area may leave a gap: on the STC89C51RC, 0x1000 is outside while 0x2C00
// to 0x3BFF are inside. On the STC89C53RC the two areas meet.
bool Stc89Chip::InArea(int a) const { return (a >= 0 && a < apEnd) || (a >= ispStart && a <= ispEnd); }

void Stc89Chip::Pulse(VirtualProgrammer& vp, bool erase, long long us) {
  // The mode is read when the pulse ends. VCC is recorded before any check, so short and refused
  // pulses are recorded too.
  const Mcs51Op mode = Powered(vp) ? Mode(vp) : Mcs51Op::None;
  (erase ? eraseMv : writeMv).push_back(vp.VccMv());
  if (us < (erase ? ErasePulseUs : ProgramPulseUs)) {
    ++shortPulses;
    return;
  }
  if (vp.VccMv() < WriteMv) {
    ++refused;
    return;
  }
  const int a = Address(vp);
  // A pulse whose kind does not match the mode, or whose address is out of range, changes nothing
  // and is not counted.
  if (erase && mode == Mcs51Op::ChipErase) {
    std::fill(cells.begin(), cells.end(), 0xFF);
    options = {0xFF, 0xFF};
    ++erases;
  } else if (!erase && mode == Mcs51Op::ProgramCode && InArea(a)) {
    ProgramCell(a);
  } else if (!erase && mode == Mcs51Op::WriteOptions && a >= 0 && a < 2) {
    options[static_cast<std::size_t>(a)] &= data_;
  }
}

void Stc89Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  // The pulses count while P3.1 is held low.
  const bool strobe = Level(vp, StrobePin) == 0;
  const bool programming = strobe && Level(vp, ProgramPin) == 1;
  const bool erasing = strobe && Level(vp, ErasePin) == 1;
  // One timer serves both pulses. For example, pin 12 rising under a low strobe at 1000 us and
  // falling at 1100 us calls Pulse(false, 100).
  if ((programming && !programming_) || (erasing && !erasing_)) since_ = vp.NowUs();
  if (programming_ && !programming) Pulse(vp, false, vp.NowUs() - since_);
  if (erasing_ && !erasing) Pulse(vp, true, vp.NowUs() - since_);
  programming_ = programming;
  erasing_ = erasing;
}

void Stc89Chip::BeforeReply(VirtualProgrammer& vp, int size) {
  // Records VCC only for powered 256-byte replies, before the base fills the reply.
  if (size == Mcs51Bits::BlockSize && Powered(vp)) readMv.push_back(vp.VccMv());
  Mcs51Chip::BeforeReply(vp, size);
}

// --- STC89LE5xAD/X2 --------------------------------------------------------------------

Stc89leChip::Stc89leChip(const std::string& name, int size, std::array<std::uint8_t, 2> idBytes)
    : Mcs51Chip(Stc89leSpec(name, size)), id(idBytes) {}

// For example, latch 0x20 with pin 12 high gives 0x420.
int Stc89leChip::LatchedAddress(const VirtualProgrammer& vp) const {
  int a = latch;
  for (int bit = 0; bit < 8; ++bit)
    if (Level(vp, 10 + bit)) a |= 1 << (8 + bit);
  return a;
}

std::uint8_t Stc89leChip::Driven(const VirtualProgrammer& vp) const {
  if (!Powered(vp)) return NoPowerByte;
  // P2.4 high: the chip leaves the data port to the pull-ups.
  if (Level(vp, ReadPin)) return 0xFF;
  const int a = LatchedAddress(vp);
  switch (Mode(vp)) {
    // ID byte 0 answers only at address 0 and ID byte 1 only at address 1; other addresses read
    // 0xFF.
    case Mcs51Op::ReadCode: return a < spec.size ? cells[static_cast<std::size_t>(a)] : 0xFF;
    case Mcs51Op::ReadOptions: return a < 2 ? options[static_cast<std::size_t>(a)] : 0xFF;
    case Mcs51Op::ReadId0: return a == 0 ? id[0] : 0xFF;
    case Mcs51Op::ReadId1: return a == 1 ? id[1] : 0xFF;
    default: return 0xFF;
  }
}

void Stc89leChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  // The latch follows the data byte on every command while the latch pin stays high.
  if (Level(vp, LatchPin)) latch = data_;
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) vp.Sample(Driven(vp));
  const Mcs51Op mode = Powered(vp) ? Mode(vp) : Mcs51Op::None;
  const int program = Level(vp, ProgramPin), erase = Level(vp, ErasePin);
  // Program pulses are timed from pin 12 rising to falling. Erase is timed from pin 13 falling to
  // its rise, and it acts at that rise in ChipErase mode.
  if ((program && !program_) || (!erase && erase_)) since_ = vp.NowUs();
  const long long us = vp.NowUs() - since_;
  if (!program && program_) {
    const int a = LatchedAddress(vp);
    // A short program pulse is counted whatever the mode.
    if (us < ProgramPulseUs) {
      ++shortPulses;
    } else if (mode == Mcs51Op::ProgramCode) {
      ProgramCell(a);
    } else if (mode == Mcs51Op::WriteOptions && a < 2) {
      options[static_cast<std::size_t>(a)] &= data_;
    }
  }
  if (erase && !erase_ && mode == Mcs51Op::ChipErase) {
    if (us < ErasePulseUs) {
      ++shortPulses;
    } else {
      std::fill(cells.begin(), cells.end(), 0xFF);
      options = {0xFF, 0xFF};
      ++erases;
    }
  }
  program_ = program;
  erase_ = erase;
}

namespace {

// Signature byte 0 is shared by the family, and byte 1 is the part code. The adapter move is made
// on the chip's own spec after construction.
std::shared_ptr<Mcs51Chip> MakeStc89(const char* name, int ap, int isp, int end, std::uint8_t part, bool plcc) {
  auto chip = std::make_shared<Stc89Chip>(name, ap, isp, end, std::array<std::uint8_t, 2>{Stc89SignatureByte0, part});
  if (plcc) MoveToPlcc44(chip->spec);
  return chip;
}

std::shared_ptr<Mcs51Chip> MakeStc89le(const char* name, int size, std::uint8_t part, bool plcc) {
  auto chip = std::make_shared<Stc89leChip>(name, size, std::array<std::uint8_t, 2>{Stc89leIdByte0, part});
  if (plcc) MoveToPlcc44(chip->spec);
  return chip;
}

// Erased parts; "p44": on the 44-pin adapter.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("stc89c51rc", [](VirtualProgrammer& vp) { Place(vp, MakeStc89("STC89C51RC", 0x1000, 0x2C00, 0x3BFF, 0x51, false)); }) &&
    RegisterSocketChip("stc89c52rc", [](VirtualProgrammer& vp) { Place(vp, MakeStc89("STC89C52RC", 0x2000, 0x2C00, 0x3BFF, 0x52, false)); }) &&
    RegisterSocketChip("stc89c52rcp44", [](VirtualProgrammer& vp) { Place(vp, MakeStc89("STC89C52RC", 0x2000, 0x2C00, 0x3BFF, 0x52, true)); }) &&
    RegisterSocketChip("stc89c53rc", [](VirtualProgrammer& vp) { Place(vp, MakeStc89("STC89C53RC", 0x2C00, 0x2C00, 0x3BFF, 0x53, false)); }) &&
    RegisterSocketChip("stc89c54rc", [](VirtualProgrammer& vp) { Place(vp, MakeStc89("STC89C54RC+", 0x4000, 0xEC00, 0xFBFF, 0x54, false)); }) &&
    RegisterSocketChip("stc89c58rc", [](VirtualProgrammer& vp) { Place(vp, MakeStc89("STC89C58RC+", 0x8000, 0xEC00, 0xFBFF, 0x58, false)); }) &&
    RegisterSocketChip("stc89c516rc", [](VirtualProgrammer& vp) { Place(vp, MakeStc89("STC89C516RC+", 0xEC00, 0xEC00, 0xFBFF, 0x5F, false)); }) &&
    RegisterSocketChip("stc89le51adx2", [](VirtualProgrammer& vp) { Place(vp, MakeStc89le("STC89LE51AD/X2", 0x1000, 0x51, false)); }) &&
    RegisterSocketChip("stc89le52adx2", [](VirtualProgrammer& vp) { Place(vp, MakeStc89le("STC89LE52AD/X2", 0x2000, 0x52, false)); }) &&
    RegisterSocketChip("stc89le52adx2p44", [](VirtualProgrammer& vp) { Place(vp, MakeStc89le("STC89LE52AD/X2", 0x2000, 0x52, true)); }) &&
    RegisterSocketChip("stc89le54adx2", [](VirtualProgrammer& vp) { Place(vp, MakeStc89le("STC89LE54AD/X2", 0x4000, 0x54, false)); }) &&
    RegisterSocketChip("stc89le58adx2", [](VirtualProgrammer& vp) { Place(vp, MakeStc89le("STC89LE58AD/X2", 0x8000, 0x58, false)); }) &&
    RegisterSocketChip("stc89le516adx2", [](VirtualProgrammer& vp) { Place(vp, MakeStc89le("STC89LE516AD/X2", 0x10000, 0x5F, false)); }) &&
    RegisterSocketChip("stc89le516x2", [](VirtualProgrammer& vp) { Place(vp, MakeStc89le("STC89LE516X2", 0x10000, 0x6F, false)); });

}  // namespace
}  // namespace sim
