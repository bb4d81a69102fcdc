#pragma once
// The USB ids of the programmer, in one place. The defaults are ours; a box
// that enumerates with other ids is reached by setting
//   BURNIX_USB_VID=0xVVVV  BURNIX_USB_PIDS=0xP1,0xP2,0xP3
// (hexadecimal, product ids in their order of trial).
#include <array>
#include <cstdint>

namespace platform {

constexpr std::uint16_t DefaultProgrammerVendorId = 0x1209;
constexpr std::array<std::uint16_t, 3> DefaultProgrammerProductIds = {0xB391, 0xB392, 0xB393};

std::uint16_t ProgrammerVendorId();
std::array<std::uint16_t, 3> ProgrammerProductIds();

}  // namespace platform
