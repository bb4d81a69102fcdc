/*
 * Simulates a firmware-hub flash chip on the i82802 bitstream's bus, registers that design's block
 * read, and registers preset socket chips. OnCommand is the only entry point. It resets the chip
 * when VCC drops, rebuilds the address counter from three port writes, and pairs register writes
 * into write cycles. A rising strobe hands each such cycle to BusCycle, and OnCommand also runs
 * the write-cycle and program-and-step commands. BusCycle sends each write to either the JEDEC
 * decoder or the single-cycle decoder; both share the mode, armed-program and erase state that
 * Reset clears. Reads go through ReadAt, which polls the WriteCycle while a timed program or erase
 * is running.
 */
#include "sim/memory/FirmwareHub.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

constexpr const char* kDesign = "i82802";
constexpr int kBlock = FwhBits::BlockSize;

// Returns the first socket model that is a FirmwareHub, or null when there is none.
FirmwareHub* HubIn(VirtualProgrammer& vp) {
  for (auto& m : vp.socket)
    if (auto* chip = dynamic_cast<FirmwareHub*>(m.get())) return chip;
  return nullptr;
}

void DeclareFirmwareHub(Vocabulary& v) {
  v.Take(FwhBits::CommandLength, FwhBits::IsSample);
  // The block read answers 1024 bytes whatever is in the socket: an empty
  // socket reads as a floating bus.
  v.Command(FwhBits::ReadBlock1K, 1, [](VirtualProgrammer& box, const Command&) {
    if (FirmwareHub* chip = HubIn(box))
      box.QueueRead(chip->ReadBlock(box));
    else
      box.QueueRead(std::vector<std::uint8_t>(kBlock, 0xFF));
  });
}

namespace firmwarehub {
[[maybe_unused]] const bool declared = RegisterDesign(kDesign, DeclareFirmwareHub);
}  // namespace firmwarehub

// Program and erase times of the SST49LF chips (data sheet maxima).
constexpr long long kJedecProgramUs = 20;
constexpr long long kJedecChipEraseUs = 100000;
constexpr long long kJedecSectorEraseUs = 25000;

}  // namespace

FirmwareHub::FirmwareHub(CommandSet commandSet, int size, std::uint64_t contactLegs, std::uint8_t mfr,
                         std::uint8_t device)
    : set(commandSet),
      cells(static_cast<std::size_t>(size), 0xFF),
      legs(contactLegs),
      mfrCode(mfr),
      deviceCode(device) {}

// Powered means VCC on the chip's own pin at 3000 to 3600 mV inclusive, with ground selected on
// gndPin; the right voltage on the wrong pin counts as unpowered.
bool FirmwareHub::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == vccPin && vp.VccMv() >= 3000 && vp.VccMv() <= 3600 && vp.GndPin() == gndPin;
}

bool FirmwareHub::HighVoltage(const VirtualProgrammer& vp) const {
  // The programming window is 11400 to 12600 mV inclusive on vppPin.
  return vp.VppPin() == vppPin && vp.VppMv() >= 11400 && vp.VppMv() <= 12600;
}

// Returns the chip to array reads and drops any half-entered unlock, armed erase or program, erase
// set-up and pending write-cycle pair; cells, the counter and the statistics are kept.
void FirmwareHub::Reset() {
  mode_ = Mode::Array;
  jedecStep_ = 0;
  eraseArmed_ = false;
  programNext_ = false;
  eraseSetup_ = 0;
  cycleWhere_ = -1;
  cycleLet_ = false;
}

std::uint8_t FirmwareHub::ReadAt(const VirtualProgrammer& vp, int address) const {
  // Power and read mode gate everything; after that, a running write cycle answers with its poll
  // byte before the mode is consulted.
  if (!Powered(vp) || !ReadMode()) return 0xFF;
  if (cycle.Busy(vp)) return cycle.Poll();
  const int a = Mask(address);
  switch (mode_) {
    case Mode::Id:
      // In ID mode only the low address byte counts: 0x10000 reads the manufacturer code and
      // 0x10001 the device code.
      return (a & 0xFF) == 0 ? mfrCode : (a & 0xFF) == 1 ? deviceCode : 0xFF;
    case Mode::Status:
      return 0x80;  // ready, no error
    case Mode::Array:
      break;
  }
  // Example: with size 0x80000 and firstAddress 0x20000, address 0x90010 masks to 0x10010, which
  // is below firstAddress, so it reads 0xFF.
  return Implemented(a) ? cells[static_cast<std::size_t>(a)] : 0xFF;
}

