#pragma once
// PIC17C42/43/44 one-time-programmable microcontrollers in their parallel
// programming mode on the PIC17C4x bitstreams. The 16-bit bus comes from port
// 0 (bits 15-8) and port 1 (bits 7-0). A rise of line 3 with line 4 set
// latches the bus as the address; each later rise of line 3 is one step of the
// chip's sequence, and every third step moves to the next address. With line
// 4 clear the port reads 0x02 and 0x01 answer bits 7-0 and 15-8 of the word at
// the address. A pulse of line 2 with lines 4 and 5 set, VPP on MCLR and at
// least the part's pulse width programs the bus word there (bits only clear).
// Location 0xFE00 + k holds configuration bit k, which any pulse there clears;
// a read of 0xFE00-0xFE07 answers the configuration's bits 7-0 in its low
// byte, of 0xFE08-0xFE0F bits 15-8 (this model's reading of the data sheet).
// The chip enters programming when VPP reaches MCLR after VDD; a chip without
// its VDD, ground or VPP pin hears nothing, so an empty or wrongly powered
// socket reads as all ones.
//
// BURNIX_SOCKET names: pic17c42, pic17c43, pic17c44 (DIP40 as the window's
// package 40 powers it: VPP 12, VCC 21, GND 30).
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct Pic17Part {
  std::string name;
  int words = 0x2000;
  int pulseUs = 100;   // shortest program pulse the part takes
  int vppMinMv = 12000;
};

bool FindPic17Part(const std::string& name, Pic17Part& part);
void InsertPic17(VirtualProgrammer& vp, const Pic17Part& part);

class Pic17Chip : public SocketModel {
 public:
  Pic17Chip(Pic17Part part, int vppPin, int vccPin, int gndPin);

  Pic17Part part;
  int vppPin, vccPin, gndPin;
  std::vector<std::uint16_t> code;  // blank 0xFFFF
  std::uint16_t config = 0xFFFF;    // bit k: location 0xFE00 + k

  int pulses = 0;        // program pulses that programmed
  int shortPulses = 0;   // pulses shorter than the part's width
  int starts = 0;
  bool inProgramMode = false;
  int address = 0;

  bool Powered(const VirtualProgrammer& vp) const;
  bool Listening(const VirtualProgrammer& vp) const;
  std::uint16_t ReadWord(int at) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override { return pin >= 1 && pin <= 40; }

 private:
  bool lines_[8] = {};
  int steps_ = 0;
  long long pulseStart_ = 0;
};

inline constexpr const char* kPic17ParallelDesign = "pic17parallel";

}  // namespace sim
