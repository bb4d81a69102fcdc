#pragma once
// Holtek one-time-programmable microcontrollers in their programming mode, on
// the "HoltekStd" and "Holtek2" designs: lines 1-3 of register 0x12, the
// chip's data port on the low nibble of port 0, the sample 0x01.
//
// With ground, VCC and VPP on its pins the chip is in programming mode and
// waits while line 2 is high. A fall of line 2 with line 3 low starts a
// transfer: each line-1 strobe (a low pulse) clocks in the nibble on port 0,
// least significant first, first the address (4 nibbles, the area in bits
// 15-14; 5 nibbles, bits 19-18, on parts of more than 32 KB), then data
// words of 4 nibbles. Line 3 set after a whole word: four strobes program it
// into the addressed word and step the address, provided the strobe of its
// last nibble was held low for ProgramUs; a shorter one programs nothing.
// Line 3 set with no word taken: each strobe shifts the addressed word out a
// nibble at a time (sampled while line 1 is low, in bits 3-0; bits 7-4 read
// 1), four nibbles a word, the address stepping by itself. A fall of line 2
// with line 3 high gives the identification byte instead, one bit per strobe
// in bit 0 of the sample, least significant bit first.
//
// Program memory holds 14-bit words, the option area 32 words of 16 bits;
// an unprogrammed cell reads 0 and programming sets bits. Option word 0 bit
// 0 is the protection bit.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct HoltekPart {
  std::string name;    // BURNIX_SOCKET name
  std::string design;  // the bitstream design of its window row
  int words = 1024;
  int vppPin = 0, vccPin = 0, gndPin = 0;
  std::uint64_t legs = 0;  // socket pins its legs touch (bit p - 1)
  std::uint8_t id = 0xAD;
};

bool FindHoltekPart(const std::string& name, HoltekPart& part);
std::vector<std::string> HoltekPartNames();

class HoltekChip : public SocketModel {
 public:
  explicit HoltekChip(HoltekPart part);
  // Shortest low time of a word's last nibble strobe that programs it (ours).
  static constexpr long long ProgramUs = 300;

  HoltekPart part;
  std::vector<std::uint16_t> program;  // 14-bit words
  std::array<std::uint16_t, 32> options{};
  int entries = 0;      // programming-mode entries (VPP on)
  int programmed = 0;   // words programmed
  int shortPulses = 0;  // words whose programming strobe was too short

  bool Protected() const { return (options[0] & 1) != 0; }
  bool Contacts(int pin) const override { return pin >= 1 && pin <= 64 && ((part.legs >> (pin - 1)) & 1); }
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  enum class State { Out, Waiting, Taking, Programming, Giving, Identifying };
  bool Powered(const VirtualProgrammer& vp) const;
  void Line(VirtualProgrammer& vp, int n, bool high);
  void Strobe(VirtualProgrammer& vp, long long lowUs);
  std::uint16_t WordAt(int area, int address) const;
  int AddressNibbles() const { return 2 * part.words > 0x8000 ? 5 : 4; }

  State state_ = State::Out;
  std::array<int, 16> lines_{};
  long long strobeFall_ = -1;
  int nibbles_ = 0;       // nibbles of the address, then of the data word
  bool addressed_ = false;
  unsigned address_ = 0;  // word address in its area
  int area_ = 0;
  unsigned word_ = 0;
  long long lastStrobeUs_ = 0;
  int strobes_ = 0;  // strobes since line 3 rose (programming, giving, identifying)
};

}  // namespace sim
