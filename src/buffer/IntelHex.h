#pragma once
// Intel HEX reading and writing over DataBuffer (record types 00, 01, 02, 04).
#include <cstddef>
#include <cstdio>
#include <string>

// Two ASCII hexadecimal digits to a byte. Upper- and lower-case digits give
// their values; other characters count as their code minus '0'.
unsigned char HexPairToByte(char high, char low);

enum class HexReadStatus {
  Ok,         // end record, a record without data or the end of the text
  BadFormat,  // a record type above 04
  TooBig,     // a record or data byte outside DataBuffer
};

struct HexReadResult {
  int highest = 0;  // highest DataBuffer index written, 0 when none
  HexReadStatus status = HexReadStatus::Ok;
};

// Parses Intel HEX text into DataBuffer, adding loadStart to every address.
// Checksums are not checked; text between records is passed over; a ':' only
// starts a record at the start of the text or after a control character.
// Nothing is ever written outside DataBuffer.
HexReadResult ParseIntelHex(const char* text, std::size_t size, long long loadStart);

// Reads an open file: applies the fill mode (0 none, 1 0x00, 2 0xFF) to the
// whole buffer, parses it and shows "Bad format!" or "too big file!" when the
// reading stopped on one. Returns the highest index written.
int ReadIntelHex(std::FILE* file, int fillMode, long long loadStart);

// The records for data[0..lastIndex]: 32 bytes a record, upper-case digits,
// an extended linear address record before every 64 KiB above the first,
// CRLF line ends, and ":00000001FF" with no line end at the end.
std::string FormatIntelHex(const unsigned char* data, int lastIndex);

// Writes FormatIntelHex to an open file; false when the write failed.
bool WriteIntelHex(std::FILE* file, const unsigned char* data, int lastIndex);
