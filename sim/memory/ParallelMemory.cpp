/*
 * Models the parallel memory chips that sit in the simulated 40-pin socket under the base
 * bitstream. The base design's block read and data sample find the first ParallelMemory in the
 * socket and ask it for bytes. ParallelMemory turns latch ports, pin levels and the address-step
 * counter into an address. It passes the command-cycle and strobe write cycles to each subclass's
 * Write. The subclasses add the chip behaviour: the JEDEC flash command state machine, the
 * page-write flash's page buffer (committed lazily whenever a read or command calls Settle), EPROM
 * program pulses timed between pin edges, and static RAM strobes with loss of contents on
 * power-down.
 */
#include "sim/memory/ParallelMemory.h"

#include <algorithm>

#include "protocol/CommandBytes.h"

namespace sim {
namespace {

namespace parallelmemory {
constexpr int kBlock = BaseBits::BlockSize;
}  // namespace parallelmemory

// Mirrors the bit order (bit k goes to bit 7-k), because latch port 1 carries the low address byte
// reversed: 0x01 becomes 0x80, 0x06 becomes 0x60.
std::uint8_t Reverse(std::uint8_t v) {
  std::uint8_t r = 0;
  for (int k = 0; k < 8; ++k)
    if (v & (1 << k)) r |= static_cast<std::uint8_t>(1 << (7 - k));
  return r;
}

// Returns the first socket model that is a ParallelMemory, or nullptr when there is none; the
// commands below then answer as if the socket were empty.
ParallelMemory* ChipIn(VirtualProgrammer& vp) {
  for (auto& m : vp.socket)
    if (auto* chip = dynamic_cast<ParallelMemory*>(m.get())) return chip;
  return nullptr;
}

}  // namespace

// Entry k of highAddressPins is address bit 8+k, so these 11 pins give A8 to A18 and a 512 KB
// reach; a9 is pin 30, the list's second entry.
ParallelPinMap Jedec32PinMap() {
  ParallelPinMap m;
  m.highAddressPins = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 5};
  m.ce = 26;
  m.oe = 28;
  m.we = 35;
  m.vcc = 36;
  m.gnd = 20;
  m.a9 = 30;
  m.a0 = 16;
  m.a1 = 15;
  return m;
}

ParallelPinMap PageWrite28PinMap() {
  ParallelPinMap m;
  // Seven pins give A8 to A14, 32 KB; pins = 28 makes Contacts cover socket pins 7 to 34.
  m.highAddressPins = {31, 30, 27, 29, 8, 32, 33};
  m.ce = 26;
  m.oe = 28;
  m.we = 7;
  m.vcc = 34;
  m.gnd = 20;
  m.a9 = 30;
  m.pins = 28;
  return m;
}

ParallelPinMap Eprom27PinMap(int pins) {
  ParallelPinMap m;
  m.highAddressPins = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 35, 5};
  m.ce = 26;
  m.oe = 28;
  m.we = 0;
  // VCC sits on the top-right leg: 24 legs put it on pin 32, 28 on 34, 32 on 36. Address masks off
  // the pins above the chip's size.
  m.vcc = 20 + pins / 2;
  m.gnd = 20;
  m.a9 = 30;
  m.pins = pins;
  return m;
}

void InstallBaseBitstream(VirtualProgrammer& vp) { vp.UseDesign(kBaseDesign); }

namespace {

void DeclareBase(Vocabulary& v) {
  v.Take(BaseBits::CommandLength, BaseBits::IsSample);
  // The block read answers 1024 bytes whatever is in the socket: an empty
  // socket reads as a floating bus.
  v.Command(BaseBits::ReadBlock1K, 1, [](VirtualProgrammer& box, const Command&) {
    std::vector<std::uint8_t> block(parallelmemory::kBlock, 0xFF);
    if (ParallelMemory* chip = ChipIn(box)) {
      // The start includes the address steps, and ReadAt masks each address, so a block that runs
      // past the chip's end wraps to address 0.
      const int start = chip->Address(box);
      chip->blockReads.push_back(start);
      for (int i = 0; i < parallelmemory::kBlock; ++i)
        block[static_cast<std::size_t>(i)] = chip->ReadAt(box, start + i);
    }
    box.QueueRead(block);
  });
  v.Sample(BaseBits::DataSample, 1, [](VirtualProgrammer& box, const Command&) {
    if (ParallelMemory* chip = ChipIn(box)) box.Sample(chip->DataSample(box));
  });
}

namespace parallelmemory {
// The registration runs during static initialisation of this file; the second design takes over
// the base vocabulary whole.
[[maybe_unused]] const bool declared =
    RegisterDesign(kBaseDesign, DeclareBase) &&
    RegisterDesign("vela3100at51plcc44", [](Vocabulary& v) { v.Include(kBaseDesign); });
}  // namespace parallelmemory

}  // namespace

