#pragma once
// What the two MDT converters share: finding a file whatever the letter case
// of its extension, and reading Intel HEX (data, end, extended segment and
// extended linear address records) with every record checked.
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace converters {

// The path itself when it exists, else the one file of its folder whose name
// differs from it only in letter case.
inline std::optional<std::filesystem::path> FindNoCase(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return path;
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string want = lower(path.filename().string());
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec) && lower(entry.path().filename().string()) == want) return entry.path();
  return std::nullopt;
}

inline std::optional<std::string> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Byte address -> byte of every data record; nullopt for anything that is
// not well-formed Intel HEX ending in an end record (a binary object file,
// a bad checksum, an unknown record type, a file with no data).
inline std::optional<std::map<std::uint32_t, std::uint8_t>> ParseIntelHex(const std::string& text) {
  std::map<std::uint32_t, std::uint8_t> bytes;
  std::uint32_t base = 0;
  std::istringstream lines(text);
  std::string line;
  bool ended = false;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
    if (ended || line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) return std::nullopt;
    std::string rec;
    for (std::size_t i = 1; i < line.size(); i += 2) {
      const int hi = hex(line[i]), lo = hex(line[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      rec.push_back(static_cast<char>(hi << 4 | lo));
    }
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(rec[i]); };
    const std::size_t count = at(0);
    if (rec.size() != count + 5) return std::nullopt;
    unsigned sum = 0;
    for (char c : rec) sum += static_cast<std::uint8_t>(c);
    if ((sum & 0xFF) != 0) return std::nullopt;
    const std::uint32_t offset = static_cast<std::uint32_t>(at(1) << 8 | at(2));
    switch (at(3)) {
      case 0x00:
        for (std::size_t i = 0; i < count; ++i) bytes[base + offset + static_cast<std::uint32_t>(i)] = at(4 + i);
        break;
      case 0x01:
        ended = true;
        break;
      case 0x02:
        if (count != 2) return std::nullopt;
        base = static_cast<std::uint32_t>(at(4) << 8 | at(5)) << 4;
        break;
      case 0x04:
        if (count != 2) return std::nullopt;
        base = static_cast<std::uint32_t>(at(4) << 8 | at(5)) << 16;
        break;
      case 0x03:
      case 0x05:
        break;  // start addresses mean nothing to a chip image
      default:
        return std::nullopt;
    }
  }
  if (!ended || bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace converters
