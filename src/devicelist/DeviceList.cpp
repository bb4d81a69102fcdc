/*
 * Reads and splits device list files. Lines are read one at a time with a length cap, checked
 * against a class's three-character code, and cut into manufacturer, device and params. The
 * dialog's search compares only the part before the params and ignores case. The class table and
 * the list file name for each programmer model are fixed data.
 */
#include "devicelist/DeviceList.h"

#include <algorithm>
#include <cctype>

const DeviceClass DeviceClasses[DeviceClassCount] = {
    {"EPROM", "EPR", 1}, {"FLASH/EE", "EEP", 2}, {"MPU", "MPU", 3},      {"Serial", "SER", 4},
    {"GAL", "PLD", 5},   {"SRAM", "RAM", 6},     {"TTL/CMOS", "TES", 7},
};

std::string DeviceListFileName(int programmerModel) {
  switch (programmerModel) {
    case 617: return "device617.lst";
    case 3200:
    case 3300:
    case 3400: return "device3300.lst";
    case 3500: return "device3500.lst";
    case 3800: return "device3800.lst";
    default: return "device3900.lst";  // 3900, and no programmer identified
  }
}

bool ReadDeviceListLine(std::FILE* f, std::string& line) {
  line.clear();
  int c = std::getc(f);
  // Only an end of file before any character gives false; a last line without a newline still
  // returns true, and a lone '\n' gives an empty line.
  if (c == EOF) return false;
  // The tail of an over-long line is dropped here, so it never reads as a line of its own.
  while (c != EOF && c != '\n') {
    if (static_cast<int>(line.size()) < DeviceListLineLimit) line.push_back(static_cast<char>(c));
    c = std::getc(f);
  }
  return true;
}

std::optional<DeviceEntry> ParseDeviceLine(const std::string& line, const std::string& classCode) {
  if (line.empty()) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(line[0]);
  if (first <= 0x20 || first == '#' || first == '-' || first == '/') return std::nullopt;
  if (line.compare(0, 3, classCode) != 0 || classCode.size() != 3) return std::nullopt;
  DeviceEntry e;
  for (char ch : line) {
    const unsigned char u = static_cast<unsigned char>(ch);
    // A carriage return from a CRLF line ends the text here, while byte 0x7F is still kept.
    if (u < 0x20 || u > 0x7F) break;
    e.text.push_back(ch);
  }
  // For "EPR ATMEL AT28C64" the first blank at or after column 4 is at 9, giving manufacturer
  // "ATMEL" and device "AT28C64"; with no comma, params is "---".
  if (e.text.size() < 4) return std::nullopt;
  const std::size_t blank = e.text.find(' ', 4);
  if (blank == std::string::npos) return std::nullopt;
  e.manufacturer = e.text.substr(4, blank - 4);
  const std::size_t comma = e.text.find(',', blank + 1);
  if (comma == std::string::npos) {
    e.device = e.text.substr(blank + 1);
    e.params = "---";
  } else {
    e.device = e.text.substr(blank + 1, comma - blank - 1);
    e.params = e.text.substr(comma + 1);
  }
  return e;
}

static std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool MatchesSearch(const std::string& text, const std::string& search) {
  if (search.empty()) return true;
  const std::size_t comma = text.find(',');
  // Params after the first comma take no part: for text "EPR AMD 27C256,x", search "256," matches
  // and "x" does not.
  const std::string head = comma == std::string::npos ? text : text.substr(0, comma + 1);
  return Upper(head).find(Upper(search)) != std::string::npos;
}