std::vector<std::uint8_t> FirmwareHub::ReadBlock(const VirtualProgrammer& vp) {
  blockReads.push_back(counter_);
  std::vector<std::uint8_t> block(kBlock);
  // Each byte goes through ReadAt, so a block read taken in ID or status mode, or during a busy
  // cycle, returns those answers rather than the cells.
  for (int i = 0; i < kBlock; ++i) block[static_cast<std::size_t>(i)] = ReadAt(vp, counter_ + i);
  // The counter steps by 1024 whatever was read, so repeated block reads walk through the chip.
  counter_ += kBlock;
  return block;
}

void FirmwareHub::Erase(int start, int size) {
  // A failing erase only uses up one count; nothing is changed and nothing is recorded in erased.
  if (failingErases > 0) {
    --failingErases;
    return;
  }
  // The start is raised to firstAddress so the unimplemented low region is never touched. The
  // callers keep the end inside cells: a chip erase passes the whole vector, and sector and block
  // erases pass masked, aligned starts.
  for (int a = std::max(start, firstAddress); a < start + size; ++a) cells[static_cast<std::size_t>(a)] = 0xFF;
  erased.push_back(start);
}

void FirmwareHub::Program(const VirtualProgrammer& vp, int address, std::uint8_t data, bool viaJedec) {
  // A JEDEC chip takes programs only from the JEDEC path, and a single-cycle chip only from the
  // single-cycle path; ProgramSingle sent to a JEDEC chip is refused.
  const bool ownSet = viaJedec == (set == CommandSet::Jedec);
  // JEDEC chips program at VCC alone; single-cycle chips also need the high-voltage window on
  // vppPin.
  const bool voltage = set == CommandSet::Jedec || HighVoltage(vp);
  if (!ownSet || !voltage || !Powered(vp) || !WriteMode() || !Implemented(address)) {
    ++refused;
    return;
  }
  cells[static_cast<std::size_t>(Mask(address))] &= data;
  ++programmed;
  // After each program, a single-cycle chip reads its status until the array command 0xFF arrives.
  if (set == CommandSet::SingleCycle) mode_ = Mode::Status;
}

void FirmwareHub::JedecCycle(int address, std::uint8_t data) {
  // The decoder sees 15 address bits, so a write at 0x15555 counts as one at 0x5555.
  const int a = address & 0x7FFF;
  // F0 resets at any step, even in the middle of an unlock.
  if (data == 0xF0) {
    Reset();
    return;
  }
  switch (jedecStep_) {
    case 0:
      // The unlock is AA at 0x5555 and then 55 at 0x2AAA; any other write sends it back to step 0.
      jedecStep_ = a == 0x5555 && data == 0xAA ? 1 : 0;
      return;
    case 1:
      jedecStep_ = a == 0x2AAA && data == 0x55 ? 2 : 0;
      return;
    default:
      break;
  }
  // After a full unlock the step is cleared whatever the third byte is, so every command needs its
  // own AA 55.
  jedecStep_ = 0;
  // When erase is armed, the byte after the second unlock picks the erase. Only 0x10 must be at
  // 0x5555; 0x30 and 0x50 act at any address.
  if (eraseArmed_) {
    eraseArmed_ = false;
    if (a == 0x5555 && data == 0x10) {
      Erase(0, static_cast<int>(cells.size()));
      ++chipErases;
      pendingEraseUs_ = kJedecChipEraseUs;
    } else if (data == 0x30) {
      // Example: 0x30 at 0x12345 erases 0x12000 to 0x12FFF, and 0x50 at the same address erases
      // 0x10000 to 0x1FFFF.
      Erase(Mask(address) & ~0xFFF, 0x1000);
      pendingEraseUs_ = kJedecSectorEraseUs;
    } else if (data == 0x50) {
      Erase(Mask(address) & ~0xFFFF, 0x10000);
      pendingEraseUs_ = kJedecSectorEraseUs;
    } else {
      ++refused;
    }
    return;
  }
  // A command byte acts only at 0x5555; elsewhere a full unlock is spent for nothing.
  if (a != 0x5555) return;
  switch (data) {
    case 0x90: mode_ = Mode::Id; break;
    case 0x80: eraseArmed_ = true; break;
    case 0xA0: programNext_ = true; break;
    default: break;
  }
}

