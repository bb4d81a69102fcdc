/*
 * Models the Dallas parallel-programmed 8051s. ModeOf decodes RST, PSEN and four mode pins, ReadAt
 * answers samples from code, ID bytes or the option byte, and OnCommand times each low pulse on
 * ALE/PROG. A pulse counts only when PROG rises in the mode it fell in. Pulse then checks supply
 * through CanWrite and pulse length. For the one-time part it also checks how many identical
 * pulses came in a row before Write changes cells, the option byte or lock bits. Flash parts erase
 * with a long hold; the one-time part has no erase.
 */
#include "sim/mcs51/DallasChip.h"

#include <algorithm>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// Flash parts get no programming voltage and one pulse per byte; the one-time part needs 12.5 V
// and OtpBytePulses. A8 to A13 come from socket pins 21 to 26, A14 and A15 from 14 and 15. Pin 28
// (P2.7) is both a mode pin and the output enable.
Mcs51Spec DallasSpec(int size, bool flash, std::array<std::uint8_t, 3> id, bool plcc44) {
  Mcs51Spec s;
  s.name = flash ? "DS89C4x0" : "DS87C520";
  s.size = size;
  s.otp = !flash;
  s.highAddressPins = {21, 22, 23, 24, 25, 26, 14, 15};
  s.modePins = {27, 28, 16, 17};
  s.signatureAt = {0x30, 0x31, 0x60};
  s.signature = id;
  s.programMv = flash ? 0 : 12500;
  s.outputEnable = 28;
  s.pulsesToProgram = flash ? 1 : DallasChip::OtpBytePulses;
  if (plcc44) MoveToPlcc44(s);
  return s;
}

}  // namespace

DallasChip::DallasChip(int size, bool flashPart, std::array<std::uint8_t, 3> idBytes, bool plcc44)
    : Mcs51Chip(DallasSpec(size, flashPart, idBytes, plcc44)), flash(flashPart), id(idBytes) {}

DallasChip::Mode DallasChip::ModeOf(const VirtualProgrammer& vp) const {
  if (!Powered(vp) || !Level(vp, spec.rst) || Level(vp, spec.psen)) return Mode::None;
  // The bits come from pins 27, 28, 16 and 17, high to low. For example, 27 low with 28, 16 and 17
  // high gives 0b0111, Program. Unlisted codes give None, as does any command without power, RST
  // high and PSEN low.
  const int m = Level(vp, 27) << 3 | Level(vp, 28) << 2 | Level(vp, 16) << 1 | Level(vp, 17);
  switch (m) {
    case 0b0000: return Mode::Id;
    case 0b0011: return Mode::Read;
    case 0b0111: return Mode::Program;
    case 0b1000: return Mode::EraseCode;
    case 0b1001: return Mode::EraseOption;
    case 0b0100: return Mode::WriteOption;
    case 0b1111: return Mode::Lock1;
    case 0b1100: return Mode::Lock2;
    case 0b1010: return Mode::Lock3;
    default: return Mode::None;
  }
}

// In Id mode the three signatureAt addresses return the id bytes in order (30h gives id[0], 60h
// gives id[2]) and OptionAddress returns the option byte. Any other address, and every mode but
// Read and Id, reads 0xFF.
std::uint8_t DallasChip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  if (!OutputEnabled(vp)) return 0xFF;
  switch (ModeOf(vp)) {
    case Mode::Read:
      if (locks & 2) return LockedByte;
      return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
    case Mode::Id:
      for (std::size_t i = 0; i < spec.signatureAt.size(); ++i)
        if (address == spec.signatureAt[i]) return id[i];
      return address == OptionAddress ? option : 0xFF;
    default: return 0xFF;
  }
}

// The one-time part depends only on ProgrammingVoltage. Flash parts need VCC at WriteVccMv or more
// and pin 31 (EA) read high, and the VPP supply must not put more than 6 V on EA.
bool DallasChip::CanWrite(const VirtualProgrammer& vp) const {
  if (!flash) return ProgrammingVoltage(vp);
  // 5 V on VCC and EA at logic high; a programming voltage on EA is no logic level.
  const bool vppOnEa = (vp.VppPin() & 0x7F) == spec.eaVpp && vp.VppMv() > 6000;
  return vp.VccMv() >= WriteVccMv && Level(vp, 31) == 1 && !vppOnEa;
}

