/*
 * Reads a hexadecimal number from text, skipping leading whitespace and accepting a sign and an
 * optional 0x prefix, and stops at the first other character.
 */
#include "platform/Scan.h"

#include <cctype>

namespace platform {

bool ScanHex(const std::string& text, long long& value) {
  constexpr long long kSaturate = 1LL << 48;
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a hex digit follows it, so "0x" and "0xg" both read as the
  // single digit 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
      std::isxdigit(static_cast<unsigned char>(text[i + 2])))
    i += 2;
  long long v = 0;
  bool any = false;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    const int d = c <= '9' ? c - '0' : c - 'a' + 10;
    // Once v reaches 2^48, later digits are read but no longer added, so v*16+15 stays far below
    // the long long limit.
    if (v < kSaturate) v = v * 16 + d;
    any = true;
  }
  if (!any) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace platform
