#include "buffer/IntelHex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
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
  HexReadResult Read(const std::string& text, int fill = 0, long long start = 0) {
    return ReadPath(WriteFile("in.hex", text), fill, start);
  }
  HexReadResult ReadPath(const std::string& path, int fill = 0, long long start = 0) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return {};
    const HexReadResult r = ReadIntelHex(f, fill, start);
    std::fclose(f);
    return r;
  }
};

// One record with its checksum: ":" LL AAAA TT data CC.
std::string Rec(int type, int address, std::vector<int> data) {
  std::vector<int> bytes{static_cast<int>(data.size()), (address >> 8) & 0xFF, address & 0xFF, type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  int sum = 0;
  std::string text = ":";
  char pair[3];
  for (int b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b & 0xFF);
    text += pair;
    sum += b;
  }
  std::snprintf(pair, sizeof pair, "%02X", -sum & 0xFF);
  return text + pair;
}
const std::string kEnd = ":00000001FF";

// What a load says after the bytes it left out.
std::string LeftOutText(long long n) {
  return "too big file!\n" + std::to_string(n) +
         (n == 1 ? " byte outside the buffer was not loaded." : " bytes outside the buffer were not loaded.");
}

// Peak resident memory of this process since ResetPeakMemory, in bytes.
long long PeakMemory() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long long kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) break;
  std::fclose(f);
  return kib * 1024;
}
// Starts the peak again from what the process holds now (tests may share a
// process, and an earlier one may have left a higher peak).
void ResetPeakMemory() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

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
  const HexReadResult r = Parse(":04001000deadbeefb4\n:00000001ff\n");
  EXPECT_EQ(r.highest, 0x13);
  EXPECT_EQ(DataBuffer[0x10], 0xDE);
  EXPECT_EQ(DataBuffer[0x11], 0xAD);
  EXPECT_EQ(DataBuffer[0x12], 0xBE);
  EXPECT_EQ(DataBuffer[0x13], 0xEF);
}

TEST_F(IntelHexTest, ColonInsideALineIsNoRecordStart) {
  const HexReadResult r = Parse("x:0100200011CE\n:0100300022AD\n");
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(DataBuffer[0x20], 0x00);
  EXPECT_EQ(DataBuffer[0x30], 0x22);
  EXPECT_EQ(r.highest, 0x30);
}

