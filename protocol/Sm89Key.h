#pragma once
// The eight-byte code that unlocks an SM89D0x for parallel programming. The
// parts' code is not published: this stand-in ("SM89D0x!") is the one the
// virtual SM89D0x expects; a user who has the real code writes it, as 16
// hexadecimal digits, into the key file in the program's folder, and the
// window sends that instead.
#include <array>
#include <cstdint>

namespace Sm89Key {
inline constexpr std::array<std::uint8_t, 8> StandIn{0x53, 0x4D, 0x38, 0x39, 0x44, 0x30, 0x78, 0x21};
inline constexpr const char* FileName = "sm89d0x.key";
}  // namespace Sm89Key
