// TF640x on the virtual programmer: the block erase walk with and without
// status polling, the command-set program, the lock walk, the protection
// register and round trips on an 8-bit and a 16-bit row.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/memory/parallel/gen2/Gen2WindowSupport.h"
#include "families/memory/parallel/gen2/F640.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "sim/memory/CommandSetFlash.h"
#include "sim/SocketChips.h"

namespace {

// Row 1: 16-bit TSOP48, small blocks 0x1000 words, main 0x8000; row 2: 8-bit
// TSOP40, small 0x2000 bytes, main 0x10000.
const char* const k28F160 = "F640 1 #89,00,90,88 mem=5 vcc=3300 dly=1 oth=4";
const char* const k28F008 = "F640 2 #89,a2,00,00 mem=4 vcc=5000 dly=1";

class F640Test : public test::Gen2WindowTest<TF640x> {
 protected:
  void SetUp() override {
    Gen2WindowTest::SetUp();
    ProgrammerInfo[2] = 0;
  }
  std::shared_ptr<sim::CommandSetFlash> InsertChip(unsigned mfr, unsigned device) {
    const auto& row = w->Chip;
    auto chip = std::make_shared<sim::CommandSetFlash>(RowPins(), row.DataWidth, row.LastAddress + 1,
                                                       row.SmallBlockSize, row.MainBlockSize, mfr, device);
    sim::Place(*vp, chip);
    return chip;
  }
};

TEST_F(F640Test, StartSendsTheTimingOfPrtAndShowsTheRegisterByOth) {
  Choose("F640 1 mem=5 vcc=3300 prt=20 oth=4");
  w->StartSession();
  EXPECT_EQ(w->CurrentRow(), 1);
  EXPECT_EQ(Count(Trace(), "44 2a"), 1);  // (20 - 6) x 3 = 42
  EXPECT_TRUE(w->Status->isVisibleTo(w.get()));
  EXPECT_FALSE(w->Button3->isEnabled());
  EXPECT_EQ(vp->VppMv(), 12000);
  for (auto [prt, value] : std::vector<std::pair<int, int>>{{0, 6}, {7, 3}, {6, 1}, {200, 255}})
    EXPECT_EQ(TF640x::TimingValue(prt), value) << prt;
}

// The erase walk of a 16-bit row: eight small blocks at each end, main blocks
// between, each block's erase at its word address.
TEST_F(F640Test, EraseWalksSmallBlocksAtBothEndsOfA16BitRow) {
  StartOn(k28F160);
  auto chip = InsertChip(0x89, 0x8890);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  EXPECT_EQ(Msg(), "OK");
  // 1 MWord: 8 x 0x1000 at each end, (0x100000 - 0x10000) / 0x8000 = 30 main blocks.
  EXPECT_EQ(chip->erasedBlocks.size(), 46u);
  EXPECT_EQ(chip->erasedBlocks[8], 0x8000);
  EXPECT_EQ(chip->erasedBlocks.back(), 0xFF000);
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.end(), [](unsigned char b) { return b == 0xFF; }));
  const auto all = Trace();
  EXPECT_TRUE(Contains(all, {"0a 15 00", "0a 16 f0", "0a 17 0f", "45 20 00", "0a 12 04", "0a 12 84", "45 d0 00"}));
  // Without the programmer's status bit every block waits its whole budget.
  EXPECT_GE(Count(all, "1b"), 46 * 25);
  EXPECT_EQ(Count(all, "03"), 0);
}

TEST_F(F640Test, EraseWalksBytesOnAn8BitRowAndPollsWhenTheProgrammerCan) {
  ProgrammerInfo[2] = 2;
  StartOn(k28F008);
  auto chip = InsertChip(0x89, 0xA2);
  w->EraseClick();
  EXPECT_EQ(Msg(), "OK");
  // 1 MB: 8 x 0x2000 at each end, (0x100000 - 0x20000) / 0x10000 = 14 main blocks.
  EXPECT_EQ(chip->erasedBlocks.size(), 30u);
  EXPECT_EQ(chip->erasedBlocks[8], 0x10000);
  const auto all = Trace();
  // One status read per block: the chip is ready at once.
  EXPECT_EQ(Count(all, "03"), 30);
  EXPECT_TRUE(Contains(all, {"1b", "45 70 00", "0a 12 04", "0a 12 84", "0a 12 81", "0a 12 03", "03", "07",
                             "0a 12 01", "0a 12 83"}));
}

// Without "dly=" each block still gets a budget (40 x 25 waits of 10 ms): a
// chip that takes a second a block comes out erased.
TEST_F(F640Test, EraseWithoutDlyGivesEachBlockTheDefaultBudget) {
  StartOn("F640 2 mem=4 vcc=5000");
  EXPECT_EQ(w->EraseDelay, 40);
  auto chip = InsertChip(0x89, 0xA2);
  chip->eraseUs = 1'000'000;
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  EXPECT_EQ(Msg(), "OK");
  // Every block waits its whole budget (the programmer cannot poll here).
  const long waits = Count(Trace(), "1b");
  EXPECT_GE(waits, 30 * 40 * 25);
  EXPECT_LT(waits, 30 * 40 * 25 + 20);
  EXPECT_EQ(chip->erasedBlocks.size(), 30u);
  EXPECT_EQ(chip->cycle.ignoredWrites, 0);
  w->BlankClick();
  EXPECT_EQ(Msg(), "OK");
}

