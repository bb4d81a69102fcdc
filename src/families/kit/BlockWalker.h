#pragma once
// Memory regions and the block walker: the loops of Read, Blank, Verify and
// Program over a chip's code, data or configuration area, with the block size
// and the read primitive as parameters.
//
// A window describes each area of its chip as a MemoryRegion, then walks it:
//   BlockWalk walk{Code, first, last, 256};
//   walk.before = [&](long long a) { SetAddress(a); ShowProgress(a); };
//   walk.fetch = Reply256Read(*this);
//   walk.visit = CompareWithBuffer(*this, Code, VerifyErrorText);
//   if (!WalkBlocks(walk)) return;
// WalkBlocks (TFamilyWindow) checks the span against the region and DataBuffer
// first, calls before/fetch/visit per block, and stops at a failed fetch, a
// visit that says stop, or a bulk write that did not arrive.
#include <QString>
#include <functional>
#include <vector>

// One area of a chip as it sits in DataBuffer.
struct MemoryRegion {
  long long start = 0;          // first chip address (in words)
  long long size = 0;           // words
  int wordBytes = 1;            // bytes a word takes in DataBuffer and in replies (1 or 2, low byte first)
  unsigned wordMask = 0xFF;     // bits a word has (0x3FFF for 14-bit program words)
  long long bufferOffset = 0;   // DataBuffer offset of the word at start

  long long Last() const { return start + size - 1; }
  bool Contains(long long address) const { return address >= start && address <= Last(); }
  // DataBuffer offset of the word at a chip address.
  long long BufferOffsetOf(long long address) const { return bufferOffset + (address - start) * wordBytes; }
  // One past the region's last buffer byte.
  long long BufferEnd() const { return bufferOffset + size * wordBytes; }
  // The word at a chip address in DataBuffer (masked), and storing one.
  unsigned BufferWord(long long address) const;
  void StoreWord(long long address, unsigned value) const;
  // The word at index i of a reply block (little-endian for 2-byte words), masked.
  unsigned ReplyWord(const unsigned char* block, int i) const;
  // The erased value of a word: every bit the word has.
  unsigned Erased() const { return wordMask; }
};

// The last buffer byte the regions reach, for TFileWin::SetLastAddress.
long long RegionsBufferLast(const std::vector<MemoryRegion>& regions);

// One walk over a region.
struct BlockWalk {
  MemoryRegion region;
  long long first = 0;   // first chip address covered
  long long last = -1;   // last chip address covered (inclusive); the walk never passes region.Last()
  int blockWords = 1024; // words per block
  // Blocks start at first rounded down to a multiple of this (relative to
  // region.start); 0 = the first block starts at first.
  int alignWords = 0;
  // Whether the span's buffer bytes must lie in DataBuffer (false for a walk
  // that reads whole blocks and stores only what fits, or writes nothing there).
  bool checkBuffer = true;
  // Before each block: the address, progress (queued, not flushed).
  std::function<void(long long blockAddress)> before = nullptr;
  // Fetches the block into the buffer given (blockWords * wordBytes bytes);
  // false fails the walk (the fetch has reported). Unset for write walks.
  std::function<bool(unsigned char* dest, int bytes)> fetch = nullptr;
  // Handles the block: blockAddress, the fetched bytes (nullptr for write
  // walks) and the words of the block inside the region. False stops the walk.
  std::function<bool(long long blockAddress, const unsigned char* data, int words)> visit = nullptr;
};

// --- read primitives (BlockWalk::fetch) ---------------------------------------------
class TFamilyWindow;
// A command that asks for a block and one bulk read of it (1 KB 0x27, the
// firmware hub's 0x37, 8 KB 0x41 128): request queues the command; the kit
// flushes, reads and fails the operation on a short read.
std::function<bool(unsigned char*, int)> BulkBlockRead(TFamilyWindow& window, std::function<void()> request);
// 256-byte replies, the programmer stepping the address itself (the bytes of
// UsbRead256). A short reply fails the operation (TFamilyWindow::FailShortRead),
// never the program.
std::function<bool(unsigned char*, int)> Reply256Read(TFamilyWindow& window);
// 64-byte replies: perUnit queued `units` times (a sample command per byte,
// a read-and-increment per word), then one UsbRead64 of the replies. Blocks
// larger than 64 bytes are fetched in as many replies. A short reply fails the
// operation, as for Reply256Read.
std::function<bool(unsigned char*, int)> Reply64Read(TFamilyWindow& window, std::function<void()> perUnit,
                                                     int unitsPerReply);

// --- visitors (BlockWalk::visit) ----------------------------------------------------
// Stores the fetched words of the span into DataBuffer (masked).
std::function<bool(long long, const unsigned char*, int)> StoreToBuffer(const BlockWalk& walk);
// Text of a mismatch: chip address, buffer offset, buffer word, chip word.
using MismatchText = std::function<QString(long long address, long long offset, unsigned want, unsigned got)>;
// Compares the fetched words of the span with DataBuffer; the first mismatch:
// its text, VCC off, OpAbort := 1, stop.
std::function<bool(long long, const unsigned char*, int)> CompareWithBuffer(TFamilyWindow& window, const BlockWalk& walk,
                                                                            MismatchText text);
// Checks the fetched words of the span are erased; the first that is not: its
// text (want = the erased value), VCC off, OpAbort := 1, stop.
std::function<bool(long long, const unsigned char*, int)> CheckErased(TFamilyWindow& window, const BlockWalk& walk,
                                                                      MismatchText text);
