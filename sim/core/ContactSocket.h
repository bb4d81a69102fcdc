#pragma once
// The socket as the contact check sees it: empty, or a chip whose legs sit in
// a set of socket pins, some of them bent so that they miss their contact.
// The check routes a reference supply onto the chip's ground pin (the VPP or
// VCC pin selected at the time) and reads the 48 pin levels with 0x0B 22..27,
// one byte per 8 pins. The reference pins read 1; when the reference reaches
// the chip through a leg that touches, every touching leg reads 1 too.
#include <cstdint>
#include <functional>

#include "sim/VirtualProgrammer.h"

namespace sim {

class ContactSocket : public SocketModel {
 public:
  // Bit i - 1 stands for socket pin i.
  static constexpr std::uint64_t Pin(int pin) { return std::uint64_t{1} << (pin - 1); }

  void Empty() { legs_ = 0; bent_ = 0; }
  // A chip with its legs in these pins, all touching.
  void Place(std::uint64_t legs) { legs_ = legs; bent_ = 0; }
  void Bend(int pin) { bent_ |= Pin(pin); }
  void Straighten(int pin) { bent_ &= ~Pin(pin); }
  bool HasChip() const { return legs_ != 0; }

  // The levels a measurement reads with the socket as it is now.
  std::uint64_t Levels(const VirtualProgrammer& vp) const;

  // Runs as each measurement starts (its first level read), before the
  // levels are taken: tests swap chips here, between polls.
  std::function<void(ContactSocket&)> beforeMeasure;
  int measurements = 0;

  CommandSet Takes() const override { return CommandSet().set(Cmd::PinLevelByte); }
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  std::uint64_t legs_ = 0;
  std::uint64_t bent_ = 0;
};

}  // namespace sim