TEST_F(F640Test, AnEraseErrorInTheStatusFailsTheErase) {
  ProgrammerInfo[2] = 2;
  StartOn(k28F008);
  auto chip = InsertChip(0x89, 0xA2);
  chip->Lock(0x30000, true);
  w->EraseClick();
  EXPECT_EQ(Msg(), "030000:Erase error, status=a2");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->erasedBlocks.size(), 10u);  // stopped at the locked block
}

TEST_F(F640Test, ProgramUsesTheCommandSetWordAndClearsLocksWhenOthSaysSo) {
  StartOn("F640 1 mem=5 vcc=3300 oth=2");
  auto chip = InsertChip(0x89, 0x8890);
  chip->Lock(0, true);
  DataBuffer[0] = 0x34;
  DataBuffer[1] = 0x12;
  w->Edit3->setText("3");
  w->WriteClick();
  const auto all = Trace();
  EXPECT_TRUE(Contains(all, {"45 60 00", "0a 12 04", "0a 12 84", "45 d0 00", "0a 12 04", "0a 12 84", "47 34 12"}));
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_EQ(chip->UnitAt(0), 0x1234u);
  EXPECT_EQ(chip->programmed, 2);
}

TEST_F(F640Test, TheLockWalkCountsBytesOnAn8BitRow) {
  StartOn(k28F008);
  auto chip = InsertChip(0x89, 0xA2);
  w->Button2Click();
  EXPECT_EQ(Msg(), "OK");
  // Every block of the whole byte range is locked, the top one included.
  EXPECT_TRUE(chip->Locked(0));
  EXPECT_TRUE(chip->Locked(0x80000));
  EXPECT_TRUE(chip->Locked(0xFFFFF));
  EXPECT_TRUE(Contains(Trace(), {"0a 15 00", "0a 16 e0", "0a 17 0f", "45 60 00", "0a 12 04", "0a 12 84", "45 2f 00"}));
}

TEST_F(F640Test, TheProtectionRegisterRoundTripsAndLocksOnlyWhenConfirmed) {
  StartOn(k28F160);
  auto chip = InsertChip(0x89, 0x8890);
  w->R1->setText("1111");
  w->R4->setText("4444");
  w->LockStatus->setChecked(true);
  dialogs.answers.push_back(platform::mrNo);
  w->Button6Click();
  EXPECT_EQ(chip->protectionRegister[5], 0xFFFFu);  // refused: nothing written
  w->Button6Click();                                // answered Yes
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_EQ(chip->protectionRegister[5], 0x1111u);
  EXPECT_EQ(chip->protectionRegister[8], 0x4444u);
  EXPECT_TRUE(chip->ProtectionRegisterLocked());
  w->Button4Click();
  EXPECT_EQ(Msg(), "fd,ff,61,45,62,45,63,45,64,45,11,11,ff,ff,ff,ff,");
}

TEST_F(F640Test, IdMismatchAsksWithTheWindowsQuestion) {
  StartOn(k28F160);
  InsertChip(0x89, 0x8891);
  dialogs.answers.push_back(platform::mrNo);
  w->BlankClick();
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_EQ(dialogs.shown.back().text, "Type error ！\nContinue?");
  EXPECT_EQ(Count(Trace(), "41 80"), 0);
}

class F640RoundTrip : public F640Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(F640RoundTrip, ProgramVerifyReadThroughTheHandlers) {
  new TMainForm;
  vp->keepCommands = false;
  vp->keepTransfers = false;
  ProgrammerInfo[2] = 2;
  StartOn(GetParam());
  auto chip = InsertChip(ExpectedIdBytes[0], ExpectedIdBytes[1] ? ExpectedIdBytes[1]
                                                                 : ExpectedIdBytes[2] | (ExpectedIdBytes[3] << 8));
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  const std::size_t size = static_cast<std::size_t>(w->Chip.LastAddress) + 1;
  std::mt19937 random(11);
  std::vector<unsigned char> image(size);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  for (QCheckBox* box : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(true);
  w->Button1Click();
  EXPECT_EQ(Msg(), "Achieved!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  std::memset(DataBuffer, 0xFF, size);
  w->ReadClick();
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

INSTANTIATE_TEST_SUITE_P(Rows, F640RoundTrip, ::testing::Values(k28F160, k28F008));

TEST_F(F640Test, EveryShippedEntryStarts) { EXPECT_GT(StartEveryShippedEntry("F640", "EEP"), 5); }

}  // namespace
