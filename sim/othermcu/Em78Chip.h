#pragma once
// EMC EM78 one-time-programmable microcontrollers as their programming mode
// works: 13-bit words, erased 0x1FFF, a programming pulse only clears bits.
// The chip enters programming mode when VPP comes on its pin with VCC and
// ground on theirs; the level of one control line at that moment chooses the
// configuration area or program memory, and the address counter starts a word
// or two before word 0, so a window that leaves out an address step shifts
// its whole image. A pulse shorter than 100 us programs nothing and is counted.
//
// Em78Serial: the serial parts (EM78P156/256/456, EM78P247/447, EM78P153,
// EM78P458/459) on lines 1-6 of register 0x1D: two falls of line 6 step one
// word; line 5 high takes bits in (0x35), line 5 low gives them out (0x36,
// most significant first); a line-3 low pulse programs the 13 bits shifted in.
// Em78Port: the EM78P451 on lines 1-4 of register 0x12 and port 0: two falls
// of line 1 step one word; line 3 set programs, clear reads; bits 12-7 are
// latched from port 0 when line 2 falls, bits 6-0 programmed by a line-4 low
// pulse; a sample (0x01) gives bits 6-0 with line 2 low, bits 12-7 in bits 5-0
// with line 2 high.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct Em78Part {
  std::string name;
  int words = 1024;
  int vppPin = 0, vccPin = 0, gndPin = 0;
  std::uint64_t legs = 0;  // socket pins its legs touch (bit p - 1)
  int areaLine = 6;        // its level when VPP comes on: high = configuration area
  int preWords = 1;        // words the counter starts before word 0
  // The configuration area as delivered (erased words 0x1FFF; an ID word).
  std::vector<std::uint16_t> configArea{0x1FFF};
  bool portProtocol = false;  // the EM78P451
  int vppMinMv = 11000;
};

// The ID word of the EM78P153's configuration area: the data sheet does not
// give it; this value is ours.
inline constexpr std::uint16_t kEm78p153IdWord = 0x0153;

// The parts by BURNIX_SOCKET name ("em78p156", "em78p447", "em78p451", ...).
bool FindEm78Part(const std::string& name, Em78Part& part);
std::vector<std::string> Em78PartNames();

class Em78Chip : public SocketModel {
 public:
  explicit Em78Chip(Em78Part part);

  Em78Part part;
  std::vector<std::uint16_t> program;  // erased 0x1FFF
  std::vector<std::uint16_t> config;

  // What the tests look at.
  bool inMode = false;
  bool configSelected = false;
  int address = 0;
  int entries = 0;       // programming-mode entries
  int pulses = 0;        // programming pulses that programmed a word
  int shortPulses = 0;   // pulses cut below 100 us

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

  // The word at the counter in the area chosen (0x1FFF outside it).
  std::uint16_t Current() const;

 private:
  bool Supplied(const VirtualProgrammer& vp) const;
  void Line(VirtualProgrammer& vp, int n, bool high);
  void Program(int word);
  void Sample(VirtualProgrammer& vp, int count);

  std::array<int, 8> lines_{};  // 1..6, -1 never written
  int stepLine_ = 6;
  int halfSteps_ = 0;
  int latch_ = 0x1FFF;
  int high_ = 0x3F;      // EM78P451: bits 12-7 latched
  int outBit_ = 0;       // bits given out of the current word
  long long pulseStart_ = -1;
};

}  // namespace sim
