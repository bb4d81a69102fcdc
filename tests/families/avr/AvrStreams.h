#pragma once
// Command texts of the parallel AVR windows' line layer, for golden streams:
// a control line set or cleared, a byte on the data port, and the command,
// address and data loads built of them.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace avrstream {

inline std::string Line(int line, bool set) {
  char text[16];
  std::snprintf(text, sizeof text, "0a 12 %02x", set ? line | 0x80 : line);
  return text;
}
inline std::string S(int line) { return Line(line, true); }
inline std::string C(int line) { return Line(line, false); }
inline std::string Port0(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "10 %02x", value);
  return text;
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The bitstream windows' loads: command (with the line step), address, data.
inline std::vector<std::string> Clock(int value) { return {Port0(value), S(7), C(7)}; }
inline std::vector<std::string> Command(int value) { return Join({{"34", C(5), S(6)}, Clock(value)}); }
inline std::vector<std::string> Address(int value) { return Join({{C(5), C(6)}, Clock(value)}); }
inline std::vector<std::string> Data(int value) { return Join({{"34", S(5), C(6)}, Clock(value)}); }

}  // namespace avrstream
