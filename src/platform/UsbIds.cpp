#include "platform/UsbIds.h"

#include <cstdlib>
#include <string>

namespace platform {

namespace {

// A hexadecimal id ("0x1209" or "1209"); -1 when the text is not one.
long ParseId(const std::string& text) {
  if (text.empty()) return -1;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 16);
  if (*end != '\0' || v <= 0 || v > 0xFFFF) return -1;
  return v;
}

}  // namespace

std::uint16_t ProgrammerVendorId() {
  const char* env = std::getenv("BURNIX_USB_VID");
  const long v = env ? ParseId(env) : -1;
  return v > 0 ? static_cast<std::uint16_t>(v) : DefaultProgrammerVendorId;
}

std::array<std::uint16_t, 3> ProgrammerProductIds() {
  std::array<std::uint16_t, 3> ids = DefaultProgrammerProductIds;
  const char* env = std::getenv("BURNIX_USB_PIDS");
  if (!env) return ids;
  // Up to three ids separated by commas; a list of fewer repeats its last.
  std::string rest = env;
  std::array<long, 3> parsed{-1, -1, -1};
  for (int i = 0; i < 3 && !rest.empty(); ++i) {
    const std::size_t comma = rest.find(',');
    parsed[i] = ParseId(rest.substr(0, comma));
    if (parsed[i] < 0) return ids;
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
  }
  if (!rest.empty() || parsed[0] < 0) return ids;
  for (int i = 0; i < 3; ++i) {
    const long v = parsed[i] >= 0 ? parsed[i] : (i > 0 ? static_cast<long>(ids[i - 1]) : parsed[0]);
    ids[i] = static_cast<std::uint16_t>(v);
  }
  return ids;
}

}  // namespace platform
