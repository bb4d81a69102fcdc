#pragma once
// The command bytes of the PIC16C5x parallel designs, beside protocol/CommandBytes.h.
#include <cstdint>

// The PIC16C5x parallel designs ("pic16c54dip18.bit", "pic16c57dip28.bit"):
// the chip's twelve data pins sit on two registers, and four control lines of
// register 0x12 drive its programming mode.
namespace Pic16c5xBits {
inline constexpr std::uint8_t WordLow = 0x01;   // bits 7-0 of the chip's word into the read-back stream
inline constexpr std::uint8_t WordHigh = 0x02;  // bits 11-8 (low nibble) into the read-back stream
inline constexpr std::uint8_t DataLow = 0x10;   // register: bits 3-0 of the word to program
inline constexpr std::uint8_t DataHigh = 0x11;  // register: bits 11-4
inline constexpr int ReadLine = 1;     // high while reading, low while programming
inline constexpr int ProgramLine = 2;  // a low pulse programs the registers' word
inline constexpr int StepLine = 3;     // falling edge: next address
inline constexpr int VppFrameLine = 4; // low while VPP is switched on

constexpr int CommandLength(std::uint8_t op) { return op == WordLow || op == WordHigh ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return op == WordLow || op == WordHigh; }
}  // namespace Pic16c5xBits
