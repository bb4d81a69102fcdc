#include "platform/FileBytes.h"

#include <cstdio>
#include <memory>

namespace platform {

std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  // Plain C reads: a folder opens on Linux and fails at the first read
  // (EISDIR), which stream iterators would turn into an exception.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
    if (got > maxBytes - bytes.size()) return std::nullopt;
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

}  // namespace platform