// Program and WriteOption can only clear bits (option &= data_) and lock pulses only set bits;
// only an erase undoes them. A WriteOption pulse at any address but FCh does nothing.
void DallasChip::Write(const VirtualProgrammer& vp, Mode mode) {
  switch (mode) {
    case Mode::Program: ProgramCell(Address(vp)); break;
    case Mode::WriteOption:
      if (Address(vp) == OptionAddress) option &= data_;
      break;
    case Mode::Lock1: locks |= 1; break;
    case Mode::Lock2: locks |= 2; break;
    case Mode::Lock3: locks |= 4; break;
    default: break;
  }
}

// Read modes never write and are never counted. A refusal is counted before any length check.
// Erase pulses shorter than EraseHoldUs, and any erase on the one-time part, return without a
// count, while a short program or lock pulse adds to shortPulses.
void DallasChip::Pulse(const VirtualProgrammer& vp, Mode mode, long long lowUs) {
  if (mode == Mode::None || mode == Mode::Id || mode == Mode::Read) return;
  if (!CanWrite(vp)) {
    ++refused;
    return;
  }
  if (mode == Mode::EraseCode || mode == Mode::EraseOption) {
    if (!flash || lowUs < EraseHoldUs) return;
    if (mode == Mode::EraseCode) {
      std::fill(cells.begin(), cells.end(), 0xFF);
      locks = 0;
      ++erases;
    } else {
      option = 0xFF;
      ++optionErases;
    }
    return;
  }
  if (lowUs < ProgramPulseUs) {
    ++shortPulses;
    return;
  }
  if (flash) {
    Write(vp, mode);
    return;
  }
  // The one-time part takes its byte after a train of pulses at one address.
  const int a = Address(vp);
  if (a == runAddress_ && data_ == runData_ && mode == runMode_) {
    ++run_;
  } else {
    runAddress_ = a, runData_ = data_, runMode_ = mode, run_ = 1;
  }
  const int needed = mode == Mode::Program ? OtpBytePulses : OtpControlPulses;
  if (run_ == needed) Write(vp, mode);
}

// PROG is taken as high without power, so a pulse cut by power loss rises in mode None and writes
// nothing.
void DallasChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  if (c.op() == Mcs51Bits::StrobeSample && vp.IsSample(c.op())) vp.Sample(ReadAt(vp, Address(vp)));
  const int prog = Powered(vp) ? Level(vp, spec.prog) : 1;
  const Mode mode = ModeOf(vp);
  if (prog_ && !prog) {
    fallUs_ = vp.NowUs();
    fallMode_ = mode;
  }
  // The mode must hold for the whole pulse.
  if (!prog_ && prog && mode == fallMode_) Pulse(vp, mode, vp.NowUs() - fallUs_);
  // Any change of mode while PROG is low clears fallMode_, so the pulse stays void even if the
  // mode returns before PROG rises.
  if (!prog && mode != fallMode_) fallMode_ = Mode::None;
  prog_ = prog;
}

namespace {

// Each name places a fresh chip with the given byte size, flash or one-time kind, ID bytes and
// adapter. && stops at the first registration that returns false.
void PlaceDallas(VirtualProgrammer& vp, int size, bool flash, std::array<std::uint8_t, 3> id, bool plcc44 = false) {
  Place(vp, std::make_shared<DallasChip>(size, flash, id, plcc44));
}

namespace dallaschip {
// Erased flash parts and an unprogrammed DS87C520; "p44": on the 44-pin adapter.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("ds89c420", [](VirtualProgrammer& vp) { PlaceDallas(vp, 0x4000, true, kDs89c420StandInId); }) &&
    RegisterSocketChip("ds89c430", [](VirtualProgrammer& vp) { PlaceDallas(vp, 0x4000, true, kDs89c430StandInId); }) &&
    RegisterSocketChip("ds89c440", [](VirtualProgrammer& vp) { PlaceDallas(vp, 0x8000, true, kDs89c440StandInId); }) &&
    RegisterSocketChip("ds89c450", [](VirtualProgrammer& vp) { PlaceDallas(vp, 0x10000, true, kDs89c450StandInId); }) &&
    RegisterSocketChip("ds89c450p44",
                       [](VirtualProgrammer& vp) { PlaceDallas(vp, 0x10000, true, kDs89c450StandInId, true); }) &&
    RegisterSocketChip("ds87c520", [](VirtualProgrammer& vp) { PlaceDallas(vp, 0x4000, false, kDs87c520StandInId); }) &&
    RegisterSocketChip("ds87c520p44",
                       [](VirtualProgrammer& vp) { PlaceDallas(vp, 0x4000, false, kDs87c520StandInId, true); });
}  // namespace dallaschip

}  // namespace
}  // namespace sim