ParallelMemory::ParallelMemory(ParallelPinMap pinMap, int size)
    : map(std::move(pinMap)), cells(static_cast<std::size_t>(size), 0xFF) {}

// Any pin routed to VPP, VCC or the high voltage reads high whatever was driven on it. Pin 0 (a
// map with no WE#), pins above 48 and GND read low.
int ParallelMemory::Level(const VirtualProgrammer& vp, int pin) const {
  if (pin <= 0 || pin > 48) return 0;
  if (vp.GndPin() == pin) return 0;
  if (vp.VppPin() == pin || vp.VccPin() == pin || vp.HvPin() == pin) return 1;
  return vp.driven[static_cast<std::size_t>(pin)] == 1 ? 1 : 0;
}

int ParallelMemory::Address(const VirtualProgrammer& vp) const {
  // A port never written (negative) gives low byte 0. stepped is added after the high bits, so it
  // carries: 0x00FF plus 1 step gives 0x0100. The mask assumes a power-of-two size: on 32 KB,
  // 0x7FFF plus 1 wraps to 0.
  int a = vp.ports[1] < 0 ? 0 : Reverse(static_cast<std::uint8_t>(vp.ports[1]));
  for (std::size_t bit = 0; bit < map.highAddressPins.size(); ++bit)
    if (Level(vp, map.highAddressPins[bit])) a |= 1 << (8 + bit);
  return (a + stepped) & static_cast<int>(cells.size() - 1);
}

bool ParallelMemory::Powered(const VirtualProgrammer& vp) const {
  // VCC has to be routed to the chip's own VCC pin at 2.5 V or more, and GND to its ground pin.
  return vp.VccPin() == map.vcc && vp.VccMv() >= 2500 && vp.GndPin() == map.gnd;
}

bool ParallelMemory::Selected(const VirtualProgrammer& vp) const { return !Level(vp, map.ce); }

bool ParallelMemory::OutputEnabled(const VirtualProgrammer& vp) const { return !Level(vp, map.oe); }

bool ParallelMemory::IdMode(const VirtualProgrammer& vp) const {
  return map.a9 != 0 && vp.VppPin() == map.a9 && vp.VppMv() >= 11500;
}

std::uint8_t ParallelMemory::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp) || !Selected(vp) || !OutputEnabled(vp)) return 0xFF;
  // While the internal write cycle runs, every address reads the polling pattern instead of a
  // cell.
  if (cycle.Busy(vp)) return cycle.Poll();
  const int a = address & static_cast<int>(cells.size() - 1);
  if (IdMode(vp)) {
    // In ID mode only the low byte of the address counts: 0 gives the manufacturer code, 1 the
    // device code, 2 the protect code, and all others read 0xFF.
    switch (a & 0xFF) {
      case 0: return mfrCode;
      case 1: return deviceCode;
      case 2: return protectCode;
      default: return 0xFF;
    }
  }
  return cells[static_cast<std::size_t>(a)];
}

bool ParallelMemory::Writable(const VirtualProgrammer& vp) const { return Powered(vp) && !OutputEnabled(vp); }

std::uint8_t ParallelMemory::DataSample(const VirtualProgrammer& vp) const {
  // The detection reads the codes through the data port with A0 and A1
  // driven on their pins and the high voltage on A9.
  const bool supplied = vp.VccPin() == map.vcc && vp.GndPin() == map.gnd;
  if (!supplied || !IdMode(vp) || map.a0 == 0) return 0xFF;
  const bool a0 = vp.driven[static_cast<std::size_t>(map.a0)] == 1;
  const bool a1 = map.a1 != 0 && vp.driven[static_cast<std::size_t>(map.a1)] == 1;
  return a1 ? protectCode : (a0 ? deviceCode : mfrCode);
}

