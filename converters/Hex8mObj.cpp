// HEX8MOBJ.exe <path without extension>: reads <path>.HEX (any letter case of
// the extension), Intel HEX with byte addresses, each 14-bit word low byte
// first (INHX8M, or INHX32 with its address records), and writes <path>.OBJ.
// Our object format is that Intel HEX itself, checked and copied. Exit status
// 0 only when the ".OBJ" file was written.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "converters/HexRecords.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: HEX8MOBJ.exe <file without extension>\n");
    return 2;
  }
  const std::string stem = argv[1];
  const auto source = converters::FindNoCase(stem + ".HEX");
  if (!source) {
    std::fprintf(stderr, "HEX8MOBJ: no %s.HEX\n", stem.c_str());
    return 1;
  }
  const auto text = converters::ReadAll(*source);
  if (!text || !converters::ParseIntelHex(*text)) {
    std::fprintf(stderr, "HEX8MOBJ: %s is no Intel HEX file\n", source->string().c_str());
    return 1;
  }
  const std::string target = stem + ".OBJ";
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << *text;
    out.close();
    if (out) return 0;
  }
  std::error_code ec;
  std::filesystem::remove(target, ec);
  std::fprintf(stderr, "HEX8MOBJ: cannot write %s\n", target.c_str());
  return 1;
}
