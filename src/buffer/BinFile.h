#pragma once
// Binary files over DataBuffer: byte-lane loads, fill modes, the two-byte
// header format and saves. Every function keeps to DataBuffer's indexes.
#include <optional>
#include <string>

// Fill mode of the file-format dialog: 0 (or none chosen) leaves the buffer,
// 1 sets all of it to 0x00, 2 to 0xFF.
void ApplyFillMode(int fillMode);

// Takes the file byte i when (i AND (mask AND 3)) = (match AND 3): mask 0 takes
// every byte, mask 1 one byte of each 16-bit word, mask 3 one of each 32-bit
// word. The k-th byte taken goes to start + k; places outside DataBuffer are
// not stored. At most DataBufferLast bytes of the file are looked at.
// Returns start + (bytes taken) - 1, the last index filled; nullopt when the
// file cannot be opened (the buffer is then unchanged).
std::optional<long long> LoadBinImage(const std::string& path, int mask, int match, int fillMode, long long start);

// Drops the two-byte header of a ".CDS" load: byte i := byte i + 2 for i from
// 0 to lastIndex, never reading beyond the buffer.
void DropCdsHeader(long long lastIndex);

// Writes DataBuffer[start..end] (stopping at the buffer's end; nothing when
// start lies above end). False when the file cannot be created.
bool SaveBinImage(const std::string& path, long long start, long long end);

// Which PLD window a JEDEC file of this many bytes opens in.
enum class JedWindow { FuseMap, LargeText };
JedWindow JedWindowForSize(long long size);

// Hexadecimal text as "%x" reads it (platform::ScanHex); 0 when it holds no
// digit. May be negative or far beyond the buffer: callers bound it.
long long ReadHexText(const std::string& text);
