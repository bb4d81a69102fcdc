// TP27x on the virtual programmer: its start, the pulse streams of the 2716
// and block paths, the read-back of aligned blocks, its Blank and Verify, and
// Program -> Verify -> Read round trips on a 2716 and a 27C256.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <random>

#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/memory/parallel/eprom/P27.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"
#include "sim/SocketChips.h"

namespace {

// Row indices into TP27x's table, passed as "P27 n".
constexpr int k2716Row = 2;     // "2716    21v"
constexpr int k27c256Row = 13;  // "27c256   12.7v"
constexpr int k27010Row = 16;

class P27Test : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    w = std::make_unique<TP27x>();
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  void StartRow(int row) { Start(*w, "P27 " + std::to_string(row)); }

  // The model takes the row's own VppLevel, so pulses program it unless the level is changed, as
  // in the wrong-level test.
  std::shared_ptr<sim::UvEprom> InsertEprom() { return test::InsertEprom(*vp, *w, w->Row().VppLevel); }
  void Fields(int bufferStart, int deviceStart, int length) { test::TypeFields(*w, bufferStart, deviceStart, length); }
  std::unique_ptr<TP27x> w;
};

TEST_F(P27Test, TheDispatcherFindsTheWindowByItsKey) {
  TFamilyForm* form = FamilyWindowFor("P27");
  ASSERT_NE(dynamic_cast<TP27x*>(form), nullptr);
  // The table has 22 rows.
  EXPECT_EQ(form->DeviceRowCount(), 22);
  DestroyFamilyWindows();
}

TEST_F(P27Test, StartSetsTheRowsVppAndAWholeDeviceLength) {
  // Choose and StartSession are called directly so the start's own settings can be checked after
  // the flush.
  Choose("P27 14");
  w->StartSession();
  UsbFlush();
  // Row 14 spans 0 to 0xffff, so the length field holds the whole device, 0x10000, with VPP at
  // 12.7 V, VCC at 5 V and ground on pin 20.
  EXPECT_EQ(w->windowTitle().toStdString(), "0 to ffff");
  EXPECT_EQ(w->Edit3->text().toStdString(), "10000");
  EXPECT_EQ(vp->VppMv(), 12700);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->GndPin(), 20);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/vela3100.bit");
  Choose("P27 2");
  w->StartSession();
  UsbFlush();
  // The 2716 row switches VPP to 21 V and its length to 0x800.
  EXPECT_EQ(vp->VppMv(), 21000);
  EXPECT_EQ(w->Edit3->text().toStdString(), "800");
}

TEST_F(P27Test, A2716ByteIsAPositivePulseFlushedOnItsOwn) {
  // One 0x1A pause per pulse unit: one at "High", five at "Slowness".
  for (auto [item, pulse] : {std::pair{0, "1a"}, {4, "1a | 1a | 1a | 1a | 1a"}}) {
    StartRow(k2716Row);
    InsertEprom();
    w->RadioGroup1->SetItemIndex(item);
    DataBuffer[0] = 0x5A;
    DataBuffer[1] = 0xA5;
    Fields(0, 0, 2);
    vp->ClearTrace();
    w->WriteClick();
    const auto writes = vp->WriteTexts();
    const std::string byte0 = std::string("12 5a | 08 1a | ") + pulse + " | 09 1a | 28";
    const std::string byte1 = std::string("12 a5 | 08 1a | ") + pulse + " | 09 1a | 28";
    ASSERT_GE(writes.size(), 3u) << vp->TraceText();
    // The first byte's write also carries the set-up; each byte ends its write.
    const auto first = std::find_if(writes.begin(), writes.end(), [&](const std::string& s) {
      // Each write is matched on its end because the first byte's write carries set-up commands in
      // front of the byte.
      return s.size() >= byte0.size() && s.compare(s.size() - byte0.size(), byte0.size(), byte0) == 0;
    });
    ASSERT_NE(first, writes.end()) << vp->TraceText();
    ASSERT_NE(first + 1, writes.end());
    // The second byte must be a write of its own, directly after the first.
    EXPECT_EQ(*(first + 1), byte1);
    EXPECT_EQ(w->Message->text().toStdString(), "OK!");
    vp->ClearSocket();
  }
}

