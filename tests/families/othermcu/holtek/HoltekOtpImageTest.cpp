// The Holtek ".OTP" image: what Read builds parses again, a file written
// with another header and other addresses parses as written, and records that
// are too short or reach past the image are told apart from a file that is
// no ".OTP" file at all.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "families/othermcu/holtek/HoltekOtpImage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, long long v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

// A file as another tool might write it: a 3-byte header, ROM data of
// romBytes at address a1, closing byte 0x77, option data of optBytes at a2.
Bytes HandWritten(int romBytes, long long a1, int optBytes, long long a2) {
  const int h = 3;
  Bytes b(static_cast<std::size_t>(h + 6 + romBytes + 5 + 7 + optBytes + 1), 0x00);
  b[0] = otp::kFileTag;
  Put16(b, 1, h);
  b[3] = 0xAA, b[4] = 0xBB, b[5] = 0xCC;
  const std::size_t rom = h + 3;
  b[rom] = otp::kRecordTag;
  Put16(b, rom + 1, romBytes + 5);
  Put32(b, rom + 3, a1);
  for (int i = 0; i < romBytes; ++i) b[rom + 7 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3 + 1);
  b[rom + 7 + static_cast<std::size_t>(romBytes)] = 0x77;
  const std::size_t opt = rom + 8 + static_cast<std::size_t>(romBytes);
  b[opt] = otp::kRecordTag;
  Put16(b, opt + 1, optBytes + 5);
  Put32(b, opt + 3, a2);
  b.back() = 0x77;
  return b;
}

TEST(HoltekOtpImage, ReadBuiltImageParsesAgain) {
  for (int codeBytes : {2048, 8192}) {
    SCOPED_TRACE(codeBytes);
    Bytes b(static_cast<std::size_t>(codeBytes + 200), 0x5A);
    const long long romData = otp::BeginReadImage(b.data(), codeBytes);
    EXPECT_EQ(romData, 55);
    EXPECT_EQ(b[0], 0xC0);
    EXPECT_EQ(b[1] | b[2] << 8, 45);
    EXPECT_EQ(b[48], 0x65);
    EXPECT_EQ(b[49] | b[50] << 8, codeBytes + 5);
    const long long e = romData + codeBytes;
    const long long optData = otp::EndReadRomRecord(b.data(), e);
    EXPECT_EQ(optData, e + 8);
    EXPECT_EQ(b[static_cast<std::size_t>(e)], 0xDC);
    EXPECT_EQ(b[static_cast<std::size_t>(codeBytes + 56)], 0x65);
    const otp::Parsed p = otp::Parse(b.data(), optData + 64);
    ASSERT_EQ(p.fault, otp::Fault::None);
    EXPECT_EQ(p.layout.RomStart, 0);
    EXPECT_EQ(p.layout.RomEnd - p.layout.RomStart, codeBytes);
    EXPECT_EQ(p.layout.RomData, 55);
    EXPECT_EQ(p.layout.OptStart, 0);
    EXPECT_EQ(p.layout.OptEnd, 32);
    EXPECT_EQ(p.layout.OptData, codeBytes + 63);
  }
}

TEST(HoltekOtpImage, HandWrittenFileParsesAsWritten) {
  const Bytes b = HandWritten(64, 0x100, 64, 0x12345678);
  const otp::Parsed p = otp::Parse(b.data(), static_cast<long long>(b.size()));
  ASSERT_EQ(p.fault, otp::Fault::None);
  EXPECT_EQ(p.layout.RomStart, 0x100);
  EXPECT_EQ(p.layout.RomEnd, 0x140);
  EXPECT_EQ(p.layout.RomData, 13);
  EXPECT_EQ(p.layout.OptStart, 0x12345678);
  EXPECT_EQ(p.layout.OptEnd, 0x12345678 + 64);
  EXPECT_EQ(p.layout.OptData, 13 + 64 + 1 + 7);
  EXPECT_EQ(b[static_cast<std::size_t>(p.layout.RomData)], 1);
}

TEST(HoltekOtpImage, MalformedImages) {
  const Bytes good = HandWritten(64, 0, 64, 0);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
    long long size;  // -1: the whole image
    otp::Fault fault;
  } cases[] = {
      {"no file tag", [](Bytes& b) { b[0] = 0xC1; }, -1, otp::Fault::NotOtp},
      {"no ROM tag", [](Bytes& b) { b[6] = 0x64; }, -1, otp::Fault::NotOtp},
      {"no option tag", [](Bytes& b) { b[6 + 8 + 64] = 0x00; }, -1, otp::Fault::NotOtp},
      {"ROM record below 5", [](Bytes& b) { Put16(b, 7, 4); }, -1, otp::Fault::ShortRecord},
      {"option record below 5", [](Bytes& b) { Put16(b, 6 + 8 + 64 + 1, 0); }, -1, otp::Fault::ShortRecord},
      {"ROM record past the image", [](Bytes& b) { Put16(b, 7, 0xFFFF); }, -1, otp::Fault::PastImage},
      {"option data past the image", [](Bytes&) {}, static_cast<long long>(good.size()) - 2, otp::Fault::PastImage},
      {"header past the image", [](Bytes& b) { Put16(b, 1, 0xFFF0); }, -1, otp::Fault::PastImage},
      {"two bytes", [](Bytes&) {}, 2, otp::Fault::PastImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.spoil(b);
    const otp::Parsed p = otp::Parse(b.data(), c.size < 0 ? static_cast<long long>(b.size()) : c.size);
    EXPECT_EQ(p.fault, c.fault);
  }
}

// The option record is the last thing read: a file that ends with its data
// (no closing byte after it, as after the ROM record) parses; one byte less
// does not, and the fault says which record lacks how many bytes.
TEST(HoltekOtpImage, AFileMayEndWithTheOptionData) {
  Bytes b = HandWritten(64, 0, 64, 0);
  b.pop_back();  // the byte after the option data
  const otp::Parsed whole = otp::Parse(b.data(), static_cast<long long>(b.size()));
  ASSERT_EQ(whole.fault, otp::Fault::None);
  EXPECT_EQ(whole.layout.OptData + whole.layout.OptEnd - whole.layout.OptStart, static_cast<long long>(b.size()));
  const otp::Parsed cut = otp::Parse(b.data(), static_cast<long long>(b.size()) - 1);
  EXPECT_EQ(cut.fault, otp::Fault::PastImage);
  EXPECT_EQ(otp::Describe(cut), "The OPTION record lacks 1 of its bytes.");
  // The ROM record's closing byte belongs before the option record.
  const otp::Parsed noClosing = otp::Parse(b.data(), 6 + 7 + 64);
  EXPECT_EQ(otp::Describe(noClosing), "The ROM record lacks 1 of its bytes.");
  EXPECT_EQ(otp::Describe(otp::Parse(b.data(), 2)), "The file ends 1 byte(s) before its header length.");
  b[0] = 0x00;
  EXPECT_EQ(otp::Describe(otp::Parse(b.data(), static_cast<long long>(b.size()))), "The file does not begin with C0h.");
}

}  // namespace