TEST_F(IntelHexTest, BlankLinesTextLinesBlanksAfterARecordAndMissingEndAreAccepted) {
  const HexReadResult r =
      Read("\n\n; made by hand\n" + Rec(0, 0, {0x01, 0xFF}) + "  \r\nnoise\n\t\n" + Rec(0, 2, {0xAA}) + "\n");
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(DataBuffer[0], 0x01);
  EXPECT_EQ(DataBuffer[1], 0xFF);
  EXPECT_EQ(DataBuffer[2], 0xAA);
  EXPECT_EQ(r.highest, 2);
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(IntelHexTest, ByteOrderMarkBeforeTheFirstRecord) {
  const HexReadResult r = Read("\xEF\xBB\xBF" + Rec(0, 0, {0x01}) + "\r\n" + kEnd);
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(DataBuffer[0], 0x01);
}

TEST_F(IntelHexTest, CrOnlyLineEndsAndACtrlZAtTheEnd) {
  const HexReadResult r = Read(Rec(0, 0, {0x01}) + "\r" + Rec(0, 1, {0x02}) + "\r" + kEnd + "\r\n\x1a");
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(DataBuffer[0], 0x01);
  EXPECT_EQ(DataBuffer[1], 0x02);
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(IntelHexTest, LinearAndSegmentBasesAddUp) {
  // A linear base alone, then a segment base beside it: objcopy writes a
  // segment record of 0 before its first linear one, and places the data of
  // both at their sum, as this reader does.
  const HexReadResult r = Parse(Rec(4, 0, {0x00, 0x01}) + "\n" + Rec(0, 5, {0xAB}) + "\n" + Rec(2, 0, {0x10, 0x00}) +
                                "\n" + Rec(0, 6, {0xCD}) + "\n" + kEnd);
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(DataBuffer[0x10005], 0xAB);
  // 0x1 * 65536 + 0x1000 * 16 + 6.
  EXPECT_EQ(DataBuffer[0x20006], 0xCD);
  EXPECT_EQ(DataBuffer[0x10006], 0x00);
  EXPECT_EQ(r.highest, 0x20006);
}

TEST_F(IntelHexTest, RecordTypeFiveIsBadFormatAndKeepsWhatCameBefore) {
  const HexReadResult r = Read(Rec(0, 0, {0x55}) + "\n" + Rec(5, 0, {0, 0, 0, 0}) + "\n" + Rec(0, 1, {0x66}) + "\n" + kEnd);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad format!\nLine 2"});
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.highest, 0);
  EXPECT_EQ(DataBuffer[0], 0x55);
  EXPECT_EQ(DataBuffer[1], 0x00);
}

struct BadLineCase {
  const char* what;
  std::string line;
};
class IntelHexBadLineTest : public IntelHexTest, public ::testing::WithParamInterface<BadLineCase> {};

// Line 1 loads, line 2 is bad, line 3 would load: the user learns where the
// loading stopped, and what came before stays.
TEST_P(IntelHexBadLineTest, SaysBadFormatWithTheLineAndKeepsWhatCameBefore) {
  std::memset(DataBuffer, 0x5A, sizeof DataBuffer);
  const HexReadResult r =
      Read(Rec(0, 0x10, {0x11}) + "\r\n" + GetParam().line + "\r\n" + Rec(0, 0x20, {0x22}) + "\r\n" + kEnd, 2);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad format!\nLine 2"});
  EXPECT_EQ(r.status, HexReadStatus::BadFormat);
  EXPECT_EQ(r.line, 2);
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.highest, 0x10);
  EXPECT_EQ(DataBuffer[0x10], 0x11);
  EXPECT_EQ(DataBuffer[0x20], 0xFF);  // filled, never loaded
  EXPECT_EQ(DataBuffer[0x30], 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IntelHexBadLineTest,
    ::testing::Values(BadLineCase{"WrongChecksum", ":010030003399"},
                      // Its count asks for four bytes; it would take the next line's characters.
                      BadLineCase{"ShortRecord", ":0400300033"}, BadLineCase{"LongRecord", Rec(0, 0x30, {0x33}) + "00"},
                      BadLineCase{"OddLength", ":01003000339"}, BadLineCase{"NotAHexDigit", ":01003000G39C"},
                      BadLineCase{"BlankInside", ":01003000 3399"}, BadLineCase{"NoFields", ":"},
                      BadLineCase{"IndentedByBlanks", "  " + Rec(0, 0x30, {0x33})},
                      BadLineCase{"IndentedByATab", "\t" + Rec(0, 0x30, {0x33})},
                      BadLineCase{"LinearAddressWithoutTwoBytes", Rec(4, 0, {0x01})},
                      BadLineCase{"SegmentAddressWithThreeBytes", Rec(2, 0, {0x01, 0x00, 0x00})},
                      BadLineCase{"TypeAboveFour", Rec(6, 0x30, {0x33})},
                      BadLineCase{"ControlCharacter", std::string("ab\0cd", 5)},
                      BadLineCase{"OverlongRecordLine", ":" + std::string(5000, '0')}),
    [](const ::testing::TestParamInfo<BadLineCase>& i) { return std::string(i.param.what); });

TEST_F(IntelHexTest, ZeroCountDataRecordInTheMiddleLosesNothing) {
  const HexReadResult r =
      Read(Rec(0, 0, {0x11}) + "\n" + Rec(0, 0x40, {}) + "\n" + Rec(0, 1, {0x22}) + "\n" + kEnd);
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(DataBuffer[0], 0x11);
  EXPECT_EQ(DataBuffer[1], 0x22);
  EXPECT_EQ(r.highest, 1);
}

struct NothingCase {
  const char* what;
  std::string text;
  const char* message;
};
class IntelHexNothingTest : public IntelHexTest, public ::testing::WithParamInterface<NothingCase> {};

// Not even the fill mode touches the buffer when nothing can be loaded.
TEST_P(IntelHexNothingTest, SaysSoAndChangesNothing) {
  std::memset(DataBuffer, 0x5A, sizeof DataBuffer);
  const HexReadResult r = Read(GetParam().text, 2);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{GetParam().message});
  EXPECT_FALSE(r.loaded);
  EXPECT_EQ(r.highest, 0);
  for (long long i : {0LL, 1LL, 0x10LL, 0x12345LL, static_cast<long long>(DataBufferLast)}) EXPECT_EQ(DataBuffer[i], 0x5A) << i;
  // A pipe, read only once, says the same and changes nothing either.
  const std::string path = WriteFile("piped.hex", GetParam().text);
  std::FILE* pipe = popen(("cat " + path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const HexReadResult piped = ReadIntelHex(pipe, 2, 0);
  pclose(pipe);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{GetParam().message, GetParam().message}));
  EXPECT_FALSE(piped.loaded);
  for (long long i : {0LL, 1LL, 0x10LL, 0x12345LL, static_cast<long long>(DataBufferLast)}) EXPECT_EQ(DataBuffer[i], 0x5A) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Files, IntelHexNothingTest,
    ::testing::Values(
        NothingCase{"Empty", "", "Bad format!\nNo data record in the file.\nNothing was loaded."},
        NothingCase{"Text", "This is a text file,\nnot a HEX file.\n",
                    "Bad format!\nNo data record in the file.\nNothing was loaded."},
        NothingCase{"OnlyAnEndRecord", kEnd, "Bad format!\nNo data record in the file.\nNothing was loaded."},
        NothingCase{"OnlyAddressRecords", Rec(4, 0, {0, 1}) + "\n" + Rec(0, 0, {}) + "\n" + kEnd,
                    "Bad format!\nNo data record in the file.\nNothing was loaded."},
        NothingCase{"BadFirstRecord", ":0100000011EF\n" + Rec(0, 1, {0x22}), "Bad format!\nLine 1\nNothing was loaded."},
        NothingCase{"Binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "Bad format!\nLine 1\nNothing was loaded."},
        // Every data byte lies above the buffer.
        NothingCase{"AllDataAboveTheBuffer",
                    Rec(4, 0, {0x00, 0xF0}) + "\n" + Rec(0, 0, {1, 2, 3, 4}) + "\n" + Rec(0, 4, {5}) + "\n" + kEnd,
                    "too big file!\nLine 2\nNothing was loaded."},
        // The refusal comes first even when the file turns bad later on.
        NothingCase{"TooBigBeforeBad", Rec(4, 0, {0x01, 0x00}) + "\n" + Rec(0, 0, {0x88}) + "\n:zz",
                    "too big file!\nLine 2\nNothing was loaded."}),
    [](const ::testing::TestParamInfo<NothingCase>& i) { return std::string(i.param.what); });

struct OutsideCase {
  const char* what;
  std::string text;
  std::vector<std::pair<long long, int>> stored;  // buffer index and the byte it holds
  int highest;
  long long leftOut;
};
class IntelHexOutsideTest : public IntelHexTest, public ::testing::WithParamInterface<OutsideCase> {};

// Tool chains put EEPROM and configuration data far above the program: what
// lies inside the buffer loads, what lies outside is counted and left out.
TEST_P(IntelHexOutsideTest, LoadsWhatLiesInsideAndCountsTheRest) {
  const OutsideCase& c = GetParam();
  std::memset(DataBuffer, 0x5A, sizeof DataBuffer);
  const HexReadResult r = Read(c.text);
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.status, HexReadStatus::Ok);
  EXPECT_EQ(r.highest, c.highest);
  EXPECT_EQ(r.leftOut, c.leftOut);
  for (const auto& [at, value] : c.stored) EXPECT_EQ(DataBuffer[at], value) << at;
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{LeftOutText(c.leftOut)});
}

