// The logic-IC tester window: library parsing, the vector preparation, Test and
// Search as the programmer and the user see them.
#include "link/LinkGlobals.h"
#include "families/logic/IcTest.h"

#include <filesystem>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <array>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "sim/logic/LogicIc.h"
#include "support/Fixture.h"
#include "tools/IcLibrarySource.h"
#include "support/ParamName.h"

namespace {

using Vec = std::array<unsigned char, 9>;
using Texts = std::vector<std::string>;

// A vector whose supply flags name a socket pin (first vector of a record).
Vec Supplied(int pin, Vec v = {}) {
  // Each listed socket pin sets one flag bit: 27 and 28 are bits 6 and 7 of byte 2, and 29, 30, 32
  // and 34 are bits 0 to 3 of byte 1. Any other pin returns v as given. Because v is a parameter,
  // calls nest to set several flags, as LastSupplyFlagWins does with 27, 29 and 34.
  switch (pin) {
    case 27: v[2] |= 0x40; break;
    case 28: v[2] |= 0x80; break;
    case 29: v[1] |= 0x01; break;
    case 30: v[1] |= 0x02; break;
    case 32: v[1] |= 0x04; break;
    case 34: v[1] |= 0x08; break;
    default: break;
  }
  return v;
}

// A record: five bytes of type text, the count byte (the vector count unless
// given), a spare byte, the vectors.
std::string Rec(const char* type, const std::vector<Vec>& vectors, int count = -1) {
  // Exactly five bytes are copied from type, so every caller passes a five-character text. A
  // record is 7 + 9 × vectors bytes: one vector gives 16, two give 25 and none gives 7, which are
  // the steps the parse table's offsets follow.
  std::string r(type, 5);
  // The count byte is a single char, so counts wrap at 256. An explicit count may disagree with
  // the vectors that follow; RecordPastTheEndOfTheDataEndsTheList claims 5 vectors for 2. With 49
  // vectors the byte is 49, the character '1'.
  r += static_cast<char>(count < 0 ? static_cast<int>(vectors.size()) : count);
  r += '\0';
  for (const Vec& v : vectors) r.append(reinterpret_cast<const char*>(v.data()), v.size());
  return r;
}

// Byte 0 is 0x40 and the repeat goes big-endian into bytes 4 and 5, so Loop(0x0F2D) gives 40 00 00
// 00 0f 2d 00 00 00, and Loop(258) puts 01 02 there.
Vec Loop(int repeat) { return Vec{0x40, 0, 0, 0, static_cast<unsigned char>(repeat >> 8), static_cast<unsigned char>(repeat), 0, 0, 0}; }

// Joins one "08 pp" command per socket pin with " | ", the way the trace prints a write that holds
// several commands; pp runs from 01 to 28 in hex, since 40 is 0x28.
std::string AllPinsHigh() {
  std::string s;
  for (int pin = 1; pin <= 40; ++pin) {
    char t[8];
    std::snprintf(t, sizeof t, "08 %02x", pin);
    if (!s.empty()) s += " | ";
    s += t;
  }
  return s;
}

int Count(const Texts& texts, const std::string& what) {
  // Counts exact matches only, so a longer text that merely starts with what is not counted.
  return static_cast<int>(std::count(texts.begin(), texts.end(), what));
}

std::string FromSource(const std::string& source) {
  // A compile error fails the test through EXPECT_EQ, but the bytes are still returned and the
  // test goes on with them.
  const auto built = test::BuildIcLibrary(source);
  EXPECT_EQ(built.error, "");
  return built.bytes;
}

// Shared fixture: Open prepares the library file and the window, and Msg and Names read widgets
// back as std::string for the comparisons.
class ICTestTest : public test::BurnixTest {
 protected:
  // Connects a programmer, writes the bytes as TTL74.LIB and opens the tester
  // (which loads it) on the 74xxx entry, as the device list starts it; the
  // trace starts empty.
  TICTestx& Open(const std::string& library, bool start = true) {
    UseShippedData();
    ConnectProgrammer(3900);
    vp->UseDesign(sim::kIcTestDesign);  // "ictest.bit" is not in this AppDir
    WriteFile("TTL74.LIB", library);
    window = std::make_unique<TICTestx>();
    // With start false the window is only constructed, which WindowTexts uses to read its initial
    // texts.
    if (start) {
      // Index 0 is the 74xxx series, so StartSession loads TTL74.LIB.
      SelectedDeviceIndex = 0;
      window->StartSession();
      // The commands queued by the start are pushed out before the trace is cleared, so each test
      // sees only the commands it causes itself.
      UsbFlush();
    }
    vp->ClearTrace();
    return *window;
  }
  std::string Msg() const { return window->Message->text().toStdString(); }
  Texts Names(QListWidget* list) const {
    Texts out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
  }
  // Owned by the fixture, so the window outlives the test body; each Open replaces any earlier
  // window.
  std::unique_ptr<TICTestx> window;
};

// --- library parsing -----------------------------------------------------------

struct ParseCase {
  // Printed by operator<< and used as the instantiated test's name.
  const char* name;
  std::string bytes;
  // Expected list texts; their count is the expected IcCount, and the next four vectors hold one
  // value per entry in the same order.
  Texts names;
  std::vector<int> counts;
  std::vector<int> offsets;
  std::vector<int> vccPins;
  std::vector<bool> bad;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }

// Runs BuildsTheTable once for each ParseCase on a fresh fixture.
class ICTestParseTest : public ICTestTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ICTestParseTest, BuildsTheTable) {
  const ParseCase& c = GetParam();
  TICTestx& w = Open(c.bytes);
  EXPECT_EQ(Names(w.ListBox1), c.names);
  ASSERT_EQ(w.IcCount, static_cast<int>(c.names.size()));
  for (int i = 0; i < w.IcCount; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(w.IcTable[i].VectorCount, c.counts[static_cast<std::size_t>(i)]);
    EXPECT_EQ(w.IcTable[i].RecordOffset, c.offsets[static_cast<std::size_t>(i)]);
    EXPECT_EQ(w.IcTable[i].VccPin, c.vccPins[static_cast<std::size_t>(i)]);
    EXPECT_EQ(w.IcTable[i].Bad, c.bad[static_cast<std::size_t>(i)]);
  }
  // Reloading through the series click must parse the file without sending a single USB command.
  w.Gr1OnClick();
  EXPECT_TRUE(vp->commands.empty()) << "loading a library sends nothing";
}

