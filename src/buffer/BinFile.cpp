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

namespace {

// How many of the first size bytes of a file the lane takes.
long long BytesTaken(long long size, unsigned laneMask, unsigned laneMatch) {
  if ((laneMatch & ~laneMask) != 0) return 0;  // a match the mask never gives
  const long long stride = laneMask + 1;
  return size > laneMatch ? (size - 1 - laneMatch) / stride + 1 : 0;
}

}  // namespace

BinLoadResult LoadBinImage(const std::string& path, int mask, int match, int fillMode, long long start) {
  BinLoadResult result;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return result;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return result;
  result.opened = true;
  const unsigned laneMask = static_cast<unsigned>(mask) & 3u;
  const unsigned laneMatch = static_cast<unsigned>(match) & 3u;

  // A file whose places all lie outside the buffer is not read at all.
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && std::filesystem::is_regular_file(path, ec)) {
    const long long taken = BytesTaken(static_cast<long long>(size), laneMask, laneMatch);
    if (taken > 0 && (start > DataBufferLast || start + taken <= 0)) {
      result.lastIndex = start + taken - 1;
      result.cut = true;
      return result;
    }
  }

  bool fillPending = true;
  const auto store = [&](long long place, const unsigned char* bytes, std::size_t n) {
    if (fillPending) {
      ApplyFillMode(fillMode);
      fillPending = false;
    }
    std::memcpy(DataBuffer + place, bytes, n);
    result.stored += static_cast<long long>(n);
  };

  std::vector<unsigned char> chunk(1 << 20);
  long long looked = 0;  // bytes of the file looked at
  long long taken = 0;   // bytes taken for the buffer's places
  for (;;) {
    if (start + taken > DataBufferLast) {
      // Every place is used: the file must end here, or its rest is dropped.
      // Four more bytes hold a byte of every lane.
      unsigned char rest[4];
      const std::size_t got = std::fread(rest, 1, sizeof rest, f.get());
      for (std::size_t j = 0; j < got; ++j)
        if ((static_cast<unsigned long long>(looked + static_cast<long long>(j)) & laneMask) == laneMatch)
          result.cut = true;
      break;
    }
    // Never read past what the places left can take.
    const long long placesLeft = DataBufferLast + 1 - (start + taken);
    const long long want = std::min<long long>(static_cast<long long>(chunk.size()), placesLeft * (laneMask + 1));
    const std::size_t got = std::fread(chunk.data(), 1, static_cast<std::size_t>(want), f.get());
    if (got == 0) break;
    if (laneMask == 0) {
      const long long first = start + taken;
      const long long from = first < 0 ? std::min<long long>(-first, static_cast<long long>(got)) : 0;
      if (from > 0) result.cut = true;
      if (from < static_cast<long long>(got))
        store(first + from, chunk.data() + from, static_cast<std::size_t>(static_cast<long long>(got) - from));
      taken += static_cast<long long>(got);
    } else {
      for (std::size_t j = 0; j < got; ++j) {
        if ((static_cast<unsigned long long>(looked + static_cast<long long>(j)) & laneMask) != laneMatch) continue;
        const long long place = start + taken++;
        // The read above is sized for the lanes of masks 0, 1 and 3: the
        // buffer's bounds, not that size, keep every mask inside it.
        if (place < 0 || place > DataBufferLast)
          result.cut = true;
        else
          store(place, &chunk[j], 1);
      }
    }
    looked += static_cast<long long>(got);
  }
  result.lastIndex = start + taken - 1;
  return result;
}

void DropCdsHeader(long long lastIndex) {
  const long long last = std::min<long long>(lastIndex, DataBufferLast - 2);
  for (long long i = 0; i <= last; ++i) DataBuffer[i] = DataBuffer[i + 2];
}

SaveResult SaveBinImage(const std::string& path, long long start, long long end) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return SaveResult::NotCreated;
  if (start < 0) start = 0;
  if (end > DataBufferLast) end = DataBufferLast;
  bool written = true;
  if (start <= end) {
    const auto n = static_cast<std::size_t>(end - start + 1);
    written = std::fwrite(DataBuffer + start, 1, n, f) == n;
  }
  // The last bytes reach the disk only when the file is closed.
  if (std::fclose(f) != 0) written = false;
  return written ? SaveResult::Written : SaveResult::WriteFailed;
}

JedWindow JedWindowForSize(long long size) { return size <= 10240 ? JedWindow::FuseMap : JedWindow::LargeText; }

long long ReadHexText(const std::string& text) {
  long long value = 0;
  platform::ScanHex(text, value);
  return value;
}
