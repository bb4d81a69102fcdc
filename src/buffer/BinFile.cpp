#include "buffer/BinFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "buffer/DataBuffer.h"
#include "platform/Scan.h"

void ApplyFillMode(int fillMode) {
  if (fillMode == 1) std::memset(DataBuffer, 0x00, sizeof DataBuffer);
  if (fillMode == 2) std::memset(DataBuffer, 0xFF, sizeof DataBuffer);
}

std::optional<long long> LoadBinImage(const std::string& path, int mask, int match, int fillMode, long long start) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  ApplyFillMode(fillMode);
  const unsigned laneMask = static_cast<unsigned>(mask) & 3u;
  const unsigned laneMatch = static_cast<unsigned>(match) & 3u;
  std::vector<unsigned char> chunk(1 << 20);
  long long looked = 0;  // bytes of the file looked at
  long long taken = 0;   // bytes taken into the buffer's places
  while (looked < DataBufferLast) {
    const std::size_t want = static_cast<std::size_t>(std::min<long long>(chunk.size(), DataBufferLast - looked));
    const std::size_t got = std::fread(chunk.data(), 1, want, f.get());
    if (got == 0) break;
    if (laneMask == 0) {
      // Every byte: copy the part of the run that lands inside the buffer.
      const long long first = start + taken;
      long long from = first < 0 ? -first : 0;
      long long to = std::min<long long>(static_cast<long long>(got), DataBufferSize - first);
      if (from < to) std::memcpy(DataBuffer + first + from, chunk.data() + from, static_cast<std::size_t>(to - from));
      taken += static_cast<long long>(got);
    } else {
      for (std::size_t j = 0; j < got; ++j) {
        if ((static_cast<unsigned long long>(looked + static_cast<long long>(j)) & laneMask) != laneMatch) continue;
        const long long place = start + taken++;
        if (place >= 0 && place <= DataBufferLast) DataBuffer[place] = chunk[j];
      }
    }
    looked += static_cast<long long>(got);
  }
  return start + taken - 1;
}

void DropCdsHeader(long long lastIndex) {
  const long long last = std::min<long long>(lastIndex, DataBufferLast - 2);
  for (long long i = 0; i <= last; ++i) DataBuffer[i] = DataBuffer[i + 2];
}

bool SaveBinImage(const std::string& path, long long start, long long end) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  if (start < 0) start = 0;
  if (end > DataBufferLast) end = DataBufferLast;
  if (start <= end) std::fwrite(DataBuffer + start, 1, static_cast<std::size_t>(end - start + 1), f.get());
  return true;
}

JedWindow JedWindowForSize(long long size) { return size <= 10240 ? JedWindow::FuseMap : JedWindow::LargeText; }

long long ReadHexText(const std::string& text) {
  long long value = 0;
  platform::ScanHex(text, value);
  return value;
}
