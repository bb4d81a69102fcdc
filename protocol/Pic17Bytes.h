#pragma once
// The bytes of the PIC17C4x parallel bitstreams, beside the firmware's bytes in
// CommandBytes.h.
#include <cstdint>

#include "protocol/CommandBytes.h"

// The PIC17C4x bitstreams ("pic17dip40.bit", "pic17TQFP44.bit",
// "pic17PLCC44.bit"): a 16-bit address/data bus from two ports, line 3 the
// bus clock (an address latch with line 4 set, else one step of the chip's
// address sequence), line 2 the program pulse, line 4 the write mode, line 5
// the programming enable. The two port reads add the bus bytes the chip
// drives to the next reply.
namespace Pic17Bits {
inline constexpr int PulseLine = 2;
inline constexpr int BusClockLine = 3;
inline constexpr int WriteLine = 4;
inline constexpr int EnableLine = 5;
inline constexpr int HighPort = 0;  // bus bits 15-8
inline constexpr int LowPort = 1;   // bus bits 7-0
inline constexpr std::uint8_t ReadLow = 0x02;   // bus bits 7-0 into the read-back stream
inline constexpr std::uint8_t ReadHigh = 0x01;  // bus bits 15-8 into the read-back stream
inline constexpr int ClocksPerWord = 3;         // bus clocks that step the address once
inline constexpr int ConfigBase = 0xFE00;       // configuration bit k at ConfigBase + k

constexpr int CommandLength(std::uint8_t op) { return op == ReadLow || op == ReadHigh ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return op == ReadLow || op == ReadHigh; }
}  // namespace Pic17Bits