// All-zero vector: no supply flag and no loop bit, so it only adds a plain vector to a record.
const Vec kPlain{};

// Offsets follow the 7 + 9n record sizes. In EmptyIcTakesTheNextRecordAndSupply the first record
// takes 25 bytes and the empty one 7, so the empty 74xx02 and the 74xx03 behind it both point at
// 32 with supply pin 30, while the empty entry keeps count 0. In EmptyIcsInARow two 7-byte empty
// records put all three entries at 14.
INSTANTIATE_TEST_SUITE_P(
    Table, ICTestParseTest,
    ::testing::Values(
        ParseCase{"FirstByteEndsTheLibrary", "E" + Rec("00000", {Supplied(27)}), {}, {}, {}, {}, {}},
        ParseCase{"OneRecord", Rec("00000", {Supplied(27), kPlain}) + "E", {"74xx00"}, {2}, {0}, {27}, {false}},
        ParseCase{"EmptyIcTakesTheNextRecordAndSupply",
                  Rec("00001", {Supplied(28), kPlain}) + Rec("00002", {}) + Rec("00003", {Supplied(30), kPlain, kPlain}) + "E",
                  {"74xx01", "74xx02", "74xx03"}, {2, 0, 3}, {0, 32, 32}, {28, 30, 30}, {false, false, false}},
        ParseCase{"EmptyIcsInARowAllTakeTheNextRealOne",
                  Rec("00001", {}) + Rec("00002", {}) + Rec("00003", {Supplied(32)}) + "E",
                  {"74xx01", "74xx02", "74xx03"}, {0, 0, 1}, {14, 14, 14}, {32, 32, 32}, {false, false, false}},
        ParseCase{"LastEmptyIcTakesTheEmptySlotBehindTheList", Rec("00001", {Supplied(27)}) + Rec("00002", {}) + "E",
                  {"74xx01", "74xx02"}, {1, 0}, {0, 0}, {27, 0}, {false, false}},
        ParseCase{"LoopVectorAtIndex0IsABadEntry", Rec("00001", {Loop(3), kPlain}) + Rec("00002", {Supplied(27)}) + "E",
                  {"74xx01", "74xx02"}, {2, 1}, {0, 25}, {0, 27}, {true, false}},
        ParseCase{"LoopVectorAtIndex1IsABadEntry", Rec("00001", {Supplied(27), Loop(3), kPlain}) + "E", {"74xx01"}, {3},
                  {0}, {27}, {true}},
        ParseCase{"LoopVectorAtIndex2IsFine", Rec("00001", {Supplied(27), kPlain, Loop(3)}) + "E", {"74xx01"}, {3}, {0},
                  {27}, {false}},
        // "00001" then the count byte '1' (49 vectors): the type ends with its field.
        ParseCase{"TypeFieldBesideADigitCount", Rec("00001", std::vector<Vec>(49, Supplied(28))) + "E", {"74xx01"}, {49},
                  {0}, {28}, {false}},
        ParseCase{"TypeTextWithBlanksAndTrailingJunk", Rec("  138", {Supplied(28)}) + Rec(" 12ab", {Supplied(27)}) + "E",
                  {"74xx138", "74xx12"}, {1, 1}, {0, 16}, {28, 27}, {false, false}},
        ParseCase{"RecordPastTheEndOfTheDataEndsTheList",
                  Rec("00001", {Supplied(27)}) + Rec("00002", {Supplied(27), kPlain}, 5), {"74xx01"}, {1}, {0}, {27}, {false}},
        ParseCase{"HeaderPastTheEndOfTheDataEndsTheList", Rec("00001", {Supplied(27)}) + "000", {"74xx01"}, {1}, {0}, {27},
                  {false}},
        ParseCase{"NoEndRecord", Rec("00001", {Supplied(27)}) + Rec("00002", {Supplied(28)}), {"74xx01", "74xx02"}, {1, 1},
                  {0, 16}, {27, 28}, {false, false}},
        ParseCase{"EmptyIcAtTheVeryEndOfTheFile", Rec("00001", {Supplied(27)}) + Rec("00002", {}), {"74xx01", "74xx02"},
                  {1, 0}, {0, 0}, {27, 0}, {false, false}},
        ParseCase{"LastSupplyFlagWins", Rec("00001", {Supplied(34, Supplied(29, Supplied(27)))}) + "E", {"74xx01"}, {1},
                  {0}, {34}, {false}},
        ParseCase{"NoSupplyFlag", Rec("00001", {kPlain}) + "E", {"74xx01"}, {1}, {0}, {0}, {false}}),
    [](const auto& info) { return std::string(info.param.name); });

