// THn29w25611x on the virtual programmer: the package table, the refusals of
// its parameters, the erase by "era=", and a round trip.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/memory/parallel/gen2/Gen2WindowSupport.h"
#include "families/memory/parallel/gen2/Hn29w25611.h"
#include "link/LinkGlobals.h"
#include "sim/memory/Flash29Chip.h"
#include "sim/SocketChips.h"

namespace {

// The entry's ID starts with 07, the maker code InsertChip gives its chip, and "era=2901" is the
// erase the round trip needs; the erase test below shows that without it nothing is sent.
const char* const kEntry = "HN29AND 1 #07,00,00,00 pkg=4802 we0=66 era=2901 dly=2";

class Hn29Test : public test::Gen2WindowTest<THn29w25611x> {
 protected:
  // The chip is built from fixed pins, not from RowPins(): VCC on 34 and GND on 31, with no VPP,
  // no protect pins and a contact mask of 0. It has 16 data bits, 0x80000 bytes, maker 0x07 and
  // device 0x0001.
  std::shared_ptr<sim::Flash29Chip> InsertChip() {
    auto chip = std::make_shared<sim::Flash29Chip>(sim::Gen2Pins{34, 31, 0, 0, 0, 0}, 16, 0x80000, 0x07, 0x0001);
    sim::Place(*vp, chip);
    return chip;
  }
};

TEST_F(Hn29Test, ThePackageCodeChoosesTheBitstream) {
  // 4801 and 4401 name the same bitstream, so two codes may share one file.
  for (auto [code, file] : std::vector<std::pair<int, const char*>>{{4801, "intel48tsop16.bit"},
                                                                    {4802, "tsop29cmd2aa.bit"},
                                                                    {4803, "tsop29cmd2aaa.bit"},
                                                                    {4401, "intel48tsop16.bit"},
                                                                    {4402, "mx44sop02.bit"},
                                                                    {4408, "mbm44sop08.bit"},
                                                                    {4096, "at27c4096dip40.bit"}}) {
    // Each code is checked twice: once against the static table and once against what a start on
    // an entry with that code loads. VCC and GND are the same for every package.
    EXPECT_EQ(THn29w25611x::PackageBitstream(code), file);
    StartOn("HN29AND 1 we0=66 pkg=" + std::to_string(code));
    EXPECT_EQ(LoadedBitstream, file) << code;
    EXPECT_EQ(vp->VccMv(), 3300);
    EXPECT_EQ(vp->GndPin(), 31);
  }
}

// One refused entry, and the parameter key its message must name.
struct Refusal {
  const char* params;
  const char* names;
};

class Hn29RefusalTest : public Hn29Test, public ::testing::WithParamInterface<Refusal> {};

// A zero or unknown program command would make the box run file data as
// commands; an unknown package would leave another bitstream in the box.
TEST_P(Hn29RefusalTest, StartRefusesWhatWouldSendGarbage) {
  Choose(GetParam().params);
  w->StartSession();
  // A CurrentRow of -1 after StartSession is the refusal; the message must name the key at fault.
  EXPECT_EQ(w->CurrentRow(), -1);
  EXPECT_NE(Msg().find(GetParam().names), std::string::npos) << Msg();
}

// we0= absent or 65 is refused, while 66 and 67 (used below) are accepted; an unknown or missing
// pkg= is refused too.
INSTANTIATE_TEST_SUITE_P(Entries, Hn29RefusalTest,
                         ::testing::Values(Refusal{"HN29AND 1 pkg=4802", "we0="},
                                           Refusal{"HN29AND 1 pkg=4802 we0=65", "we0="},
                                           Refusal{"HN29AND 1 pkg=1234 we0=66", "pkg="},
                                           Refusal{"HN29AND 1 we0=66", "pkg="}));

TEST_F(Hn29Test, EraseWithoutEra2901SaysItIsUnsupportedAndSendsNothing) {
  StartOn("HN29AND 1 pkg=4802 we0=66");
  w->EraseClick();
  EXPECT_EQ(Msg(), "era=0: this device has no chip erase here!");
  // OpAbort set to 1 and an empty trace: the refusal happens before anything reaches the box.
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(Trace().empty());
}

TEST_F(Hn29Test, AByteCommandCarriesOneByteEach) {
  StartOn("HN29AND 1 pkg=4802 we0=67");
  DataBuffer[0] = 0x11;
  DataBuffer[1] = 0x22;
  // Edit3 is the end address, so "1" covers buffer bytes 0 and 1, each sent as its own "43"
  // command.
  w->Edit3->setText("1");
  w->WriteClick();
  const auto all = Trace();
  const std::vector<std::string> expected = {"43 11", "43 22"};
  EXPECT_NE(std::search(all.begin(), all.end(), expected.begin(), expected.end()), all.end());
  // Every command the virtual programmer got was one it knows.
  EXPECT_EQ(vp->unknownCount, 0);
}

TEST_F(Hn29Test, ProgramVerifyReadRoundTripWithTheIdCheckInEachStep) {
  new TMainForm;
  // The trace is not kept, and nothing below reads it.
  vp->keepCommands = false;
  vp->keepTransfers = false;
  StartOn(kEntry);
  auto chip = InsertChip();
  // With every cell at 0x00, programming succeeds only if Run erased first; the single erase is
  // checked below.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  // A fixed seed gives the same image on every run.
  std::mt19937 random(2561);
  std::vector<unsigned char> image(0x80000);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  for (QCheckBox* box : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(Msg(), "Achieved");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  EXPECT_EQ(chip->erases, 1);
  // The buffer is set to 0xFF before Read, so a match proves the bytes came from the chip.
  std::memset(DataBuffer, 0xFF, image.size());
  w->ReadClick();
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  // Verify compares up to the requested end only.
  chip->cells[0x201] ^= 0xFF;
  // With the end at 0x1ff, the byte flipped at 0x201 lies past it, and Verify still says OK.
  w->Edit3->setText("1ff");
  w->VerifyClick();
  EXPECT_EQ(Msg(), "OK");
}

TEST_F(Hn29Test, EveryShippedEntryStarts) { EXPECT_GT(StartEveryShippedEntry("HN29AND", "EEP"), 0); }

}  // namespace
