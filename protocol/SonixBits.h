#pragma once
// The Sonix bitstreams' use of the programmer's commands.
//
// The port designs ("sn8p1602.bit", "sn8p1702.bit", "sn8p1702a.bit",
// "sn8p1602pin20.bit", "sn8p1604.bit"): control lines of register 0x12
// (line n off: n; on: n | 0x80), the chip's data bus on port 0 and one sample
// command that adds the bus to the read-back stream.
//
// The engine designs ("sn8p2602a.bit", "sn8p25pin14_16.bit",
// "sn8p2604pin28.bit"): the serial engine of SerialBits (0x38 b, the set-up
// 0x4A 8 and 0x4B 8, the sample 0x01) and lines of register 0x12 for the
// programming-mode entry.
#include <cstdint>

#include "protocol/CommandBytes.h"

namespace SonixBits {
inline constexpr std::uint8_t PortSample = 0x01;  // port designs: the data bus into the read-back stream
inline constexpr int DataPort = 0;

// Port designs: what each line of register 0x12 does at the chip.
inline constexpr int LineRead = 1;    // set: the chip drives the bus (read); clear: it takes it (program)
inline constexpr int LineSecond = 3;  // word mode: low selects the pair's first byte, high the second
inline constexpr int LineEnter = 5;   // its fall after VPP puts the chip in programming mode
inline constexpr int LineStep = 7;    // a low pulse steps the address
inline constexpr int LineSample = 8;  // low while the bus is sampled
inline constexpr int LineProgram = 9; // a low pulse programs what the bus holds

// Engine designs: the entry's bit lines and clock, and the program pulse.
inline constexpr int EngineLineA = 1;
inline constexpr int EngineLineClock = 2;
inline constexpr int EngineLineB = 5;  // after the entry: held high to program a word
inline constexpr int EngineLineMode = 6;
inline constexpr std::uint8_t Sample = SerialBits::PinSample;

constexpr int PortCommandLength(std::uint8_t op) { return op == PortSample ? 1 : 0; }
constexpr bool PortIsSample(std::uint8_t op) { return op == PortSample; }
}  // namespace SonixBits
