#pragma once
// The Holtek ".OTP" program file as it sits in the data buffer (loaded byte
// for byte): 0xC0, a header of h bytes after its 16-bit length, then the ROM
// record and the option record, each 0x65, a 16-bit length L (address, data
// and one closing byte), a 32-bit start address and L - 5 data bytes; numbers
// little-endian. The ROM record's closing byte stands before the option
// record; nothing after the option data is read, so the file may end there.
// Plain code: no window, no buffer of its own.
#include <cstdint>
#include <string>

namespace otp {

inline constexpr std::uint8_t kFileTag = 0xC0;
inline constexpr std::uint8_t kRecordTag = 0x65;
// The shortest record: its address and closing byte, no data.
inline constexpr int kShortestRecord = 5;
// What Read writes: a 45-byte header (the ROM record at 48), its closing
// byte and the option record of option words 0 to 15 (32 bytes), the words
// Program and Verify take; the file ends with them.
inline constexpr int kReadHeaderLength = 45;
inline constexpr int kReadRomRecord = 48;
inline constexpr int kReadRomData = 55;
inline constexpr std::uint8_t kReadClosingByte = 0xDC;
inline constexpr int kReadOptionLength = 37;
inline constexpr int kReadOptionBytes = kReadOptionLength - kShortestRecord;

struct Layout {
  long long RomStart = 0, RomEnd = 0, RomData = 0;
  long long OptStart = 0, OptEnd = 0, OptData = 0;
};

enum class Fault {
  None,
  NotOtp,       // a tag is not where it belongs
  ShortRecord,  // a record length below 5
  PastImage,    // a record reaches past the image
};

// Where a fault lies.
enum class Where { File, RomRecord, OptionRecord };

struct Parsed {
  Fault fault = Fault::NotOtp;
  Layout layout;  // whole only when fault is None
  // The fault's place: the record, the offset it was looked for at, a record's
  // length and, past the image, how many bytes the image lacks.
  Where where = Where::File;
  long long at = 0;
  long long length = 0;
  long long missing = 0;
};

// Parses the image of `size` bytes.
Parsed Parse(const std::uint8_t* image, long long size);

// What is missing or wrong, for a fault other than None, as a sentence
// ("The OPTION record lacks 3 of its bytes.").
std::string Describe(const Parsed& parsed);

// Read's layout: writes the file tag, the header length and the ROM record's
// head for codeBytes bytes of program words (bytes 0 to 54); returns RomData.
long long BeginReadImage(std::uint8_t* image, int codeBytes);
// After the ROM data, at e: the closing byte and the option record's head;
// returns OptData (e + 8).
long long EndReadRomRecord(std::uint8_t* image, long long e);

}  // namespace otp
