/*
 * Models 28-family parallel EEPROMs and 28F flash parts in the socket. WriteCycleMemory::OnCommand
 * turns the window's commands into cycles: strobed WE# pins and page loads in the base design, or
 * a WE# rising edge driven by a pin command, call the part's Write, and a falling CE# with OE#
 * active calls ReadCycle. ParallelEeprom gathers written bytes into a page, holds software data
 * protection sequences in pending_, and commits the page once loadWindowUs passes with no new byte
 * or a read comes; reads during the write cycle give polling bits. Flash28F decodes one of three
 * command sets by kind, and MakePart28 builds any listed part from its name.
 */
#include "sim/memory/Parallel28.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

#include "protocol/CommandBytes.h"

namespace sim {

ParallelPinMap Eeprom28PinMap() {
  ParallelPinMap m;
  // Pins for A8 upward; MapOf keeps only the first three for a 2 KB part.
  m.highAddressPins = {31, 30, 27, 29, 8, 32, 7};
  m.ce = 26;
  m.oe = 28;
  m.we = 33;
  m.vcc = 34;
  m.gnd = 20;
  m.pins = 28;
  return m;
}

ParallelPinMap Eeprom24PinMap() {
  ParallelPinMap m;
  m.highAddressPins = {31, 30, 27};
  m.ce = 26;
  m.oe = 28;
  m.we = 29;
  m.vcc = 32;
  m.gnd = 20;
  m.pins = 24;
  return m;
}

// --- the write paths ---------------------------------------------------------------------

WriteCycleMemory::WriteCycleMemory(ParallelPinMap pinMap, int size) : ParallelMemory(std::move(pinMap), size) {}

bool WriteCycleMemory::VppOn(const VirtualProgrammer& vp, int pin, int minMv) const {
  // A pin counts only if VPP is at least minMv and the pin is on either of the two VPP routes; pin
  // 0 never counts.
  return pin != 0 && vp.VppMv() >= minMv && (vppFirst_ == pin || vppSecond_ == pin);
}

void WriteCycleMemory::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const std::uint8_t op = c.op();
  if (op == Cmd::WriteControl && c.arg(0) == Ctl::VppPin) {
    const int v = c.arg(1);
    // 0 drops both routes, a value with bit 7 set makes its low seven bits the second route (0x9F
    // gives pin 31), any other value sets the first.
    if (v == 0)
      vppFirst_ = vppSecond_ = 0;
    else if (v & 0x80)
      vppSecond_ = v & 0x7F;
    else
      vppFirst_ = v;
  }
  const bool powered = Powered(vp);
  // PowerLost runs once, on the command where power goes.
  if (powered_ && !powered) PowerLost();
  powered_ = powered;
  // An undriven port 2 (negative) reads as all ones.
  const auto port2 = [&] { return static_cast<std::uint8_t>(vp.ports[2] < 0 ? 0xFF : vp.ports[2]); };
  // OE# high, or at 12 V: the chip leaves the bus to the data.
  const bool oeOff = !OutputEnabled(vp) || OeAtHighVoltage(vp);
  if (vp.Speaks(kBaseDesign)) {
    if (op == Cmd::WritePort(1)) {
      stepped = 0;  // setting the address loads the counter
    } else if (op == BaseBits::AddressStep) {
      ++stepped;
    } else if (const int pin = BaseBits::StrobedPin(op)) {
      // The strobe writes only with power, CE# low and OE# off, so port 2 is the chip's input.
      if (pin == map.we && powered && Selected(vp) && oeOff) Write(vp, Address(vp), port2());
    } else if (op == BaseBits::PageLoad) {
      // The bitstream strobes CE# itself while the window holds WE# low.
      if (powered && map.we != 0 && map.we <= 48 && vp.driven[static_cast<std::size_t>(map.we)] == 0)
        PageLoad(vp, Address(vp), c.arg(0));
      // The page-load step also advances the step count, whether or not the byte was taken.
      ++stepped;
    }
  }
  const long long now = vp.NowUs();
  // WE# counts as low only when driven low: an undriven pin is pulled up.
  const bool weLow = map.we != 0 && map.we <= 48 && vp.driven[static_cast<std::size_t>(map.we)] == 0 &&
                     Level(vp, map.we) == 0;
  const bool ceLow = Selected(vp);
  if (weLow && !weLow_) {
    weFellUs_ = now;
    // A clear pulse is one that began with power, CE# low and OE# at 12 V.
    hvPulse_ = powered && ceLow && OeAtHighVoltage(vp);
  } else if (!weLow && weLow_) {
    const bool cleared = hvPulse_ && powered && ceLow && OeAtHighVoltage(vp) && HighVoltagePulse(vp, now - weFellUs_);
    // A rising WE# writes only when a pin command moved it and no clear pulse took the edge.
    if (!cleared && powered && ceLow && oeOff && (op == Cmd::PinHigh || op == Cmd::PinLow))
      Write(vp, Address(vp), port2());  // WE# driven on its pin
    hvPulse_ = false;
  }
  // A falling CE# with OE# active and WE# high is one read cycle; the SST part watches these for
  // its protection sequence.
  if (ceLow && !ceLow_ && powered && OutputEnabled(vp) && !weLow) ReadCycle(vp, Address(vp));
  // Saved last, so the next command compares against this one's levels.
  weLow_ = weLow;
  ceLow_ = ceLow;
}

