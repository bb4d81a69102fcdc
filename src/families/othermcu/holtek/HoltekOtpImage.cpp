/*
 * Parses the Holtek ".OTP" program file as it lies in the data buffer and writes the record heads
 * for an image read back from the chip. Parse checks the file tag. It then finds the ROM record
 * just past the header and the option record just past the ROM record's closing byte, checking
 * each with Record. The first fault stops it; otherwise it fills a Layout of start, exclusive end
 * and data offset for both records. Describe turns a fault into a sentence. BeginReadImage and
 * EndReadRomRecord write the heads around the program words a read lays down, in the places Parse
 * looks for them.
 */
#include "families/othermcu/holtek/HoltekOtpImage.h"

#include <algorithm>
#include <cstdio>

namespace otp {
namespace {
long long U16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
// The top byte is widened before its shift, because p[3] << 24 in int would overflow for bytes
// from 0x80 up.
long long U32(const std::uint8_t* p) {
  return static_cast<long long>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<long long>(p[3]) << 24;
}
void Put16(std::uint8_t* p, long long v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
// The record at `at`: its tag, length and address inside the image, its
// length at least the shortest, its data inside the image too, and the
// closing byte when the record has one in the file (the ROM record's stands
// before the option record; the file may end with the option data).
Fault Record(const std::uint8_t* image, long long size, long long at, bool closed, Parsed& p, long long& length,
             long long& address) {
  p.at = at;
  if (at + 7 > size) {
    p.missing = at + 7 - size;
    return Fault::PastImage;
  }
  if (image[at] != kRecordTag) return Fault::NotOtp;
  length = U16(image + at + 1);
  address = U32(image + at + 3);
  p.length = length;
  // This is checked before the end is computed, so length - kShortestRecord is never negative
  // below.
  if (length < kShortestRecord) return Fault::ShortRecord;
  // Tag, length and address take 7 bytes, then come the data and, when closed, one more byte. For
  // example, L = 5 at offset 48 with a closing byte ends at 48 + 7 + 0 + 1 = 56.
  const long long end = at + 7 + (length - kShortestRecord) + (closed ? 1 : 0);
  if (end > size) {
    p.missing = end - size;
    return Fault::PastImage;
  }
  return Fault::None;
}
}  // namespace

Parsed Parse(const std::uint8_t* image, long long size) {
  Parsed p;
  if (size < 1 || image[0] != kFileTag) return p;
  if (size < 3) {
    p.fault = Fault::PastImage;
    p.missing = 3 - size;
    return p;
  }
  const long long h = U16(image + 1);
  long long l1 = 0, a1 = 0, l2 = 0, a2 = 0;
  const long long rom = h + 3;
  p.where = Where::RomRecord;
  if ((p.fault = Record(image, size, rom, true, p, l1, a1)) != Fault::None) return p;
  // This lies just past the ROM record's closing byte: rom + 7 + (l1 - 5) + 1 equals h + 6 + l1.
  const long long opt = h + 6 + l1;
  p.where = Where::OptionRecord;
  if ((p.fault = Record(image, size, opt, false, p, l2, a2)) != Fault::None) return p;
  // Ends are exclusive. a1 = 0 and l1 = 2053 give 2048 data bytes and RomEnd 2048, and the data
  // starts 7 bytes after the record's tag.
  p.layout = {a1, a1 + l1 - kShortestRecord, rom + 7, a2, a2 + l2 - kShortestRecord, opt + 7};
  return p;
}

std::string Describe(const Parsed& p) {
  const char* record = p.where == Where::RomRecord ? "ROM" : "OPTION";
  char text[128];
  switch (p.fault) {
    case Fault::None:
      return {};
    case Fault::NotOtp:
      if (p.where == Where::File) return "The file does not begin with C0h.";
      std::snprintf(text, sizeof text, "No %s record (65h) at %llXh.", record, p.at);
      return text;
    case Fault::ShortRecord:
      std::snprintf(text, sizeof text, "The %s record's length %lld is below 5.", record, p.length);
      return text;
    case Fault::PastImage:
      if (p.where == Where::File) {
        std::snprintf(text, sizeof text, "The file ends %lld byte(s) before its header length.", p.missing);
        return text;
      }
      std::snprintf(text, sizeof text, "The %s record lacks %lld of its bytes.", record, p.missing);
      return text;
  }
  return {};
}

long long BeginReadImage(std::uint8_t* image, int codeBytes) {
  std::fill(image, image + kReadRomRecord, 0);
  image[0] = kFileTag;
  // 45 header bytes after the tag and the length field put the ROM record at 3 + 45 = 48, where
  // Parse looks for it.
  Put16(image + 1, kReadHeaderLength);
  image[kReadRomRecord] = kRecordTag;
  Put16(image + kReadRomRecord + 1, codeBytes + kShortestRecord);
  std::fill(image + kReadRomRecord + 3, image + kReadRomData, 0);
  return kReadRomData;
}

long long EndReadRomRecord(std::uint8_t* image, long long e) {
  image[e] = kReadClosingByte;
  image[e + 1] = kRecordTag;
  // For codeBytes program bytes, e is 55 + codeBytes, and Parse looks for the option record at 45
  // + 6 + codeBytes + 5 = e + 1, the byte written here.
  Put16(image + e + 2, kReadOptionLength);
  std::fill(image + e + 4, image + e + 8, 0);
  return e + 8;
}

}  // namespace otp
