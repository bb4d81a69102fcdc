// Command bytes of the 22V10 windows, apart from protocol/CommandBytes.h so
// that the rest of the tree does not rebuild for them.
#pragma once

#include <cstdint>

// The base design's port sample the 22CV10 reads its inputs with: the byte of
// the other input port into the read-back stream.
namespace Pld22V10Bits {
inline constexpr std::uint8_t InputSample = 0x02;
}  // namespace Pld22V10Bits

// The 22V10 bitstream "atf22v10b.bit": the serial engine of SerialBits with
// six-bit groups. 0x38 v shifts the six bits 7-2 of v into the chip's row
// register (or, after the data, the row address, its bits reversed); 0x39
// shifts six bits out (first in bit 5). The chip's mode lines are lines of
// register 0x12.
namespace Pld22V10Bits {
inline constexpr int GroupBits = 6;
inline constexpr int ByteBits = 8;      // the engine's set-up after a load
inline constexpr int LineProgram = 3;   // set: a line-4 pulse programs, clear: it loads a row for reading
inline constexpr int LineStrobe = 4;    // the pulse, active low
inline constexpr int LineErase = 5;     // set: the pulse erases the chip
inline constexpr int LineMacrocell = 6; // set: the transfer is the macrocell fuses, not a row
}  // namespace Pld22V10Bits
