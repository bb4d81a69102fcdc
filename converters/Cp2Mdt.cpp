// CP2MDT.exe <obj> <bin>: reads the object file (Intel HEX, any letter case of
// the name) and writes the chip image <bin>: word w at bytes 2w (bits 7-0)
// and 2w + 1 (bits 13-8), words the file does not give 0x3FFF (0xFF, 0x3F),
// up to the highest word it gives. Records from byte address 0x4000 on (the
// configuration and ID words of a PIC-style file) lie outside the program
// memory and are left out. Exit status 0 only when <bin> was written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "converters/HexRecords.h"

namespace {
constexpr std::uint32_t kImageEnd = 0x4000;  // 8K words
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: CP2MDT.exe <obj> <bin>\n");
    return 2;
  }
  const auto source = converters::FindNoCase(argv[1]);
  const auto text = source ? converters::ReadAll(*source) : std::nullopt;
  const auto bytes = text ? converters::ParseIntelHex(*text) : std::nullopt;
  if (!bytes) {
    std::fprintf(stderr, "CP2MDT: %s is no object file of ours\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> image;
  for (const auto& [address, value] : *bytes) {
    if (address >= kImageEnd) continue;
    const std::size_t size = (address | 1u) + 1;
    while (image.size() < size) image.push_back(image.size() % 2 ? 0x3F : 0xFF);
    image[address] = address % 2 ? (value & 0x3F) : value;
  }
  if (image.empty()) {
    std::fprintf(stderr, "CP2MDT: %s holds no program word\n", argv[1]);
    return 1;
  }
  const std::string target = argv[2];
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    if (out) return 0;
  }
  std::error_code ec;
  std::filesystem::remove(target, ec);
  std::fprintf(stderr, "CP2MDT: cannot write %s\n", target.c_str());
  return 1;
}
