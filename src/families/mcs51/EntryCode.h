#pragma once
// The entry code of an in-circuit part, as configured: the line of
// "EntryCodes.txt" (program directory) that begins with the family key, then
// the code's bytes in hexadecimal, blank-separated:
//   W79E82X 5a c3 96
// A missing file, a missing line or a line with another number of bytes
// gives the built-in default (protocol/EntryCodes.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::uint8_t> ConfiguredEntryCode(const std::string& key, const std::uint8_t* fallback, std::size_t length);

template <typename Array>
std::vector<std::uint8_t> ConfiguredEntryCode(const std::string& key, const Array& fallback) {
  return ConfiguredEntryCode(key, fallback.data(), fallback.size());
}
