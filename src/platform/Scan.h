#pragma once
// Reading typed numbers the way the runtime's "%x" conversion does: blanks,
// an optional sign, an optional "0x", then hexadecimal digits up to the first
// other character. The value is kept wide (saturated far beyond any buffer
// index) so callers can clamp it instead of seeing a truncated or negative int.
#include <string>

namespace platform {

// False when no hexadecimal digit was read (value is then left unchanged).
bool ScanHex(const std::string& text, long long& value);

}  // namespace platform