// Libraries cut at random places, with random types, flags, counts and loop
// vectors anywhere: every entry stays inside the data read, and Test and Search
// run on all of them without reading outside it.
TEST_F(ICTestTest, RandomlyDamagedLibrariesStayInsideTheData) {
  TICTestx& w = Open("E");
  vp->Insert(sim::LogicIc::Empty());
  int entries = 0;
  unsigned seed = 12345;
  // A linear congruential generator with a fixed seed, so every run damages the libraries in the
  // same way and a failing round can be replayed; each call yields a 15-bit value.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 150; ++round) {
    std::string lib;
    const int records = static_cast<int>(next() % 7);
    for (int r = 0; r < records; ++r) {
      std::string type(5, ' ');
      // One byte in four is a printable character from space to underscore and the rest are
      // digits, so type texts mix numbers with blanks and junk.
      for (char& c : type) c = static_cast<char>(next() % 4 == 0 ? ' ' + next() % 64 : '0' + next() % 10);
      std::vector<Vec> vectors(next() % 6);
      for (Vec& v : vectors) {
        for (unsigned char& b : v) b = static_cast<unsigned char>(next());
        // 0x40 is the loop bit that Loop sets. Clearing the high repeat byte keeps a repeat below
        // 256, so no round runs long.
        if (v[0] & 0x40) v[4] = 0;  // keep loop repeats short
      }
      // One record in eight gets a random count byte that need not match the vectors it actually
      // carries.
      lib += Rec(type.c_str(), vectors, next() % 8 == 0 ? static_cast<int>(next() % 256) : -1);
    }
    if (next() % 2) lib += "E";
    // A third of the libraries are cut at a random length below their size, which can split a
    // header or a vector.
    if (!lib.empty() && next() % 3 == 0) lib.resize(next() % lib.size());
    WriteFile("TTL74.LIB", lib);
    w.Gr1OnClick();
    SCOPED_TRACE("round " + std::to_string(round));
    entries += w.IcCount;
    // At most six records of up to five vectors, plus "E", stay far below the 30000-byte read
    // limit, so the whole file counts as read.
    ASSERT_EQ(w.LibrarySize, static_cast<int>(lib.size()));
    for (int i = 0; i < w.IcCount; ++i) {
      const auto& e = w.IcTable[i];
      // Every entry's 7-byte header and all of its 9-byte vectors must end inside the bytes read.
      EXPECT_LE(e.RecordOffset + 7 + 9 * e.VectorCount, w.LibrarySize);
      EXPECT_TRUE(e.VccPin == 0 || e.VccPin == 27 || e.VccPin == 28 || e.VccPin == 29 || e.VccPin == 30 ||
                  e.VccPin == 32 || e.VccPin == 34);
    }
    // The range includes -1 and IcCount, one step past each end of the list, so refusing an
    // out-of-range row is exercised every round.
    for (int i = -1; i <= w.IcCount; ++i) {
      w.SelectedIc = i;
      w.Test1Click();
    }
    // Search gets a random starting row from -2 to 7, inside or outside the list.
    w.SelectedIc = static_cast<int>(next() % 10) - 2;
    w.Button1Click();
  }
  // Guards against damage so heavy that almost every library comes out empty, which would leave
  // the checks above with nothing to check.
  EXPECT_GT(entries, 200) << "the damage left enough entries to run";
}

TEST_F(ICTestTest, TableHoldsAThousandIcs) {
  std::string lib;
  // 1001 empty records of 7 bytes each. The table keeps only 1000, and the 1000th kept entry is
  // empty and ends with supply pin 0.
  for (int i = 0; i < 1001; ++i) lib += Rec("00007", {});
  TICTestx& w = Open(lib + "E");
  EXPECT_EQ(w.IcCount, 1000);
  EXPECT_EQ(w.ListBox1->count(), 1000);
  EXPECT_EQ(w.IcTable[999].VccPin, 0);
}

TEST_F(ICTestTest, ReadsOnlyTheFirst30000Bytes) {
  // 1874 records of 16 bytes fill 29984 bytes; the next one crosses 30000.
  std::string lib;
  // 1875 records of 16 bytes make exactly 30000 bytes, and "E" is byte 30001, so LibrarySize stops
  // at 30000.
  for (int i = 0; i < 1875; ++i) lib += Rec("00001", {Supplied(27)});
  lib += "E";
  TICTestx& w = Open(lib);
  EXPECT_EQ(w.LibrarySize, 30000);
  // All 1875 records fit in the bytes read, but the 1000-entry table limit is reached first.
  EXPECT_EQ(w.IcCount, 1000);  // the table fills first
  std::string shorter;
  for (int i = 0; i < 900; ++i) shorter += Rec("00001", {Supplied(27), kPlain, kPlain});  // 34 bytes each
  WriteFile("TTL74.LIB", shorter);
  w.Gr1OnClick();
  EXPECT_EQ(w.LibrarySize, 30000);
  EXPECT_EQ(w.IcCount, 882);  // 882 * 34 = 29988; the 883rd record runs past the data read
}

TEST_F(ICTestTest, NothingOfAnEarlierLibraryLeaksIntoTheNext) {
  TICTestx& w = Open(Rec("00001", {Supplied(27)}) + Rec("00002", {Supplied(28)}) + "E");
  ASSERT_EQ(w.IcTable[1].VccPin, 28);
  // One empty IC: it borrows the slot behind it, which held the 28 before.
  WriteFile("TTL74.LIB", Rec("00009", {}) + Rec("00010", {kPlain}) + "E");
  w.Gr1OnClick();
  ASSERT_EQ(w.IcCount, 2);
  EXPECT_EQ(w.IcTable[0].VccPin, 0);
  EXPECT_EQ(w.IcTable[1].VccPin, 0) << "a record without supply flags gets no supply pin";
  w.SelectedIc = 1;
  w.Test1Click();
  // The only supply command allowed is the one with pin 00; any other pin could only come from the
  // earlier library's 28 left in the slot.
  for (const auto& t : vp->CommandTexts())
    EXPECT_TRUE(t.rfind("0e 15", 0) != 0 || t == "0e 15 00 00") << "supply switched to a pin: " << t;
}