INSTANTIATE_TEST_SUITE_P(
    Files, IntelHexOutsideTest,
    ::testing::Values(
        // Linear base 0x80 puts 0x0000 at 0x800000: two bytes of the record fit.
        OutsideCase{"RecordPastTheBuffersEnd",
                    Rec(0, 0, {0x11}) + "\n" + Rec(4, 0, {0x00, 0x80}) + "\n" + Rec(0, 0, {1, 2, 3, 4}) + "\n" + kEnd,
                    {{0, 0x11}, {DataBufferLast - 1, 1}, {DataBufferLast, 2}},
                    DataBufferLast,
                    2},
        OutsideCase{"RecordAboveTheBuffer",
                    Rec(0, 0, {0x77}) + "\n" + Rec(4, 0, {0x00, 0x81}) + "\n" + Rec(0, 0, {0x88}) + "\n" +
                        Rec(4, 0, {0x00, 0x00}) + "\n" + Rec(0, 1, {0x99}),
                    {{0, 0x77}, {1, 0x99}, {2, 0x5A}},
                    1,
                    1},
        // A dsPIC file: program words low, configuration at 0xF80000 and up.
        OutsideCase{"DsPicConfiguration",
                    Rec(0, 0, {0x04, 0x02, 0x00, 0x00}) + "\n" + Rec(4, 0, {0x00, 0xF8}) + "\n" +
                        Rec(0, 0, {0xCF, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}) + "\n" + kEnd,
                    {{0, 0x04}, {1, 0x02}, {3, 0x00}, {4, 0x5A}},
                    3,
                    8}),
    [](const ::testing::TestParamInfo<OutsideCase>& i) { return std::string(i.param.what); });

