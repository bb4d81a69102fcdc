/*
 * Models two families of LPC in-circuit programming chips in the socket. The shared LpcIcpChip
 * tracks power and line levels and enters programming mode after a counted number of pulses on an
 * entry line. It also owns flash, config bytes, page programming, erase and config writes.
 * P89Lpc93xChip is driven by clock and frame line edges with a select port and a data port, and
 * runs its latched command on each frame rise. Lpc90xChip takes bit-reversed serial bytes, either
 * code-and-value pairs or single read requests. Each OnCommand calls Track first, so a power-up
 * resets state before any line or byte is handled, and ignores commands unless the window speaks
 * the package's design.
 */
#include "sim/mcs51/LpcIcpChips.h"

#include <algorithm>
#include <memory>

#include "protocol/CommandBytes.h"
#include "protocol/LpcIcpBits.h"
#include "sim/SocketChips.h"

namespace sim {

namespace {

// Inserts first to last inclusive into `into` and returns it, so nested calls join two rows of
// pins.
std::set<int> PinRange(int first, int last, std::set<int> into = {}) {
  for (int p = first; p <= last; ++p) into.insert(p);
  return into;
}

}  // namespace

// The 28-pin package covers socket pins 4 to 17 and 24 to 37, the 20-pin one 6 to 15 and 26 to 35;
// both use the same design.
LpcPackage LpcDip28() { return {"p89lpc932", 30, 10, PinRange(24, 37, PinRange(4, 17))}; }
LpcPackage LpcDip20() { return {"p89lpc932", 30, 10, PinRange(26, 35, PinRange(6, 15))}; }

// 14 pins cover 7 to 13 and 28 to 34, 16 pins cover 7 to 14 and 27 to 34. Any other count gets the
// 8-pin package on 17 to 24.
LpcPackage Lpc90xPackage(int pins) {
  if (pins == 14) return {"lpc910", 30, 10, PinRange(28, 34, PinRange(7, 13))};
  if (pins == 16) return {"lpc910", 30, 10, PinRange(27, 34, PinRange(7, 14))};
  return {"lpc901", 17, 24, PinRange(17, 24)};
}

// --- what both share ------------------------------------------------------------------------------

LpcIcpChip::LpcIcpChip(LpcPackage p, int flashBytes, std::array<std::uint8_t, 3> id)
    : package(std::move(p)), flash(static_cast<std::size_t>(flashBytes), 0x00) {
  // Every line starts high. Flash starts at 0x00, the erased value here, since programming ORs
  // bits in. The three ID bytes fill consecutive config entries from Id0.
  lines_.fill(true);
  for (int i = 0; i < 3; ++i) config[static_cast<std::size_t>(LpcConfig::Id0 + i)] = id[static_cast<std::size_t>(i)];
}

// Power needs VCC and ground on the package's pins and VCC within VccMinMv to VccMaxMv inclusive.
bool LpcIcpChip::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == package.vccPin && vp.GndPin() == package.gndPin && vp.VccMv() >= VccMinMv &&
         vp.VccMv() <= VccMaxMv;
}

void LpcIcpChip::BeforeReply(VirtualProgrammer& /*vp*/, int /*size*/) { ++roundTrips_; }

// Arming depends on the line levels at the moment power comes: armed_ is set only if every arm
// line already sits at armLevel_, so those lines must be set before VCC is switched on. A power-up
// also clears the pulse count, entry and busy time and lets the subclass reset through PoweredUp.
// Power off drops entry and arming.
void LpcIcpChip::Track(const VirtualProgrammer& vp) {
  const bool now = Powered(vp);
  if (now && !powered_) {
    armed_ = std::all_of(armLines_.begin(), armLines_.end(),
                         [this](int line) { return lines_[static_cast<std::size_t>(line)] == armLevel_; });
    falls_ = 0;
    entered = false;
    busyUntil_ = 0;
    PoweredUp();
  }
  if (!now) entered = armed_ = false;
  powered_ = now;
}

// Every line stores its level, but only real changes of the entry line while powered count. Falls
// are counted while armed, and the rise that completes the entryPulses_-th pulse enters
// programming mode. Once entered, a further fall leaves the mode and disarms, and only a new
// power-up can arm again.
void LpcIcpChip::LineEdge(int line, bool high) {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return;
  const bool was = lines_[static_cast<std::size_t>(line)];
  lines_[static_cast<std::size_t>(line)] = high;
  if (line != entryLine_ || !powered_ || was == high) return;
  if (!high) {
    // A pulse after the entry ends programming mode until the next power-up.
    if (entered) entered = armed_ = false;
    if (armed_) ++falls_;
    return;
  }
  if (!armed_ || entered) return;
  if (falls_ == entryPulses_) {
    entered = true;
    ++entries;
  } else if (falls_ > entryPulses_) {
    armed_ = false;
  }
}