void ParallelMemory::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const std::uint8_t op = c.op();
  // This reset and the step come before the early return below, so any write to port 1 clears the
  // steps even when the command is no write cycle.
  if (op == Cmd::WritePort(1)) stepped = 0;
  if (op == BaseBits::AddressStep && vp.Speaks(kBaseDesign)) ++stepped;
  if (op != BaseBits::Cycle5555 && op != BaseBits::Cycle2AAA && op != BaseBits::WriteStrobe) return;
  if (!vp.Speaks(kBaseDesign) || !Writable(vp)) return;
  // Only the data strobe needs CE# low here; the 5555/2AAA command cycles need only power and OE#
  // high.
  if (op == BaseBits::WriteStrobe && !Selected(vp)) return;
  // A cycle refused by the running write cycle is lost and is not counted in writeCycles.
  if (!cycle.Accepts(vp)) return;
  ++writeCycles;
  switch (op) {
    case BaseBits::Cycle5555: Write(vp, 0x5555, c.arg(0)); break;
    case BaseBits::Cycle2AAA: Write(vp, 0x2AAA, c.arg(0)); break;
    default: Write(vp, Address(vp), static_cast<std::uint8_t>(vp.ports[2] < 0 ? 0xFF : vp.ports[2])); break;
  }
}

bool ParallelMemory::Contacts(int pin) const {
  // Legs are bottom-aligned: 32 legs touch socket pins 5 to 36, 28 legs 7 to 34, 24 legs 9 to 32.
  return pin >= 21 - map.pins / 2 && pin <= 20 + map.pins / 2;
}

JedecFlash::JedecFlash(ParallelPinMap pinMap, int size) : ParallelMemory(std::move(pinMap), size) {}

CommandSet JedecFlash::Takes() const {
  return CommandSet()
      .set(Cmd::WritePort(1))
      .set(BaseBits::AddressStep)
      .set(BaseBits::Cycle5555)
      .set(BaseBits::Cycle2AAA)
      .set(BaseBits::WriteStrobe);
}

// step_ 0 waits for AA at 5555, 1 for 55 at 2AAA, and 2 reads the command. Any mismatch returns to
// 0 and disarms a pending erase. Because of the 0x7FFF mask, 0xD555 also counts as 5555.
void JedecFlash::Write(VirtualProgrammer& vp, int address, std::uint8_t data) {
  const int a = address & 0x7FFF;
  // The command decoder sees only the low 15 address bits.
  switch (step_) {
    case 0: step_ = (a == 0x5555 && data == 0xAA) ? 1 : 0; return;
    case 1: step_ = (a == 0x2AAA && data == 0x55) ? 2 : 0; return;
    case 2:
      if (a == 0x5555 && data == 0xA0 && !eraseArmed_) {
        step_ = 3;
      } else if (a == 0x5555 && data == 0x80 && !eraseArmed_) {
        // The erase stays armed while step_ restarts, so the second AA 55 and then 10 complete AA
        // 55 80 AA 55 10.
        eraseArmed_ = true;
        step_ = 0;
      } else if (a == 0x5555 && data == 0x10 && eraseArmed_) {
        // The chip erase skips protected cells, so a boot sector keeps its bytes unless the
        // unprotect voltage is on.
        for (std::size_t i = 0; i < cells.size(); ++i)
          if (!Protected(vp, static_cast<int>(i))) cells[i] = 0xFF;
        ++erases;
        cycle.Start(vp, eraseUs, 0x00);
        eraseArmed_ = false;
        step_ = 0;
      } else {
        eraseArmed_ = false;
        step_ = 0;
      }
      return;
    case 3: {
      const int at = address & static_cast<int>(cells.size() - 1);
      step_ = 0;
      if (Protected(vp, at)) {
        ++refusedWrites;
        return;
      }
      // AND-ing can only clear bits: a cell at 0xF0 programmed with 0x0F reads 0x00 until it is
      // erased.
      cells[static_cast<std::size_t>(at)] &= data;
      ++programmed;
      if (lowestProgrammed < 0 || at < lowestProgrammed) lowestProgrammed = at;
      if (at > highestProgrammed) highestProgrammed = at;
      cycle.Start(vp, programUs, data);
      step_ = 0;
      return;
    }
  }
}

