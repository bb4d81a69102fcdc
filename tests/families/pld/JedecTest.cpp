// The JEDEC reader and writer as plain code: round trips of the GAL16V8,
// GAL20V8 and 22V10 maps, the checksums against sums computed here, files
// made by the conventions of other tools, and the faults the writer and
// reader must not have.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "families/pld/Jedec.h"

namespace {

std::vector<unsigned char> RandomMap(long count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> m(static_cast<std::size_t>(count));
  for (auto& f : m) f = (rng() & 1) ? '1' : '0';
  return m;
}

// The standard's fuse checksum, written out the long way: fuse n is bit n%8
// of byte n/8; the bytes are added into 16 bits.
unsigned SlowChecksum(const std::vector<unsigned char>& fuses) {
  std::vector<unsigned> bytes((fuses.size() + 7) / 8, 0);
  for (std::size_t n = 0; n < fuses.size(); ++n)
    if (fuses[n] == '1') bytes[n / 8] += 1u << (n % 8);
  unsigned sum = 0;
  for (unsigned b : bytes) sum = (sum + b) % 65536;
  return sum;
}

std::string Hex4(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
  return s;
}

struct Geometry {
  const char* device;
  int width;
  int rows;
  long count;
};

class JedecRoundTrip : public ::testing::TestWithParam<Geometry> {};

TEST_P(JedecRoundTrip, ReaderAfterWriterGivesBackEveryFuseAndTheChecksumsHold) {
  const Geometry g = GetParam();
  ASSERT_EQ(jedec::StandardFuseCount(g.width, g.rows), g.count);
  const auto map = RandomMap(g.count, static_cast<unsigned>(g.count));
  jedec::WriteRequest q;
  q.fuses = map.data();
  q.count = g.count;
  q.lineWidth = g.width;
  q.device = jedec::DeviceLine(g.width, g.rows);
  const std::string text = jedec::Write(q);

  EXPECT_EQ(q.device, g.device);
  EXPECT_EQ(text.substr(0, 1 + q.device.size()), "\x02" + q.device);
  EXPECT_NE(text.find("QF" + std::to_string(g.count) + "*"), std::string::npos);
  EXPECT_NE(text.find("*\r\nC" + Hex4(SlowChecksum(map)) + "*\r\n\x03"), std::string::npos) << text.substr(text.size() - 20);

  // The transmission checksum: every byte from STX to ETX, summed here.
  const std::size_t etx = text.find('\x03');
  ASSERT_NE(etx, std::string::npos);
  unsigned tx = 0;
  for (std::size_t i = 0; i <= etx; ++i) tx += static_cast<unsigned char>(text[i]);
  EXPECT_EQ(text.substr(etx + 1, 4), Hex4(tx));

  const jedec::ReadResult r = jedec::Read(text, 0x800002);
  EXPECT_EQ(r.declaredCount, g.count);
  ASSERT_EQ(static_cast<long>(r.fuses.size()), g.count);
  for (long n = 0; n < g.count; ++n) ASSERT_EQ(r.FuseChar(n), static_cast<char>(map[n])) << "fuse " << n;
  EXPECT_TRUE(r.hasChecksum);
  EXPECT_FALSE(r.ChecksumMismatch());
  EXPECT_TRUE(r.framed);
  EXPECT_TRUE(r.hasTransmission);
  EXPECT_EQ(r.transmission, r.transmissionComputed);
  EXPECT_EQ(r.badFields, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, JedecRoundTrip,
                         ::testing::Values(Geometry{"GAL16V8", 32, 64, 2194}, Geometry{"GAL20V8", 40, 64, 2706},
                                           Geometry{"GAL22V10", 44, 132, 5892}));

TEST(Jedec, ChecksumPacksEightFusesLowestFirst) {
  // An all-'1' 16V8 array: 256 bytes of 0xFF.
  std::vector<unsigned char> ones(2048, '1');
  EXPECT_EQ(jedec::FuseChecksum(ones.data(), 2048), 0xFF00);
  // Fuse 0 alone is 1, fuse 7 alone is 0x80, fuse 8 starts the next byte.
  std::vector<unsigned char> m(16, '0');
  m[0] = '1';
  EXPECT_EQ(jedec::FuseChecksum(m.data(), 16), 0x01);
  m[7] = '1';
  EXPECT_EQ(jedec::FuseChecksum(m.data(), 16), 0x81);
  m[8] = '1';
  EXPECT_EQ(jedec::FuseChecksum(m.data(), 16), 0x82);
  // A partial last byte is padded with 0: ten fuses of '1' are 0xFF + 0x03.
  std::vector<unsigned char> ten(10, '1');
  EXPECT_EQ(jedec::FuseChecksum(ten.data(), 10), 0x102);
}

TEST(Jedec, WriterWritesEveryFuseHoweverManyLines) {
  // 200 product terms of 44: 206 lines, far past 135.
  const long count = 206L * 44;
  auto map = RandomMap(count, 7);
  map[count - 1] = '1';
  jedec::WriteRequest q;
  q.fuses = map.data();
  q.count = count;
  q.lineWidth = 44;
  const jedec::ReadResult r = jedec::Read(jedec::Write(q), 0x800002);
  ASSERT_EQ(static_cast<long>(r.fuses.size()), count);
  EXPECT_EQ(r.FuseChar(count - 1), '1');
  EXPECT_EQ(r.listed, count);
}

TEST(Jedec, WriterWritesBitZeroOfEveryFuseByte) {
  // A buffer that holds other bytes than '0'/'1' still makes a valid file.
  const std::vector<unsigned char> map = {0xFF, 0x00, '1', '0', 0x31, 0xFE, 3, 2};
  jedec::WriteRequest q;
  q.fuses = map.data();
  q.count = 8;
  q.lineWidth = 8;
  const std::string text = jedec::Write(q);
  EXPECT_NE(text.find("L0000 \r\n10101010*\r\n"), std::string::npos) << text;
}

TEST(Jedec, AFileOfAnotherToolReadsRight) {
  // STX and ETX, notes holding '0' and '1', the device and pin counts, the
  // default fuse state, fuse lists out of order and split across lines,
  // test vectors, a security field, lower-case hex in the checksum.
  std::vector<unsigned char> fuses(2194, '0');
  for (long n = 100; n < 132; ++n) fuses[n] = '1';
  fuses[2193] = '1';
  fuses[2192] = '1';
  const unsigned sum = SlowChecksum(fuses);
  char c[16];
  std::snprintf(c, sizeof c, "C%04x*", sum);
  const std::string text = std::string("junk before STX 0101\x02") +
                           "GAL16V8\r\nEQN2JED - Boolean Equations to JEDEC file assembler (Version V101)\r\n"
                           "Copyright(R) National Semiconductor Corp. 1988-1990\r\n"
                           "Device: 16V8 Fuses 1110 *\r\n"
                           "N NOTE 1010 11 *\r\nQP20* QF2194* QV0*\r\nF0*\r\nG0*\r\n"
                           "L2192 11*\r\n"
                           "L0100 1111111111111111\r\n"
                           "      1111111111111111*\r\n"
                           "V0001 0000000000000000000N*\r\n" +
                           std::string(c) + "\r\n\x03" + "0000\r\n";
  const jedec::ReadResult r = jedec::Read(text, 0x800002);
  EXPECT_EQ(r.declaredCount, 2194);
  EXPECT_EQ(r.defaultFuse, 0);
  EXPECT_EQ(r.listed, 34);
  EXPECT_EQ(r.fuseLists, 2);
  EXPECT_EQ(r.badFields, 0);
  for (long n = 0; n < 2194; ++n) ASSERT_EQ(r.FuseChar(n, '1'), static_cast<char>(fuses[n])) << "fuse " << n;
  EXPECT_TRUE(r.hasChecksum);
  EXPECT_EQ(r.checksum, sum);
  EXPECT_FALSE(r.ChecksumMismatch());
  EXPECT_TRUE(r.framed);
  EXPECT_EQ(r.design.substr(0, 7), "GAL16V8");
}

TEST(Jedec, FusesComeOnlyFromFuseLists) {
  // Each of these fields holds '0'/'1' characters that are no fuses.
  const std::string text = "design*N 0101*G1*V0001 1100*QP20*L0004 11*C0110*X0*";
  const jedec::ReadResult r = jedec::Read(text, 0x800002);
  EXPECT_EQ(r.listed, 2);
  ASSERT_EQ(r.fuses.size(), 6u);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(r.fuses[n], -1) << n;
  EXPECT_EQ(r.fuses[4], 1);
  EXPECT_EQ(r.fuses[5], 1);
  EXPECT_FALSE(r.framed);
}

TEST(Jedec, WithoutStxOrEtxTheFileStillReads) {
  const std::string text = "GAL16V8\r\nplain file*\r\nL0000 \r\n0110*\r\nC0006*";
  const jedec::ReadResult r = jedec::Read(text, 0x800002);
  ASSERT_EQ(r.fuses.size(), 4u);
  EXPECT_EQ(r.FuseChar(1), '1');
  EXPECT_EQ(r.FuseChar(3), '0');
  EXPECT_FALSE(r.ChecksumMismatch());
  EXPECT_FALSE(r.framed);
  EXPECT_FALSE(r.hasTransmission);
}

TEST(Jedec, AChecksumThatDoesNotMatchIsNoticed) {
  const jedec::ReadResult r = jedec::Read("x*L0000 0110*C0BE6*", 0x800002);
  EXPECT_TRUE(r.hasChecksum);
  EXPECT_EQ(r.checksum, 0x0BE6);
  EXPECT_EQ(r.ComputedChecksum(), 0x0006);
  EXPECT_TRUE(r.ChecksumMismatch());
}

TEST(Jedec, FieldStartsAndIndexes) {
  // "*" and "C" with a blank or line end between them still end in a C field;
  // a lower-case letter opens no field; a start index with leading zeros
  // counts; an index beyond the buffer is dropped with its fuses.
  const jedec::ReadResult r = jedec::Read("d*\r\nl0000 11*L00010 1*L9999999999 1*\r\n C0004*", 100);
  EXPECT_EQ(r.listed, 1);
  EXPECT_EQ(r.FuseChar(10), '1');
  EXPECT_EQ(r.badFields, 1);
  EXPECT_TRUE(r.hasChecksum);
  EXPECT_EQ(r.checksum, 0x0004);
  EXPECT_FALSE(r.ChecksumMismatch());
}

TEST(Jedec, TheDesignTextRunsToTheFirstStar) {
  // An L at the start of the file belongs to the design text, as the
  // standard has it; the fuses come from the first field after it.
  const jedec::ReadResult r = jedec::Read("L0000 1111*L0002 1*", 100);
  EXPECT_EQ(r.design, "L0000 1111");
  EXPECT_EQ(r.listed, 1);
  EXPECT_EQ(r.FuseChar(2), '1');
}

TEST(Jedec, GeometriesOfTheKnownDevices) {
  int w = 0, rows = 0;
  EXPECT_TRUE(jedec::GeometryForCount(2706, w, rows));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(rows, 64);
  EXPECT_TRUE(jedec::GeometryForCount(5892, w, rows));
  EXPECT_EQ(w, 44);
  EXPECT_EQ(rows, 132);
  EXPECT_FALSE(jedec::GeometryForCount(2240, w, rows));
  EXPECT_EQ(jedec::DeviceLine(34, 64), "");
  EXPECT_EQ(jedec::StandardFuseCount(34, 64), 0);
}

}  // namespace

namespace {

// A QF is a claim, not a size: one beyond what the reader may hold is noted
// and never taken, so nothing is sized or walked by it.
TEST(Jedec, ACountBeyondTheLimitIsNotedNotTaken) {
  struct Case {
    const char* text;
    long declared;
    bool tooLarge;
  };
  for (const Case& c : {Case{"x*QF1000000000*L0000 1*", -1, true}, Case{"x*QF101*L0000 1*", -1, true},
                        Case{"x*QF100*L0000 1*", 100, false}, Case{"x*QF99999999999999999999*", -1, true},
                        Case{"x*QF12a*L0000 1*", -1, false}}) {
    const jedec::ReadResult r = jedec::Read(c.text, 100);
    EXPECT_EQ(r.declaredCount, c.declared) << c.text;
    EXPECT_EQ(r.declaredTooLarge, c.tooLarge) << c.text;
    EXPECT_LE(r.Extent(), 100) << c.text;
  }
}

}  // namespace