// --- EEPROM ----------------------------------------------------------------------------------

ParallelEeprom::ParallelEeprom(ParallelPinMap pinMap, int size, int page, long long us)
    : WriteCycleMemory(std::move(pinMap), size), pageSize(page), writeUs(us) {}

bool ParallelEeprom::IsCommandAddress(int address, int command) const {
  // The command decoder sees the chip's own address lines up to A14.
  const int mask = std::min<int>(static_cast<int>(cells.size()), 0x8000) - 1;
  return (address & mask) == (command & mask);
}

void ParallelEeprom::PowerLost() {
  step_ = 0;
  pending_.clear();
  loaded_.clear();
  open_ = false;
  unlocked_ = false;
}

void ParallelEeprom::Settle(const VirtualProgrammer& vp) const {
  auto& self = const_cast<ParallelEeprom&>(*this);
  const long long now = vp.NowUs();
  // Nothing settles until loadWindowUs has passed since the last byte taken.
  if (now - lastUs_ < loadWindowUs) return;
  if (!pending_.empty()) {
    // A sequence that stopped half-way: its bytes were data.
    auto pending = std::move(self.pending_);
    self.pending_.clear();
    self.step_ = 0;
    // Held bytes join the page with their own time, before the page commits below.
    for (const auto& [a, d] : pending) self.Data(a, d, lastUs_);
  }
  if (open_) {
    Commit();
  } else if (unlocked_) {
    // A protection command that no byte followed: its own write cycle.
    unlocked_ = false;
    busyUntil_ = lastUs_ + writeUs;
  }
}

void ParallelEeprom::Commit() const {
  auto& self = const_cast<ParallelEeprom&>(*this);
  open_ = false;
  // With protection on, a page is written only after AA 55 A0; unlocked_ clears either way, so
  // each protected page needs its own.
  if (sdp && !unlocked_) {
    ++self.refusedPages;
  } else {
    // Bytes replace the cells outright; an address loaded twice ends with the later value.
    for (const auto& [a, d] : loaded_) self.cells[static_cast<std::size_t>(a)] = d;
    if (!loaded_.empty()) lastByte_ = loaded_.back().second;
    ++self.pagesWritten;
    self.pageStarts.push_back(pageBase_);
    // The cycle runs from the last byte's time, not from the moment of settling.
    busyUntil_ = lastUs_ + writeUs;
  }
  unlocked_ = false;
  loaded_.clear();
}

void ParallelEeprom::Data(int address, std::uint8_t data, long long now) {
  // The mask needs a power-of-two size; every part in the table has one.
  const int a = address & static_cast<int>(cells.size() - 1);
  // With a 64-byte page, 0x1234 lies in the page at 0x1200; a 1-byte page makes each address its
  // own page.
  const int base = a & ~(pageSize - 1);
  if (open_ && base != pageBase_) {
    // A byte of another page ends the page write; it is itself lost.
    Commit();
    ++lostWrites;
    return;
  }
  if (!open_) {
    open_ = true;
    pageBase_ = base;
  }
  loaded_.emplace_back(a, data);
  lastUs_ = now;
}

