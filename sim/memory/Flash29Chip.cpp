/*
 * Simulates 29F/29LV flash chips on the gen-2 bus, and registers their gen-2 design names and
 * three preset socket chips. The Gen2Chip base turns bus cycles and strobed words into BusCycle
 * and StrobeWord calls. Both end in Write, the command decoder, which keeps the unlock step, the
 * erase set-up and the armed program or protection-register state; PowerLost clears that state.
 * Program handles direct program commands without the decoder. ReadUnit answers the poll byte
 * while the WriteCycle is busy, autoselect data in autoselect mode, and the cells otherwise.
 */
#include "sim/memory/Flash29Chip.h"

#include <algorithm>

#include "sim/SocketChips.h"

namespace sim {
namespace {

// The bitstreams of the 29F/29LV window's rows and of the parameter-driven
// window's packages.
[[maybe_unused]] const bool designs = [] {
  for (const char* name : {"tsop48at49f321", "tsop48p29", "mbm29f008tsop40", "sop44p29", "mbm29f080sop44",
                           "am29lv160sop44", "at29c040dip32", "mbm29f080tsop40", "mbm29f016tsop48", "mbm29f008tsop48",
                           "mbm29f008dip34", "tsop29cmd2aa", "tsop29cmd2aaa", "mx44sop02", "mbm44sop08"})
    RegisterGen2Design(name);
  return true;
}();

// Chips for BURNIX_SOCKET, wired as the window's rows wire them: AM29LV160BT
// in TSOP48 (row 2) and SOP44 (row 6), AM29F080 in TSOP40 (row 8), erased.
void PlaceFlash29(VirtualProgrammer& vp, Gen2Pins pins, int width, int size, unsigned mfr, unsigned device) {
  Place(vp, std::make_shared<Flash29Chip>(pins, width, size, mfr, device));
}

namespace flash29chip {
[[maybe_unused]] const bool placed =
    RegisterSocketChip("29lv160-tsop48",
                       [](VirtualProgrammer& vp) {
                         PlaceFlash29(vp, {21, 100, 44, 12, 39, 0xFFBFFFFFFFULL}, 16, 0x200000, 0x01, 0x22C4);
                       }) &&
    RegisterSocketChip("29lv160-sop44",
                       [](VirtualProgrammer& vp) { PlaceFlash29(vp, {21, 100, 47, 12, 39, 0}, 16, 0x200000, 0x01, 0x22C4); }) &&
    RegisterSocketChip("29f080-tsop40", [](VirtualProgrammer& vp) {
      PlaceFlash29(vp, {21, 20, 2, 27, 5, 0xFFCFFFFFFEULL}, 8, 0x100000, 0x01, 0xD5);
    });
}  // namespace flash29chip

// The command decoder sees the low 11 address bits: 0x555 and 0x5555 are the
// first unlock address alike, 0x2AA and 0x2AAA the second.
bool AtUnlock1(int a) { return (a & 0x7FF) == 0x555; }
// Both unlock checks compare only the low 11 address bits.
bool AtUnlock2(int a) { return (a & 0x7FF) == 0x2AA; }

}  // namespace

Flash29Chip::Flash29Chip(Gen2Pins p, int w, int size, unsigned mfr, unsigned device)
    : Gen2Chip(p, w, size), mfrCode(mfr), deviceCode(device) {
  // One flag per sector, with at least one so that SectorOf always finds an entry; 0x200000 bytes
  // make 32 sectors. sectorBytes is read only here, so changing it later keeps this count, and
  // SectorOf clamps to the last flag.
  protectedSectors.assign(static_cast<std::size_t>(std::max(1, size / sectorBytes)), false);
  // Register words start as all ones at the bus width, so the lock word starts with bit 1 set,
  // which means unlocked.
  protectionRegister.fill(w == 16 ? 0xFFFF : 0xFF);
  // The factory words of the register.
  for (int i = 1; i <= 4; ++i) protectionRegister[static_cast<std::size_t>(i)] = (0x1230 + static_cast<unsigned>(i)) & Mask();
}

int Flash29Chip::SectorOf(int address) const {
  // The unit address wraps at Units() and becomes a byte offset. On a 16-bit chip, unit 0x8000 is
  // byte 0x10000, which is sector 1.
  const long long byte = static_cast<long long>(address % Units()) * (width / 8);
  return static_cast<int>(std::min<long long>(byte / sectorBytes, static_cast<long long>(protectedSectors.size()) - 1));
}

void Flash29Chip::ProtectAll(bool on) { std::fill(protectedSectors.begin(), protectedSectors.end(), on); }

unsigned Flash29Chip::ReadUnit(const VirtualProgrammer& vp, int address) {
  // Outside the read state, every bit of the bus width reads as one.
  if (!ReadState(vp)) return Mask();
  if (cycle.Busy(vp)) return cycle.Poll();
  if (autoselect) {
    const int low = address & 0xFF;
    // The register window is checked first, so low byte 0x80 reads the lock word, not the
    // manufacturer code.
    if (low >= 0x80 && low <= 0x8F) return protectionRegister[static_cast<std::size_t>(low - 0x80)];
    // Otherwise the low two address bits choose the answer: 0 gives the manufacturer, 1 the
    // device, 2 the sector's protect flag and 3 gives zero.
    switch (address & 0x03) {
      case 0: return mfrCode;
      case 1: return deviceCode;
      case 2: return SectorProtected(address) ? 1 : 0;
      default: return 0;
    }
  }
  return UnitAt(address);
}

void Flash29Chip::BusCycle(VirtualProgrammer& vp, int n) {
  switch (n) {
    // Bus cycles use the short unlock addresses, which the AtUnlock checks accept like the long
    // ones.
    case 1: Write(vp, 0x555, 0xAA); break;
    case 2: Write(vp, 0x2AA, 0x55); break;
    case 3: Write(vp, 0x555, 0xA0); break;
    case 4: Write(vp, 0x555, 0x80); break;
    case 5: Write(vp, 0x555, 0x10); break;
    case 7: Write(vp, 0x555, 0x90); break;
    default: break;  // cycle 0 opens the bus
  }
}

void Flash29Chip::StrobeWord(VirtualProgrammer& vp, int address, unsigned word) {
  // High voltage on a protect pin: the strobe protects (A6 = 0) or
  // unprotects (A6 = 1) the sector, whatever the data.
  if ((address & 0x03) == 0x02 && (HighVoltageOn(vp, pins.protectA) || HighVoltageOn(vp, pins.protectB))) {
    protectedSectors[static_cast<std::size_t>(SectorOf(address))] = (address & 0x40) == 0;
    ++protectPulses;
    return;
  }
  Write(vp, address, word & Mask());
}

void Flash29Chip::Write(VirtualProgrammer& vp, int address, unsigned data) {
  // A write during a busy cycle is dropped without being counted.
  if (!cycle.Accepts(vp)) return;
  // In-system protect: 0x60 at a sector address with RESET# at the high voltage.
  if ((data & 0xFF) == 0x60 && (address & 0x03) == 0x02 && HighVoltageOn(vp, pins.vpp)) {
    protectedSectors[static_cast<std::size_t>(SectorOf(address))] = (address & 0x40) == 0;
    ++protectPulses;
    step_ = 0;
    return;
  }
  // An armed program takes the very next write, at whatever address it comes.
  if (armed_ == Armed::Program) {
    armed_ = Armed::None;
    ProgramUnit(vp, address, data);
    return;
  }
  if (armed_ == Armed::ProtectionRegister) {
    armed_ = Armed::None;
    const int low = address & 0xFF;
    if (low == 0x80) {
      // The lock word can be programmed even when locked. Because AND only clears bits, clearing
      // bit 1 locks the user area for good.
      protectionRegister[0] &= data;
    } else if (low >= UserFirst() && low <= UserLast() && !ProtectionRegisterLocked()) {
      protectionRegister[static_cast<std::size_t>(low - 0x80)] &= data;
    }
    return;
  }
  // Armed writes are taken above, so an F0 right after A0 or C0 is programmed as data instead of
  // resetting.
  if ((data & 0xFF) == 0xF0) {
    autoselect = false;
    eraseSetUp_ = false;
    step_ = 0;
    return;
  }
  switch (step_) {
    // The unlock works as in the other flash models: any mismatch starts over at step 0.
    case 0: step_ = AtUnlock1(address) && (data & 0xFF) == 0xAA ? 1 : 0; return;
    case 1: step_ = AtUnlock2(address) && (data & 0xFF) == 0x55 ? 2 : 0; return;
    default: break;
  }
  step_ = 0;
  const unsigned command = data & 0xFF;
  if (eraseSetUp_) {
    eraseSetUp_ = false;
    if (command == 0x10 && AtUnlock1(address)) {
      // With the high voltage on RESET#, every sector is erased. Otherwise protected sectors keep
      // their contents, yet the erase is still counted and timed.
      const bool all = TemporarilyUnprotected(vp);
      for (int a = 0; a < Units(); ++a)
        if (all || !SectorProtected(a)) SetUnit(a, Mask());
      ++erases;
      // While the erase runs, reads poll 0x00.
      cycle.Start(vp, eraseUs, 0x00);
    } else if (command == 0x40 && AtUnlock1(address)) {
      ProtectAll(true);
      ++protectPulses;
    }
    return;
  }
  // Commands act only at the first unlock address.
  if (!AtUnlock1(address)) return;
  switch (command) {
    case 0xA0: armed_ = Armed::Program; break;
    case 0x80: eraseSetUp_ = true; break;
    case 0x90: autoselect = true; break;
    case 0xC0: armed_ = Armed::ProtectionRegister; break;
    default: break;
  }
}

void Flash29Chip::ProgramUnit(VirtualProgrammer& vp, int address, unsigned value) {
  // A refused program starts no write cycle.
  if (SectorProtected(address) && !TemporarilyUnprotected(vp)) {
    ++refusedPrograms;
    return;
  }
  SetUnit(address, UnitAt(address) & value);
  ++programmed;
  // Reads poll the low byte of the programmed value until programUs passes.
  cycle.Start(vp, programUs, static_cast<std::uint8_t>(value));
}

void Flash29Chip::Program(VirtualProgrammer& vp, int address, unsigned value, Gen2Program kind) {
  // The bitstream runs the unlock and program cycles itself.
  if (!WriteState(vp) || !cycle.Accepts(vp)) return;
  const bool word = kind == Gen2Program::Word || kind == Gen2Program::CommandSetWord;
  // Example: a byte program sent to a 16-bit chip writes nothing.
  if (word != (width == 16)) return;  // the wrong bus width writes nothing whole
  ProgramUnit(vp, address, value & Mask());
}

// Clears only the command state; the cells, sector protection and protection register survive the
// power loss.
void Flash29Chip::PowerLost() {
  autoselect = false;
  eraseSetUp_ = false;
  armed_ = Armed::None;
  step_ = 0;
}

}  // namespace sim
