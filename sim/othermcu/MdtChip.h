#pragma once
// MDT microcontrollers with 14-bit one-time-programmable words (erased
// 0x3FFF; programming only clears bits), as their programming modes work.
//
// MdtParallelChip: the MDT2005-2030 and MDT2051 in parallel mode ("mdt2000"):
// lines 1-40 of register 0x12 are socket pins, line 63 set reads and clear
// writes. The chip enters the mode when VPP reaches its reset pin with VCC and
// ground on theirs; the latch value at that moment picks the area (1: the
// configuration word). Four rises of the clock pin step one word; the counter
// starts `preWords` words before word 0, so a window that leaves out a burst
// of clock pulses shifts its whole image. The strobe pin low for at least
// 4 ms in write mode programs the half the half pin selects (low: bits 6-0,
// high: bits 13-7) from the data latch; a sample while the read pin is low in
// read mode gives that half. The 18-pin parts (VCC pin 25) take latch 0 and
// answer 0x01, the 28-pin parts (VCC pin 8) latch 1 and 0x02.
//
// MdtIspChip: the MDT10Pxx in their in-system mode (the five "mdt10p..."
// designs): a command is taken from latches 0 and 1 when line 2 rises, line 5
// telling whether a data value comes with it; a command that needs data and
// gets none, or gets data it does not take, is ignored. 0x0A (area) then 0x04
// opens program memory or the option word at word 0; 0x12/0x02 load bits 14-7
// and 7-0 of the word; 0x0C ... 0x1C programs it when at least 1 ms lies
// between; 0x06/0x16 pick the low or high part for the next answer (0x01),
// which carries seven bits in bits 7-1; 0x14 steps to the next word.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct MdtParallelPart {
  std::string name;
  int words = 512;
  int vppPin = 0, vccPin = 0, gndPin = 0;
  int strobePin = 0, halfPin = 0, readPin = 0, clockPin = 0;
  std::uint64_t legs = 0;  // socket pins its legs touch (bit p - 1)
  int preWords = 2;        // words the counter starts before word 0
};

struct MdtIspPart {
  std::string name;
  std::string design;  // the bitstream it is worked through
  int words = 1024;
  int vppPin = 0, vccPin = 0, gndPin = 0;
  std::uint64_t legs = 0;
};

bool FindMdtParallelPart(const std::string& name, MdtParallelPart& part);
bool FindMdtIspPart(const std::string& name, MdtIspPart& part);

// The shortest programming pulses the models accept.
inline constexpr long long kMdtParallelPulseUs = 4000;
inline constexpr long long kMdtIspPulseUs = 1000;

class MdtParallelChip : public SocketModel {
 public:
  explicit MdtParallelChip(MdtParallelPart part);

  MdtParallelPart part;
  std::vector<std::uint16_t> program;  // erased 0x3FFF
  std::uint16_t config = 0x3FFF;

  bool inMode = false;
  bool configSelected = false;
  int entries = 0;
  int pulses = 0;       // programming pulses that programmed a half
  int shortPulses = 0;  // strobe pulses cut below the minimum

  int Address() const { return clockRises_ / 4 - part.preWords; }
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override { return pin >= 1 && pin <= 64 && ((part.legs >> (pin - 1)) & 1); }

 private:
  bool Supplied(const VirtualProgrammer& vp) const;
  int Latch(const VirtualProgrammer& vp) const;
  std::uint16_t* Cell();
  void Line(VirtualProgrammer& vp, int n, bool high);
  std::array<int, 64> lines_{};
  int clockRises_ = 0;
  long long strobeFell_ = -1;
};

class MdtIspChip : public SocketModel {
 public:
  explicit MdtIspChip(MdtIspPart part);

  MdtIspPart part;
  std::vector<std::uint16_t> program;  // erased 0x3FFF
  std::uint16_t option = 0x3FFF;

  bool inMode = false;
  int area = 0;
  int address = 0;
  int entries = 0;
  int pulses = 0;
  int shortPulses = 0;
  int ignored = 0;  // commands taken with the wrong data flag or unknown

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override { return pin >= 1 && pin <= 64 && ((part.legs >> (pin - 1)) & 1); }

 private:
  bool Supplied(const VirtualProgrammer& vp) const;
  std::uint16_t* Cell();
  void Take(VirtualProgrammer& vp);
  std::array<int, 8> lines_{};
  int pendingArea_ = -1;
  int loadHigh_ = 0xFF, loadLow_ = 0xFF;
  int answerPart_ = -1;  // 0 low, 1 high, -1 none asked
  long long pulseStart_ = -1;
};

}  // namespace sim