void ParallelEeprom::Write(VirtualProgrammer& vp, int address, std::uint8_t data) {
  // Settling first commits a timed-out page before this byte, so the busy check sees its write
  // cycle.
  Settle(vp);
  const long long now = vp.NowUs();
  if (now < busyUntil_) {
    ++lostWrites;
    return;
  }
  if (hasSdp) {
    static constexpr std::array<std::pair<int, std::uint8_t>, 6> kOff = {
        {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x20}}};
    // AA 55 A0 turns protection on and unlocks the page that follows; the three command bytes are
    // not data.
    if (step_ == 2 && IsCommandAddress(address, 0x5555) && data == 0xA0) {
      sdp = true;
      unlocked_ = true;
      pending_.clear();
      step_ = 0;
      lastUs_ = now;
      return;
    }
    const auto& [at, want] = kOff[static_cast<std::size_t>(step_)];
    if (IsCommandAddress(address, at) && data == want) {
      pending_.emplace_back(address, data);
      lastUs_ = now;
      // The sixth matching byte turns protection off and unlocks the following page.
      if (++step_ == 6) {
        sdp = false;
        unlocked_ = true;
        pending_.clear();
        step_ = 0;
      }
      return;
    }
    auto pending = std::move(pending_);
    pending_.clear();
    step_ = 0;
    // A mismatch replays the held bytes as data; this byte may then start a new sequence if it is
    // AA at 0x5555.
    for (const auto& [a, d] : pending) Data(a, d, now);
    if (IsCommandAddress(address, 0x5555) && data == 0xAA) {
      pending_.emplace_back(address, data);
      step_ = 1;
      lastUs_ = now;
      return;
    }
  }
  Data(address, data, now);
}

bool ParallelEeprom::HighVoltagePulse(VirtualProgrammer& vp, long long lowUs) {
  (void)vp;
  // False lets the rising edge write a byte; true means the edge was taken as a clear pulse.
  if (!canClear) return false;
  // A pulse too short to clear is no write either: OE# at 12 V is no write cycle.
  if (lowUs < clearPulseUs) return true;
  std::fill(cells.begin(), cells.end(), 0xFF);
  ++clears;
  return true;
}

std::uint8_t ParallelEeprom::ReadAt(const VirtualProgrammer& vp, int address) const {
  Settle(vp);
  if (!Powered(vp) || !Selected(vp) || !OutputEnabled(vp)) return 0xFF;
  // A read ends the byte-load phase: the write cycle starts now.
  if (open_) {
    lastUs_ = vp.NowUs();
    Commit();
  }
  if (vp.NowUs() < busyUntil_) {
    toggle_ = !toggle_;
    // Bit 7 is the complement of the last byte and bit 6 flips on each read: with 0x5A last, reads
    // alternate between 0xC0 and 0x80.
    return static_cast<std::uint8_t>((~lastByte_ & 0x80) | (toggle_ ? 0x40 : 0x00));
  }
  return cells[static_cast<std::size_t>(address & static_cast<int>(cells.size() - 1))];
}

void ParallelEeprom::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // Settles before the edges are handled, so a timed-out page commits ahead of any new byte.
  Settle(vp);
  WriteCycleMemory::OnCommand(vp, c);
}

// --- 28F flash ---------------------------------------------------------------------------------

Flash28F::Flash28F(ParallelPinMap pinMap, int size, Kind k) : WriteCycleMemory(std::move(pinMap), size), kind(k) {
  // Only the SST kind keeps software data protection.
  if (kind != Kind::Sst) sdp = false;
}

bool Flash28F::Busy(const VirtualProgrammer& vp) const { return vp.NowUs() < busyUntil_; }

void Flash28F::PowerLost() {
  mode_ = Mode::Read;
  reads_.clear();
}

bool Flash28F::BootLocked(const VirtualProgrammer& vp, int address) const {
  // A boot block is locked only while VPP is off bootPin.
  return bootFirst >= 0 && address >= bootFirst && address <= bootLast && !VppOn(vp, bootPin);
}