// The page base rounds the address down. For example, with a 64-byte page and 1024-byte sectors,
// 0x0A47 gives base 0x0A40 and sector 2. A sector byte with bit 1 set refuses the whole page. Only
// loaded positions are ORed into flash, so bits are only ever set, and positions past the end of
// flash are dropped.
void LpcIcpChip::ProgramPage(int address, int pageSize, const std::vector<int>& loaded) {
  const int base = address / pageSize * pageSize;
  const int sector = base / sectorSize_;
  if (sector < 8 && (config[static_cast<std::size_t>(LpcConfig::Sec0 + sector)] & 0x02) != 0) {
    ++refusedPages;
    return;
  }
  for (int pos : loaded) {
    const int at = base + pos;
    if (at < static_cast<int>(flash.size()))
      flash[static_cast<std::size_t>(at)] |= page_[static_cast<std::size_t>(pos)];
  }
  ++pagesProgrammed;
}

// Clears flash and the eight sector bytes, which lifts their page protection; the ID bytes and the
// other config bytes keep their values.
void LpcIcpChip::EraseAll() {
  std::fill(flash.begin(), flash.end(), 0x00);
  for (int s = 0; s < 8; ++s) config[static_cast<std::size_t>(LpcConfig::Sec0 + s)] = 0x00;
  ++erases;
}

// Writes to any other index are dropped and not counted.
void LpcIcpChip::WriteConfig(int index, std::uint8_t value) {
  // The ID bytes are the maker's.
  const bool writable = index == LpcConfig::Ucfg1 || index == LpcConfig::BootVector ||
                        index == LpcConfig::BootStatus || (index >= LpcConfig::Sec0 && index < LpcConfig::Sec0 + 8);
  if (!writable) return;
  config[static_cast<std::size_t>(index)] = value;
  ++configWrites;
}

// --- P89LPC93x/92x ------------------------------------------------------------------------------

P89Lpc93xChip::P89Lpc93xChip(LpcPackage p, int flashBytes, std::uint8_t derivative)
    : LpcIcpChip(std::move(p), flashBytes, {kLpcManufacturer, kLpcStandInDevice, derivative}) {
  // Entry is counted on LineEntry and armed only when LineFrame is high at power-up; sectors are
  // 1024 bytes.
  entryLine_ = P89IcpBits::LineEntry;
  entryPulses_ = P89IcpBits::EntryPulses;
  armLines_ = {P89IcpBits::LineFrame};
  armLevel_ = true;
  sectorSize_ = 1024;
  page_.assign(PageBytes, 0);
}

// Registers, address, data and load state all restart from zero at each power-up.
void P89Lpc93xChip::PoweredUp() {
  regs_.fill(0);
  address = 0;
  data_ = 0;
  mode_ = Mode::None;
  dataWritten_ = false;
  loadPos_ = loadClocks_ = readClocks_ = index_ = 0;
  loaded_.clear();
}

// A line write sets one line: the low seven bits of the value pick it and Reg::LineOn gives its
// level. rising is computed before LineEdge stores the new level, and only rising clock and frame
// edges act, only once entered. Capture samples the register chosen by the select port's low two
// bits; a negative port value counts as 0.
void P89Lpc93xChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  using namespace P89IcpBits;
  if (c.kind != Command::Normal) return;
  Track(vp);
  if (!vp.Speaks(package.design)) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    const int line = c.arg(1) & 0x7F;
    const bool high = (c.arg(1) & Reg::LineOn) != 0;
    const bool rising = high && line < static_cast<int>(lines_.size()) && !lines_[static_cast<std::size_t>(line)];
    LineEdge(line, high);
    if (!entered || !rising) return;
    if (line == LineClock) Clock(vp);
    if (line == LineFrame) RunCommand(vp);
    return;
  }
  if (c.op() == SerialBits::Capture && entered) {
    const int reg = std::max(0, vp.ports[SelectPort]) & 3;
    if (reg == RegCommand)
      vp.Sample(Busy(vp) ? StatusBusy : 0x00);
    else if (reg == RegData)
      vp.Sample(data_);
    else
      vp.Sample(static_cast<std::uint8_t>(reg == RegAddressLow ? address & 0xFF : address >> 8 & 0xFF));
  }
}

