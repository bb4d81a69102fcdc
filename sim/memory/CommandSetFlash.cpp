/*
 * Simulates a command-set block flash on the gen-2 bus. StrobeWord decodes command words, holding
 * the first word of a two-word command in pending_ and switching mode. ReadUnit then uses mode to
 * answer with array data, identifier words or the status byte. Errors OR bits into status until
 * 0x50 resets it, and an erase starts cycle so that array reads return status while it is busy.
 */
#include "sim/memory/CommandSetFlash.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// The bitstreams of the command-set window's rows.
[[maybe_unused]] const bool declared = [] {
  // Registers four gen-2 design names at static initialisation.
  for (const char* name : {"intel48tsop16", "intel40ts08", "intel44sop", "p28f001bxdip32"}) RegisterGen2Design(name);
  return true;
}();

// Chips for BURNIX_SOCKET, wired as the window's rows wire them, erased:
// 28F160B3 in TSOP48 (row 1) and 28F008SA in TSOP40 (row 2).
[[maybe_unused]] const bool placed =
    RegisterSocketChip("28f160b3-tsop48",
                       [](VirtualProgrammer& vp) {
                         Place(vp, std::make_shared<CommandSetFlash>(Gen2Pins{21, 100, 45, 0, 0, 0xFCFFFFFFFFFFULL}, 16,
                                                                     0x200000, 0x1000, 0x8000, 0x89, 0x8890));
                       }) &&
    RegisterSocketChip("28f008sa-tsop40", [](VirtualProgrammer& vp) {
      Place(vp, std::make_shared<CommandSetFlash>(Gen2Pins{101, 101, 1, 0, 0, 0xFFF3FBFFFFULL}, 8, 0x100000, 0x2000,
                                                  0x10000, 0x89, 0xA2));
    });

}  // namespace

CommandSetFlash::CommandSetFlash(Gen2Pins p, int w, int size, int small, int big, unsigned mfr, unsigned device)
    : Gen2Chip(p, w, size),
      mfrCode(mfr),
      deviceCode(device),
      smallBlock(small),
      mainBlock(big) {
  // One lock flag per small block, and at least one even if Units() is smaller than a block.
  locked.assign(static_cast<std::size_t>(std::max(1, Units() / smallBlock)), false);
  protectionRegister.fill(Mask());
  // Words 1 to 4 of the protection register get fixed values masked to the chip width; the others
  // read all ones.
  for (int i = 1; i <= 4; ++i) protectionRegister[static_cast<std::size_t>(i)] = (0x4560 + static_cast<unsigned>(i)) & Mask();
}

// Eight small blocks sit at each end and main blocks lie between. With smallBlock 0x1000 and
// mainBlock 0x8000 (the TSOP48 row), address 0x1234 starts at 0x1000. Address 0x9234 starts at
// 0x8000 + 0x1234 / 0x8000 * 0x8000 = 0x8000.
int CommandSetFlash::BlockStart(int address) const {
  const int a = address % Units();
  const int low = 8 * smallBlock;
  const int high = Units() - 8 * smallBlock;
  if (a < low || a >= high) return a / smallBlock * smallBlock;
  return low + (a - low) / mainBlock * mainBlock;
}

int CommandSetFlash::BlockSize(int address) const {
  const int a = address % Units();
  return a < 8 * smallBlock || a >= Units() - 8 * smallBlock ? smallBlock : mainBlock;
}

// A main block spans several small-block slots, so for example 0x8000 / 0x1000 = 8 flags are set
// together.
void CommandSetFlash::Lock(int address, bool on) {
  const int first = BlockStart(address);
  for (int a = first; a < first + BlockSize(address); a += smallBlock) locked[static_cast<std::size_t>(a / smallBlock)] = on;
}

// Bit 7 is cleared while cycle is busy and set otherwise.
std::uint8_t CommandSetFlash::StatusByte(const VirtualProgrammer& vp) const {
  if (!Powered(vp)) return 0xFF;
  return static_cast<std::uint8_t>(cycle.Busy(vp) ? status & 0x7F : status | 0x80);
}