TEST_F(ICTestTest, NamesFollowTheSeries) {
  ConnectProgrammer(3900);
  vp->UseDesign(sim::kIcTestDesign);  // the tester's bitstream, as its start loads it
  const std::string lib = Rec("00001", {Supplied(27)}) + Rec("00138", {Supplied(28)}) + "E";
  WriteFile("TTL74.LIB", lib);
  WriteFile("CMOS40.LIB", lib);
  WriteFile("CMOS45.LIB", lib);
  // Constructed without StartSession, the window still loads the default series' TTL74.LIB.
  TICTestx w;
  EXPECT_EQ(Names(w.ListBox1), (Texts{"74xx01", "74xx138"}));
  // Switching the series reloads the same bytes under another prefix, 74xx, 40 or 45. "00001"
  // shows as 01 and "00138" as 138.
  w.RadioGroup1->SetItemIndex(1);
  w.Gr1OnClick();
  EXPECT_EQ(Names(w.ListBox1), (Texts{"4001", "40138"}));
  w.RadioGroup1->SetItemIndex(2);
  w.Gr1OnClick();
  EXPECT_EQ(Names(w.ListBox1), (Texts{"4501", "45138"}));
  // Clicking a row sets SelectedIc and copies that row's name into Number.
  w.ListBox1->setCurrentRow(1);
  w.LBox1OnClick();
  EXPECT_EQ(w.SelectedIc, 1);
  EXPECT_EQ(w.Number->text().toStdString(), "45138");
}

TEST_F(ICTestTest, MissingLibraryKeepsTheListShown) {
  TICTestx& w = Open(Rec("00001", {Supplied(27)}) + "E");
  // With the CMOS library gone the series switch fails: the message is shown, and the old list and
  // IcCount stay.
  std::filesystem::remove(appDir + "CMOS40.LIB");
  w.RadioGroup1->SetItemIndex(1);
  w.Gr1OnClick();
  EXPECT_EQ(Msg(), "Not find .lib file");
  EXPECT_EQ(Names(w.ListBox1), Texts{"74xx01"});
  EXPECT_EQ(w.IcCount, 1);
}

// --- preparation -------------------------------------------------------------

TEST(ICTestPrepare, SqueezesOutTheGroundBit) {
  // In the expected bytes, bytes 0, 1, 2, 5 and 8 pass through. In the pairs 3–4 and 6–7, bit 3 of
  // the second byte is dropped and its upper nibble moves down one place. The first byte shifts
  // right and its low bit fills the second byte's top bit. Example: 81 becomes 40 and carries 1;
  // 2D without bit 3 is 15, and adding 80 gives 95.
  unsigned char v[9] = {0x00, 0x11, 0x22, 0x81, 0x2D, 0x5A, 0x03, 0x0F, 0xA5};
  PrepareIcVector(v);
  const unsigned char expected[9] = {0x00, 0x11, 0x22, 0x40, 0x95, 0x5A, 0x01, 0x87, 0xA5};
  EXPECT_TRUE(std::equal(v, v + 9, expected));
  // Here no low bit carries. FE becomes 7F, 08 loses only its bit 3 and gives 00, and F7 has bit 3
  // clear, so its upper nibble moves down to give 7F.
  unsigned char w[9] = {0, 0, 0, 0xFE, 0x08, 0, 0x00, 0xF7, 0};
  PrepareIcVector(w);
  const unsigned char expected2[9] = {0, 0, 0, 0x7F, 0x00, 0, 0x00, 0x7F, 0};
  EXPECT_TRUE(std::equal(w, w + 9, expected2));
}

TEST_F(ICTestTest, LoadPreparesEveryVectorButLoopVectorsInPlace) {
  const Vec drive{0x80, 0, 0, 0x81, 0x2D, 0x5A, 0x03, 0x0F, 0xA5};
  const Vec compare{0x00, 0, 0, 0xFE, 0x08, 0x00, 0x00, 0xF7, 0x00};
  // The compare vector also carries the pin-27 flag, 40 in byte 2, and the expected text shows
  // that byte survives preparation.
  TICTestx& w = Open(Rec("00001", {Supplied(27, compare), drive, Loop(0x0F2D)}) + "E");
  // A record starts with a 7-byte header, so the first vector of the entry at offset 0 begins at
  // byte 7 of the buffer.
  const unsigned char* v = w.LibraryBuffer + 7;
  EXPECT_EQ(sim::Hex(v, 9), "0000407f0000007f00");
  EXPECT_EQ(sim::Hex(v + 9, 9), "80000040955a0187a5");
  // The loop vector keeps its 0f 2d repeat and is not squeezed like the other two.
  EXPECT_EQ(sim::Hex(v + 18, 9), "400000000f2d000000");
}

// --- Test -----------------------------------------------------------------

const char* const kNand =
    "ic 00 14\n"
    "v 00H01HG H10L11V\n";

TEST_F(ICTestTest, TestSendsTheExactStream) {
  TICTestx& w = Open(FromSource(kNand));
  vp->Insert(sim::LogicIc::Make("7400"));
  w.SelectedIc = 0;
  w.Test1Click();
  EXPECT_EQ(Msg(), "OK!");
  // Each text is one USB write, with its commands joined by " | ". The single compared vector
  // gives one "0a 15 ff" and one "07". The supply goes to 0x1b, which is 27, from the record's
  // flag, and the stream ends with supply 00 and all 40 pins driven high.
  EXPECT_EQ(vp->WriteTexts(), (Texts{
                                  "0e 13 32 00",
                                  "1b",
                                  AllPinsHigh(),
                                  "0e 16 14 00",
                                  "09 14",
                                  "0e 14 00 00",
                                  "0e 15 00 00",
                                  "1b",
                                  "0e 15 1b 00",
                                  "1b | 08 1b | 11 00 | 12 00 | 13 00",
                                  "0e 15 1b 00",
                                  "1b | 08 1b | 1b | 12 de | 11 80 | 13 03 | 0a 15 ff | 04 | 03 | 02 | 07",
                                  "0e 15 00 00",
                                  "1b | " + AllPinsHigh(),
                              }));
  // The test leaves CurrentVccPin at the pin it switched the supply to.
  EXPECT_EQ(w.CurrentVccPin, 27);
}