// With frame low, a clock writes the data port into the selected register; with frame high, it
// only advances reads through the data register.
void P89Lpc93xChip::Clock(VirtualProgrammer& vp) {
  using namespace P89IcpBits;
  const int reg = std::max(0, vp.ports[SelectPort]) & 3;
  const auto v = static_cast<std::uint8_t>(std::max(0, vp.ports[DataPort]));
  if (!lines_[LineFrame]) {
    if (Busy(vp)) {
      ++ignoredWhileBusy;
      return;
    }
    switch (reg) {
      case RegAddressLow:
        regs_[0] = v;
        address = (address & 0xFF00) | v;
        // The low address byte also sets the load position within the page and restarts its clock
        // count.
        loadPos_ = v % PageBytes;
        loadClocks_ = 0;
        break;
      case RegAddressHigh:
        regs_[1] = v;
        address = (address & 0x00FF) | v << 8;
        break;
      case RegData:
        if (mode_ == Mode::Load) {
          // A byte needs its four clocks before the next position.
          page_[static_cast<std::size_t>(loadPos_)] = v;
          // Each position is listed once in loaded_, so ProgramPage writes only positions that got
          // data; within a position's LoadClocks clocks the last value wins.
          if (std::find(loaded_.begin(), loaded_.end(), loadPos_) == loaded_.end()) loaded_.push_back(loadPos_);
          if (++loadClocks_ == LoadClocks) {
            loadClocks_ = 0;
            loadPos_ = (loadPos_ + 1) % PageBytes;
          }
        } else {
          // Outside load mode the data register holds the value for a config write and is marked
          // as written.
          regs_[2] = v;
          dataWritten_ = true;
        }
        break;
      default:
        regs_[3] = v;
        dataWritten_ = false;
        // Writing the command register clears the written mark. Only CmdLoad sets a mode here, and
        // it restarts the list of loaded positions.
        mode_ = v == CmdLoad ? Mode::Load : Mode::None;
        if (v == CmdLoad) {
          loaded_.clear();
          loadClocks_ = 0;
        }
    }
    return;
  }
  if (reg != RegData) return;
  switch (mode_) {
    case Mode::Read:
      // Read mode fetches a byte only on every ReadClocks-th clock, then steps the address,
      // wrapping at 64 KB; addresses past flash read 0x00. Config reads step through the config
      // bytes one per clock, and CRC reads cycle through the four CRC bytes.
      if (++readClocks_ % ReadClocks != 0) return;
      data_ = address < static_cast<int>(flash.size()) ? flash[static_cast<std::size_t>(address)] : 0x00;
      address = (address + 1) & 0xFFFF;
      break;
    case Mode::ConfigRead:
      data_ = index_ < LpcConfig::Count ? config[static_cast<std::size_t>(index_)] : 0x00;
      ++index_;
      break;
    case Mode::Crc:
      data_ = crc_[static_cast<std::size_t>(index_ & 3)];
      ++index_;
      break;
    default:
      break;
  }
}

// Runs the command in regs_[3] on each rising frame edge unless a cycle is still busy.
// dataWritten_ is taken and cleared first. CmdConfig therefore writes regs_[2] to index regs_[0]
// only if the data register was written since the last command or run; otherwise it starts a
// config read from that index.
void P89Lpc93xChip::RunCommand(VirtualProgrammer& vp) {
  using namespace P89IcpBits;
  if (Busy(vp)) {
    ++ignoredWhileBusy;
    return;
  }
  const bool dataWritten = dataWritten_;
  dataWritten_ = false;
  switch (regs_[3]) {
    case CmdProgramPage:
      // loaded_ is cleared afterwards, so a second program command with no new loads writes
      // nothing. The busy cycle starts even when the page was refused.
      ProgramPage(address, PageBytes, loaded_);
      loaded_.clear();
      StartCycle(vp, programUs);
      break;
    case CmdEraseAll:
      EraseAll();
      StartCycle(vp, eraseUs);
      break;
    case CmdConfig:
      if (dataWritten) {
        WriteConfig(regs_[0], regs_[2]);
        StartCycle(vp, configUs);
      } else {
        mode_ = Mode::ConfigRead;
        index_ = regs_[0];
      }
      break;
    case CmdRead:
      mode_ = Mode::Read;
      readClocks_ = 0;
      break;
    case CmdCrc: {
      // CRC-32 (reflected, 0xEDB88320) of the whole flash, low byte first.
      std::uint32_t crc = 0xFFFFFFFFu;
      for (std::uint8_t b : flash) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
      }
      crc = ~crc;
      for (int i = 0; i < 4; ++i) crc_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
      mode_ = Mode::Crc;
      index_ = 0;
      StartCycle(vp, crcUs);
      break;
    }
    default:
      break;
  }
}