bool JedecFlash::Protected(const VirtualProgrammer& vp, int address) const {
  // The unprotect voltage on its pin overrides every protected sector at once.
  if (unprotectPin != 0 && vp.VppPin() == unprotectPin && vp.VppMv() >= 11500) return false;
  for (const Sector& s : protectedSectors)
    if (address >= s.first && address <= s.last) return true;
  return false;
}

std::shared_ptr<JedecFlash> MakeBootBlockFlash(ParallelPinMap map, int size, bool top) {
  auto chip = std::make_shared<JedecFlash>(std::move(map), size);
  constexpr int kBoot = 16 * 1024;
  // A top boot block on a 128 KB chip covers 0x1C000 to 0x1FFFF; a bottom one covers 0 to 0x3FFF.
  // protectCode 0x01 answers at ID address 2.
  chip->protectedSectors.push_back(top ? JedecFlash::Sector{size - kBoot, size - 1} : JedecFlash::Sector{0, kBoot - 1});
  chip->unprotectPin = 5;
  chip->protectCode = 0x01;
  return chip;
}

// --- page-write flash ------------------------------------------------------------------

PageWriteFlash::PageWriteFlash(ParallelPinMap pinMap, int size, int page)
    : ParallelMemory(std::move(pinMap), size), pageSize(page) {}

std::uint8_t PageWriteFlash::ReadAt(const VirtualProgrammer& vp, int address) const {
  // Settles first so that a page whose load window is over is written before this read sees the
  // cells.
  Settle(vp);
  if (Powered(vp) && Selected(vp) && OutputEnabled(vp) && vp.NowUs() < busyUntil_) {
    // DQ6 toggles while the page or erase is written.
    return cycle.Poll();
  }
  return ParallelMemory::ReadAt(vp, address);
}

void PageWriteFlash::Settle(const VirtualProgrammer& vp) const {
  const long long now = vp.NowUs();
  if (pageOpen_) {
    // A page opened by WE#-held loads waits for WE# to rise as well as for the window. With a 150
    // µs window and a last load at 1000, it stays open at 1149 and is written at 1150.
    const bool weHigh = !heldByWe_ || Level(vp, map.we) == 1;
    if (weHigh && now - lastLoadUs_ >= loadWindowUs) Commit();
  } else if (commandOpened_ && now - commandUs_ >= loadWindowUs) {
    // An SDP command that no byte followed: its write ends with nothing to write.
    commandOpened_ = false;
  }
}

void PageWriteFlash::Commit() const {
  pageOpen_ = false;
  // Settle calls Commit from const reads, hence the cast to reach the counters and cells.
  auto& self = const_cast<PageWriteFlash&>(*this);
  if (sdp && !commandOpened_) {
    ++self.refusedPages;
    loaded_.clear();
    return;
  }
  commandOpened_ = false;
  // The whole page is erased first, so bytes that were not loaded read 0xFF. The loaded bytes are
  // applied in order, so the last load to an address wins.
  for (int i = 0; i < pageSize; ++i) self.cells[static_cast<std::size_t>(pageBase_ + i)] = 0xFF;
  for (const auto& [a, d] : loaded_) self.cells[static_cast<std::size_t>(a)] = d;
  loaded_.clear();
  ++self.pagesWritten;
  self.pageStarts.push_back(pageBase_);
  // The busy time counts from the nominal end of the window, not from when Commit runs: last load
  // 1000, window 150, write 9000 gives busy until 10150.
  busyUntil_ = lastLoadUs_ + loadWindowUs + pageWriteUs;
}

void PageWriteFlash::Load(VirtualProgrammer& vp, int address, std::uint8_t data, bool heldByWe) {
  Settle(vp);
  if (vp.NowUs() < busyUntil_) return;  // a load during the write cycle is lost
  const int a = address & static_cast<int>(cells.size() - 1);
  // Assumes a power-of-two pageSize: with 128-byte pages, 0x1234 falls in the page at 0x1200. A
  // load to another page writes the open one first.
  const int base = a & ~(pageSize - 1);
  if (pageOpen_ && base != pageBase_) Commit();
  if (!pageOpen_) {
    pageOpen_ = true;
    pageBase_ = base;
    heldByWe_ = heldByWe;
  }
  loaded_.emplace_back(a, data);
  lastLoadUs_ = vp.NowUs();
}