std::uint8_t Flash28F::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp) || !Selected(vp) || !OutputEnabled(vp)) return 0xFF;
  const int a = address & static_cast<int>(cells.size() - 1);
  // Status mode reads 0x00 until the cycle ends, then the status.
  if (mode_ == Mode::Status) return Busy(vp) ? 0x00 : status;
  if (Busy(vp)) {
    toggle_ = !toggle_;
    return static_cast<std::uint8_t>((~lastByte_ & 0x80) | (toggle_ ? 0x40 : 0x00));
  }
  // The lowest address bit picks even for the maker code, odd for the device code.
  if (mode_ == Mode::Id) return (a & 1) ? deviceCode : mfrCode;
  return cells[static_cast<std::size_t>(a)];
}

std::uint8_t Flash28F::DataSample(const VirtualProgrammer& vp) const {
  return ReadAt(vp, Address(vp));
}

void Flash28F::Write(VirtualProgrammer& vp, int address, std::uint8_t data) {
  // Counted before decoding, refused writes included.
  ++writeCycles;
  const int a = address & static_cast<int>(cells.size() - 1);
  switch (kind) {
    case Kind::Bulk12V: WriteBulk(vp, a, data); break;
    case Kind::Sst: WriteSst(vp, a, data); break;
    case Kind::BootBlock: WriteBoot(vp, a, data); break;
  }
}

void Flash28F::WriteBulk(VirtualProgrammer& vp, int a, std::uint8_t data) {
  if (!VppOn(vp, vppPin)) {
    ++refused;  // without 12 V the chip is a ROM
    return;
  }
  const long long now = vp.NowUs();
  // The erase runs until the next write, which then falls through and is decoded as a command too.
  if (mode_ == Mode::Erasing) {
    // The next command ends the erase pulse.
    if (now - eraseStartUs_ >= erasePulseUs) {
      std::fill(cells.begin(), cells.end(), 0xFF);
      ++erasePulses;
    } else {
      ++shortPulses;
    }
    mode_ = Mode::Read;
  } else if (mode_ == Mode::EraseSetup) {
    mode_ = Mode::Read;
    // Any byte but 20 drops back to read and is decoded as a new command below.
    if (data == 0x20) {
      mode_ = Mode::Erasing;
      eraseStartUs_ = now;
      return;
    }
  } else if (mode_ == Mode::ProgramSetup) {
    if (Busy(vp)) {
      ++lostWrites;
    } else {
      // Programming only clears bits.
      cells[static_cast<std::size_t>(a)] &= data;
      ++programmed;
      lastByte_ = data;
      busyUntil_ = now + programUs;
    }
    mode_ = Mode::Read;
    return;
  }
  switch (data) {
    case 0x20: mode_ = Mode::EraseSetup; break;
    case 0xA0: mode_ = Mode::EraseVerify; break;
    case 0x40: mode_ = Mode::ProgramSetup; break;
    case 0x90: mode_ = Mode::Id; break;
    default: mode_ = Mode::Read; break;
  }
}

void Flash28F::WriteSst(VirtualProgrammer& vp, int a, std::uint8_t data) {
  const long long now = vp.NowUs();
  if (Busy(vp)) {
    ++lostWrites;
    return;
  }
  const Mode was = mode_;
  // Each write ends a set-up, so a second byte that doesn't confirm leaves the chip in read mode.
  mode_ = Mode::Read;
  if (was == Mode::ProgramSetup) {
    if (sdp) {
      ++refused;
      return;
    }
    cells[static_cast<std::size_t>(a)] &= data;
    ++programmed;
    lastByte_ = data;
    busyUntil_ = now + programUs;
    return;
  }
  if (was == Mode::ChipEraseSetup && data == 0x30) {
    if (sdp) {
      ++refused;
      return;
    }
    std::fill(cells.begin(), cells.end(), 0xFF);
    ++erasePulses;
    lastByte_ = 0x00;
    busyUntil_ = now + chipEraseUs;
    return;
  }
  if (was == Mode::SectorSetup && data == 0xD0) {
    if (sdp) {
      ++refused;
      return;
    }
    // Sectors are 256 bytes: address 0x1234 erases 0x1200 to 0x12FF.
    const int sector = a & ~0xFF;
    std::fill(cells.begin() + sector, cells.begin() + sector + 256, 0xFF);
    erasedSectors.push_back(sector);
    lastByte_ = 0x00;
    busyUntil_ = now + sectorEraseUs;
    return;
  }
  switch (data) {
    case 0x30: mode_ = Mode::ChipEraseSetup; break;
    case 0x20: mode_ = Mode::SectorSetup; break;
    case 0x10: case 0x40: mode_ = Mode::ProgramSetup; break;
    case 0x90: mode_ = Mode::Id; break;
    default: break;
  }
}

