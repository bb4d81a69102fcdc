// TMx29x161x1 on the virtual programmer: the 128-byte page stream, the page
// program from a chip start inside the chip, the ID bytes it keeps, the
// supply levels of reads and writes, the erase time, the unprotect sequence
// and a round trip.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/memory/parallel/gen2/Gen2WindowSupport.h"
#include "families/memory/parallel/gen2/Mx29x161x.h"
#include "link/LinkGlobals.h"
#include "sim/memory/PageProgramFlash.h"
#include "sim/SocketChips.h"

namespace {

const char* const kMx29f1610 = "MX29X161X 1 #c2,f1,00,00 mem=5 vcc=5000 dly=2";

std::string Hex2(int v) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", v & 0xFF);
  return text;
}

class Mx29Test : public test::Gen2WindowTest<TMx29x161x1> {
 protected:
  std::shared_ptr<sim::PageProgramFlash> InsertChip(unsigned device = 0xF1) {
    auto chip = std::make_shared<sim::PageProgramFlash>(RowPins(), w->Chip.LastAddress + 1, 0xC2, device);
    sim::Place(*vp, chip);
    return chip;
  }
  void Span(const char* bufferStart, const char* chipStart, const char* length) {
    w->Edit1->setText(bufferStart);
    w->Edit2->setText(chipStart);
    w->Edit3->setText(length);
  }
  // The commands of one page: the program command as bus cycles 1, 2, 3, then
  // each byte from port 3 between the strobes, the last strobe and 10 ms.
  static std::vector<std::string> PageStream(const unsigned char* bytes) {
    std::vector<std::string> s = {"0a 12 17", "0a 12 04", "0a 12 84", "0a 12 27", "0a 12 04", "0a 12 84",
                                  "0a 12 37", "0a 12 04", "0a 12 84", "0a 12 07"};
    for (int i = 0; i < TMx29x161x1::PageSize; ++i)
      for (const std::string& c : {std::string("0a 12 84"), "13 " + Hex2(bytes[i]), std::string("0a 12 04"),
                                   std::string("10 ff")})
        s.push_back(c);
    s.push_back("0a 12 84");
    for (int n = 0; n < 10; ++n) s.push_back("1a");
    return s;
  }
};

TEST_F(Mx29Test, StartTakesTheRowsSizeAndTheLevels) {
  Choose("MX29X161X 2 mem=5 vcc=3300 dly=5", "MXIC: MX29L1611(SOP44)");
  w->StartSession();
  EXPECT_EQ(w->CurrentRow(), 2);
  EXPECT_EQ(w->Chip.LastAddress, 0x1FFFFF);
  EXPECT_EQ(w->windowTitle().toStdString(), "0 to 1fffff");
  EXPECT_EQ(w->Edit7->text().toStdString(), "MXIC: MX29L1611(SOP44)");
  EXPECT_EQ(w->Edit3->text().toStdString(), "1fffff");
  EXPECT_EQ(LoadedBitstream, "mx1611sop44.bit");
  EXPECT_EQ(vp->VccMv(), 3300);
  EXPECT_EQ(vp->VppMv(), 0);
  EXPECT_EQ(vp->GndPin(), 30);
  EXPECT_EQ(w->ReadVcc, 3300);
  EXPECT_EQ(w->EraseDelay, 5);
}

// Two pages from chip address 0: the lines of the program state, the address
// loaded once, each page as its stream, and the close.
TEST_F(Mx29Test, PageProgramStreamsEach128BytePage) {
  StartOn("MX29X161X 1 mem=5 vcc=5000 dly=2");
  auto chip = InsertChip();
  for (int i = 0; i < 256; ++i) DataBuffer[i] = static_cast<unsigned char>(0xA5 ^ i);
  Span("0", "0", "ff");
  w->WriteClick();
  EXPECT_EQ(Msg(), "OK!");
  std::vector<std::string> expected = {"0a 12 86", "0a 12 01", "0a 12 83", "0a 12 02", "0a 12 84",
                                       "0a 15 00", "0a 16 00", "0a 17 00"};
  for (int page = 0; page < 2; ++page) {
    const auto s = PageStream(DataBuffer + page * 128);
    expected.insert(expected.end(), s.begin(), s.end());
  }
  expected.push_back("0a 12 03");
  expected.push_back("0a 12 82");
  // The fillers that pad the 64-byte packets are the transport's, not the page's.
  auto all = Trace();
  all.erase(std::remove(all.begin(), all.end(), "00"), all.end());
  ASSERT_TRUE(Contains(all, expected));
  EXPECT_EQ(Count(all, "0a 12 37"), 2);  // one program command a page, no more
  EXPECT_EQ(chip->pagesWritten, (std::vector<int>{0, 0x80}));
  EXPECT_TRUE(std::equal(DataBuffer, DataBuffer + 256, chip->cells.begin()));
  EXPECT_EQ(chip->strayBytes, 0);
  EXPECT_EQ(vp->unknownCount, 0);
}