TEST_F(ICTestTest, TestOnTheRightAndAWrongChip) {
  // Uses the shipped TTL74.LIB rather than a written one; its first entry is 74xx00.
  UseShippedData();
  ConnectProgrammer(3900);
  vp->UseDesign(sim::kIcTestDesign);  // the tester's bitstream, as its start loads it
  window = std::make_unique<TICTestx>();
  TICTestx& w = *window;
  SelectedDeviceIndex = 0;
  w.StartSession();
  ASSERT_EQ(w.IcName(0).toStdString(), "74xx00");
  w.SelectedIc = 0;
  vp->Insert(sim::LogicIc::Make("7400"));
  w.Test1Click();
  EXPECT_EQ(Msg(), "OK!");
  // The socket is emptied before the 7402 goes in, so only the second chip answers the next test.
  vp->ClearSocket();
  vp->Insert(sim::LogicIc::Make("7402"));
  vp->ClearTrace();
  w.Test1Click();
  EXPECT_EQ(Msg(), "Bad!!!");
  EXPECT_EQ(Count(vp->CommandTexts(), "07"), 1) << "the test stops at the first mismatch";
  EXPECT_EQ(vp->WriteTexts().back(), "1b | " + AllPinsHigh()) << "supply off and pins high after a failure too";
  vp->ClearSocket();
  w.Test1Click();
  EXPECT_EQ(Msg(), "Bad!!!") << "an empty socket";
}

TEST_F(ICTestTest, DriveOnlyVectorsAreNeverCompared) {
  // The drive-only vector expects nonsense; the empty socket cannot give it.
  TICTestx& w = Open(FromSource("ic 00 14\nd LLLLLLG LLLLLLV\nv 000000G 000000V\n"));
  vp->Insert(sim::LogicIc::Empty());
  w.SelectedIc = 0;
  w.Test1Click();
  EXPECT_EQ(Msg(), "OK!");
  // Both vectors are driven, giving two "0a 15 ff", but only the 'v' vector is read back, giving
  // one "07".
  EXPECT_EQ(Count(vp->CommandTexts(), "0a 15 ff"), 2);
  EXPECT_EQ(Count(vp->CommandTexts(), "07"), 1);
}

TEST_F(ICTestTest, LoopVectorRepeatsTheTwoBeforeIt) {
  // A 74161 clocked by a loop of 0x0102: its clock (chip pin 2) is port 1 bit 5,
  // its clear (pin 1) bit 4.
  TICTestx& w = Open(FromSource(
      "ic 161 16\n"
      "v 0000000G 10LLLLLV\n"
      "v 1000001G 11LLLLLV\n"
      "d 1100001G 11XXXXXV\n"
      "d 1000001G 11XXXXXV\n"
      "loop 258\n"
      "v 1000001G 11HHHLLV\n"));
  vp->Insert(sim::LogicIc::Make("74161"));
  w.SelectedIc = 0;
  w.Test1Click();
  const Texts cmds = vp->CommandTexts();
  // Two v vectors, two d vectors, 258 repeats of the two vectors before the loop, and the final v:
  // 2 + 2 + 516 + 1 = 521 sent, and VectorCounter counts every one of them.
  EXPECT_EQ(Count(cmds, "0a 15 ff"), 2 + 2 + 2 * 258 + 1);
  EXPECT_EQ(Count(cmds, "07"), 3) << "loop and drive-only vectors read nothing";
  EXPECT_EQ(w.VectorCounter, 2 + 2 + 2 * 258 + 1);
  // Clear is port-1 bit 4 (0x10) and the clock is bit 5 (0x20), so each repetition adds 0x30 and
  // then 0x10, one clock pulse.
  Texts port1, expected{"11 00", "11 00", "11 10", "11 30", "11 10"};
  for (int r = 0; r < 258; ++r) {
    expected.push_back("11 30");
    expected.push_back("11 10");
  }
  expected.push_back("11 10");
  for (const auto& t : cmds)
    if (t.rfind("11 ", 0) == 0) port1.push_back(t);
  EXPECT_EQ(port1, expected);
  // 259 clocks from 0 leave the counter at 3, not the 14 the last vector expects.
  EXPECT_EQ(Msg(), "Bad!!!");
}

TEST_F(ICTestTest, LoopCountReachesTheExpectedState) {
  TICTestx& w = Open(FromSource(
      "ic 161 16\n"
      "v 0000000G 10LLLLLV\n"
      "v 1000001G 11LLLLLV\n"
      "d 1100001G 11XXXXXV\n"
      "d 1000001G 11XXXXXV\n"
      "loop 258\n"
      "v 1000001G 11LLHHLV\n"));  // 259 mod 16 = 3
  vp->Insert(sim::LogicIc::Make("74161"));
  w.SelectedIc = 0;
  w.Test1Click();
  // Only the final expected outputs differ from the test above, and they match the count the chip
  // actually reaches.
  EXPECT_EQ(Msg(), "OK!");
}

TEST_F(ICTestTest, LongDriveOnlyRunsFlushPastTheLimit) {
  TICTestx& w = Open(FromSource(
      "ic 00 14\n"
      "v 000000G 000000V\n"
      "v 000000G 000000V\n"
      "d 100000G 000000V\n"
      "d 000000G 000000V\n"
      "loop 6000\n"
      "v 000000G 000000V\n"));
  vp->Insert(sim::LogicIc::Empty());
  w.SelectedIc = 0;
  w.Test1Click();
  EXPECT_EQ(Msg(), "OK!");
  // Writes over 4096 bytes are collected. The 12000 drive-only vectors carry no reads, so the
  // queued commands have to be flushed once they pass FlushThreshold.
  std::vector<int> big;
  for (const auto& t : vp->transfers)
    if (t.write && t.requested > 4096) big.push_back(t.requested);
  ASSERT_EQ(big.size(), 2u) << "one flush past the limit, the rest goes with the last read";
  EXPECT_GT(big[0], TICTestx::FlushThreshold);
  // The flush comes as soon as the threshold is crossed, at most 12 bytes past it.
  EXPECT_LE(big[0], TICTestx::FlushThreshold + 12);
  EXPECT_LT(big[1], TICTestx::FlushThreshold);
  // 2 + 2 + 2 × 6000 + 1 vectors are sent, the same arithmetic as the 74161 loop.
  EXPECT_EQ(Count(vp->CommandTexts(), "0a 15 ff"), 2 + 2 + 12000 + 1);
}

