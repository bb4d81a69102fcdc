#pragma once
// What a chip in the socket of an 8051 design sees: the level of a socket pin
// and the address the design drives, and a 256-byte reply read from a chip.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "protocol/CommandBytes.h"
#include "sim/VirtualProgrammer.h"

namespace sim {

// 0 on the ground pin, 1 on a pin that carries VCC or VPP, else the level the
// programmer drives (an undriven pin reads low).
inline int SocketLevel(const VirtualProgrammer& vp, int pin) {
  if (pin <= 0 || pin > 48) return 0;
  if (vp.GndPin() == pin) return 0;
  if ((vp.VppPin() & 0x7F) == pin || vp.VccPin() == pin || vp.auxSupplyPin == pin) return 1;
  return vp.driven[static_cast<std::size_t>(pin)] == 1 ? 1 : 0;
}

// The VPP level on a pin: through the VPP selector, or a 5100's auxiliary
// supply; 0 when neither carries it there.
inline int VppOnPin(const VirtualProgrammer& vp, int pin) {
  return (vp.VppPin() & 0x7F) == pin || vp.auxSupplyPin == pin ? vp.VppMv() : 0;
}

// The low byte on the address port and A8, A9, ... on the pins given.
inline int DrivenAddress(const VirtualProgrammer& vp, std::initializer_list<int> highPins) {
  int a = vp.ports[Mcs51Bits::AddressPort] < 0 ? 0 : vp.ports[Mcs51Bits::AddressPort] & 0xFF;
  int bit = 0;
  for (int pin : highPins) {
    if (SocketLevel(vp, pin)) a |= 0x100 << bit;
    ++bit;
  }
  return a;
}

// The 256 bytes of one reply from the block of `start`, the programmer
// stepping the low address byte itself.
inline std::vector<std::uint8_t> Block256(int start, const std::function<std::uint8_t(int)>& at) {
  std::vector<std::uint8_t> block(Mcs51Bits::BlockSize);
  for (int i = 0; i < Mcs51Bits::BlockSize; ++i)
    block[static_cast<std::size_t>(i)] = at((start & ~0xFF) | ((start + i) & 0xFF));
  return block;
}

// Whether a chip with legs on these socket pins (bit i - 1 = pin i) has one on the pin.
inline bool HasLeg(std::uint64_t legs, int pin) { return pin >= 1 && pin <= 48 && (legs >> (pin - 1) & 1) != 0; }

}  // namespace sim