void FirmwareHub::SingleCycle(const VirtualProgrammer& vp, int address, std::uint8_t data) {
  if (programNext_) {
    programNext_ = false;
    Program(vp, address, data, false);
    return;
  }
  if (eraseSetup_ != 0) {
    // The set-up is used up by the next byte whether or not that byte confirms it.
    const int setup = eraseSetup_;
    eraseSetup_ = 0;
    // The chip switches to status reads even when the erase is refused below.
    mode_ = Mode::Status;
    const int a = Mask(address);
    int start = a & ~0xFFFF;
    int size = 0x10000;
    if (!blockStarts.empty()) {
      // upper_bound finds the first start above a, and the block is the one before it. Example:
      // with starts {0, 0x8000, 0x10000} and 0x20000 cells, a = 0x9000 gives start 0x8000 and size
      // 0x8000, while a = 0x18000 gives start 0x10000 and size 0x10000.
      const auto next = std::upper_bound(blockStarts.begin(), blockStarts.end(), a);
      start = next == blockStarts.begin() ? 0 : *(next - 1);
      size = (next == blockStarts.end() ? static_cast<int>(cells.size()) : *next) - start;
    }
    // With the default bootFrom of 0x7FFFFFFF, every block expects 0x20.
    const int wanted = start >= bootFrom ? 0x21 : 0x20;
    if (data != 0xD0 || setup != wanted || !HighVoltage(vp)) {
      ++refused;
      return;
    }
    eraseCommands.push_back(static_cast<std::uint8_t>(setup));
    Erase(start, size);
    return;
  }
  switch (data) {
    case 0xFF: mode_ = Mode::Array; break;
    case 0x90: mode_ = Mode::Id; break;
    case 0x70: mode_ = Mode::Status; break;
    // These two set-up bytes are checked against the block only when the 0xD0 arrives.
    case 0x20: case 0x21: eraseSetup_ = data; break;
    case 0x40: case 0x10: programNext_ = true; break;
    default: break;
  }
}

void FirmwareHub::BusCycle(VirtualProgrammer& vp, int address, std::uint8_t data) {
  // Every write cycle needs power, write mode and a WriteCycle able to accept it; a write during a
  // busy cycle counts as refused.
  if (!Powered(vp) || !WriteMode() || !cycle.Accepts(vp)) {
    ++refused;
    return;
  }
  if (set == CommandSet::SingleCycle) {
    SingleCycle(vp, address, data);
    return;
  }
  if (programNext_) {
    programNext_ = false;
    Program(vp, address, data, true);
    cycle.Start(vp, kJedecProgramUs, data);
    return;
  }
  JedecCycle(address, data);
  // Only an erase sets pendingEraseUs_; zeroing it afterwards keeps a later write from starting
  // the timer again.
  if (pendingEraseUs_ > 0) cycle.Start(vp, pendingEraseUs_, 0xFF);
  pendingEraseUs_ = 0;
}