// gpasm's PIC18 file (tests/fixtures/pic18f452_eeprom.asm): the program loads,
// the EEPROM data at 0xF00000 is left out and counted.
TEST_F(IntelHexTest, Pic18FileWithEepromDataLoadsItsProgram) {
  std::memset(DataBuffer, 0xFF, sizeof DataBuffer);
  const HexReadResult r = ReadPath(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/pic18f452_eeprom.hex");
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.highest, 5);
  EXPECT_EQ(r.leftOut, 4);
  EXPECT_EQ(DataBuffer[0], 0x55);  // movlw 0x55
  EXPECT_EQ(DataBuffer[1], 0x0E);
  EXPECT_EQ(DataBuffer[5], 0xD7);  // bra start
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{LeftOutText(4)});
}

TEST_F(IntelHexTest, AddressRecordsBeyondTheBufferWithoutDataThereAreNoFault) {
  // An end record after a high linear base writes nothing outside.
  const HexReadResult r = Read(Rec(0, 0, {0x42}) + "\n" + Rec(4, 0, {0x08, 0x00}) + "\n" + kEnd);
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(DataBuffer[0], 0x42);
  EXPECT_EQ(r.highest, 0);
}

struct StartCase {
  long long start;
  int expectedHighest;
  bool tooBig;           // every byte lies outside: nothing loads
  long long leftOut = 0;  // bytes left out of a partial load
};
std::ostream& operator<<(std::ostream& os, const StartCase& c) { return os << "start " << c.start; }
class IntelHexStartTest : public IntelHexTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(IntelHexStartTest, LoadStartAddressNeverLeadsOutsideTheBuffer) {
  const StartCase c = GetParam();
  const HexReadResult r = Read(":0400000001020304F2\n:00000001FF", 0, c.start);
  EXPECT_EQ(r.highest, c.expectedHighest);
  EXPECT_EQ(r.loaded, !c.tooBig);
  EXPECT_EQ(r.leftOut, c.tooBig ? 4 : c.leftOut);
  if (c.tooBig)
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"too big file!\nLine 1\nNothing was loaded."});
  else if (c.leftOut)
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{LeftOutText(c.leftOut)});
  else
    EXPECT_TRUE(dialogs.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Starts, IntelHexStartTest,
                         ::testing::Values(StartCase{0x100, 0x103, false}, StartCase{-1, 2, false, 1},
                                           StartCase{-0x7FFFFFFFLL, 0, true},
                                           StartCase{DataBufferLast - 1, DataBufferLast, false, 2},
                                           StartCase{DataBufferLast - 3, DataBufferLast, false},
                                           StartCase{0xFFFFFFFFLL, 0, true}), test::ParamName());

TEST_F(IntelHexTest, NegativeStartStoresOnlyWhatFallsInside) {
  std::memset(DataBuffer, 0xEE, sizeof DataBuffer);
  const HexReadResult r = Read(":0400000001020304F2\n", 0, -2);
  EXPECT_EQ(r.leftOut, 2);
  EXPECT_EQ(DataBuffer[0], 0x03);
  EXPECT_EQ(DataBuffer[1], 0x04);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(DataBuffer[i], 0xEE);
  EXPECT_EQ(DataBuffer[DataBufferLast], 0xEE);
}

TEST_F(IntelHexTest, FillModeTwoLeavesFfAroundTheData) {
  std::vector<int> bytes;
  for (int i = 0x10; i <= 0x1F; ++i) bytes.push_back(i);
  const std::string text = Rec(0, 0x10, bytes) + "\n" + kEnd;
  const HexReadResult r = Read(text, 2);
  EXPECT_EQ(r.highest, 0x1F);
  EXPECT_EQ(DataBuffer[0x0F], 0xFF);
  EXPECT_EQ(DataBuffer[0x10], 0x10);
  EXPECT_EQ(DataBuffer[0x1F], 0x1F);
  EXPECT_EQ(DataBuffer[0x20], 0xFF);
  EXPECT_EQ(DataBuffer[DataBufferLast], 0xFF);
}

TEST_F(IntelHexTest, FileEndingInsideARecordIsBadFormatAtItsLine) {
  const HexReadResult r = Read(Rec(0, 0, {0x11}) + "\n:04000100AABB");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad format!\nLine 2"});
  EXPECT_EQ(DataBuffer[0], 0x11);
  EXPECT_EQ(DataBuffer[1], 0x00);
  EXPECT_EQ(r.highest, 0);
}