// The pages start at the chip start rounded down to 0x100, the buffer bytes
// at the buffer start rounded alike, and the length counts from the rounded
// start; the chip below stays untouched.
TEST_F(Mx29Test, PageProgramStartsAtThePageAlignedChipStart) {
  StartOn(kMx29f1610);
  auto chip = InsertChip();
  for (int i = 0; i < 0x300; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 7);
  Span("1ff", "1234", "ff");
  w->WriteClick();
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_TRUE(Contains(Trace(), {"0a 12 84", "0a 15 00", "0a 16 12", "0a 17 00", "0a 12 17"}));
  EXPECT_EQ(chip->pagesWritten, (std::vector<int>{0x1200, 0x1280}));
  EXPECT_TRUE(std::equal(DataBuffer + 0x100, DataBuffer + 0x200, chip->cells.begin() + 0x1200));
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.begin() + 0x1200, [](unsigned char b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(chip->cells.begin() + 0x1300, chip->cells.end(), [](unsigned char b) { return b == 0xFF; }));
}

TEST_F(Mx29Test, TheIdReadKeepsTheBytesItShows) {
  StartOn("MX29X161X 1 mem=5 vcc=5000 rvc=4500 dly=2");
  auto chip = InsertChip();
  chip->Protect(0, true);
  std::memset(ReadIdBytes, 0x99, 4);
  w->MFGClick();
  EXPECT_EQ(Msg(), "c2,f1,01");
  EXPECT_EQ(ReadIdBytes[0], 0xC2);
  EXPECT_EQ(ReadIdBytes[1], 0xF1);
  EXPECT_EQ(vp->VccMv(), 4500);
  EXPECT_TRUE(Contains(Trace(), {"0a 12 17", "0a 12 04", "0a 12 84", "0a 12 27", "0a 12 04", "0a 12 84", "0a 12 77",
                                 "0a 12 04", "0a 12 84", "0a 12 07", "0a 12 04", "0a 12 84"}));
}

struct IdCase {
  unsigned device;        // the chip's device code
  int answers;            // Yes answers before the No
  int questions;          // questions asked
  const char* lastQuestion;
  bool compared;          // Verify went on to compare
};

class Mx29IdTest : public Mx29Test, public ::testing::WithParamInterface<IdCase> {};

// The check compares the maker and device codes; Verify asks once more with
// its own question; No stops before any data is read.
TEST_P(Mx29IdTest, VerifyComparesTheIdTwice) {
  const IdCase c = GetParam();
  StartOn(kMx29f1610);
  InsertChip(c.device);
  for (int i = 0; i < c.answers; ++i) dialogs.answers.push_back(platform::mrYes);
  dialogs.answers.push_back(platform::mrNo);
  Span("0", "0", "ff");
  std::memset(DataBuffer, 0xFF, 0x100);
  w->VerifyClick();
  EXPECT_EQ(static_cast<int>(dialogs.shown.size()), c.questions);
  if (c.lastQuestion) {
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, c.lastQuestion);
  }
  EXPECT_EQ(Count(Trace(), "41 80") > 0, c.compared);
  if (c.compared) {
    EXPECT_EQ(Msg(), "OK");
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, Mx29IdTest,
                         ::testing::Values(IdCase{0xF1, 0, 0, nullptr, true},
                                           IdCase{0xF7, 0, 1, "Error chip type！\nContinue?", false},
                                           IdCase{0xF7, 1, 2, "Type error\nContinue?", false},
                                           IdCase{0xF7, 2, 2, "Type error\nContinue?", true}));

// Reads run at "rvc=" (absent: at "vcc="), erase and program at "vcc=";
// without "vcc=" the start refuses rather than work the chip at 0 mV.
TEST_F(Mx29Test, EachOperationRunsAtItsOwnLevel) {
  Choose("MX29X161X 1 mem=5 dly=2");
  w->StartSession();
  EXPECT_EQ(w->CurrentRow(), -1);
  EXPECT_NE(Msg().find("vcc="), std::string::npos) << Msg();

  StartOn("MX29X161X 1 mem=5 vcc=5000 dly=2");
  EXPECT_EQ(w->ReadVcc, 5000);

  StartOn("MX29X161X 1 mem=5 vcc=5000 rvc=4500 dly=2");
  auto chip = InsertChip();
  Span("0", "0", "7f");
  w->ReadClick();
  EXPECT_EQ(vp->VccMv(), 4500);
  std::memset(DataBuffer, 0x5A, 0x80);
  w->WriteClick();
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(chip->lowVccWrites, 0);
  EXPECT_EQ(chip->pagesWritten.size(), 1u);
  w->BlankClick();
  EXPECT_EQ(vp->VccMv(), 4500);
  EXPECT_EQ(Msg(), "000000:Error! Chip=5a");
  EXPECT_EQ(OpAbort, 1);
  w->EraseClick();
  EXPECT_EQ(vp->VccMv(), 5000);
}