// --- LPC90x/91x ---------------------------------------------------------------------------------

Lpc90xChip::Lpc90xChip(int pins, int flashBytes, std::uint8_t derivative)
    : LpcIcpChip(Lpc90xPackage(pins), flashBytes, {kLpcManufacturer, kLpcStandInDevice, derivative}) {
  entryLine_ = Lpc90xBits::LineClock;
  entryPulses_ = Lpc90xBits::EntryPulses;
  armLines_ = {1, 2, 3};
  armLevel_ = false;
  sectorSize_ = 256;
  page_.assign(Lpc90xBits::PageSize, 0);
  // The window reads the status right after the program command: a page
  // write has ended before the chip shifts its status out.
  programUs = 0;
  // An erase keeps the chip busy for 20 ms.
  eraseUs = 20000;
}

// Resets the byte protocol: no pair code waiting, last command 0xFF, output 0xFF and status good.
void Lpc90xChip::PoweredUp() {
  pending_ = 0;
  command_ = 0xFF;
  out_ = 0xFF;
  lastStatus_ = Lpc90xBits::StatusGood;
  address = 0;
  loadPos_ = 0;
  loaded_.clear();
  check_.fill(0xFF);
  checkIndex_ = 0;
  // Without the entry's line levels the chip starts its program.
  if (!Armed()) ++runStarts;
}

// Line writes only record levels and count entry pulses here. Once entered, each byte shifted out
// goes through Reverse before ByteIn. A byte shifted in returns out_ reversed and then resets it
// to 0xFF, so each answer can be read once.
void Lpc90xChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  Track(vp);
  if (!vp.Speaks(package.design)) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    LineEdge(c.arg(1) & 0x7F, (c.arg(1) & Reg::LineOn) != 0);
    return;
  }
  if (!entered) return;
  if (c.op() == SerialBits::ShiftOutByte) ByteIn(vp, Lpc90xBits::Reverse(c.arg(0)));
  if (c.op() == SerialBits::ShiftInByte) {
    vp.Sample(Lpc90xBits::Reverse(out_));
    out_ = 0xFF;
  }
}

// A byte that follows a pair code is that code's value; pending_ 0 means no code waits.
// Single-byte requests fill out_ with the status (busy while a cycle runs), or the config byte at
// the address low byte when CmdConfig was the last command. They can also fill it with the check
// bytes, low then high in turn; any other case gives 0xFF.
void Lpc90xChip::ByteIn(VirtualProgrammer& vp, std::uint8_t b) {
  using namespace Lpc90xBits;
  if (pending_ != 0) {
    const std::uint8_t code = pending_;
    pending_ = 0;
    Pair(vp, code, b);
    return;
  }
  switch (b) {
    case PairCommand:
    case PairAddressLow:
    case PairAddressHigh:
    case PairPageData:
    case PairConfigValue:
      pending_ = b;
      break;
    case ReadStatus:
      out_ = Busy(vp) ? BusyStatus : lastStatus_;
      break;
    case ReadConfigByte: {
      const int index = address & 0xFF;
      out_ = command_ == CmdConfig && index < LpcConfig::Count ? config[static_cast<std::size_t>(index)] : 0xFF;
      break;
    }
    case ReadCheck:
      out_ = command_ == CmdCheck ? check_[static_cast<std::size_t>(checkIndex_++ & 1)] : 0xFF;
      break;
    default:
      break;
  }
}

