#pragma once
// The device list file: one device a line, "CLS MANUFACTURER DEVICE NAME,params".
// Pure text rules, shared by the selection dialog and the list checks.
#include <cstdio>
#include <optional>
#include <string>

// Longest line text kept; the rest of a longer line is read and dropped.
constexpr int DeviceListLineLimit = 499;

struct DeviceClass {
  const char* name;  // shown in the class group and the main window's class box
  const char* code;  // first three characters of every line of the class
  int classNo;
};
constexpr int DeviceClassCount = 7;
extern const DeviceClass DeviceClasses[DeviceClassCount];

// File name of the device list of a programmer model.
std::string DeviceListFileName(int programmerModel);

// Reads one line (without its end) into line, keeping at most
// DeviceListLineLimit characters and dropping the rest of the line.
// Returns false at the end of the file when nothing was read.
bool ReadDeviceListLine(std::FILE* f, std::string& line);

// A line that passes the line rules for a class.
struct DeviceEntry {
  std::string text;          // the line up to its first byte below 0x20 or above 0x7F
  std::string manufacturer;  // from column 4 up to the next blank
  std::string device;        // after that blank, up to the first comma
  std::string params;        // after the first comma; "---" without a comma
};

// Applies the line rules: skipped lines (first byte blank or below, '#', '-',
// '/'), the class code, the cut at non-ASCII or control bytes, the manufacturer
// column. nullopt when the line is not listed for the class.
std::optional<DeviceEntry> ParseDeviceLine(const std::string& line, const std::string& classCode);

// True when search is empty or, upper-cased, occurs in the upper-cased text up to
// and including its first comma.
bool MatchesSearch(const std::string& text, const std::string& search);
