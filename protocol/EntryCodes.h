#pragma once
// Entry codes of the in-circuit 8051 parts (W79E82x, STC12C5x) whose
// programming-mode entry no document here gives. Both values are invented
// defaults: the windows take the code in use from "EntryCodes.txt" in the
// program's directory (families/mcs51/EntryCode.h), so a real code goes in
// there without a rebuild; the virtual chips expect these defaults unless a
// test gives them another.
#include <array>
#include <cstdint>

namespace EntryCodes {
inline constexpr const char* File = "EntryCodes.txt";
inline constexpr const char* W79e82xName = "W79E82X";
inline constexpr std::array<std::uint8_t, 3> W79e82xDefault{0x5A, 0xC3, 0x96};
inline constexpr const char* Stc12c5xName = "STC12CX";
inline constexpr std::array<std::uint8_t, 8> Stc12c5xDefault{0x46, 0xB9, 0x6A, 0x00, 0x8D, 0x72, 0x1E, 0xE1};
}  // namespace EntryCodes