TEST_F(ICTestTest, EmptyIcFailsAtOnceOnTheBorrowedSupply) {
  // Same layout as EmptyIcTakesTheNextRecordAndSupply, so the empty 74xx02 takes offset 32 and pin
  // 30 (0x1e) but a vector count of 0.
  TICTestx& w = Open(Rec("00001", {Supplied(28), kPlain}) + Rec("00002", {}) + Rec("00003", {Supplied(30), kPlain, kPlain}) + "E");
  w.SelectedIc = 1;
  w.Test1Click();
  EXPECT_EQ(Msg(), "Bad!!!");
  const Texts cmds = vp->CommandTexts();
  EXPECT_EQ(Count(cmds, "0e 15 1e 00"), 2) << "VCC on the third IC's pin 30";
  // With a count of 0 no vector is sent, and the result is Bad, not OK.
  EXPECT_EQ(Count(cmds, "0a 15 ff"), 0);
}

TEST_F(ICTestTest, BadEntriesNeverRunAVector) {
  TICTestx& w = Open(Rec("00001", {Supplied(27), Loop(3), kPlain}) + "E");
  vp->Insert(sim::LogicIc::Empty());
  w.SelectedIc = 0;
  w.Test1Click();
  EXPECT_EQ(Msg(), "Bad!!!");
  EXPECT_EQ(Count(vp->CommandTexts(), "0a 15 ff"), 0);
  // A negative vector index makes RunVector return 0 without running anything.
  EXPECT_EQ(w.RunVector(w.IcTable[0].RecordOffset, -2), 0);
  // The library is 34 bytes plus "E", 35 in all. Vector 3 of the record at 0 would start at 7 + 27
  // = 34 and end at 43, past the data read.
  EXPECT_EQ(w.RunVector(0, 3), 0) << "past the data read";
}

TEST_F(ICTestTest, SelectedIcBeyondTheListIsRefused) {
  TICTestx& w = Open(Rec("00001", {Supplied(27)}) + Rec("00002", {Supplied(27)}) + "E");
  for (int selected : {2, 999, 5000, -1}) {
    vp->ClearTrace();
    w.SelectedIc = selected;
    // Message is reset first, so "Bad!!!" proves that Test wrote it; no command may go out for a
    // row outside 0 to IcCount − 1.
    w.Message->setText("Info");
    w.Test1Click();
    EXPECT_EQ(Msg(), "Bad!!!") << selected;
    EXPECT_TRUE(vp->commands.empty()) << selected;
  }
}

TEST_F(ICTestTest, ShortReplyDuringATestFailsTheTestNotTheProgram) {
  TICTestx& w = Open(FromSource(kNand));
  // Arms the simulator's short-reply fault for the read in the middle of the test.
  vp->faults.shortReply = 10;
  w.SelectedIc = 0;
  // ProgramEnded would mean the failed read ended the program. Instead it must show one "Read USB
  // bad!" dialog and set OpAbort.
  try {
    w.Test1Click();
  } catch (const test::ProgramEnded& e) {
    FAIL() << "the program ended with status " << e.status;
  }
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Read USB bad!"});
  EXPECT_EQ(OpAbort, 1);
}

struct VoltageCase {
  int index;
  const char* level;
};
std::ostream& operator<<(std::ostream& os, const VoltageCase& c) { return os << c.index << " " << c.level; }

class ICTestVoltageTest : public ICTestTest, public ::testing::WithParamInterface<VoltageCase> {};

TEST_P(ICTestVoltageTest, ChosenEntrySetsVcc) {
  TICTestx& w = Open(FromSource(kNand));
  w.ComboBox1->setCurrentIndex(GetParam().index);
  w.SelectedIc = 0;
  w.Test1Click();
  // The VCC level command leads both Test and Search. Index -1, meaning no entry is chosen, gets
  // the same 0x32 as index 0.
  EXPECT_EQ(vp->CommandTexts().front(), std::string("0e 13 ") + GetParam().level + " 00");
  vp->ClearTrace();
  w.Button1Click();
  EXPECT_EQ(vp->CommandTexts().front(), std::string("0e 13 ") + GetParam().level + " 00");
}

// Index 1 is 4400 mV in VoltageEntries, and 0x2c is 44, the millivolts over 100. Index 0's 0x32,
// which is 50, matches the 5.0 V placeholder.
INSTANTIATE_TEST_SUITE_P(Map, ICTestVoltageTest,
                         ::testing::Values(VoltageCase{-1, "32"}, VoltageCase{0, "32"}, VoltageCase{1, "2c"},
                                           VoltageCase{2, "21"}, VoltageCase{3, "19"}), test::ParamName());

TEST_F(ICTestTest, VoltageEntries) {
  TICTestx& w = Open("E");
  // No entry is chosen when the window opens, so the combo shows its placeholder text.
  EXPECT_EQ(w.ComboBox1->currentIndex(), -1);
  EXPECT_EQ(w.ComboBox1->placeholderText().toStdString(), "Voltage=5.0V");
  ASSERT_EQ(w.ComboBox1->count(), 4);
  EXPECT_EQ(w.ComboBox1->itemText(1).toStdString(), "测试电压=4.2V");
  EXPECT_EQ(IcTestVoltageMv(1), 4400);
}

// --- Search ---------------------------------------------------------------

