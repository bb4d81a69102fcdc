/*
 * Returns a family's entry code from the configuration file in the program directory, or else a
 * copy of the given default. Only the first line whose first word equals the key is used; no later
 * line is read.
 */
#include "families/mcs51/EntryCode.h"

#include <fstream>
#include <sstream>

#include "platform/Paths.h"
#include "protocol/EntryCodes.h"

std::vector<std::uint8_t> ConfiguredEntryCode(const std::string& key, const std::uint8_t* fallback, std::size_t length) {
  std::vector<std::uint8_t> code(fallback, fallback + length);
  std::ifstream in(platform::AppPath(EntryCodes::File));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first != key) continue;
    std::vector<std::uint8_t> given;
    std::string word;
    while (words >> word) {
      std::size_t used = 0;
      unsigned long v = 0;
      try {
        v = std::stoul(word, &used, 16);
      } catch (...) {
        used = 0;
      }
      // A word that is no byte spoils the line: the default stays.
      if (used != word.size() || v > 0xFF) return code;
      given.push_back(static_cast<std::uint8_t>(v));
    }
    // For example, with length 3, the line "key 5a c3 96" gives those three bytes, while a line
    // with two bytes gives the default.
    if (given.size() == length) return given;
    return code;
  }
  return code;
}
