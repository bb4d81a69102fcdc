// Intel HEX files that we did not write ourselves: GNU objcopy and srec_cat
// (srecord) make them from random binaries, and turn ours back into binaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "buffer/DataBuffer.h"
#include "buffer/IntelHex.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

// One generated image: how many random bytes it has, and the buffer address where the tool places
// its first byte.
struct ObjcopyCase {
  // Also seeds the random bytes, so each size always yields the same image.
  long long size;
  long long address;       // --change-addresses, 0 for none
  const char* message;     // the first line of what the load shows, "" for nothing
};
std::ostream& operator<<(std::ostream& os, const ObjcopyCase& c) { return os << c.size << " bytes at " << c.address; }

// Shared steps for tests that hand files to outside tools and compare the result with the buffer.
class ToolFileTest : public test::BurnixTest {
 protected:
  // A fixed seed makes a failing case repeat with the same bytes.
  std::string RandomBytes(long long size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    return bytes;
  }
  // The tool is the text before the first space; `command -v` checks that it exists first, so a
  // missing tool is reported by name rather than as a failed command.
  void Run(const std::string& command) {
    const std::string tool = command.substr(0, command.find(' '));
    ASSERT_EQ(std::system(("command -v " + tool + " >/dev/null").c_str()), 0)
        << tool << " is not installed (scripts/setup installs it)";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Loads a file another tool wrote into a buffer of 0x5A and checks it.
  void LoadAndCheck(const std::string& hex, const std::string& image, const ObjcopyCase& c) {
    // Every byte the load does not write keeps 0x5A, so bytes on either side of the image show
    // whether anything was written past its ends.
    std::memset(DataBuffer, 0x5A, sizeof DataBuffer);
    std::FILE* f = std::fopen(hex.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Fill mode 0 and start 0, so addresses in the file map straight to buffer indexes.
    const HexReadResult r = ReadIntelHex(f, 0, 0);
    std::fclose(f);

    // What lies beyond the buffer's end is left out and counted.
    const long long inside = std::min<long long>(c.size, DataBufferSize - c.address);
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.leftOut, c.size - inside);
    EXPECT_EQ(r.highest, c.address + inside - 1);
    EXPECT_EQ(std::memcmp(DataBuffer + c.address, image.data(), static_cast<std::size_t>(inside)), 0);
    // The byte just before the image is checked only when there is one.
    if (c.address > 0) {
      EXPECT_EQ(DataBuffer[c.address - 1], 0x5A);
    }
    if (c.address + c.size < DataBufferSize) {
      EXPECT_EQ(DataBuffer[c.address + c.size], 0x5A);
    }
    const auto texts = dialogs.Texts();
    // Only the first line of the dialog is compared, because later lines carry line numbers or
    // counts.
    if (*c.message) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].substr(0, texts[0].find('\n')), c.message) << texts[0];
    } else {
      EXPECT_TRUE(texts.empty()) << texts[0];
    }
  }
};

class IntelHexObjcopyTest : public ToolFileTest, public ::testing::WithParamInterface<ObjcopyCase> {};

TEST_P(IntelHexObjcopyTest, LoadsWhatObjcopyWrites) {
  const ObjcopyCase c = GetParam();
  const std::string image = RandomBytes(c.size, static_cast<unsigned>(c.size));
  const std::string bin = WriteFile("image.bin", image);
  const std::string hex = appDir + "image.hex";
  std::string cmd = "objcopy -I binary -O ihex";
  // Address 0 adds no option, so the file stays as plain as objcopy makes it.
  if (c.address) cmd += " --change-addresses " + std::to_string(c.address);
  Run(cmd + " " + bin + " " + hex);
  LoadAndCheck(hex, image, c);
}

// Each case fixes the file's layout: the record kinds named beside it follow from the size and
// from where objcopy places the data, and a non-empty message marks a load that must report a
// problem.
INSTANTIATE_TEST_SUITE_P(Images, IntelHexObjcopyTest,
                         ::testing::Values(ObjcopyCase{1000, 0, ""},          // plain records
                                           ObjcopyCase{70000, 0x1234, ""},     // segment records, start record 03
                                           ObjcopyCase{1200000, 0, ""},        // segment, then linear records
                                           // Linear records and objcopy's closing start record (type 05),
                                           // after all the data.
                                           ObjcopyCase{200000, 0x7C0000, "Bad format!"},
                                           // ... and what lies beyond the buffer's end, counted.
                                           ObjcopyCase{300000, 0x7C0000, "Bad format!"},
                                           ObjcopyCase{DataBufferSize, 0, ""}), test::ParamName());  // the whole buffer

// Takes the same ObjcopyCase parameters, so both tools are checked against the same expectations.
class IntelHexSrecCatTest : public IntelHexObjcopyTest {};

TEST_P(IntelHexSrecCatTest, LoadsWhatSrecCatWrites) {
  const ObjcopyCase c = GetParam();
  // The seed is one higher than the objcopy test's, so this test loads different bytes.
  const std::string image = RandomBytes(c.size, static_cast<unsigned>(c.size) + 1);
  const std::string bin = WriteFile("image.bin", image);
  const std::string hex = appDir + "image.hex";
  // -offset is always passed, even 0.
  Run("srec_cat " + bin + " -binary -offset " + std::to_string(c.address) + " -o " + hex + " -intel");
  LoadAndCheck(hex, image, c);
}

INSTANTIATE_TEST_SUITE_P(Images, IntelHexSrecCatTest,
                         ::testing::Values(ObjcopyCase{1000, 0, ""}, ObjcopyCase{300000, 0x12345, ""},
                                           ObjcopyCase{DataBufferSize, 0, ""},
                                           ObjcopyCase{0x10, DataBufferSize - 0x0F, "too big file!"}),
                         test::ParamName());

struct Reader {
  const char* name;
  std::string command;  // with IN and OUT in place of the file names
};
// Each reader is paired with each image size.
class IntelHexToToolTest : public ToolFileTest, public ::testing::WithParamInterface<std::tuple<Reader, long long>> {};

TEST_P(IntelHexToToolTest, ToolReadsWhatWeWrite) {
  const auto& [reader, size] = GetParam();
  const std::string image = RandomBytes(size, 99);
  // WriteIntelHex reads from the buffer, so the image is copied there first.
  std::memcpy(DataBuffer, image.data(), image.size());
  const std::string hex = appDir + "out.hex";
  std::FILE* f = std::fopen(hex.c_str(), "wb");
  // The last argument is the highest index written, one below the size.
  ASSERT_TRUE(WriteIntelHex(f, DataBuffer, static_cast<int>(size - 1)));
  std::fclose(f);
  const std::string back = appDir + "back.bin";
  std::string cmd = reader.command;
  cmd.replace(cmd.find("IN"), 2, hex);
  cmd.replace(cmd.find("OUT"), 3, back);
  Run(cmd);
  // Only a byte-for-byte identical file passes.
  EXPECT_TRUE(ReadFile(back) == image);
}

INSTANTIATE_TEST_SUITE_P(
    Images, IntelHexToToolTest,
    ::testing::Combine(::testing::Values(Reader{"objcopy", "objcopy -I ihex -O binary IN OUT"},
                                         Reader{"srec_cat", "srec_cat IN -intel -o OUT -binary"}),
                       ::testing::Values(0x26LL, 0x20000LL, 0x123457LL, static_cast<long long>(DataBufferSize))),
    [](const auto& i) {
      return std::string(std::get<0>(i.param).name) + "_" + std::to_string(std::get<1>(i.param));
    });

}  // namespace
