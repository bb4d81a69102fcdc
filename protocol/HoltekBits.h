#pragma once
// The Holtek bitstreams' use of the programmer's commands.
//
// "HoltekStd.bit" and "Holtek2.bit": three control lines of register 0x12
// (line n off: n; on: n | 0x80), the chip's 4-bit data port on the low nibble
// of port 0 and one sample command that adds the data port to the read-back
// stream.
#include <cstdint>

#include "protocol/CommandBytes.h"

namespace HoltekBits {
inline constexpr std::uint8_t PortSample = 0x01;
inline constexpr int DataPort = 0;

// What each line of register 0x12 does at the chip.
inline constexpr int LineStrobe = 1;  // a low pulse moves one nibble in or out
inline constexpr int LineIdle = 2;    // high: the chip waits; its fall starts a transfer
inline constexpr int LineOut = 3;     // high: the strobes shift words out or program the word taken

// Areas of the address: program memory and the option words.
inline constexpr int AreaProgram = 0;
inline constexpr int AreaOption = 2;
// Parts of more than this many program bytes take 5-nibble addresses.
inline constexpr int FourNibbleLimit = 0x8000;

constexpr int CommandLength(std::uint8_t op) { return op == PortSample ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return op == PortSample; }
}  // namespace HoltekBits
