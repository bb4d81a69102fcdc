#pragma once
// A 16-bit EPROM on the gen-2 bus (27C1024/27C2048/27C4096, 27C160/27C322
// class). A program step is the word on the data bus (0x45), a low pulse on
// the row's pulse line while VPP is on the chip's VPP pin at its programming
// level, and 0x46, which closes the step and advances the address. A pulse
// with a word on the bus that is shorter than `minPulseUs`, or without VPP,
// programs nothing; programming only clears bits. The ID cycle (0x37) answers 1024 bytes: the manufacturer
// and device codes, then 0xFF.
#include "sim/memory/Gen2Bus.h"

namespace sim {

class Eprom16Chip : public Gen2Chip {
 public:
  Eprom16Chip(Gen2Pins pins, int size, int pulseLine, unsigned mfr, unsigned device);

  int pulseLine;
  std::uint8_t mfrCode;
  std::uint8_t deviceCode;
  int vppMv = 12700;
  long long minPulseUs = 50;
  int programmed = 0;
  int refused = 0;  // pulses without VPP or too short

  unsigned ReadUnit(const VirtualProgrammer& vp, int address) override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  // The 1024 bytes of the ID cycle.
  std::vector<std::uint8_t> IdBlock(const VirtualProgrammer& vp) const;

 private:
  unsigned word_ = 0xFFFF;
  bool latched_ = false;  // a word is on the bus for the step
  long long pulseStart_ = -1;
};

}  // namespace sim
