/*
 * Simulates a 16-bit EPROM on the gen-2 bus and registers the bitstream commands its designs add:
 * an ID read and a step close that moves the gen-2 address on by one. The designs and one socket
 * chip are registered while static objects are initialized. Eprom16Chip::OnCommand lets Gen2Chip
 * track power and lines first. It then latches a bus word, times the low pulse on the chip's pulse
 * line, and on the pulse's rising edge ANDs the latched word into the cell at the current address.
 */
#include "sim/memory/Eprom16Chip.h"

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// Returns the first socket model that is an Eprom16Chip, or null when the socket holds none.
Eprom16Chip* EpromIn(VirtualProgrammer& vp) {
  for (auto& m : vp.socket)
    if (auto* chip = dynamic_cast<Eprom16Chip*>(m.get())) return chip;
  return nullptr;
}

// The EPROM bitstreams: the gen-2 bus, the ID cycle and the step's close.
void DeclareEprom(Vocabulary& v) {
  v.Include(kGen2Design);
  v.Command(Gen2Bits::EpromIdRead, 1, [](VirtualProgrammer& vp, const Command&) {
    const Eprom16Chip* chip = EpromIn(vp);
    // With no EPROM in the socket, the ID cycle still answers 1024 bytes of 0xFF, so the host
    // reads the same length either way.
    vp.QueueRead(chip ? chip->IdBlock(vp) : std::vector<std::uint8_t>(1024, 0xFF));
  });
  // This handler only moves the address on; Eprom16Chip::OnCommand also checks for this command
  // and clears its latch.
  v.Command(Gen2Bits::EpromStepEnd, 1,
            [](VirtualProgrammer& vp, const Command&) { SetGen2Address(vp, Gen2Address(vp) + 1); });
}

namespace eprom16chip {
[[maybe_unused]] const bool declared = [] {
  for (const char* name : {"m27c160dip42", "at27c2048dip40", "at27c4096dip40", "at27c2048p44", "at27c4096p44",
                           "m27c322dip42", "m27v320sop44"})
    RegisterDesign(name, DeclareEprom);
  return true;
}();

// For BURNIX_SOCKET: a 27C4096 in DIP40 (row 3), erased.
[[maybe_unused]] const bool placed = RegisterSocketChip("27c4096-dip40", [](VirtualProgrammer& vp) {
  Place(vp, std::make_shared<Eprom16Chip>(Gen2Pins{40, 100, 1, 0, 0, 0xFFFFFFFFFFULL}, 0x80000, 2, 0x1E, 0xF4));
});
}  // namespace eprom16chip

}  // namespace

Eprom16Chip::Eprom16Chip(Gen2Pins p, int size, int line, unsigned mfr, unsigned device)
    : Gen2Chip(p, 16, size),
      pulseLine(line),
      mfrCode(static_cast<std::uint8_t>(mfr)),
      deviceCode(static_cast<std::uint8_t>(device)) {}

unsigned Eprom16Chip::ReadUnit(const VirtualProgrammer& vp, int address) {
  if (!ReadState(vp)) return 0xFFFF;
  return UnitAt(address);
}

std::vector<std::uint8_t> Eprom16Chip::IdBlock(const VirtualProgrammer& vp) const {
  std::vector<std::uint8_t> block(1024, 0xFF);
  if (Powered(vp)) {
    block[0] = mfrCode;
    block[1] = deviceCode;
  }
  return block;
}

void Eprom16Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // The level before the base class applies this command; comparing it with the level afterwards
  // finds the edges.
  const int before = Line(pulseLine);
  Gen2Chip::OnCommand(vp, c);
  // The base class has already run for every command, so power loss and line levels stay current
  // even when the program logic is skipped.
  if (c.kind != Command::Normal || !vp.Speaks(kGen2Design)) return;
  if (c.op() == Gen2Bits::BusWord) {
    word_ = c.arg(0) | (static_cast<unsigned>(c.arg(1)) << 8);
    latched_ = true;
    return;
  }
  if (c.op() == Gen2Bits::EpromStepEnd) latched_ = false;
  const int after = Line(pulseLine);
  // A falling edge starts the timing. A rising edge with a recorded start ends it: a fall at 1000
  // µs and a rise at 1060 µs give a width of 60, which passes the default minimum of 50; a width
  // of 40 counts as refused.
  if (before == 1 && after == 0) pulseStart_ = vp.NowUs();
  if (before != 0 || after != 1 || pulseStart_ < 0) return;
  const long long width = vp.NowUs() - pulseStart_;
  pulseStart_ = -1;
  // Only a pulse with a word on the bus is a program step (the pulse line
  // also selects the chip for reads).
  if (!latched_) return;
  // VPP counts only if the chip has a VPP pin, the programmer's VPP pin with bit 7 masked matches
  // it, and the voltage equals vppMv exactly.
  const bool vpp = pins.vpp != 0 && (vp.VppPin() & 0x7F) == pins.vpp && vp.VppMv() == vppMv;
  if (!Powered(vp) || !vpp || width < minPulseUs) {
    ++refused;
    return;
  }
  const int a = Gen2Address(vp);
  // Programming only clears bits: an erased 0xFFFF cell given 0x12F0 becomes 0x12F0, and a later
  // 0xFF0F leaves 0x1200.
  SetUnit(a, UnitAt(a) & word_);
  ++programmed;
}

}  // namespace sim
