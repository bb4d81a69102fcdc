/*
 * Table-driven checks of platform::ScanHex: each text either reads a value, which must be stored,
 * or fails and must leave the output untouched.
 */
#include <gtest/gtest.h>

#include "support/ParamName.h"

#include "platform/Scan.h"

namespace {

struct ScanCase {
  const char* text;
  bool read;
  long long value;
};
std::ostream& operator<<(std::ostream& os, const ScanCase& c) { return os << "\"" << c.text << "\""; }

class ScanHexTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanHexTest, ReadsLikeTheHexConversion) {
  // The sentinel shows whether a failed scan wrote to the output.
  long long v = -12345;
  EXPECT_EQ(platform::ScanHex(GetParam().text, v), GetParam().read);
  EXPECT_EQ(v, GetParam().read ? GetParam().value : -12345);
}

// Leading blanks, a 0x prefix and a sign are taken, and reading stops at the first non-hex
// character ("10zz" gives 0x10); "0x" alone reads 0, while "", "zz" and "-" fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScanHexTest,
    ::testing::Values(ScanCase{"ffff", true, 0xFFFF}, ScanCase{"  1F", true, 0x1F}, ScanCase{"0x10", true, 0x10},
                      ScanCase{"10zz", true, 0x10}, ScanCase{"-10", true, -0x10}, ScanCase{"+a", true, 0xA},
                      ScanCase{"ffffffff", true, 0xFFFFFFFFLL}, ScanCase{"0x", true, 0}, ScanCase{"", false, 0},
                      ScanCase{"zz", false, 0}, ScanCase{"-", false, 0},
                      ScanCase{"fffffffffffffffffffffffff", true, 0xFFFFFFFFFFFFFLL}), test::ParamName());

}  // namespace
