// The shipped vector libraries: in step with their sources, and every IC in
// them passes on its own chip and fails on every other.
#include <QLineEdit>
#include <QListWidget>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "sim/logic/LogicIc.h"
#include "support/Fixture.h"
#include "families/logic/IcTest.h"
#include "tools/IcLibrarySource.h"
#include "support/ParamName.h"

namespace {

// A shipped library and the text it is built from; series is the device-list row the tester starts
// on, and prefix plus a two-digit type gives the sim part name.
struct Library {
  const char* file;
  const char* source;
  int series;
  const char* prefix;  // part-number prefix of the sim models
};
std::ostream& operator<<(std::ostream& os, const Library& c) { return os << c.file; }

// The suite below is instantiated once per entry and names each run by prefix plus "xx", as in
// "74xx".
const Library kLibraries[] = {
    {"TTL74.LIB", "ictest/TTL74.txt", 0, "74"},
    {"CMOS40.LIB", "ictest/CMOS40.txt", 1, "40"},
    {"CMOS45.LIB", "ictest/CMOS45.txt", 2, "45"},
};

// Reads the whole file in binary, so a byte-for-byte comparison sees line endings as they are
// stored.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The type is zero-padded to two digits: prefix "74" with type 4 gives "7404", with type 0 gives
// "7400".
std::string PartName(const Library& lib, int type) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%02d", lib.prefix, type);
  return text;
}

// Parts that behave alike on every pin and so pass each other's vectors.
bool Twins(const std::string& a, const std::string& b) {
  // Parts in one group behave alike on every pin, so each passes the other's vectors; the check is
  // symmetric.
  static const std::vector<std::set<std::string>> groups = {{"7404", "4069", "4584"}, {"4011", "4093"}};
  for (const auto& g : groups)
    if (g.count(a) && g.count(b)) return true;
  return a == b;
}

class IcLibrariesTest : public test::BurnixTest, public ::testing::WithParamInterface<Library> {
 protected:
  // The order matters: shipped data, a connected programmer and the tester's design are all in
  // place before the window is built and started, and the series row is chosen before StartSession
  // reads it.
  TICTestx& OpenTester(const Library& lib) {
    UseShippedData();
    ConnectProgrammer(3900);
    vp->UseDesign(sim::kIcTestDesign);  // the tester's bitstream, as its start loads it
    window = std::make_unique<TICTestx>();
    SelectedDeviceIndex = lib.series;  // the device-list entry of the series
    window->StartSession();
    return *window;
  }
  std::unique_ptr<TICTestx> window;
};

// The source is built in memory and compared with the shipped file, so an edited source without a
// rebuilt library fails here.
TEST_P(IcLibrariesTest, ShippedFileIsTheTranslationOfItsSource) {
  const Library& lib = GetParam();
  const auto built = test::BuildIcLibrary(Slurp(std::string(BURNIX_DATA_DIR) + "/" + lib.source));
  ASSERT_EQ(built.error, "");
  const std::string shipped = std::string(BURNIX_DATA_DIR) + "/" + lib.file;
  // Maintainers regenerate the libraries after editing a source:
  //   BURNIX_WRITE_IC_LIBRARIES=1 build/burnix_tests --gtest_filter='*ShippedFileIsTheTranslation*'
  if (const char* w = std::getenv("BURNIX_WRITE_IC_LIBRARIES"); w && *w == '1') {
    // With the variable set, the file is overwritten first, so the comparison that follows passes
    // by construction.
    std::ofstream(shipped, std::ios::binary) << built.bytes;
  }
  EXPECT_EQ(Slurp(shipped), built.bytes) << lib.file << " is out of step with " << lib.source;
  // The built library must also fit the tester's library buffer, or it could not be loaded whole.
  EXPECT_LE(built.bytes.size(), static_cast<std::size_t>(TICTestx::LibraryBufferSize));
}

// Every vector set in the library runs against every sim part: "OK!" is expected only for a part's
// own chip or its twin, and "Bad!!!" for all the rest.
TEST_P(IcLibrariesTest, EveryIcPassesOnItsOwnChipAndFailsOnEveryOther) {
  const Library& lib = GetParam();
  TICTestx& w = OpenTester(lib);
  const auto built = test::BuildIcLibrary(Slurp(std::string(BURNIX_DATA_DIR) + "/" + lib.source));
  ASSERT_GE(w.IcCount, 6);
  ASSERT_EQ(w.IcCount, static_cast<int>(built.parts.size()));
  for (int i = 0; i < w.IcCount; ++i) {
    const std::string own = PartName(lib, built.parts[static_cast<std::size_t>(i)].type);
    for (const std::string& chip : sim::LogicIc::Parts()) {
      vp->ClearSocket();
      vp->Insert(sim::LogicIc::Make(chip));
      w.SelectedIc = i;
      w.Test1Click();
      const std::string expected = Twins(own, chip) ? "OK!" : "Bad!!!";
      EXPECT_EQ(w.Message->text().toStdString(), expected) << "vectors of " << own << " on a " << chip;
    }
  }
}