TEST_F(P27Test, A27c256ByteTakesOnePulseUnitPerSpeedStep) {
  for (int item = 0; item < 5; ++item) {
    StartRow(k27c256Row);
    auto chip = InsertEprom();
    w->RadioGroup1->SetItemIndex(item);
    DataBuffer[0] = 0x3C;
    Fields(0, 0, 1);
    vp->ClearTrace();
    w->WriteClick();
    const auto all = vp->CommandTexts();
    // Expected stream: the data byte, two "09 1a", then one "1a" per speed step (item + 1), then
    // "08 1a" and "28". For item 4 that is five "1a".
    std::vector<std::string> expected = {"12 3c", "09 1a", "09 1a"};
    for (int i = 0; i <= item; ++i) expected.push_back("1a");
    expected.push_back("08 1a");
    expected.push_back("28");
    const auto at = std::search(all.begin(), all.end(), expected.begin(), expected.end());
    EXPECT_NE(at, all.end()) << "speed item " << item << "\n" << vp->TraceText();
    EXPECT_EQ(chip->cells[0], 0x3C);
    ASSERT_EQ(chip->pulseUs.size(), 1u);
    // The model measures the pulse as 1000 us per unit, so item 4 gives 5000 us.
    EXPECT_EQ(chip->pulseUs[0], 1000 * (item + 1));
    vp->ClearSocket();
  }
}

TEST_F(P27Test, A27010ByteAtMidTakesThreeShortPausesWithPgmLow) {
  StartRow(k27010Row);
  InsertEprom();
  w->RadioGroup1->SetItemIndex(2);
  Fields(0, 0, 1);
  vp->ClearTrace();
  w->WriteClick();
  const auto all = vp->CommandTexts();
  // At item 2 the 27010 row takes three "19" between "09 23" and "08 23".
  const std::vector<std::string> pulse = {"09 23", "19", "19", "19", "08 23", "28"};
  EXPECT_NE(std::search(all.begin(), all.end(), pulse.begin(), pulse.end()), all.end()) << vp->TraceText();
}

TEST_F(P27Test, OnlyBlocksOn1KBoundariesAreReadBack) {
  StartRow(k27c256Row);
  auto chip = InsertEprom();
  std::fill(DataBuffer, DataBuffer + 0x8000, 0x00);
  // Device start 0x100 with length 0x400 covers 0x100 to 0x4FF; that span starts off a 1 KB
  // boundary, so no block is read back.
  Fields(0, 0x100, 0x400);
  w->WriteClick();
  EXPECT_TRUE(chip->blockReads.empty());
  EXPECT_EQ(chip->programmed, 0x400);
  EXPECT_EQ(chip->cells[0xFF], 0xFF);
  EXPECT_EQ(chip->cells[0x100], 0x00);
  EXPECT_EQ(chip->cells[0x4FF], 0x00);
  // Cell 0x500, one past the span, stays erased.
  EXPECT_EQ(chip->cells[0x500], 0xFF);

  // The cells go back to 0xFF before the whole-device pass, which reads back all 32 blocks of 1
  // KB.
  chip->Erase();
  Fields(0, 0, 0x8000);
  w->WriteClick();
  EXPECT_EQ(chip->blockReads.size(), 32u);
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
}

TEST_F(P27Test, AReadBackMismatchNamesTheBufferOffset) {
  StartRow(k27c256Row);
  auto chip = InsertEprom();
  std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
  DataBuffer[0x110] = 0x55;
  chip->cells[0x10] = 0x00;  // a bit the pulses cannot set again: programming only clears
  DataBuffer[0x110] = 0x55;
  // Buffer start 0x100 with device start 0 maps buffer 0x110 to chip cell 0x10, and the message
  // names the buffer offset.
  Fields(0x100, 0, 0x400);
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "000110:Error! (file=55,chip=00)");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  chip->cells[0x10] = 0xFF;
  // OpAbort is cleared so the second Verify runs. An erased 0xff cell still differs from the
  // file's 0x55.
  OpAbort = 0;
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "000110:Error! (file=55,chip=ff)");
}

