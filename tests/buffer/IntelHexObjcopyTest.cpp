// Intel HEX files that we did not write ourselves: GNU objcopy makes them from
// random binaries, and turns ours back into binaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "buffer/DataBuffer.h"
#include "buffer/IntelHex.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

struct ObjcopyCase {
  long long size;
  long long address;       // --change-addresses, 0 for none
  const char* message;     // what the load shows, "" for nothing
};
std::ostream& operator<<(std::ostream& os, const ObjcopyCase& c) { return os << c.size << " bytes at " << c.address; }

class IntelHexObjcopyTest : public test::BurnixTest, public ::testing::WithParamInterface<ObjcopyCase> {
 protected:
  std::string RandomBytes(long long size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    return bytes;
  }
  void Run(const std::string& command) {
    ASSERT_EQ(std::system("command -v objcopy >/dev/null"), 0) << "objcopy (binutils) is not installed";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_P(IntelHexObjcopyTest, LoadsWhatObjcopyWrites) {
  const ObjcopyCase c = GetParam();
  const std::string image = RandomBytes(c.size, static_cast<unsigned>(c.size));
  const std::string bin = WriteFile("image.bin", image);
  const std::string hex = appDir + "image.hex";
  std::string cmd = "objcopy -I binary -O ihex";
  if (c.address) cmd += " --change-addresses " + std::to_string(c.address);
  Run(cmd + " " + bin + " " + hex);

  std::memset(DataBuffer, 0x5A, sizeof DataBuffer);
  std::FILE* f = std::fopen(hex.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  const int highest = ReadIntelHex(f, 0, 0);
  std::fclose(f);

  // An image running past the buffer is loaded up to the buffer's end.
  const long long fits = std::min<long long>(c.size, DataBufferSize - c.address);
  EXPECT_EQ(highest, c.address + fits - 1);
  EXPECT_EQ(std::memcmp(DataBuffer + c.address, image.data(), static_cast<std::size_t>(fits)), 0);
  if (c.address > 0) {
    EXPECT_EQ(DataBuffer[c.address - 1], 0x5A);
  }
  if (c.address + c.size < DataBufferSize) {
    EXPECT_EQ(DataBuffer[c.address + c.size], 0x5A);
  }
  if (*c.message)
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.message});
  else
    EXPECT_TRUE(dialogs.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Images, IntelHexObjcopyTest,
                         ::testing::Values(ObjcopyCase{1000, 0, ""},          // plain records
                                           ObjcopyCase{70000, 0x1234, ""},     // segment records, start record 03
                                           ObjcopyCase{1200000, 0, ""},        // segment, then linear records
                                           // Linear records and objcopy's closing start record (type 05).
                                           ObjcopyCase{200000, 0x7C0000, "Bad format!"},
                                           ObjcopyCase{300000, 0x7C0000, "too big file!"},
                                           ObjcopyCase{DataBufferSize, 0, ""}), test::ParamName());  // the whole buffer

class IntelHexToObjcopyTest : public IntelHexObjcopyTest {};

TEST_P(IntelHexToObjcopyTest, ObjcopyReadsWhatWeWrite) {
  const long long size = GetParam().size;
  const std::string image = RandomBytes(size, 99);
  std::memcpy(DataBuffer, image.data(), image.size());
  const std::string hex = appDir + "out.hex";
  std::FILE* f = std::fopen(hex.c_str(), "wb");
  ASSERT_TRUE(WriteIntelHex(f, DataBuffer, static_cast<int>(size - 1)));
  std::fclose(f);
  const std::string back = appDir + "back.bin";
  Run("objcopy -I ihex -O binary " + hex + " " + back);
  EXPECT_TRUE(ReadFile(back) == image);
}

INSTANTIATE_TEST_SUITE_P(Images, IntelHexToObjcopyTest,
                         ::testing::Values(ObjcopyCase{0x26, 0, ""}, ObjcopyCase{0x20000, 0, ""},
                                           ObjcopyCase{0x123457, 0, ""},
                                           ObjcopyCase{DataBufferSize, 0, ""}), test::ParamName());

}  // namespace
