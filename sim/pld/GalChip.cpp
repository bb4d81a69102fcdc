/*
 * Models a GAL16V8 or GAL20V8 in the socket. OnCommand follows port writes, which set the row
 * address and mode, and pin writes: falling clock edges shift bits in while programming or step
 * through a loaded row while reading, and the strobe pin's low time decides whether Strobe writes
 * that row. Port 2's load pulse copies RowBits into the read buffer, and DataSample and PinLevel
 * report the data-out bit from it. Programming ANDs the shifted bits into the cells; only the
 * erase row sets them back to 1.
 */
#include "sim/pld/GalChip.h"

#include <memory>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

GalChip::GalChip(Type chipType, int vpp, int vcc, int level)
    : type(chipType),
      vppPin(vpp),
      vccPin(vcc),
      vppMv(level),
      columns(chipType == Gal16V8 ? 32 : 40),
      sdoutPin(chipType == Gal16V8 ? 22 : 23) {
  // The blanking done at construction does not count as an erase.
  Erase();
  erases = 0;
}

void GalChip::Erase() {
  array.assign(static_cast<std::size_t>(columns), std::vector<std::uint8_t>(TermBits, 1));
  ues.assign(TermBits, 1);
  config.assign(ConfigBits, 1);
  secured = false;
  ++erases;
}

int GalChip::Row(const VirtualProgrammer& vp) const {
  // A negative port value counts as 0.
  const int p1 = vp.ports[1] < 0 ? 0 : vp.ports[1];
  const int p2 = vp.ports[2] < 0 ? 0 : vp.ports[2];
  const int p3 = vp.ports[3] < 0 ? 0 : vp.ports[3];
  // Port 2 bit 0 is row bit 5. For example, on a 16V8 with port 1 = 0x30, port 2 = 1 and port 3 =
  // 0x04, the row is 32 | 6 | 1 = 39.
  int row = (p2 & 1) << 5;
  if (type == Gal16V8) {
    row |= ((p1 >> 4) & 0x0F) << 1;
    row |= (p3 & 0x04) ? 1 : 0;
  } else {
    row |= (p3 & 0x08) ? 1 : 0;
    row |= (p1 & 0x04) ? 2 : 0;
    row |= (p1 & 0x08) ? 4 : 0;
    row |= (p1 & 0x10) ? 8 : 0;
    row |= (p1 & 0x80) ? 16 : 0;
  }
  return row;
}

bool GalChip::ProgramMode(const VirtualProgrammer& vp) const {
  const int p3 = vp.ports[3] < 0 ? 0 : vp.ports[3];
  // Edit mode is port 3 bit 3 on the 16V8 and bit 4 on the 20V8.
  return (p3 & (type == Gal16V8 ? 0x08 : 0x10)) != 0;
}

bool GalChip::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == vccPin && vp.VccMv() >= 4500 && vp.GndPin() == 20;
}

std::vector<std::uint8_t> GalChip::RowBits(int row) const {
  // A secured chip reads all ones at each row's length, and so does any row that does not exist.
  if (secured) return std::vector<std::uint8_t>(row == ConfigRow ? ConfigBits : TermBits, 1);
  if (row >= 0 && row < columns) return array[static_cast<std::size_t>(row)];
  if (row == columns) return ues;
  if (row == ConfigRow) return config;
  return std::vector<std::uint8_t>(TermBits, 1);
}

void GalChip::Strobe(VirtualProgrammer& vp, long long pulseUs) {
  if (!ProgramMode(vp)) return;
  // Outside edit mode a strobe is ignored without being counted. Inside it, a wrong VPP pin, a
  // level more than 500 mV under vppMv (below 11500 for 12000), or a pulse under 10 ms is refused.
  if (vp.VppPin() != vppPin || vp.VppMv() < vppMv - 500 || pulseUs < MinPulseUs) {
    ++refused;
    return;
  }
  const int row = Row(vp);
  // Only as many cells as bits were shifted in are changed, and a 1 never sets a cleared cell.
  const auto take = [this](std::vector<std::uint8_t>& cells) {
    for (std::size_t i = 0; i < cells.size() && i < shifted_.size(); ++i) cells[i] &= shifted_[i];
  };
  if (row == EraseRow) {
    // A faulted erase is still counted in programmed and rowsWritten.
    if (failErases > 0) --failErases;
    else Erase();
  } else if (row == SecurityRow) {
    // Only a first shifted bit of 0 secures the chip.
    if (!shifted_.empty() && shifted_[0] == 0) secured = true;
  } else if (row == ConfigRow) {
    take(config);
  } else if (row == columns) {
    take(ues);
  } else if (row >= 0 && row < columns) {
    take(array[static_cast<std::size_t>(row)]);
  } else {
    ++refused;
    return;
  }
  ++programmed;
  rowsWritten.push_back(row);
}

void GalChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const std::uint8_t op = c.op();
  const bool powered = Powered(vp);
  if (op == Cmd::WritePort(1) || op == Cmd::WritePort(2) || op == Cmd::WritePort(3)) {
    // A new address or mode starts a new row.
    shifted_.clear();
    if (op == Cmd::WritePort(2)) {
      const int before = port2_;
      port2_ = c.arg(0);
      // The load pulse ends when bit 3 goes from low to high; the first port 2 write cannot end
      // one because no earlier value is known.
      const bool loadPulseEnds = before >= 0 && !(before & 0x08) && (port2_ & 0x08);
      if (loadPulseEnds && powered && !ProgramMode(vp)) {
        out_ = RowBits(Row(vp));
        outPos_ = 0;
        rowsRead.push_back(Row(vp));
      }
    }
    return;
  }
  if (op == Cmd::PinHigh || op == Cmd::PinLow) {
    const int pin = c.arg(0);
    const int level = op == Cmd::PinHigh ? 1 : 0;
    if (pin == ClockPin) {
      // The chip shifts on the falling edge: the clock rests high after the
      // power-up drives every pin high, and a bit is set up before its pulse.
      if (clock_ == 1 && level == 0 && powered) {
        // Edit mode samples the driven data pin; read mode moves to the next bit of the loaded
        // row.
        if (ProgramMode(vp)) shifted_.push_back(vp.driven[DataPin] == 1 ? 1 : 0);
        else ++outPos_;
      }
      clock_ = level;
    } else if (pin == StrobePin) {
      // The low time is measured from the falling edge to the next rising edge, and power is
      // checked only at the rise.
      if (level == 0 && strobe_ != 0) strobeLowAt_ = vp.elapsedUs;
      if (level == 1 && strobe_ == 0 && powered) Strobe(vp, vp.elapsedUs - strobeLowAt_);
      strobe_ = level;
    }
    return;
  }
  if (op == BaseBits::DataSample) {
    // Pin 22 becomes bit 4 and pin 23 becomes bit 5 of the sampled byte.
    const int bit = sdoutPin - 18;
    vp.Sample(static_cast<std::uint8_t>(PinLevel(vp, sdoutPin) == 1 ? 1 << bit : 0));
  }
}

int GalChip::PinLevel(const VirtualProgrammer& vp, int pin) const {
  if (pin != sdoutPin || !Powered(vp)) return -1;
  // Past the end of the loaded row, or with nothing loaded, the pin reads 1.
  if (outPos_ < out_.size()) return out_[outPos_];
  return 1;
}

namespace {
// Erased, in the places of the GAL window's rows: a 20-pin chip at socket
// pins 11-30 (VPP 12, VCC 30), a 24-pin chip at 9-32 (VPP 10, VCC 32).
[[maybe_unused]] const bool placed =
    RegisterSocketChip("gal16v8",
                       [](VirtualProgrammer& vp) { Place(vp, std::make_shared<GalChip>(GalChip::Gal16V8, 12, 30, 12000)); }) &&
    RegisterSocketChip("gal20v8",
                       [](VirtualProgrammer& vp) { Place(vp, std::make_shared<GalChip>(GalChip::Gal20V8, 10, 32, 12000)); });
}  // namespace

// Centred in the 40-pin socket: 20 pins give 11-30, and 24 pins give 9-32.
bool GalChip::Contacts(int pin) const {
  const int pins = type == Gal16V8 ? 20 : 24;
  return pin >= 21 - pins / 2 && pin <= 20 + pins / 2;
}

}  // namespace sim
