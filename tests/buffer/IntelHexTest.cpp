#include "buffer/IntelHex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class IntelHexTest : public test::BurnixTest {
 protected:
  HexReadResult Parse(const std::string& text, long long start = 0) {
    return ParseIntelHex(text.data(), text.size(), start);
  }
  // Reads a file written below AppDir as the loader does.
  int Read(const std::string& text, int fill = 0, long long start = 0) {
    const std::string path = WriteFile("in.hex", text);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const int r = ReadIntelHex(f, fill, start);
    std::fclose(f);
    return r;
  }
};

std::vector<std::string> SplitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0, at;
  while ((at = text.find("\r\n", from)) != std::string::npos) {
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  lines.push_back(text.substr(from));
  return lines;
}

TEST(HexPairToByte, ReadsUpperAndLowerCaseDigits) {
  EXPECT_EQ(HexPairToByte('0', '0'), 0x00);
  EXPECT_EQ(HexPairToByte('9', 'F'), 0x9F);
  EXPECT_EQ(HexPairToByte('A', 'b'), 0xAB);
  EXPECT_EQ(HexPairToByte('f', 'e'), 0xFE);
}

TEST_F(IntelHexTest, WrittenFileHasThirtyTwoByteRecordsExtendedAddressAndEndWithoutLineEnd) {
  for (int i = 0; i <= 0x1FFFF; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 7);
  const std::string text = FormatIntelHex(DataBuffer, 0x1FFFF);
  EXPECT_EQ(text.substr(text.size() - 13), "\r\n:00000001FF");
  const auto lines = SplitCrlf(text);
  ASSERT_EQ(lines.size(), 4096u + 1 + 1);
  EXPECT_EQ(lines[2048], ":020000040001F9");
  EXPECT_EQ(lines.back(), ":00000001FF");
  int data = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (i == 2048) continue;
    ++data;
    ASSERT_EQ(lines[i].size(), 1u + 8 + 64 + 2) << i;
    EXPECT_EQ(lines[i].substr(0, 3), ":20");
    EXPECT_EQ(lines[i].substr(7, 2), "00");
  }
  EXPECT_EQ(data, 4096);
  // The record right after the extended address starts again at 0000.
  EXPECT_EQ(lines[2049].substr(0, 9), ":20000000");
  // Checksum of the first record: two's complement of the sum of all its bytes.
  unsigned sum = 0;
  for (std::size_t k = 1; k + 1 < lines[0].size(); k += 2) sum += HexPairToByte(lines[0][k], lines[0][k + 1]);
  EXPECT_EQ(sum & 0xFF, 0u);
  // No character is a lower-case digit.
  for (char ch : text) EXPECT_FALSE(ch >= 'a' && ch <= 'f');
}

TEST_F(IntelHexTest, ShortTailRecord) {
  for (int i = 0; i <= 0x25; ++i) DataBuffer[i] = static_cast<unsigned char>(i);
  const auto lines = SplitCrlf(FormatIntelHex(DataBuffer, 0x25));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 9), ":20000000");
  EXPECT_EQ(lines[1], ":060020002021222324250B");
  EXPECT_EQ(lines[2], ":00000001FF");
}

TEST_F(IntelHexTest, WriteIntelHexWritesCrlfOnLinuxToo) {
  DataBuffer[0] = 0x12;
  const std::string path = appDir + "out.hex";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(WriteIntelHex(f, DataBuffer, 0));
  std::fclose(f);
  EXPECT_EQ(ReadFile(path), ":0100000012ED\r\n:00000001FF");
}

TEST_F(IntelHexTest, RoundTripGivesSameBytesAndLastAddress) {
  std::mt19937 rng(7);
  const int last = 0x2ABCD;
  std::vector<unsigned char> image(last + 1);
  for (auto& b : image) b = static_cast<unsigned char>(rng());
  std::memcpy(DataBuffer, image.data(), image.size());
  const std::string text = FormatIntelHex(DataBuffer, last);
  std::memset(DataBuffer, 0, sizeof DataBuffer);
  const HexReadResult r = Parse(text);
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(r.highest, last);
  EXPECT_EQ(std::memcmp(DataBuffer, image.data(), image.size()), 0);
}

TEST_F(IntelHexTest, LowerCaseDigitsLoad) {
  const HexReadResult r = Parse(":04001000deadbeefa8\n:00000001ff\n");
  EXPECT_EQ(r.highest, 0x13);
  EXPECT_EQ(DataBuffer[0x10], 0xDE);
  EXPECT_EQ(DataBuffer[0x11], 0xAD);
  EXPECT_EQ(DataBuffer[0x12], 0xBE);
  EXPECT_EQ(DataBuffer[0x13], 0xEF);
}

