#pragma once
// The EM78 bitstreams' use of the programmer's commands.
//
// "em78p156.bit", "em78p447.bit", "em78p153.bit" and "em78p458.bit": six
// control lines behind register 0x1D (line n off: n; on: n | 0x80) and the
// firmware's shifter. Cmd::ShiftOut (0x35 v n) shifts n bits of v out, first
// bit first, from the most significant bit of the byte down: (w >> 5, 5) then
// (w, 8) put a 13-bit word out as bits 12-8 and then 7-0, which is the only
// reading in which the words arrive whole (the firmware's table speaks of
// "the n low bits"). Cmd::ShiftIn (0x36 n) shifts n bits in and adds them,
// right-aligned in one byte, to the read-back stream.
//
// "em78p451.bit": four lines of register 0x12, the word halves and the area
// code on port 0, and a sample of the chip's data port.
#include <cstdint>

#include "protocol/CommandBytes.h"

namespace Em78Bits {
inline constexpr std::uint8_t ShiftOut = Cmd::ShiftOut;
inline constexpr std::uint8_t ShiftIn = Cmd::ShiftIn;
inline constexpr std::uint8_t PortSample = 0x01;  // the chip's data port into the read-back stream (em78p451)
inline constexpr int DataPort = 0;                // em78p451: the word halves and the area code
constexpr int SerialCommandLength(std::uint8_t op) { return op == ShiftIn ? 2 : op == ShiftOut ? 3 : 0; }
constexpr bool SerialIsSample(std::uint8_t op) { return op == ShiftIn; }
constexpr int PortCommandLength(std::uint8_t op) { return op == PortSample ? 1 : 0; }
constexpr bool PortIsSample(std::uint8_t op) { return op == PortSample; }
}  // namespace Em78Bits
