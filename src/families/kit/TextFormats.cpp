/*
 * Parses each printf conversion of a format text into an argument kind and checks that sequence
 * against the kinds the code passes. It returns an empty string on a match, or else a message
 * naming the first problem.
 */
#include "families/kit/TextFormats.h"

#include <cstring>

namespace {

// The kind a conversion takes, or 0 for one the kit's texts may not use.
char KindOf(const std::string& length, char conversion) {
  if (std::strchr("diuxXoc", conversion)) return length.empty() || length == "h" || length == "hh" ? 'i' : 0;
  if (conversion == 's') return length.empty() ? 's' : 0;
  if (std::strchr("feEgGaA", conversion)) return length.empty() || length == "l" ? 'f' : 0;
  return 0;  // %n, %p, %* widths and the like: never in a family text
}

}  // namespace

std::string CheckFormatText(const char* text, const char* args) {
  if (!text) return "no text";
  const std::string kinds = args ? args : "";
  std::string used;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    // "%%" is a literal percent and takes no argument.
    if (*p == '%') continue;
    const char* start = p - 1;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    std::string length;
    while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
    // A '%' at the very end reaches the terminator and is reported as a bad conversion. So is a
    // length modifier that KindOf refuses, e.g. "%lu".
    const char kind = *p ? KindOf(length, *p) : 0;
    if (!kind) return "bad conversion at \"" + std::string(start, *p ? p + 1 : p) + "\"";
    used += kind;
  }
  // A text with no conversions passes whatever the code passes.
  if (used.empty()) return {};
  if (used.size() > kinds.size())
    return "uses " + std::to_string(used.size()) + " arguments, the code passes " + std::to_string(kinds.size());
  if (used.size() < kinds.size())
    return "uses " + std::to_string(used.size()) + " of the " + std::to_string(kinds.size()) + " arguments the code passes";
  for (std::size_t i = 0; i < used.size(); ++i)
    if (used[i] != kinds[i])
      return "conversion " + std::to_string(i + 1) + " takes '" + used[i] + "', the code passes '" + kinds[i] + "'";
  return {};
}