void FirmwareHub::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const bool powered = Powered(vp);
  // Only the edge from powered to unpowered resets the chip; staying off does not reset it again.
  if (wasPowered_ && !powered) Reset();
  wasPowered_ = powered;
  if (!vp.Speaks(kDesign)) return;
  const std::uint8_t op = c.op();
  // A write to any of the three address ports rebuilds the counter from all three, and a port
  // never written counts as 0. Example: ports 0x34, 0x12 and 0x05 give 0x051234.
  if (op >= Cmd::WritePort(FwhBits::AddressPortLow) && op <= Cmd::WritePort(FwhBits::AddressPortLow + 2)) {
    counter_ = 0;
    for (int k = 0; k < 3; ++k) {
      const int v = vp.ports[static_cast<std::size_t>(FwhBits::AddressPortLow + k)];
      counter_ |= (v < 0 ? 0 : v) << (8 * k);
    }
    return;
  }
  if (op == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    const int v = c.arg(1);
    // Cycle values come in pairs. The first, with CycleGo set, records the target; the second,
    // without CycleGo, must match it to let the next strobe run. A mismatch leaves the cycle
    // blocked.
    if (FwhBits::IsCycleValue(v)) {
      if (v & FwhBits::CycleGo) {
        cycleWhere_ = v;
        cycleLet_ = false;
      } else {
        cycleLet_ = cycleWhere_ == (v | FwhBits::CycleGo);
      }
      return;
    }
    const int line = v & 0x7F;
    const int on = (v & Reg::LineOn) ? 1 : 0;
    if (line < 1 || line > 7) return;
    if (line == FwhBits::LineStrobe) {
      if (!on) strobeLow_ = true;
      // Only a low followed by a high fires; a repeated high does nothing.
      if (on && strobeLow_) {
        strobeLow_ = false;
        if (cycleLet_) {
          const int address = cycleWhere_ == FwhBits::CycleAt5555   ? 0x5555
                              : cycleWhere_ == FwhBits::CycleAt2AAA ? 0x2AAA
                                                                    : counter_;
          cycleWhere_ = -1;
          cycleLet_ = false;
          // A data port never written gives 0xFF.
          const int data = vp.ports[FwhBits::DataPort];
          BusCycle(vp, address, static_cast<std::uint8_t>(data < 0 ? 0xFF : data));
        }
      }
    }
    if (line == FwhBits::LineReset && !on) Reset();
    line_[static_cast<std::size_t>(line)] = on;
    return;
  }
  // Beyond this point, only two-byte commands are handled.
  if (vp.CommandLength(op) != 2) return;
  switch (op) {
    case FwhBits::WriteCycle:
      // A write cycle at the counter does not step the counter.
      BusCycle(vp, counter_, c.arg(0));
      break;
    case FwhBits::ProgramJedec:
    case FwhBits::ProgramSingle:
      // The bitstream runs the program sequence and steps its counter.
      if (cycle.Accepts(vp)) {
        Program(vp, counter_, c.arg(0), op == FwhBits::ProgramJedec);
        if (set == CommandSet::Jedec) cycle.Start(vp, kJedecProgramUs, c.arg(0));
      } else {
        ++refused;
      }
      // The counter steps even when the program is refused, which keeps it in step with the
      // bitstream's own counter.
      ++counter_;
      break;
    default:
      break;
  }
}

namespace {

// The chips as the firmware-hub windows' rows wire them: VCC on socket pin 36,
// ground on 20, VPP on 5, legs on the rows' contact mask.
constexpr std::uint64_t kFwhLegs = 0x8DFFFFE0ull | (0x0Full << 32);

void PlaceHub(VirtualProgrammer& vp, FirmwareHub::CommandSet set, int size, int first, std::uint8_t mfr,
              std::uint8_t device) {
  // The size must be a power of two, because Mask wraps addresses with size minus one.
  auto chip = std::make_shared<FirmwareHub>(set, size, kFwhLegs, mfr, device);
  chip->firstAddress = first;
  Place(vp, chip);
}

constexpr auto kJedec = FirmwareHub::CommandSet::Jedec;
constexpr auto kSingle = FirmwareHub::CommandSet::SingleCycle;

namespace firmwarehub {
// Erased chips.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("sst49lf002a", [](VirtualProgrammer& vp) { PlaceHub(vp, kJedec, 0x40000, 0, 0xBF, 0x57); }) &&
    RegisterSocketChip("sst49lf003a", [](VirtualProgrammer& vp) { PlaceHub(vp, kJedec, 0x80000, 0x20000, 0xBF, 0x1B); }) &&
    RegisterSocketChip("sst49lf004a", [](VirtualProgrammer& vp) { PlaceHub(vp, kJedec, 0x80000, 0, 0xBF, 0x60); }) &&
    RegisterSocketChip("sst49lf008a", [](VirtualProgrammer& vp) { PlaceHub(vp, kJedec, 0x100000, 0, 0xBF, 0x5A); }) &&
    RegisterSocketChip("82802ab", [](VirtualProgrammer& vp) { PlaceHub(vp, kSingle, 0x80000, 0, 0x89, 0xAD); }) &&
    RegisterSocketChip("82802ac", [](VirtualProgrammer& vp) { PlaceHub(vp, kSingle, 0x100000, 0, 0x89, 0xAC); });
}  // namespace firmwarehub

}  // namespace
}  // namespace sim