// A pins.vpp of 0 means there is no VPP pin, so programming and erasing are refused.
bool CommandSetFlash::VppOn(const VirtualProgrammer& vp) const {
  return pins.vpp != 0 && (vp.VppPin() & 0x7F) == pins.vpp && vp.VppMv() >= 2700;
}

unsigned CommandSetFlash::ReadUnit(const VirtualProgrammer& vp, int address) {
  if (!ReadState(vp)) return Mask();
  switch (mode) {
    case Mode::Status: return StatusByte(vp);
    case Mode::Identifier: {
      const int low = address & 0xFF;
      if (low >= 0x80 && low <= 0x8F) return protectionRegister[static_cast<std::size_t>(low - 0x80)];
      // The low two address bits pick the manufacturer code, the device code, the lock flag of the
      // block holding the address, or 0.
      switch (address & 0x03) {
        case 0: return mfrCode;
        case 1: return deviceCode;
        case 2: return Locked(address) ? 1 : 0;
        default: return 0;
      }
    }
    case Mode::Array: break;
  }
  if (cycle.Busy(vp)) return StatusByte(vp);
  return UnitAt(address);
}

// Only the low byte is the command, but protection-register data uses the whole word. pending_ is
// cleared first, so any word ends a pending sequence. Status errors stack: an erase without 0xD0
// sets 0x30, VPP low sets 0x28, and a locked block sets 0x22.
void CommandSetFlash::StrobeWord(VirtualProgrammer& vp, int address, unsigned word) {
  const unsigned w = word & 0xFF;
  const unsigned first = pending_;
  pending_ = 0;
  if (first == 0xC0) {
    const int low = address & 0xFF;
    const int userLast = width == 16 ? 0x88 : 0x8C;
    if (low == 0x80)
      protectionRegister[0] &= word & Mask();
    else if (low >= 0x85 && low <= userLast && !ProtectionRegisterLocked())
      protectionRegister[static_cast<std::size_t>(low - 0x80)] &= word & Mask();
    else
      status |= 0x10;
    mode = Mode::Status;
    return;
  }
  if (first == 0x20) {
    mode = Mode::Status;
    if (w != 0xD0) {
      status |= 0x30;  // command sequence error
      return;
    }
    if (!VppOn(vp)) {
      status |= 0x28;
      return;
    }
    if (Locked(address)) {
      status |= 0x22;
      return;
    }
    const int start = BlockStart(address);
    // The block is filled with Mask() right away, before cycle.Start begins the busy period.
    for (int a = start; a < start + BlockSize(address); ++a) SetUnit(a, Mask());
    erasedBlocks.push_back(start);
    cycle.Start(vp, eraseUs, 0x00);
    return;
  }
  if (first == 0x60) {
    mode = Mode::Status;
    if (w == 0xD0)
      std::fill(locked.begin(), locked.end(), false);
    else if (w == 0x2F || w == 0x01)
      Lock(address, true);
    else
      status |= 0x30;
    return;
  }
  switch (w) {
    case 0xFF: mode = Mode::Array; break;
    case 0x90: mode = Mode::Identifier; break;
    case 0x70: mode = Mode::Status; break;
    case 0x50: status = 0x80; break;
    case 0x20:
    case 0x60:
    case 0xC0: pending_ = w; break;
    default: break;
  }
}

void CommandSetFlash::Program(VirtualProgrammer& vp, int address, unsigned value, Gen2Program kind) {
  if (!WriteState(vp) || !cycle.Accepts(vp)) return;
  const bool word = kind == Gen2Program::Word || kind == Gen2Program::CommandSetWord;
  // Only the command-set kinds act, and only the one matching the width: word on 16-bit chips,
  // byte on 8-bit chips.
  if (word != (width == 16) || kind == Gen2Program::Word || kind == Gen2Program::Byte) return;
  mode = Mode::Status;
  if (!VppOn(vp)) {
    status |= 0x18;
    return;
  }
  if (Locked(address)) {
    status |= 0x12;
    return;
  }
  SetUnit(address, UnitAt(address) & value & Mask());
  ++programmed;
}

void CommandSetFlash::PowerLost() {
  mode = Mode::Array;
  pending_ = 0;
  status = 0x80;
}

}  // namespace sim
