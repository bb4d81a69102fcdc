#pragma once
// Binary files over DataBuffer: byte-lane loads, fill modes, the two-byte
// header format and saves. Every function keeps to DataBuffer's indexes.
#include <cstddef>
#include <string>

// Fill mode of the file-format dialog: 0 (or none chosen) leaves the buffer,
// 1 sets all of it to 0x00, 2 to 0xFF.
void ApplyFillMode(int fillMode);

struct BinLoadResult {
  bool opened = false;       // false: the file cannot be opened (nothing changed)
  long long lastIndex = -1;  // start + (bytes taken) - 1; may lie outside DataBuffer
  long long stored = 0;      // bytes stored into DataBuffer
  bool cut = false;          // bytes taken whose places lie outside DataBuffer were dropped
};

// Takes the file byte i when (i AND (mask AND 3)) = (match AND 3): mask 0 takes
// every byte, mask 1 one byte of each 16-bit word, mask 3 one of each 32-bit
// word. The k-th byte taken goes to start + k; places outside DataBuffer are
// not stored, and cut says so. The fill mode is applied just before the first
// byte is stored: a file that stores nothing changes nothing.
BinLoadResult LoadBinImage(const std::string& path, int mask, int match, int fillMode, long long start);

// Drops the two-byte header of a ".CDS" load: byte i := byte i + 2 for i from
// 0 to lastIndex, never reading beyond the buffer.
void DropCdsHeader(long long lastIndex);

enum class SaveResult {
  Written,
  NotCreated,  // the file cannot be created
  WriteFailed, // created, but not every byte reached it (a full disk)
};

// Writes DataBuffer[start..end] (stopping at the buffer's end; nothing when
// start lies above end).
SaveResult SaveBinImage(const std::string& path, long long start, long long end);

// Which PLD window a JEDEC file of this many bytes opens in.
enum class JedWindow { FuseMap, LargeText };
JedWindow JedWindowForSize(long long size);

// Hexadecimal text as "%x" reads it (platform::ScanHex); 0 when it holds no
// digit. May be negative or far beyond the buffer: callers bound it.
long long ReadHexText(const std::string& text);