void PageWriteFlash::Write(VirtualProgrammer& vp, int address, std::uint8_t data) {
  // A data byte breaks off any partly entered command sequence.
  step_ = 0;
  Load(vp, address, data, false);
}

void PageWriteFlash::Cycle(VirtualProgrammer& vp, int a, std::uint8_t data) {
  // The command cycles at 0x5555 and 0x2AAA.
  switch (step_) {
    case 0:
      if (a == 0x5555 && data == 0xAA) step_ = 1;
      return;
    case 1:
      step_ = 0;
      if (a == 0x2AAA && data == 0x55) step_ = 2;
      return;
    case 2:
      step_ = 0;
      if (a != 0x5555) return;
      // A0 and the SDP-off 20 each open a write window; if no byte follows within loadWindowUs,
      // Settle closes it again.
      if (data == 0xA0 && !eraseArmed_) {
        sdp = true;
        commandOpened_ = true;
        commandUs_ = vp.NowUs();
      } else if (data == 0x80 && !eraseArmed_) {
        eraseArmed_ = true;
      } else if (data == 0x20 && eraseArmed_) {
        sdp = false;
        eraseArmed_ = false;
        commandOpened_ = true;
        commandUs_ = vp.NowUs();
      } else if (data == 0x10 && eraseArmed_) {
        // The 10 erase clears every cell and, unlike JedecFlash, checks no protection.
        std::fill(cells.begin(), cells.end(), 0xFF);
        ++erases;
        eraseArmed_ = false;
        busyUntil_ = vp.NowUs() + eraseUs;
      } else {
        eraseArmed_ = false;
      }
      return;
  }
}

void PageWriteFlash::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // This override does not call ParallelMemory::OnCommand, so the address steps go to counter_
  // instead of stepped.
  if (c.kind != Command::Normal || !vp.Speaks(kBaseDesign)) return;
  const std::uint8_t op = c.op();
  const auto port2 = [&] { return static_cast<std::uint8_t>(vp.ports[2] < 0 ? 0xFF : vp.ports[2]); };
  if (op == Cmd::WritePort(1)) {
    counter_ = 0;  // setting the address loads the counter
  } else if (op == BaseBits::AddressStep) {
    ++counter_;
  } else if (op == BaseBits::Cycle5555 || op == BaseBits::Cycle2AAA) {
    if (Writable(vp)) Cycle(vp, op == BaseBits::Cycle5555 ? 0x5555 : 0x2AAA, c.arg(0));
  } else if (op == BaseBits::WriteStrobe) {
    if (Writable(vp) && Selected(vp)) Write(vp, Address(vp) + counter_, port2());
  } else if (op == BaseBits::WriteStrobe7) {
    if (Writable(vp) && Selected(vp)) Load(vp, Address(vp) + counter_, port2(), false);
  } else if (op == BaseBits::PageLoad) {
    // The bitstream strobes CE# itself while the window holds WE# low.
    if (Powered(vp) && map.we != 0 && Level(vp, map.we) == 0) Load(vp, Address(vp) + counter_, c.arg(0), true);
    // The counter steps even when the load was ignored because the chip was unpowered or WE# was
    // not low.
    ++counter_;
  }
  if (hvErasePin != 0) {
    // The erase fires once, on the edge into the low condition; hvLow_ holds the previous state so
    // a held pulse does not erase again.
    const bool low = Powered(vp) && Selected(vp) && vp.VppPin() == map.oe && vp.VppMv() >= 11500 &&
                     Level(vp, hvErasePin) == 0;
    if (low && !hvLow_) {
      std::fill(cells.begin(), cells.end(), 0xFF);
      ++erases;
    }
    hvLow_ = low;
  }
  // Runs on every command, so a page whose window has passed gets written even when no read
  // follows.
  Settle(vp);
}

UvEprom::UvEprom(ParallelPinMap pinMap, int size, int pin, int mv, int pgm, bool activeHigh)
    : ParallelMemory(std::move(pinMap), size), vppPin(pin), vppMv(mv), pgmPin(pgm), pgmActiveHigh(activeHigh) {}

// The base OnCommand sends accepted strobes here, so they count as refused pulses.
void UvEprom::Write(VirtualProgrammer&, int, std::uint8_t) { ++refused; }

