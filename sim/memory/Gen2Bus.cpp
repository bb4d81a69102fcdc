/*
 * Provides the gen-2 bus that the gen-2 chip models share: the design's block-read, status and
 * program commands, the 24-bit address held in three programmer registers, and the Gen2Chip base
 * class. Each handler finds the first Gen2Chip in the socket, calls its virtual ReadUnit,
 * StatusByte or Program, and steps the address register where the command reads or programs.
 * Gen2Chip::OnCommand tracks power and the control lines. A cycle code becomes a BusCycle call,
 * and a bus word followed by a rising strobe becomes one StrobeWord at the current address. Cells
 * are bytes, and a 16-bit unit occupies two of them, low byte first.
 */
#include "sim/memory/Gen2Bus.h"

#include "protocol/CommandBytes.h"

namespace sim {
namespace {

void ReadBlocks(VirtualProgrammer& vp, const Command& c) {
  // The byte count does not depend on width; a 16-bit chip gives two bytes per address, so the
  // address advances half as far as on an 8-bit chip.
  const int bytes = c.arg(0) * Gen2Bits::ReadUnit;
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(bytes));
  int a = Gen2Address(vp);
  Gen2Chip* chip = Gen2ChipIn(vp);
  // An empty socket reads as 8-bit units of 0xFF.
  const int unitBytes = chip && chip->width == 16 ? 2 : 1;
  for (int i = 0; i < bytes; i += unitBytes, ++a) {
    const unsigned v = chip ? chip->ReadUnit(vp, a) : 0xFFFF;
    data.push_back(static_cast<std::uint8_t>(v & 0xFF));
    if (unitBytes == 2) data.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // The address after the last unit is written back, so the next block read continues where this
  // one ended.
  SetGen2Address(vp, a);
  vp.QueueRead(data);
}

Handler ProgramThenAdvance(Gen2Program kind) {
  return [kind](VirtualProgrammer& vp, const Command& c) {
    const int a = Gen2Address(vp);
    const bool word = kind == Gen2Program::Word || kind == Gen2Program::CommandSetWord;
    // Word commands carry the low byte first and the high byte second.
    const unsigned value = word ? c.arg(0) | (static_cast<unsigned>(c.arg(1)) << 8) : c.arg(0);
    if (Gen2Chip* chip = Gen2ChipIn(vp)) chip->Program(vp, a, value, kind);
    // The address advances even with an empty socket or a refused program, so the host's address
    // sequence stays consistent.
    SetGen2Address(vp, a + 1);
  };
}

void DeclareGen2(Vocabulary& v) {
  v.Take(Gen2Bits::CommandLength, Gen2Bits::IsSample);
  v.Command(Gen2Bits::ReadBlocks, 2, ReadBlocks);
  v.Sample(Gen2Bits::Status, 1, [](VirtualProgrammer& vp, const Command&) {
    const Gen2Chip* chip = Gen2ChipIn(vp);
    vp.Sample(chip ? chip->StatusByte(vp) : 0xFF);
  });
  v.Command(Gen2Bits::ProgramWord, 3, ProgramThenAdvance(Gen2Program::Word));
  v.Command(Gen2Bits::ProgramByte, 2, ProgramThenAdvance(Gen2Program::Byte));
  v.Command(Gen2Bits::CommandWord, 3, ProgramThenAdvance(Gen2Program::CommandSetWord));
  v.Command(Gen2Bits::CommandByte, 2, ProgramThenAdvance(Gen2Program::CommandSetByte));
}

namespace gen2bus {
// The contact-check bitstream of the older models: the firmware's own commands.
[[maybe_unused]] const bool declared =
    RegisterDesign(kGen2Design, DeclareGen2) && RegisterDesign("chkpin", [](Vocabulary&) {});
}  // namespace gen2bus

int Register(const VirtualProgrammer& vp, int reg) {
  // A register never written holds a negative value and reads as 0.
  const int v = vp.registers[static_cast<std::size_t>(reg)];
  return v < 0 ? 0 : v;
}

}  // namespace

bool RegisterGen2Design(const std::string& design) {
  return RegisterDesign(design, [](Vocabulary& v) { v.Include(kGen2Design); });
}

int Gen2Address(const VirtualProgrammer& vp) {
  // Low, middle and high registers form one 24-bit address: 0x34, 0x12 and 0x05 give 0x051234.
  return Register(vp, Gen2Bits::AddressLow) | (Register(vp, Gen2Bits::AddressMid) << 8) |
         (Register(vp, Gen2Bits::AddressHigh) << 16);
}

void SetGen2Address(VirtualProgrammer& vp, int address) {
  vp.registers[Gen2Bits::AddressLow] = address & 0xFF;
  vp.registers[Gen2Bits::AddressMid] = (address >> 8) & 0xFF;
  vp.registers[Gen2Bits::AddressHigh] = (address >> 16) & 0xFF;
}

Gen2Chip* Gen2ChipIn(VirtualProgrammer& vp) {
  for (auto& m : vp.socket)
    if (auto* chip = dynamic_cast<Gen2Chip*>(m.get())) return chip;
  return nullptr;
}

Gen2Chip::Gen2Chip(Gen2Pins p, int w, int size)
    : pins(p), width(w), cells(static_cast<std::size_t>(size), 0xFF), size_(size) {
  lines.fill(1);
}

unsigned Gen2Chip::UnitAt(int address) const {
  // Addresses wrap modulo Units(). On a 16-bit chip, unit 3 is cells 6 (low byte) and 7 (high
  // byte).
  const int a = address % Units();
  if (width == 8) return cells[static_cast<std::size_t>(a)];
  return cells[static_cast<std::size_t>(2 * a)] | (static_cast<unsigned>(cells[static_cast<std::size_t>(2 * a + 1)]) << 8);
}

void Gen2Chip::SetUnit(int address, unsigned value) {
  const int a = address % Units();
  if (width == 8) {
    cells[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(value);
    return;
  }
  cells[static_cast<std::size_t>(2 * a)] = static_cast<std::uint8_t>(value & 0xFF);
  cells[static_cast<std::size_t>(2 * a + 1)] = static_cast<std::uint8_t>(value >> 8);
}

bool Gen2Chip::Powered(const VirtualProgrammer& vp) const {
  // Power needs VCC on the chip's pin at 2700 mV or more; no upper limit is checked.
  if (vp.VccPin() != pins.vcc || vp.VccMv() < 2700) return false;
  // The 3900 grounds the pair of code 100 with pin 11 and then pin 30 | 0x80.
  if (pins.gnd == 100 && vp.model == 3900) return vp.GndPin() == (30 | 0x80);
  return vp.GndPin() == pins.gnd;
}

bool Gen2Chip::HighVoltageOn(const VirtualProgrammer& vp, int pin) const {
  // Pin 0 means the chip has no such pin. Bit 7 of the programmer's VPP pin is masked off, and
  // anything from 11500 mV up counts.
  return pin != 0 && (vp.VppPin() & 0x7F) == pin && vp.VppMv() >= 11500;
}

bool Gen2Chip::ReadState(const VirtualProgrammer& vp) const { return Powered(vp) && !Line(2) && !Line(3); }

bool Gen2Chip::WriteState(const VirtualProgrammer& vp) const { return Powered(vp) && !Line(2) && Line(3); }

void Gen2Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const bool powered = Powered(vp);
  // Only the edge from powered to unpowered calls PowerLost.
  if (wasPowered_ && !powered) PowerLost();
  wasPowered_ = powered;
  if (c.kind != Command::Normal || !vp.Speaks(kGen2Design)) return;
  if (c.op() == Gen2Bits::BusWord) {
    wordOnBus_ = true;
    busWord_ = c.arg(0) | (static_cast<unsigned>(c.arg(1)) << 8);
    return;
  }
  if (c.op() != Cmd::WriteRegister || c.arg(0) != Gen2Bits::Lines) return;
  const int v = c.arg(1);
  // A cycle code in the low nibble, with the line-on bit clear, carries the cycle number in the
  // bits above it. It is logged in cycles even when the chip is not in the write state.
  if ((v & 0x0F) == Gen2Bits::CycleCode && (v & Gen2Bits::LineOn) == 0) {
    cycles.push_back(v >> 4);
    // A cycle's own strobe follows it; the bus word is the cycle's, not a pending one.
    wordOnBus_ = false;
    if (WriteState(vp)) BusCycle(vp, v >> 4);
    return;
  }
  const int line = v & 0x7F;
  if (line >= 8) return;
  const int level = (v & Gen2Bits::LineOn) ? 1 : 0;
  // Lines start high, so the first strobe needs a low before its rise counts.
  const bool rising = line == Gen2Bits::StrobeLine && level == 1 && lines[static_cast<std::size_t>(line)] == 0;
  lines[static_cast<std::size_t>(line)] = level;
  if (rising && wordOnBus_) {
    wordOnBus_ = false;
    // The bus word is used up even when the chip is not in the write state, so a later strobe does
    // not write it.
    if (!WriteState(vp)) return;
    ++strobes;
    StrobeWord(vp, Gen2Address(vp), busWord_);
  }
}

bool Gen2Chip::Contacts(int pin) const {
  return pin >= 1 && pin <= 48 && ((pins.legs >> (pin - 1)) & 1) != 0;
}

}  // namespace sim