TEST_F(P27Test, BlankFrom0x400OnA2716WrapsToItsStart) {
  StartRow(k2716Row);
  auto chip = InsertEprom();
  // On the 0x800-byte 2716 a start of 0x400 reads block 0x400 and then block 0.
  Fields(0, 0x400, 0x10);
  w->BlankClick();
  EXPECT_EQ(chip->blockReads, (std::vector<int>{0x400, 0}));
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  // Cell 0x3FF lies in block 0, so a blank failure there shows the wrapped block is checked in
  // full.
  chip->cells[0x3FF] = 0xFE;
  w->BlankClick();
  EXPECT_EQ(w->Message->text().toStdString(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(P27Test, ProgramAndVerifyUseTheValuesTheEditsTook) {
  StartRow(k27c256Row);
  auto chip = InsertEprom();
  std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
  DataBuffer[0] = 0x11;
  DataBuffer[0x200] = 0x22;
  Fields(0, 0, 1);
  // Typed but never taken: Program keeps to the fields.
  w->Edit1->setText("200");
  w->Edit3->setText("zz");
  w->WriteClick();
  EXPECT_EQ(chip->cells[0], 0x11);
  EXPECT_EQ(chip->programmed, 1);
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  // An edit that does not parse is refused when it is left.
  w->OnExit3();
  EXPECT_EQ(w->DataLength, 1);
}

TEST_F(P27Test, A27c256And2716RoundTripThroughProgramVerifyRead) {
  // A fixed seed gives both rows the same repeatable random image.
  std::mt19937 random(7);
  for (int row : {k27c256Row, k2716Row}) {
    StartRow(row);
    auto chip = InsertEprom();
    const int size = w->Row().LastAddress + 1;
    std::vector<unsigned char> image(static_cast<std::size_t>(size));
    for (auto& b : image) b = static_cast<unsigned char>(random());
    std::copy(image.begin(), image.end(), DataBuffer);
    vp->KeepHistory(false);
    w->BlankClick();
    EXPECT_EQ(w->Message->text().toStdString(), "OK!");
    w->WriteClick();
    EXPECT_EQ(w->Message->text().toStdString(), "OK!");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
    w->VerifyClick();
    EXPECT_EQ(w->Message->text().toStdString(), "OK");
    std::fill(DataBuffer, DataBuffer + size, 0);
    w->ReadClick();
    EXPECT_EQ(w->Message->text().toStdString(), "OK!");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
    // After Read both VCC and VPP pins are switched off.
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
    vp->ClearSocket();
    vp->KeepHistory(true);
  }
}

TEST_F(P27Test, AStrobeOrAWrongLevelProgramsNothing) {
  StartRow(k27c256Row);
  auto chip = InsertEprom();
  std::fill(DataBuffer, DataBuffer + 0x400, 0x00);
  // 12.5 V differs from the 27c256 row's 12.7 V. The model takes no pulse, so byte 0 reads back as
  // ff against the file's 00.
  Ep3->SetVpp(12500);  // another row's level
  Fields(0, 0, 0x400);
  w->WriteClick();
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(w->Message->text().toStdString(), "000000:Error! (file=00,chip=ff)");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(P27Test, RunBlanksProgramsAndVerifiesOnce) {
  StartRow(k27c256Row);
  auto chip = InsertEprom();
  std::fill(DataBuffer, DataBuffer + 0x8000, 0x42);
  vp->KeepHistory(false);
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), "All right");
  EXPECT_EQ(chip->cells[0x7FFF], 0x42);
  // A second Run fails its blank check and programs nothing more.
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), "Error!!!");
  EXPECT_EQ(OpAbort, 1);
}

}  // namespace
