#pragma once
// The W79E82x flash 8051s as the in-circuit window "w79e82x.bit" works them,
// behind an adapter that puts VCC on socket pin 30, ground on 10 and the
// chip's RST/VPP on 9; its legs touch socket pins 6, 9, 10, 13 to 15 and 26
// to 35.
//
// Programming mode: VCC first, then 10 to 11 V on pin 9, then the entry code
// shifted in on control lines 1 (data) and 2 (clock, rising edge), most
// significant bit first. Any other code leaves the chip out of programming
// mode until its supply is taken away: it answers nothing and writes nothing.
// Losing VCC or VPP leaves programming mode.
//
// In programming mode a rising edge on line 3 latches port 1 into the
// register that lines 1 and 2 select (both low: address low byte; line 1
// high: address high byte; line 2 high: the mode) or, with both high, steps
// the address. Mode 0 reads: with line 5 low a capture (0x02) takes the byte
// at the address. Mode 1 programs port 1 into the cell (ANDing) when line 4
// goes high after at least 50 us low; mode 6 erases everything (flash, data
// flash, both configuration bytes) on a low pulse of at least 100 ms.
//
// Memory: program flash from 0, data flash at 0xFC00, Config1 and Config2 at
// 0xFD00 and 0xFD01. Config2 bit 7 programmed (0) locks the program flash,
// bit 6 the data flash: their reads give LockedPattern.
//
// BURNIX_SOCKET names: w79e825, w79e824, w79e823, w79e822.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/EntryCodes.h"
#include "sim/VirtualProgrammer.h"

namespace sim {

class W79e82xChip : public SocketModel {
 public:
  W79e82xChip(int flashBytes, int dataBytes);

  static constexpr int VccPin = 30, GndPin = 10, VppPin = 9;
  static constexpr int VppMinMv = 10000, VppMaxMv = 11000;
  static constexpr long long ProgramUs = 50, EraseUs = 100000;
  static constexpr std::uint8_t LockedPattern = 0x00;
  static constexpr std::uint64_t Legs = 0x7FE007320ull;  // socket pins 6, 9, 10, 13-15, 26-35

  std::vector<std::uint8_t> entryCode{EntryCodes::W79e82xDefault.begin(), EntryCodes::W79e82xDefault.end()};
  std::vector<std::uint8_t> flash, data;
  std::uint8_t config1 = 0xFF, config2 = 0xFF;

  bool entered = false;
  int entries = 0;         // codes accepted
  int refusedEntries = 0;  // codes that were not the chip's
  int writes = 0;          // cells programmed
  int shortPulses = 0;     // program or erase pulses too short to act
  int erases = 0;
  int address = 0;
  int mode = -1;

  bool Powered(const VirtualProgrammer& vp) const;
  std::uint8_t Read(int at) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  void Track(const VirtualProgrammer& vp);
  void Line(VirtualProgrammer& vp, int line, bool high);
  void Program(std::uint8_t value);
  void EraseAll();
  std::array<bool, 16> lines_{};
  bool vccBeforeVpp_ = false;
  bool shifting_ = false;
  bool refused_ = false;
  std::uint32_t shifted_ = 0;
  std::size_t bits_ = 0;
  long long pulseStart_ = 0;
};

}  // namespace sim