void Flash28F::ReadCycle(VirtualProgrammer& vp, int address) {
  (void)vp;
  if (kind != Kind::Sst) return;
  static constexpr std::array<int, 6> kHead = {0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419};
  reads_.push_back(address & 0xFFFF);
  // Only the last seven read addresses (low 16 bits) are kept; when the oldest six match kHead, a
  // seventh of 0x041A clears protection and 0x040A sets it.
  if (reads_.size() > 7) reads_.erase(reads_.begin());
  if (reads_.size() < 7 || !std::equal(kHead.begin(), kHead.end(), reads_.begin())) return;
  if (reads_[6] == 0x041A) sdp = false;
  if (reads_[6] == 0x040A) sdp = true;
}

void Flash28F::WriteBoot(VirtualProgrammer& vp, int a, std::uint8_t data) {
  const long long now = vp.NowUs();
  if (Busy(vp)) {
    ++lostWrites;
    return;
  }
  if (mode_ == Mode::ProgramSetup) {
    // Program and erase leave status mode on, so reads give the status until another command.
    mode_ = Mode::Status;
    if (!VppOn(vp, vppPin)) {
      status = 0x80 | 0x10 | 0x08;
      ++refused;
    } else if (BootLocked(vp, a)) {
      status = 0x80 | 0x10;
      ++refused;
    } else {
      cells[static_cast<std::size_t>(a)] &= data;
      ++programmed;
      busyUntil_ = now + programUs;
    }
    return;
  }
  if (mode_ == Mode::EraseSetup) {
    mode_ = Mode::Status;
    if (data != 0xD0) {
      status = 0x80 | 0x30;  // command sequence error
    } else if (!VppOn(vp, vppPin)) {
      status = 0x80 | 0x20 | 0x08;
      ++refused;
    } else if (BootLocked(vp, a)) {
      status = 0x80 | 0x20;
      ++refused;
    } else {
      // BootBlockPart lays blocks end to end, so one block contains a.
      for (const auto& [first, last] : blocks) {
        if (a < first || a > last) continue;
        std::fill(cells.begin() + first, cells.begin() + last + 1, 0xFF);
        erasedSectors.push_back(first);
      }
      busyUntil_ = now + blockEraseUs;
    }
    return;
  }
  switch (data) {
    case 0x20: mode_ = Mode::EraseSetup; break;
    case 0x10: case 0x40: mode_ = Mode::ProgramSetup; break;
    case 0x70: mode_ = Mode::Status; break;
    // 0x50 resets the status without changing the mode.
    case 0x50: status = 0x80; break;
    case 0x90: mode_ = Mode::Id; break;
    default: mode_ = Mode::Read; break;
  }
}

