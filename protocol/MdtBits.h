#pragma once
// The MDT bitstreams' use of the programmer's commands.
//
// "mdt2000.bit" (the MDT20xx one-time-programmable parts in parallel mode):
// lines 1-40 of register 0x12 drive the socket pin of that number, line 63
// is the mode line (set: the data pins are read; clear: written); latch 0
// carries the data pins of the 18-pin parts, latch 1 those of the 28-pin
// parts; 0x01 samples the 18-pin parts' data pins into the read-back stream,
// 0x02 the 28-pin parts'.
//
// "mdt10p73.bit", "mdt10p40pin.bit", "mdt10p14_16_18fan.bit",
// "mdt10p18pin.bit", "mdt10p8pin.bit" (the MDT10Pxx parts in their in-system
// mode): lines 2, 3 and 5 of register 0x12 (2 takes the latches in when it
// rises, 3 is the chip's reset, 5 says a data value comes with the command);
// latch 0 carries the reversed 5-bit command in bits 4-0 and data bits 2-0 in
// bits 7-5, latch 1 data bits 7-3; 0x01 adds the chip's answer to the
// read-back stream.
#include <cstdint>

#include "protocol/CommandBytes.h"

namespace MdtBits {
inline constexpr std::uint8_t Sample18 = 0x01;  // mdt2000, 18-pin wiring (VCC pin 25); the in-system answer
inline constexpr std::uint8_t Sample28 = 0x02;  // mdt2000, 28-pin wiring (VCC pin 8)
inline constexpr int ModeLine = 63;             // mdt2000: set while reading
inline constexpr int Latch18 = 0;
inline constexpr int Latch28 = 1;
constexpr int ParallelCommandLength(std::uint8_t op) { return op == Sample18 || op == Sample28 ? 1 : 0; }
constexpr bool ParallelIsSample(std::uint8_t op) { return op == Sample18 || op == Sample28; }

// The in-system designs.
inline constexpr std::uint8_t IspAnswer = 0x01;
inline constexpr int IspStrobeLine = 2;  // the latches are taken when it rises
inline constexpr int IspResetLine = 3;
inline constexpr int IspDataLine = 5;    // set: a data value comes with the command
constexpr int IspCommandLength(std::uint8_t op) { return op == IspAnswer ? 1 : 0; }
constexpr bool IspIsSample(std::uint8_t op) { return op == IspAnswer; }
// The five in-system designs, by bitstream name without ".bit".
inline constexpr const char* IspDesigns[] = {"mdt10p73", "mdt10p40pin", "mdt10p14_16_18fan", "mdt10p18pin",
                                             "mdt10p8pin"};

// The in-system commands (5 bits, sent bit-reversed).
namespace Isp {
inline constexpr int LoadLow = 0x02;    // data: bits 7-0 of the word to program
inline constexpr int AreaDone = 0x04;   // follows the area select
inline constexpr int ReadLow = 0x06;    // data 0xFF; then the answer holds bits 6-0 in its bits 7-1
inline constexpr int Area = 0x0A;       // data: 0 program memory, 1 option word
inline constexpr int PulseOn = 0x0C;    // programming pulse begins
inline constexpr int LoadHigh = 0x12;   // data: bits 14-7 of the word to program
inline constexpr int NextWord = 0x14;   // closes a word read or programmed
inline constexpr int ReadHigh = 0x16;   // data 0xFF; then the answer holds bits 13-7 in its bits 7-1
inline constexpr int PulseOff = 0x1C;   // programming pulse ends
}  // namespace Isp

// The 5-bit command with its bit order reversed, as the chip takes it.
constexpr int Reverse5(int cmd) {
  int r = 0;
  for (int i = 0; i < 5; ++i) r |= ((cmd >> i) & 1) << (4 - i);
  return r;
}
}  // namespace MdtBits