void UvEprom::OnCommand(VirtualProgrammer& vp, const Command& c) {
  ParallelMemory::OnCommand(vp, c);
  if (c.kind != Command::Normal || (c.op() != Cmd::PinHigh && c.op() != Cmd::PinLow) || c.arg(0) != pgmPin) return;
  // Only a change of state counts, so repeated edges in one direction are ignored; programming is
  // judged when the pulse ends.
  const bool active = (c.op() == Cmd::PinHigh) == pgmActiveHigh;
  if (active && !pulseActive_) {
    pulseActive_ = true;
    pulseStartUs_ = vp.NowUs();
  } else if (!active && pulseActive_) {
    pulseActive_ = false;
    Pulse(vp, vp.NowUs() - pulseStartUs_);
  }
}

bool UvEprom::ProgramConditions(const VirtualProgrammer& vp) const {
  // CE# must be low unless the program pin is CE itself; OE# high.
  const bool selected = map.ce == pgmPin || Selected(vp);
  return Powered(vp) && !OutputEnabled(vp) && selected && vp.Speaks(kBaseDesign);
}

void UvEprom::Pulse(VirtualProgrammer& vp, long long lengthUs) {
  // VPP must equal vppMv exactly, not merely reach it.
  if (!ProgramConditions(vp) || vp.VppPin() != vppPin || vp.VppMv() != vppMv) {
    ++refused;
    return;
  }
  const std::uint8_t data = static_cast<std::uint8_t>(vp.ports[2] < 0 ? 0xFF : vp.ports[2]);
  cells[static_cast<std::size_t>(Address(vp))] &= data;
  ++programmed;
  pulseUs.push_back(lengthUs);
}

ElectricEprom::ElectricEprom(ParallelPinMap pinMap, int size, int pin, int mv, int pgm, int erase)
    : UvEprom(std::move(pinMap), size, pin, mv, pgm), eraseMv(erase) {}

void ElectricEprom::Pulse(VirtualProgrammer& vp, long long lengthUs) {
  // The pin control's bit 7 (VPP on A9 as well) is kept by the larger models only.
  const bool onA9 = map.a9 != 0 && (vp.VppPin() & 0x7F) == map.a9;
  // The erase checks no CE# or OE# levels; a pulse with any other VPP falls through to normal
  // programming.
  if (onA9 && vp.VppMv() == eraseMv && Powered(vp) && vp.Speaks(kBaseDesign)) {
    Erase();
    ++erases;
    return;
  }
  UvEprom::Pulse(vp, lengthUs);
}

StaticRam::StaticRam(ParallelPinMap pinMap, int size, bool keeps)
    : ParallelMemory(std::move(pinMap), size), nonVolatile(keeps) {}

void StaticRam::Store(const VirtualProgrammer& vp) {
  // A store needs power, CE# low and OE# high; otherwise the strobe is dropped.
  if (!Powered(vp) || !Selected(vp) || OutputEnabled(vp)) return;
  cells[static_cast<std::size_t>(Address(vp))] = static_cast<std::uint8_t>(vp.ports[2] < 0 ? 0xFF : vp.ports[2]);
  ++writes;
}

void StaticRam::OnCommand(VirtualProgrammer& vp, const Command& c) {
  ParallelMemory::OnCommand(vp, c);
  if (c.kind != Command::Normal) return;
  const std::uint8_t op = c.op();
  const bool speaks = vp.Speaks(kBaseDesign);
  const int strobePin = op == BaseBits::WriteStrobe ? 35
                        : op == BaseBits::WriteStrobe33 ? 33
                        : op == BaseBits::WriteStrobe5 ? 5
                        : op == BaseBits::WriteStrobe7 ? 7 : 0;
  if (speaks && strobePin != 0 && strobePin == map.we) Store(vp);
  if ((op == Cmd::PinLow || op == Cmd::PinHigh) && c.arg(0) == map.we) {
    if (op == Cmd::PinLow) weLow_ = true;
    else if (weLow_) {
      weLow_ = false;
      Store(vp);
    }
  }
  const bool powered = Powered(vp);
  // wasPowered_ starts false, so contents are scrambled only after the chip was seen powered and
  // then lost VCC.
  if (wasPowered_ && !powered && !nonVolatile) {
    // What a RAM holds after power-up is no pattern the program wrote.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(i * 37 + 11);
    ++losses;
  }
  wasPowered_ = powered;
}

}  // namespace sim