// A command sent while busy is ignored and leaves command_ unchanged. Each accepted command resets
// the status to good.
void Lpc90xChip::Pair(VirtualProgrammer& vp, std::uint8_t code, std::uint8_t value) {
  using namespace Lpc90xBits;
  switch (code) {
    case PairCommand:
      if (Busy(vp)) {
        ++ignoredWhileBusy;
        return;
      }
      command_ = value;
      lastStatus_ = StatusGood;
      if (value == CmdLoad) {
        loaded_.clear();
        loadPos_ = address & (PageSize - 1);
      } else if (value == CmdProgramPage) {
        // A refusal shows as refusedPages changing and is reported in the status; the busy cycle
        // starts either way.
        const int refusedBefore = refusedPages;
        ProgramPage(address, PageSize, loaded_);
        if (refusedPages != refusedBefore) lastStatus_ = RefusedStatus;
        loaded_.clear();
        StartCycle(vp, programUs);
      } else if (value == CmdEraseAll) {
        EraseAll();
        StartCycle(vp, eraseUs);
      } else if (value == CmdCheck) {
        // Cells that are not erased, low byte first: 0, 0 on a blank chip.
        const auto dirty = std::count_if(flash.begin(), flash.end(), [](std::uint8_t b) { return b != 0; });
        // For example, 0x0123 programmed bytes give check bytes 0x23 and 0x01; bits of the count
        // above 16 are dropped.
        check_ = {static_cast<std::uint8_t>(dirty & 0xFF), static_cast<std::uint8_t>(dirty >> 8 & 0xFF)};
        checkIndex_ = 0;
      }
      break;
    case PairAddressLow:
      address = (address & 0xFF00) | value;
      // During a load, setting the low address also moves the load position within the page.
      if (command_ == CmdLoad) loadPos_ = value & (PageSize - 1);
      break;
    case PairAddressHigh:
      address = (address & 0x00FF) | value << 8;
      break;
    case PairPageData:
      // Data is taken only in load mode, and loadPos_ wraps to 0 after the page's last position.
      if (command_ != CmdLoad) break;
      page_[static_cast<std::size_t>(loadPos_)] = value;
      if (std::find(loaded_.begin(), loaded_.end(), loadPos_) == loaded_.end()) loaded_.push_back(loadPos_);
      loadPos_ = (loadPos_ + 1) & (PageSize - 1);
      break;
    case PairConfigValue:
      // Config values are taken only after CmdConfig and are written at the address low byte; a
      // busy chip drops them.
      if (command_ != CmdConfig) break;
      if (Busy(vp)) {
        ++ignoredWhileBusy;
        break;
      }
      WriteConfig(address & 0xFF, value);
      StartCycle(vp, configUs);
      break;
    default:
      break;
  }
}

// --- the parts ------------------------------------------------------------------------------------

namespace {

struct Part {
  const char* name;
  int pins;  // 28 and 20: the P89LPC93x/92x window's rows; 8, 14, 16: the LPC90x packages
  int flash;
  std::uint8_t derivative;  // ours
};

// Registers each part at static initialisation. The lambda captures the Part by value because the
// table ends with this initialiser. 28 and 20 pins place a P89LPC93x/92x on its DIP rows; smaller
// counts place an LPC90x package.
[[maybe_unused]] const bool registered = [] {
  const Part parts[] = {
      {"p89lpc936", 28, 0x4000, 0x36}, {"p89lpc935", 28, 0x2000, 0x35}, {"p89lpc932", 28, 0x2000, 0x32},
      {"p89lpc931", 28, 0x2000, 0x31}, {"p89lpc930", 28, 0x1000, 0x30}, {"p89lpc925", 20, 0x2000, 0x25},
      {"p89lpc922", 20, 0x2000, 0x22}, {"p89lpc921", 20, 0x1000, 0x21}, {"p89lpc920", 20, 0x0800, 0x20},
      {"lpc901", 8, 0x400, 0x01},      {"lpc902", 8, 0x400, 0x02},      {"lpc903", 8, 0x400, 0x03},
      {"lpc912", 14, 0x400, 0x12},     {"lpc913", 14, 0x400, 0x13},     {"lpc914", 14, 0x400, 0x14},
      {"lpc915", 14, 0x800, 0x15},     {"lpc916", 16, 0x800, 0x16},     {"lpc917", 16, 0x800, 0x17},
  };
  for (const Part& p : parts) {
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) {
      if (p.pins >= 20)
        Place(vp, std::make_shared<P89Lpc93xChip>(p.pins == 28 ? LpcDip28() : LpcDip20(), p.flash, p.derivative));
      else
        Place(vp, std::make_shared<Lpc90xChip>(p.pins, p.flash, p.derivative));
    });
  }
  return true;
}();

}  // namespace

}  // namespace sim