// Five ICs: NAND, AND, NAND again, NOR, inverter; search tries the first three.
std::string FiveIcs() {
  // Each "ic" line starts an entry and each "v" line adds a compared vector. The 37 entry repeats
  // the 0 entry's vectors, so a 7400 matches twice.
  return FromSource(
      "ic 0 14\nv 00H01HG H10L11V\nv 11L00HG H01H10V\n"
      "ic 8 14\nv 00L01LG L10H11V\nv 11H00LG L01L10V\n"
      "ic 37 14\nv 00H01HG H10L11V\nv 11L00HG H01H10V\n"
      "ic 2 14\nv H00L01G 10L11LV\n"
      "ic 4 14\nv 0H0H0HG H0H0H0V\n");
}

struct SearchCase {
  const char* chip;
  const char* message;
  Texts found;
  const char* number;
  // SelectedIc after the search. The test starts it at 4, so the cases show whether search changes
  // it.
  int selected;
};

std::ostream& operator<<(std::ostream& os, const SearchCase& c) { return os << c.chip; }

class ICTestSearchTest : public ICTestTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ICTestSearchTest, ReportsWhatItFound) {
  const SearchCase& c = GetParam();
  TICTestx& w = Open(FiveIcs());
  vp->Insert(sim::LogicIc::Make(c.chip));
  // With no match SelectedIc stays 4. With matches it ends on the last row found (2 for the 7400),
  // while Number shows the first.
  w.SelectedIc = 4;
  w.Button1Click();
  EXPECT_EQ(Msg(), c.message);
  EXPECT_EQ(Names(w.ListBox2), c.found);
  EXPECT_EQ(w.Number->text().toStdString(), c.number);
  EXPECT_EQ(w.SelectedIc, c.selected);
  EXPECT_EQ(w.FoundCount, static_cast<int>(c.found.size()));
  if (!c.found.empty()) {
    EXPECT_EQ(w.ListBox1->currentRow(), c.selected);
  }
  // Search, too, ends with the supply off and all pins high, whatever it found.
  EXPECT_EQ(vp->WriteTexts().back(), "1b | " + AllPinsHigh());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ICTestSearchTest,
    ::testing::Values(SearchCase{"7408", "Found out one", {"74xx08"}, "74xx08", 1},
                      SearchCase{"7400", "Found 2 similar device", {"74xx00", "74xx37"}, "74xx00", 2},
                      // The NOR and the inverter stand last: search never tries them.
                      SearchCase{"7402", "Not found!", {}, " ", 4}, SearchCase{"7404", "Not found!", {}, " ", 4}),
    [](const auto& info) { return std::string("Chip") + info.param.chip; });

TEST_F(ICTestTest, SearchSwitchesTheSupplyOnlyWhenThePinChanges) {
  TICTestx& w = Open(Rec("00001", {Supplied(27)}) + Rec("00002", {Supplied(28)}) + Rec("00003", {Supplied(28)}) +
                     Rec("00004", {Supplied(30)}) + Rec("00005", {Supplied(30)}) + "E");
  vp->Insert(sim::LogicIc::Empty());
  w.SelectedIc = 7;  // beyond the list: search starts from the first
  w.Button1Click();
  Texts supply;
  for (const auto& t : vp->CommandTexts())
    if (t.rfind("0e 15", 0) == 0) supply.push_back(t);
  // Search selects 27; the first IC counts as a change from none; then only the change to 28.
  EXPECT_EQ(supply, (Texts{"0e 15 1b 00", "0e 15 00 00", "0e 15 1b 00", "0e 15 00 00", "0e 15 1c 00", "0e 15 00 00"}));
  // After the first three entries are tried, the last pin used, 28, stays current.
  EXPECT_EQ(w.CurrentVccPin, 28);
  EXPECT_EQ(Msg(), "Not found!");
}

TEST_F(ICTestTest, SearchOnShortLibrariesTriesNothing) {
  TICTestx& w = Open("E");
  // Libraries of zero, one and two entries. In the five-entry case the last two entries are not
  // tried, and here no vector runs at all; the search reports "Not found!" and resets SelectedIc
  // from 5 to 0.
  for (const std::string& lib : {std::string("E"), Rec("00001", {Supplied(27)}) + "E",
                                 Rec("00001", {Supplied(27)}) + Rec("00002", {Supplied(27)}) + "E"}) {
    WriteFile("TTL74.LIB", lib);
    w.Gr1OnClick();
    w.SelectedIc = 5;
    vp->ClearTrace();
    w.Button1Click();
    EXPECT_EQ(Msg(), "Not found!");
    EXPECT_EQ(Count(vp->CommandTexts(), "0a 15 ff"), 0);
    EXPECT_EQ(w.SelectedIc, 0);
  }
}

// --- session, close, no programmer ------------------------------------------