// Without "dly=" the erase still waits for the chip: a blank check after it
// finds the chip erased.
TEST_F(Mx29Test, EraseWithoutDlyWaitsForTheChip) {
  StartOn("MX29X161X 1 mem=5 vcc=5000");
  EXPECT_EQ(w->EraseDelay, 600);
  auto chip = InsertChip();
  chip->eraseUs = 40'000'000;
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  EXPECT_EQ(Msg(), "OK");
  const auto all = Trace();
  EXPECT_TRUE(Contains(all, {"0a 12 17", "0a 12 04", "0a 12 84", "0a 12 27", "0a 12 04", "0a 12 84", "0a 12 47",
                             "0a 12 04", "0a 12 84", "0a 12 17", "0a 12 04", "0a 12 84", "0a 12 27", "0a 12 04",
                             "0a 12 84", "0a 12 57", "0a 12 04", "0a 12 84", "1c"}));
  EXPECT_EQ(Count(all, "1c"), 600);
  EXPECT_EQ(chip->erases, 1);
  w->BlankClick();
  EXPECT_EQ(Msg(), "OK");
}

TEST_F(Mx29Test, UnproWritesTheUnprotectSequenceAndPagesTakeAfterIt) {
  StartOn(kMx29f1610);
  auto chip = InsertChip();
  chip->Protect(0, true);
  DataBuffer[0] = 0x12;
  Span("0", "0", "7f");
  w->WriteClick();
  EXPECT_EQ(chip->refusedPages, 1);
  vp->ClearTrace();
  w->Button2Click();
  EXPECT_EQ(Msg(), "OK");
  std::vector<std::string> expected = {"0a 12 83", "0a 12 02", "0a 12 01", "0a 12 07", "0a 12 04", "0a 12 84"};
  for (auto [address, value] : std::vector<std::pair<int, int>>{
           {0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x60}, {0xAAAA, 0xAA}, {0x5554, 0x55}}) {
    for (const std::string& c : {"0a 15 " + Hex2(address), "0a 16 " + Hex2(address >> 8), std::string("0a 17 00"),
                                 "43 " + Hex2(value), std::string("0a 12 04"), std::string("0a 12 84")})
      expected.push_back(c);
  }
  for (const char* c : {"0a 15 00", "0a 16 00", "0a 17 00", "43 40"}) expected.push_back(c);
  EXPECT_TRUE(Contains(Trace(), expected));
  EXPECT_EQ(chip->unprotects, 1);
  w->WriteClick();
  EXPECT_EQ(chip->pagesWritten, (std::vector<int>{0}));
  EXPECT_EQ(chip->cells[0], 0x12);
}

TEST_F(Mx29Test, RunErasesProgramsAndVerifiesThenReadGivesTheImageBack) {
  new TMainForm;
  vp->keepCommands = false;
  vp->keepTransfers = false;
  StartOn("MX29X161X 1 #c2,f1,00,00 mem=1 vcc=5000 dly=3");
  auto chip = InsertChip();
  chip->eraseUs = 250'000;
  chip->programUs = 5'000;
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  const std::size_t size = 0x20000;
  std::mt19937 random(1610);
  std::vector<unsigned char> image(size);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  for (QCheckBox* box : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(Msg(), "OK");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_EQ(chip->pagesWritten.size(), size / 128);
  EXPECT_EQ(chip->cycle.ignoredWrites, 0);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::memset(DataBuffer, 0xFF, size);
  w->ReadClick();
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
}

// The chip BURNIX_SOCKET names is wired as row 1: its legs pass the contact
// check, its codes the ID check.
TEST_F(Mx29Test, TheSocketChipMatchesItsRow) {
  settings.detectPins = true;
  StartOn(kMx29f1610);
  ASSERT_TRUE(sim::InsertSocketChip(*vp, "mx29f1610-sop44"));
  w->BlankClick();
  EXPECT_EQ(Msg(), "OK");
  EXPECT_TRUE(dialogs.shown.empty()) << dialogs.LastText();
}

TEST_F(Mx29Test, EveryShippedEntryStarts) { EXPECT_GT(StartEveryShippedEntry("MX29X161X", "EEP"), 3); }

}  // namespace