// Each chip goes in the socket alone, and the search list must equal the library entries that are
// twins of it, in library order, over all but the last two entries.
TEST_P(IcLibrariesTest, SearchFindsEachSearchableChip) {
  const Library& lib = GetParam();
  TICTestx& w = OpenTester(lib);
  const auto built = test::BuildIcLibrary(Slurp(std::string(BURNIX_DATA_DIR) + "/" + lib.source));
  for (int i = 0; i < w.IcCount; ++i) {
    const std::string chip = PartName(lib, built.parts[static_cast<std::size_t>(i)].type);
    vp->ClearSocket();
    vp->Insert(sim::LogicIc::Make(chip));
    w.Button1Click();
    std::vector<std::string> found;
    for (int r = 0; r < w.ListBox2->count(); ++r) found.push_back(w.ListBox2->item(r)->text().toStdString());
    std::vector<std::string> expected;
    for (int k = 0; k < w.IcCount - 2; ++k) {
      if (Twins(PartName(lib, built.parts[static_cast<std::size_t>(k)].type), chip))
        expected.push_back(w.IcName(k).toStdString());
    }
    EXPECT_EQ(found, expected) << "search on a " << chip;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, IcLibrariesTest, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.prefix) + "xx"; });

TEST(IcLibrarySource, RejectsWhatTheRecordCannotHold) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"ic 00 14\nv 00H01HG H10L11\n", "line 2: expected 14 pin symbols, got 13"},
      {"ic 00 14\nv 00H01H0 H10L11V\n", "line 2: G belongs on pin 7 and V on pin 14"},
      {"ic 00 14\nv 00H01HG H10L11V\nloop 3\n", "line 3: a loop needs two vectors before it"},
      {"ic 00 14\nv 00H01XG H10L11V\n", "line 2: X (not compared) belongs in drive-only vectors"},
      {"ic 00 28\n", "line 1: the tester takes DIPs of 4 to 24 pins"},
      {"ic 00 14\n", "line 1: ic without vectors"},
  };
  // Each expected error names the source line it comes from.
  for (const Case& c : cases) EXPECT_EQ(test::BuildIcLibrary(c.source).error, c.error) << c.source;
}

// The built output is a 7-byte header, then one 9-byte record for each v, d and loop line, then a
// closing 'E': 7 + 4 * 9 + 1 = 44 bytes.
TEST(IcLibrarySource, WritesTheRecordLayout) {
  // 7400 vector 0 on socket pins 14..27: raw bit = chip pin + 4.
  const auto built = test::BuildIcLibrary("ic 00 14\nv 00H01HG H10L11V\nd 00H01HG H10L11V\nv 00H01HG H10L11V\nloop 258\n");
  ASSERT_EQ(built.error, "");
  ASSERT_EQ(built.bytes.size(), 7u + 4 * 9 + 1);
  EXPECT_EQ(built.bytes.substr(0, 7), std::string("00000\x04\x00", 7));
  // Drive: pins 3, 5, 6, 8, 9, 11, 12, 13, 14 high -> raw bits 7, 9, 10, 12, 13, 15, 16, 17, 18.
  // Expect: pin 11 (L) low instead.
  const unsigned char first[9] = {0x00, 0x00, 0x40, 0x07, 0xB6, 0x80, 0x07, 0x36, 0x80};
  EXPECT_EQ(built.bytes.substr(7, 9), std::string(reinterpret_cast<const char*>(first), 9));
  // Byte 16 starts the second record, the d line, whose first byte is 0x80.
  EXPECT_EQ(static_cast<unsigned char>(built.bytes[16]), 0x80);  // drive only; no supply flags after vector 0
  EXPECT_EQ(built.bytes[18], 0);
  // The loop count 258 is 0x0102, stored high byte first at record offsets 4 and 5; the record
  // sits at 7 + 3 * 9 = 34.
  const unsigned char loop[9] = {0x40, 0, 0, 0, 0x01, 0x02, 0, 0, 0};
  EXPECT_EQ(built.bytes.substr(34, 9), std::string(reinterpret_cast<const char*>(loop), 9));
  EXPECT_EQ(built.bytes.back(), 'E');
}

}  // namespace