TEST_F(ICTestTest, StartSessionLoadsTheSeriesOfTheEntry) {
  UseShippedData();
  ConnectProgrammer(3900);
  vp->UseDesign(sim::kIcTestDesign);  // the tester's bitstream, as its start loads it
  WriteFile("TTL74.LIB", Rec("00000", {Supplied(27)}) + "E");
  WriteFile("CMOS40.LIB", Rec("00011", {Supplied(27)}) + Rec("00013", {Supplied(27)}) + "E");
  TICTestx w;
  vp->ClearTrace();
  // Index 1 is the 40xxx series, so CMOS40.LIB is loaded and the radio group moves to row 1.
  SelectedDeviceIndex = 1;
  w.StartSession();
  UsbFlush();
  EXPECT_EQ(w.Message->text().toStdString(), "OK ");
  EXPECT_EQ(w.RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(Names(w.ListBox1), (Texts{"4011", "4013"}));
  // Bitstream traffic and the 0e 21, 0e 22 and 07 commands are dropped, so only the pin and supply
  // set-up remains to compare.
  Texts cmds;
  for (const auto& t : vp->CommandTexts())
    if (t.rfind("bits", 0) != 0 && t != "0e 21 00 00" && t != "0e 22 00 00" && t != "07") cmds.push_back(t);  // the bitstream load
  EXPECT_EQ(cmds, (Texts{"0e 19 0f 00", "0e 17 00 00", "0a 1d 86", "0e 16 00 00",                      // reset pin set-up
                         "0e 12 00 00", "1b", "0e 12 00 00", "1b", "0e 13 32 00", "1b",                 // VPP 0, VCC 5 V
                         "0e 15 00 00", "1b", "0e 17 00 00", "0a 1d 86", "0e 16 00 00", "0e 12 00 00",  // socket
                         "1b", "0e 12 00 00", "1b", "0e 19 0f 00"}));
  // After the start the table holds bit-reversed bytes; 0x01 reversed is 0x80.
  EXPECT_EQ(BitReverseTable[1], 0x80);
  // The tester's own bitstream went to the FPGA, from its first 0xFF on.
  const std::string file = ReadFile(appDir + "BLib2/ictest.bit");
  // The file is compared from its first 0xFF byte on, which is where the data sent to the FPGA
  // begins.
  const std::string data = file.substr(file.find('\xFF'));
  ASSERT_GE(vp->bitstream.size(), data.size());
  EXPECT_EQ(std::string(vp->bitstream.begin(), vp->bitstream.begin() + static_cast<long>(data.size())), data);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/ictest.bit");
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(ICTestTest, TheDeviceListEntryOpensAndStartsTheTester) {
  UseShippedData();
  ConnectProgrammer(3900);
  vp->UseDesign(sim::kIcTestDesign);  // the tester's bitstream, as its start loads it
  {
    TTypeDlg dlg(nullptr, TMainMirror{});
    ASSERT_EQ(ICTestx, nullptr);
    // The number in the parameter picks the series: 2 gives 45xxx, so the first name is 4511, and
    // 0 later gives 74xx00.
    SetDeviceParams("ICTEST 2");
    DeviceTitle = "CMOS: 45xxx";
    dlg.OpenFamilyForm();
    // The first dispatch creates the global ICTestx window; the second reuses it.
    ASSERT_NE(ICTestx, nullptr);
    TICTestx* first = ICTestx;
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Message->text().toStdString(), "OK ");
    EXPECT_EQ(first->RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(first->IcName(0).toStdString(), "4511");
    first->close();
    EXPECT_FALSE(first->isVisible());
    SetDeviceParams("ICTEST 0");
    dlg.OpenFamilyForm();
    EXPECT_EQ(ICTestx, first) << "the window is kept between dispatches";
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->IcName(0).toStdString(), "74xx00");
  }
}

TEST_F(ICTestTest, StartSessionRefusesASeriesBeyondTheThree) {
  TICTestx& w = Open(Rec("00000", {Supplied(27)}) + "E");
  // Only 0, 1 and 2 name a series. 3, 7 and -1 are refused with the missing-library message,
  // keeping the 74xxx list and sending nothing.
  for (int index : {3, 7, -1}) {
    SelectedDeviceIndex = index;
    w.StartSession();
    EXPECT_EQ(Msg(), "Not find .lib file") << index;
    EXPECT_EQ(w.RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(Names(w.ListBox1), Texts{"74xx00"});
    EXPECT_TRUE(vp->transfers.empty()) << "refused before anything is sent";
    // Nothing runs on a refused row.
    w.Test1Click();
    EXPECT_TRUE(vp->transfers.empty());
  }
}

TEST_F(ICTestTest, WithoutAProgrammerNothingRuns) {
  WriteFile("TTL74.LIB", FromSource(kNand));
  WriteFile("CMOS40.LIB", Rec("00011", {Supplied(27)}) + "E");
  Attach(3900);
  // A link on which no programmer is identified: StartSession, Test and Search all show "Error!!!"
  // and send no command.
  Ep3 = new TEp3(nullptr, TEp3::NoConnect);  // nothing identified
  TICTestx w;
  SelectedDeviceIndex = 1;
  w.StartSession();
  EXPECT_EQ(w.Message->text().toStdString(), "Error!!!");
  EXPECT_EQ(Names(w.ListBox1), Texts{"74xx00"}) << "no library loaded";
  vp->ClearTrace();
  w.SelectedIc = 0;
  w.Test1Click();
  EXPECT_EQ(w.Message->text().toStdString(), "Error!!!");
  w.Button1Click();
  EXPECT_EQ(w.Message->text().toStdString(), "Error!!!");
  EXPECT_TRUE(vp->commands.empty());
  // With Ep3 gone entirely, the start still reports "Error!!!".
  delete Ep3;
  Ep3 = nullptr;
  w.StartSession();
  EXPECT_EQ(w.Message->text().toStdString(), "Error!!!");
}

TEST_F(ICTestTest, ClosingSwitchesTheSuppliesOff) {
  TICTestx& w = Open("E");
  w.show();
  w.CancelBtnClick();
  EXPECT_FALSE(w.isVisible());
  // Closing hides the window and sends the supply-off sequence, with 0e 12 twice, then 0e 14, 0e
  // 13 and 0e 15, each with 00.
  EXPECT_EQ(vp->WriteTexts(), (Texts{"0e 12 00 00", "1b", "0e 12 00 00", "1b", "0e 14 00 00", "0e 13 00 00", "1b",
                                     "0e 15 00 00"}));
}

TEST_F(ICTestTest, WindowTexts) {
  // Opened without StartSession, so these are the texts the constructor sets.
  TICTestx& w = Open("E", false);
  EXPECT_EQ(w.windowTitle().toStdString(), "Test  IC (74,40,45)");
  EXPECT_EQ(w.Number->text().toStdString(), "74xx00");
  EXPECT_EQ(w.Test1->text().toStdString(), "Test");
  EXPECT_EQ(w.Button1->text().toStdString(), "Search");
  EXPECT_EQ(w.CancelBtn->text().toStdString(), "Exit");
  EXPECT_EQ(w.Label2->text().toStdString(), "Model：");
  EXPECT_EQ(w.Message->text().toStdString(), "Info");
}

}  // namespace
