#pragma once
// The Cr80 bitstream's use of the programmer's commands.
//
// "cr80px00.bit": control lines of register 0x12 (line n off: n; on:
// n | 0x80), which lines the chip's A-E and clock inputs are depends on the
// package row; a data port per row (port 0 or 1) carries the mode and the
// word halves; two sample commands (0x01 and 0x02, one per data port) add a
// word half to the read-back stream.
#include <cstdint>

#include "protocol/CommandBytes.h"

namespace Cr80Bits {
inline constexpr std::uint8_t SampleA = 0x01;  // data port 0
inline constexpr std::uint8_t SampleB = 0x02;  // data port 1
// Line 1 is the same on every row: set, the data port reads the chip.
inline constexpr int LineRead = 1;

// The chip's areas, as the data port names them when VPP comes on.
inline constexpr int ModeProgram = 0;
inline constexpr int ModeOtpRow = 1;
inline constexpr int ModeOption = 2;
inline constexpr int ModeSecurity = 5;

constexpr int CommandLength(std::uint8_t op) { return op == SampleA || op == SampleB ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return op == SampleA || op == SampleB; }
}  // namespace Cr80Bits