// The file is read in pieces: every place a piece can end at (inside a
// record, between CR and LF) gives the same load.
TEST_F(IntelHexTest, RecordsAcrossReadPiecesLoadWhereverAPieceEnds) {
  std::mt19937 rng(3);
  const int last = 0x1FFFF;
  std::vector<unsigned char> image(last + 1);
  for (auto& b : image) b = static_cast<unsigned char>(rng());
  const std::string records = FormatIntelHex(image.data(), last);  // 77 characters a line
  for (int pad = 0; pad < 78; ++pad) {
    const std::string path = WriteFile("pieces.hex", std::string(pad, 'x') + "\r\n" + records);
    std::memset(DataBuffer, 0, sizeof DataBuffer);
    const HexReadResult r = ReadPath(path);
    ASSERT_EQ(r.status, HexReadStatus::Ok) << pad;
    ASSERT_EQ(r.highest, last) << pad;
    ASSERT_EQ(std::memcmp(DataBuffer, image.data(), image.size()), 0) << pad;
  }
  EXPECT_TRUE(dialogs.Texts().empty());
}

// A pipe cannot be read twice: it loads as a file does, in one reading.
TEST_F(IntelHexTest, StreamThatCannotBeReadAgainLoadsAsItIsRead) {
  const std::string path = WriteFile("piped.hex", Rec(0, 0, {0x11}) + "\n" + Rec(0, 1, {0x22}) + "\n" + kEnd);
  std::FILE* pipe = popen(("cat " + path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::memset(DataBuffer, 0x5A, sizeof DataBuffer);
  const HexReadResult r = ReadIntelHex(pipe, 2, 0);
  pclose(pipe);
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.highest, 1);
  EXPECT_EQ(DataBuffer[0], 0x11);
  EXPECT_EQ(DataBuffer[1], 0x22);
  EXPECT_EQ(DataBuffer[2], 0xFF);
  EXPECT_TRUE(dialogs.Texts().empty());
}

// The file is never held in memory as a whole: 32 MiB of text before the
// records cost no memory to speak of.
TEST_F(IntelHexTest, LongFileIsReadAsAStream) {
  const std::string path = appDir + "long.hex";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string comment = "; " + std::string(1021, '-') + "\n";
    for (int i = 0; i < 32 * 1024; ++i) std::fwrite(comment.data(), 1, comment.size(), f);
    const std::string tail = Rec(0, 0x100, {0x42}) + "\n" + kEnd;
    std::fwrite(tail.data(), 1, tail.size(), f);
    std::fclose(f);
  }
  std::memset(DataBuffer, 0, sizeof DataBuffer);  // its pages are in memory before we measure
  ResetPeakMemory();
  const long long before = PeakMemory();
  const HexReadResult r = ReadPath(path);
  EXPECT_LT(PeakMemory() - before, 8LL << 20);
  EXPECT_EQ(r.highest, 0x100);
  EXPECT_EQ(DataBuffer[0x100], 0x42);
}

// A huge file of zeros (sparse, nothing on the disk) is no text: refused at
// once, before the fill mode touches the buffer.
TEST_F(IntelHexTest, HugeSparseFileIsRefusedAtItsFirstLineWithoutTouchingTheBuffer) {
  const std::string path = appDir + "sparse.hex";
  { std::FILE* f = std::fopen(path.c_str(), "wb"); std::fclose(f); }
  std::filesystem::resize_file(path, 40LL << 30);
  std::memset(DataBuffer, 0x5A, sizeof DataBuffer);
  ResetPeakMemory();
  const long long before = PeakMemory();
  const HexReadResult r = ReadPath(path, 1);
  EXPECT_LT(PeakMemory() - before, 8LL << 20);
  EXPECT_FALSE(r.loaded);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad format!\nLine 1\nNothing was loaded."});
  EXPECT_EQ(DataBuffer[0], 0x5A);
  EXPECT_EQ(DataBuffer[DataBufferLast], 0x5A);
}

TEST_F(IntelHexTest, SavingTheWholeBufferWritesAsAStream) {
  std::mt19937 rng(5);
  for (auto& b : DataBuffer) b = static_cast<unsigned char>(rng());
  const std::string path = appDir + "whole.hex";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ResetPeakMemory();
  const long long before = PeakMemory();
  ASSERT_TRUE(WriteIntelHex(f, DataBuffer, DataBufferLast));
  std::fclose(f);
  EXPECT_LT(PeakMemory() - before, 8LL << 20);
  // The same text as the records formatted in memory.
  EXPECT_TRUE(ReadFile(path) == FormatIntelHex(DataBuffer, DataBufferLast));
}

TEST_F(IntelHexTest, SaveToAFullDiskFails) {
  std::FILE* f = std::fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  std::setvbuf(f, nullptr, _IONBF, 0);
  EXPECT_FALSE(WriteIntelHex(f, DataBuffer, 0xFFFF));
  std::fclose(f);
}

}  // namespace
