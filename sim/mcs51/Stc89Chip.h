#pragma once
// The STC 8051s in parallel mode.
//
// Stc89Chip, the STC89C51RC to STC89C516RC+ (BURNIX_SOCKET stc89c51rc,
// stc89c52rc, stc89c53rc, stc89c54rc, stc89c58rc, stc89c516rc, and
// stc89c52rcp44 on the 44-pin adapter): an AP area from 0 and an ISP area
// higher up (nothing in between), low address on port 0 and A8 to A15 on
// P2; the mode on P3.7 to P3.4 and P3.0. With P3.1 low, a pulse on P3.2
// programs the byte on the data port (ANDed into the cell, or into option
// byte 0 or 1 in the options mode) and a pulse on P3.3 erases code and options.
// Writes need VCC at the programming level; the VCC of every read, write and
// erase is kept for tests.
//
// Stc89leChip, the STC89LE51AD/X2 to STC89LE516X2 (stc89le51adx2,
// stc89le52adx2, stc89le54adx2, stc89le58adx2, stc89le516adx2, stc89le516x2,
// and stc89le52adx2p44): the low address byte comes through the data port
// into a latch open while pin 8 is high, the high byte from P3; the mode on
// P2.7, P2.5, P2.3, P2.1, P1.2 and P1.6. With P2.4 low the chip drives the
// byte for a sample; P2.6 high programs (ANDed); P2.0 low erases.
//
// Neither part publishes its parallel timing or its signature and ID bytes:
// the pulse lengths and bytes below are ours.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/mcs51/Mcs51Chip.h"

namespace sim {

class Stc89Chip : public Mcs51Chip {
 public:
  Stc89Chip(const std::string& name, int apEnd, int ispStart, int ispEnd, std::array<std::uint8_t, 2> signature);

  static constexpr int WriteMv = 4750;              // lowest VCC a write or erase takes
  static constexpr long long ProgramPulseUs = 40;   // shortest program pulse
  static constexpr long long ErasePulseUs = 150000; // shortest erase pulse

  int apEnd, ispStart, ispEnd;
  std::array<std::uint8_t, 2> options{0xFF, 0xFF};
  std::vector<int> readMv, writeMv, eraseMv;  // VCC at each 256-byte read, write pulse, erase pulse
  int shortPulses = 0;

  bool InArea(int address) const;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;

 private:
  void Pulse(VirtualProgrammer& vp, bool erase, long long us);
  bool programming_ = false, erasing_ = false;
  long long since_ = 0;
};

class Stc89leChip : public Mcs51Chip {
 public:
  Stc89leChip(const std::string& name, int size, std::array<std::uint8_t, 2> id);

  static constexpr int LatchPin = 8, ReadPin = 25, ProgramPin = 27, ErasePin = 21;
  static constexpr long long ProgramPulseUs = 100;   // shortest program pulse
  static constexpr long long ErasePulseUs = 250000;  // shortest erase pulse

  std::array<std::uint8_t, 2> options{0xFF, 0xFF};
  std::array<std::uint8_t, 2> id;
  int latch = 0;  // the low address byte latched
  int shortPulses = 0;

  int LatchedAddress(const VirtualProgrammer& vp) const;
  std::uint8_t Driven(const VirtualProgrammer& vp) const;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer&, int) override {}

 private:
  int program_ = 0, erase_ = 1;
  long long since_ = 0;
};

// The signature and ID bytes our models answer (no data sheet gives them).
inline constexpr std::uint8_t Stc89SignatureByte0 = 0xD1;
inline constexpr std::uint8_t Stc89leIdByte0 = 0xD2;

}  // namespace sim
