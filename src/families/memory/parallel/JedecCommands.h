#pragma once
// The JEDEC command cycles of 5 V flash, once for every window that speaks
// them (the 29F byte-program windows, the 29C/29EE page-write windows) and for
// the tests that check their streams: the unlock cycles at 0x5555 and 0x2AAA
// (base bitstream commands 0x29 and 0x2A), byte program, chip erase, the
// software-data-protection sequences and the byte step of the 29F windows.
#include <array>
#include <cstdint>
#include <span>

class TParallelMemoryFrame;

namespace jedec {

// One command cycle: the base bitstream's cycle command (0x29 at 0x5555,
// 0x2A at 0x2AAA) and the data byte.
struct Cycle {
  std::uint8_t command;
  std::uint8_t data;
};

inline constexpr std::uint8_t At5555 = 0x29;
inline constexpr std::uint8_t At2AAA = 0x2A;

// Byte program; on the page-write chips the same three cycles open a
// protected page write and switch software data protection on.
inline constexpr std::array<Cycle, 3> ProgramCycles = {{{At5555, 0xAA}, {At2AAA, 0x55}, {At5555, 0xA0}}};
inline constexpr const std::array<Cycle, 3>& SdpOnCycles = ProgramCycles;
// Chip erase.
inline constexpr std::array<Cycle, 6> ChipEraseCycles = {
    {{At5555, 0xAA}, {At2AAA, 0x55}, {At5555, 0x80}, {At5555, 0xAA}, {At2AAA, 0x55}, {At5555, 0x10}}};
// Software data protection off.
inline constexpr std::array<Cycle, 6> SdpOffCycles = {
    {{At5555, 0xAA}, {At2AAA, 0x55}, {At5555, 0x80}, {At5555, 0xAA}, {At2AAA, 0x55}, {At5555, 0x20}}};
// Autoselect (manufacturer and device codes without 12 V on A9), and its exit.
inline constexpr std::array<Cycle, 3> AutoselectCycles = {{{At5555, 0xAA}, {At2AAA, 0x55}, {At5555, 0x90}}};
inline constexpr std::array<Cycle, 3> ResetCycles = {{{At5555, 0xAA}, {At2AAA, 0x55}, {At5555, 0xF0}}};

// The 32-pin JEDEC pinout in the 40-pin socket: socket pins of address bits
// 8 to 18; and the 28-pin page-write map, bits 8 to 14.
inline constexpr std::array<int, 11> AddressPins32 = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 5};
inline constexpr std::array<int, 7> AddressPins28 = {31, 30, 27, 29, 8, 32, 33};

// Queues the cycles (UsbPut2 each).
void Queue(std::span<const Cycle> cycles);
inline void Program() { Queue(ProgramCycles); }
inline void ChipErase() { Queue(ChipEraseCycles); }
inline void SdpOn() { Queue(SdpOnCycles); }
inline void SdpOff() { Queue(SdpOffCycles); }

// What follows the write strobe of a programmed byte: the chip's program time.
enum class AfterStrobe {
  Nothing,
  ThreeFillers,  // three 0x00 (about 90 us)
  Pause100us,    // one 0x19
};

// The byte step of the 29F windows: the program cycles, the address, the
// data on port 2, the write strobe 0x2B and the wait.
void ProgramByte(TParallelMemoryFrame& window, int address, std::uint8_t data, AfterStrobe after);

}  // namespace jedec