TEST_F(IntelHexTest, ColonInsideALineIsNoRecordStart) {
  const HexReadResult r = Parse("x:0100200011CE\n:0100300022AD\n");
  EXPECT_EQ(DataBuffer[0x20], 0x00);
  EXPECT_EQ(DataBuffer[0x30], 0x22);
  EXPECT_EQ(r.highest, 0x30);
}

TEST_F(IntelHexTest, ChecksumsBlankLinesAndTextBetweenRecordsAreAccepted) {
  const HexReadResult r = Parse("\n\nhello\n:0200000001FF00\r\nnoise\n:01000200AA00\n");
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(DataBuffer[0], 0x01);
  EXPECT_EQ(DataBuffer[1], 0xFF);
  EXPECT_EQ(DataBuffer[2], 0xAA);
  EXPECT_EQ(r.highest, 2);
}

TEST_F(IntelHexTest, LinearAndSegmentBases) {
  // A linear base alone, and a segment base alone.
  Parse(":020000040001F9\n:01000500AB00\n:020000021000EC\n:01000600CD00\n:00000001FF");
  EXPECT_EQ(DataBuffer[0x10005], 0xAB);
  // The segment record replaced the linear base: 0x1000 * 16 + 6.
  EXPECT_EQ(DataBuffer[0x10006], 0xCD);
}

TEST_F(IntelHexTest, RecordTypeFiveIsBadFormatAndKeepsWhatCameBefore) {
  const int r = Read(":0100000055AA\n:0400000500000000F7\n:0100010066AA\n:00000001FF");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad format!"});
  EXPECT_EQ(r, 0);
  EXPECT_EQ(DataBuffer[0], 0x55);
  EXPECT_EQ(DataBuffer[1], 0x00);
}

TEST_F(IntelHexTest, RecordBeyondTheBufferIsTooBigAndStopsAtTheBuffersEnd) {
  // Linear base 0x80 puts 0x0000 at 0x800000: two bytes fit, the third not.
  const int r = Read(":020000040080FA\n:04000000112233440000\n:0100100099AA\n");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"too big file!"});
  EXPECT_EQ(r, DataBufferLast);
  EXPECT_EQ(DataBuffer[0x800000], 0x11);
  EXPECT_EQ(DataBuffer[0x800001], 0x22);
}

TEST_F(IntelHexTest, RecordAddressAboveTheBufferIsTooBig) {
  const int r = Read(":0100000077AA\n:020000040081F9\n:0100000088AA\n");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"too big file!"});
  EXPECT_EQ(r, 0);
  EXPECT_EQ(DataBuffer[0], 0x77);
}

struct StartCase {
  long long start;
  int expectedHighest;
  bool tooBig;
};
std::ostream& operator<<(std::ostream& os, const StartCase& c) { return os << "start " << c.start; }
class IntelHexStartTest : public IntelHexTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(IntelHexStartTest, LoadStartAddressNeverLeadsOutsideTheBuffer) {
  const StartCase c = GetParam();
  const int r = Read(":0400000001020304F2\n:00000001FF", 0, c.start);
  EXPECT_EQ(r, c.expectedHighest);
  if (c.tooBig)
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"too big file!"});
  else
    EXPECT_TRUE(dialogs.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, IntelHexStartTest,
                         ::testing::Values(StartCase{0x100, 0x103, false}, StartCase{-1, 0, true},
                                           StartCase{-0x7FFFFFFFLL, 0, true},
                                           StartCase{DataBufferLast - 1, DataBufferLast, true},
                                           StartCase{0xFFFFFFFFLL, 0, true}), test::ParamName());

TEST_F(IntelHexTest, NegativeStartWritesNothing) {
  std::memset(DataBuffer, 0xEE, sizeof DataBuffer);
  Read(":0400000001020304F2\n", 0, -2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(DataBuffer[i], 0xEE);
}

TEST_F(IntelHexTest, FillModeTwoLeavesFfAroundTheData) {
  std::string text = ":10001000";
  for (int i = 0x10; i <= 0x1F; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", i);
    text += b;
  }
  text += "00\n:00000001FF";
  const int r = Read(text, 2);
  EXPECT_EQ(r, 0x1F);
  EXPECT_EQ(DataBuffer[0x0F], 0xFF);
  EXPECT_EQ(DataBuffer[0x10], 0x10);
  EXPECT_EQ(DataBuffer[0x1F], 0x1F);
  EXPECT_EQ(DataBuffer[0x20], 0xFF);
  EXPECT_EQ(DataBuffer[DataBufferLast], 0xFF);
}

TEST_F(IntelHexTest, FileEndingInsideARecordKeepsTheBytesReadBeforeIt) {
  const HexReadResult r = Parse(":04000000AABB");
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(DataBuffer[0], 0xAA);
  EXPECT_EQ(DataBuffer[1], 0xBB);
  EXPECT_EQ(r.highest, 1);
}

}  // namespace
