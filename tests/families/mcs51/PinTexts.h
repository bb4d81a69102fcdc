#pragma once
// Command texts of single pin levels, as the 8051 window tests expect them.
#include <cstdio>
#include <string>

namespace test {

inline std::string Pin(int level, int pin) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x %02x", level ? 0x08 : 0x09, pin);
  return text;
}
inline std::string High(int pin) { return Pin(1, pin); }
inline std::string Low(int pin) { return Pin(0, pin); }

}  // namespace test
