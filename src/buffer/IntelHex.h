#pragma once
// Intel HEX reading and writing over DataBuffer (record types 00, 01, 02, 04).
#include <cstddef>
#include <cstdio>
#include <string>

// Two ASCII hexadecimal digits to a byte. Upper- and lower-case digits give
// their values; other characters count as their code minus '0'.
unsigned char HexPairToByte(char high, char low);

enum class HexReadStatus {
  Ok,         // end record or the end of the text
  BadFormat,  // a line that is no well-formed record (see ParseIntelHex)
  TooBig,     // data bytes outside DataBuffer and none inside: nothing was loaded
  NoData,     // no data record at all (an empty or non-HEX file)
};

struct HexReadResult {
  int highest = 0;      // highest DataBuffer index written, 0 when none
  bool loaded = false;  // some data byte was stored
  HexReadStatus status = HexReadStatus::Ok;
  long long line = 0;   // the line of a BadFormat or TooBig, counted from 1
  long long leftOut = 0;  // data bytes whose place lies outside DataBuffer, not stored
};

// Reads Intel HEX text into DataBuffer, adding loadStart to every address.
//
// One record a line; blank lines, text lines that hold no record, blanks
// after a record and a byte order mark are passed over, and so is a ':' after
// other text on a line.
// A record line with a wrong length, a character that is no hexadecimal
// digit, a wrong checksum, a type above 04 or an 02/04 record without its two
// bytes, a record indented by blanks and a control character other than a
// line end or a blank are BadFormat: the records before that line are loaded,
// nothing after it.
//
// A data byte whose place lies outside DataBuffer is left out and counted
// (leftOut); the bytes of the same text that lie inside are stored (tool
// chains put EEPROM or configuration data far above the program, at 0xF00000
// and up). A text with bytes outside and none inside is refused (TooBig),
// even when a BadFormat line follows them. The fill mode (0 none, 1 0x00,
// 2 0xFF) is applied to the whole buffer just before the first byte is
// stored, so a refused or empty text leaves the buffer as it was.
HexReadResult ParseIntelHex(const char* text, std::size_t size, long long loadStart, int fillMode = 0);

// Reads an open file as ParseIntelHex reads text, once, as a stream in pieces
// (a pipe loads as a file does).
// Shows "Bad format!" or "too big file!" with the line, or "Bad format!" for a
// file without data, when the reading stopped on one; "too big file!" with the
// count of bytes left out when some were.
HexReadResult ReadIntelHex(std::FILE* file, int fillMode, long long loadStart);

// Reads an open file as ReadIntelHex would, storing nothing and showing
// nothing: what a load of it would report.
HexReadResult CheckIntelHex(std::FILE* file, long long loadStart);

// The text ReadIntelHex shows for a result; empty when it shows nothing.
std::string HexReadMessage(const HexReadResult& result);

// The records for data[0..lastIndex]: 32 bytes a record, upper-case digits,
// an extended linear address record before every 64 KiB above the first,
// CRLF line ends, and ":00000001FF" with no line end at the end.
std::string FormatIntelHex(const unsigned char* data, int lastIndex);

// Writes the same text to an open file piece by piece; false when a write failed.
bool WriteIntelHex(std::FILE* file, const unsigned char* data, int lastIndex);
