#pragma once
// A parallel EPROM/EEPROM/flash chip of 32 pins at the bottom of the 40-pin
// socket (chip pin 1 in socket pin 5) that answers its identification codes:
// with 12 V or more on A9 (socket pin 30), VCC on socket pin 36 and ground on
// socket pin 20, a port read-back (0x03) gives the manufacturer code with A0
// (socket pin 16) low and A1 (socket pin 15) low, the device code with A0 high,
// and 0 with A1 high. Outside that mode it reads as an erased chip (0xFF).
#include <cstdint>

#include "sim/VirtualProgrammer.h"

namespace sim {

class ParallelIdChip : public SocketModel {
 public:
  ParallelIdChip(std::uint8_t mfr, std::uint8_t device) : mfr_(mfr), device_(device) {}
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override { return pin >= 5 && pin <= 36; }

 private:
  std::uint8_t mfr_;
  std::uint8_t device_;
};

}  // namespace sim