namespace {

struct EepromPart {
  int pins;  // 24, 28 or 32
  int size;
  // 1 makes every byte its own page.
  int page;
  long long writeUs;
  bool sdp;
};

ParallelPinMap MapOf(int pins, int size) {
  if (pins == 24) return Eeprom24PinMap();
  ParallelPinMap m = pins == 28 ? Eeprom28PinMap() : Jedec32PinMap();
  if (pins == 32) {
    m.a9 = 0;
    m.a0 = m.a1 = 0;
  }
  // A 2 KB part in the 28-pin socket: A8 to A10 only.
  if (pins == 28 && size <= 0x800) m.highAddressPins.resize(3);
  return m;
}

const std::map<std::string, EepromPart>& EepromParts() {
  static const std::map<std::string, EepromPart> parts = {
      {"at28c64b", {28, 0x2000, 64, 10000, true}},  {"28c256", {28, 0x8000, 64, 10000, true}},
      {"28c257", {32, 0x8000, 64, 10000, true}},    {"28c512", {32, 0x10000, 128, 10000, true}},
      {"28c010", {32, 0x20000, 128, 10000, true}},  {"28c020", {32, 0x40000, 128, 10000, true}},
      {"28c040", {32, 0x80000, 256, 10000, true}},  {"2816a", {24, 0x800, 1, 10000, false}},
      {"28c16", {24, 0x800, 1, 5000, false}},       {"2817a", {28, 0x800, 1, 5000, false}},
      {"28c17", {28, 0x800, 1, 5000, false}},       {"2864a", {28, 0x2000, 1, 5000, false}},
      {"28c64", {28, 0x2000, 1, 1000, false}},
  };
  return parts;
}

std::shared_ptr<Flash28F> BootBlockPart(int size, const std::vector<int>& blockKb, int bootIndex) {
  auto chip = std::make_shared<Flash28F>(Jedec32PinMap(), size, Flash28F::Kind::BootBlock);
  int a = 0;
  for (std::size_t i = 0; i < blockKb.size(); ++i) {
    // Blocks run end to end from 0: 28f001t's 112, 4, 4, 8 KB give 0x0-0x1BFFF, 0x1C000-0x1CFFF,
    // 0x1D000-0x1DFFF and boot block 3 at 0x1E000-0x1FFFF.
    const int last = a + blockKb[i] * 1024 - 1;
    chip->blocks.emplace_back(a, last);
    // A bootIndex of -1 matches no block and sets no boot range.
    if (static_cast<int>(i) == bootIndex) {
      chip->bootFirst = a;
      chip->bootLast = last;
    }
    a = last + 1;
  }
  return chip;
}

const std::map<std::string, std::function<std::shared_ptr<ParallelMemory>()>>& FlashParts() {
  using F = Flash28F;
  static const std::map<std::string, std::function<std::shared_ptr<ParallelMemory>()>> parts = {
      {"28f256", [] { return std::make_shared<F>(Jedec32PinMap(), 0x8000, F::Kind::Bulk12V); }},
      {"28f512", [] { return std::make_shared<F>(Jedec32PinMap(), 0x10000, F::Kind::Bulk12V); }},
      {"28f010", [] { return std::make_shared<F>(Jedec32PinMap(), 0x20000, F::Kind::Bulk12V); }},
      {"28f020", [] { return std::make_shared<F>(Jedec32PinMap(), 0x40000, F::Kind::Bulk12V); }},
      {"28sf040", [] { return std::make_shared<F>(Jedec32PinMap(), 0x80000, F::Kind::Sst); }},
      {"28f001t", [] { return BootBlockPart(0x20000, {112, 4, 4, 8}, 3); }},
      {"28f001b", [] { return BootBlockPart(0x20000, {8, 4, 4, 112}, 0); }},
      {"28f002t", [] { return BootBlockPart(0x40000, {128, 96, 8, 8, 16}, -1); }},
      {"28f002b", [] { return BootBlockPart(0x40000, {16, 8, 8, 96, 128}, -1); }},
  };
  return parts;
}

}  // namespace

std::shared_ptr<ParallelMemory> MakePart28(const std::string& part) {
  // EEPROM names are looked up before flash names; an unknown name gives nullptr.
  if (auto it = EepromParts().find(part); it != EepromParts().end()) {
    const EepromPart& p = it->second;
    auto chip = std::make_shared<ParallelEeprom>(MapOf(p.pins, p.size), p.size, p.page, p.writeUs);
    chip->hasSdp = p.sdp;
    return chip;
  }
  if (auto it = FlashParts().find(part); it != FlashParts().end()) return it->second();
  return nullptr;
}

const std::vector<std::string>& Parts28() {
  // Built once: EEPROM names in map order, then flash names.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& [name, part] : EepromParts()) n.push_back(name);
    for (const auto& [name, make] : FlashParts()) n.push_back(name);
    return n;
  }();
  return names;
}

}  // namespace sim
