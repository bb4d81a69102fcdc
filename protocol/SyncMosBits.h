#pragma once
// The byte the MSU2964 mode adds to the base design "vela3100.bit": the data
// port's byte into the read-back stream, one per byte of a 64-byte reply.
#include <cstdint>

namespace SyncMosBits {
inline constexpr std::uint8_t BusSample = 0x01;
}  // namespace SyncMosBits
