/*
 * Provides the word access and block callbacks used to walk a memory region in blocks.
 * MemoryRegion converts between chip word addresses and DataBuffer bytes: words are little-endian
 * across wordBytes bytes and masked by wordMask. The reader factories return callables that fill a
 * destination block from USB replies. The store and compare factories return callables that
 * process each reply word inside the walk's inclusive span. A compare stops at the first mismatch:
 * it reports it, turns VCC off, sets OpAbort and returns false.
 */
#include "families/kit/BlockWalker.h"

#include <algorithm>

#include "buffer/DataBuffer.h"
#include "families/kit/FamilyWindow.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

// Out-of-buffer addresses read as 0. For example, with wordBytes 2 and mask 0x3FFF, bytes 0xFF
// 0xFF give 0x3FFF.
unsigned MemoryRegion::BufferWord(long long address) const {
  const long long o = BufferOffsetOf(address);
  if (!InDataBuffer(o, wordBytes)) return 0;
  unsigned v = DataBuffer[o];
  if (wordBytes > 1) v |= static_cast<unsigned>(DataBuffer[o + 1]) << 8;
  return v & wordMask;
}

// Out-of-buffer addresses are skipped silently, and bits above wordMask are dropped before
// storing.
void MemoryRegion::StoreWord(long long address, unsigned value) const {
  const long long o = BufferOffsetOf(address);
  if (!InDataBuffer(o, wordBytes)) return;
  value &= wordMask;
  DataBuffer[o] = static_cast<unsigned char>(value & 0xFF);
  if (wordBytes > 1) DataBuffer[o + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Word i starts at byte i * wordBytes of the reply block; no bounds are checked here.
unsigned MemoryRegion::ReplyWord(const unsigned char* block, int i) const {
  const unsigned char* p = block + static_cast<std::size_t>(i) * static_cast<std::size_t>(wordBytes);
  unsigned v = p[0];
  if (wordBytes > 1) v |= static_cast<unsigned>(p[1]) << 8;
  return v & wordMask;
}

// The result is -1 for an empty list, otherwise the highest last buffer byte of any region.
long long RegionsBufferLast(const std::vector<MemoryRegion>& regions) {
  long long last = -1;
  for (const MemoryRegion& r : regions) last = std::max(last, r.BufferEnd() - 1);
  return last;
}

// The callable keeps a reference to window, so it must not be called after window is gone. The
// request runs before the flush, so its commands go out first.
std::function<bool(unsigned char*, int)> BulkBlockRead(TFamilyWindow& window, std::function<void()> request) {
  return [&window, request = std::move(request)](unsigned char* dest, int bytes) {
    if (request) request();
    UsbFlush();
    return window.ReadBlock(dest, bytes);
  };
}

std::function<bool(unsigned char*, int)> Reply256Read(TFamilyWindow& window) {
  return [&window](unsigned char* dest, int bytes) {
    // Each 256-byte reply fills the next slice, and the last slice is copied only partly. For
    // example, 600 bytes take three reads copying 256, 256 and 88 bytes.
    for (int done = 0; done < bytes; done += 256) {
      if (!UsbTryRead256(UsbReply)) return window.FailShortRead();
      std::copy_n(UsbReply, std::min(256, bytes - done), dest + done);
    }
    return true;
  };
}

std::function<bool(unsigned char*, int)> Reply64Read(TFamilyWindow& window, std::function<void()> perUnit,
                                                     int unitsPerReply) {
  // perUnit runs unitsPerReply times before each 64-byte read. For example, 100 bytes with 2 units
  // call perUnit four times and copy 64 and then 36 bytes.
  return [&window, perUnit = std::move(perUnit), unitsPerReply](unsigned char* dest, int bytes) {
    for (int done = 0; done < bytes; done += 64) {
      for (int u = 0; u < unitsPerReply; ++u) perUnit();
      if (!UsbTryRead64(UsbReply)) return window.FailShortRead();
      std::copy_n(UsbReply, std::min(64, bytes - done), dest + done);
    }
    return true;
  };
}

namespace {
// Both walk bounds are inclusive, and the address must also lie in the region.
bool InSpan(const BlockWalk& w, long long address) {
  return address >= w.first && address <= w.last && w.region.Contains(address);
}
}  // namespace

std::function<bool(long long, const unsigned char*, int)> StoreToBuffer(const BlockWalk& walk) {
  // The walk is captured by value. Words outside the span are skipped, and the store always
  // returns true.
  return [walk](long long a, const unsigned char* data, int words) {
    for (int i = 0; i < words; ++i)
      if (InSpan(walk, a + i)) walk.region.StoreWord(a + i, walk.region.ReplyWord(data, i));
    return true;
  };
}

namespace {
std::function<bool(long long, const unsigned char*, int)> Compare(TFamilyWindow& window, const BlockWalk& walk,
                                                                 MismatchText text, bool erased) {
  return [&window, walk, text = std::move(text), erased](long long a, const unsigned char* data, int words) {
    const MemoryRegion& r = walk.region;
    for (int i = 0; i < words; ++i) {
      const long long address = a + i;
      if (!InSpan(walk, address)) continue;
      // An erased check compares against the region's Erased value instead of the buffer.
      const unsigned want = erased ? r.Erased() : r.BufferWord(address);
      const unsigned got = r.ReplyWord(data, i);
      if (got == want) continue;
      // The message gets the chip address, its buffer offset, the wanted value and the read value,
      // in that order.
      window.SetMessage(text(address, r.BufferOffsetOf(address), want, got));
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return false;
    }
    return true;
  };
}
}  // namespace

std::function<bool(long long, const unsigned char*, int)> CompareWithBuffer(TFamilyWindow& window, const BlockWalk& walk,
                                                                            MismatchText text) {
  return Compare(window, walk, std::move(text), false);
}

std::function<bool(long long, const unsigned char*, int)> CheckErased(TFamilyWindow& window, const BlockWalk& walk,
                                                                      MismatchText text) {
  return Compare(window, walk, std::move(text), true);
}
