// TP27sfx on the virtual programmer: it loads its own bitstream, its erase at
// 12 V on VPP and A9, its program of whole blocks with two 0x18 pauses per
// pulse, a current failure on a later block, and a round trip on an SST27SF512.
#include <QLineEdit>
#include <algorithm>
#include <random>

#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/memory/parallel/eprom/Sst27sf.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"

namespace {

class SST27sfTest : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    w = std::make_unique<TP27sfx>();
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  std::unique_ptr<TP27sfx> w;
};

// Sets over-current once the chip has been read back `reads` times.
class CurrentFailsAfterReads : public sim::SocketModel {
 public:
  explicit CurrentFailsAfterReads(int n) : reads(n) {}
  int reads;
  void OnCommand(sim::VirtualProgrammer& vp, const sim::Command& c) override {
    // The count drops only on Normal ReadBlock1K commands, since && stops at the first false test.
    // With n = 1 the first block read-back raises over-current. After that, reads goes below zero
    // and never equals zero again, so the fault is set once.
    if (c.kind == sim::Command::Normal && c.op() == BaseBits::ReadBlock1K && --reads == 0) vp.faults.overCurrent = true;
  }
};

TEST_F(SST27sfTest, TheDispatcherFindsTheWindowByItsKey) {
  ASSERT_NE(dynamic_cast<TP27sfx*>(FamilyWindowFor("SST27SF")), nullptr);
  DestroyFamilyWindows();
}

TEST_F(SST27sfTest, StartLoadsTheBaseBitstreamWhateverWasLoadedBefore) {
  LoadBitstream("ictest.bit");
  UsbFlush();
  // ictest.bit is loaded and flushed first, so another design is already in place. The count must
  // still rise by exactly one, so Start reloads its own bitstream anyway.
  const int loads = vp->loads;
  Start(*w, "SST27SF 2");
  EXPECT_EQ(vp->loads, loads + 1);
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/vela3100.bit");
  EXPECT_EQ(vp->VppMv(), 12000);
  EXPECT_EQ(w->Edit3->text().toStdString(), "ffff");
}

TEST_F(SST27sfTest, ABytePulseIsTwoShortPausesWithPgmLow) {
  Start(*w, "SST27SF 2");
  auto chip = test::InsertEprom(*vp, *w, 12000, 12000);
  std::fill(DataBuffer, DataBuffer + 0x400, 0x81);
  test::TypeFields(*w, 0, 0, 0x200);
  w->WriteClick();
  const auto all = vp->CommandTexts();
  // The seven texts must appear as one unbroken run in the trace: the data byte 0x81, the two 09
  // 1a lines, the two 18 pauses, then 08 1a and 28.
  const std::vector<std::string> byte = {"12 81", "09 1a", "09 1a", "18", "18", "08 1a", "28"};
  EXPECT_NE(std::search(all.begin(), all.end(), byte.begin(), byte.end()), all.end()) << vp->TraceText();
  // A length of 0x200 programs one whole block.
  EXPECT_EQ(chip->programmed, 0x400);
  EXPECT_EQ(chip->blockReads, std::vector<int>{0});
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
}

TEST_F(SST27sfTest, ACurrentFailureOnALaterBlockStopsTheProgram) {
  Start(*w, "SST27SF 2");
  auto chip = test::InsertEprom(*vp, *w, 12000, 12000);
  // The first ReadBlock1K raises over-current, so the first block's read-back is the one that
  // fails.
  vp->Insert(std::make_shared<CurrentFailsAfterReads>(1));
  std::fill(DataBuffer, DataBuffer + 0x10000, 0x00);
  // The checks below read only chip counters, globals and pins, so no history is kept for the 64
  // KB run.
  vp->KeepHistory(false);
  w->WriteClick();
  // Exactly 0x400 bytes means the first block was written in full and no byte of a second block
  // was.
  EXPECT_EQ(chip->programmed, 0x400);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(w->Message->text().toStdString(), "OK!");
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(SST27sfTest, EraseProgramVerifyReadRoundTripOnAnSst27sf512) {
  Start(*w, "SST27SF 2");
  auto chip = test::InsertEprom(*vp, *w, 12000, 12000);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_EQ(chip->cells[0xFFFF], 0xFF);
  // A fixed seed gives the same 64 KB image on every run.
  std::mt19937 random(5);
  std::vector<unsigned char> image(0x10000);
  for (auto& b : image) b = static_cast<unsigned char>(random());
  std::copy(image.begin(), image.end(), DataBuffer);
  vp->KeepHistory(false);
  w->CheckBox1->setChecked(true);
  w->CheckBox4->setChecked(true);
  // The cells are zeroed again, so the Button1Click run with CheckBox1 and CheckBox4 set starts
  // from a chip that is not blank.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), "Achieved!");
  EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->cells.begin()));
  // With the buffer cleared, only ReadClick can put the image back.
  std::fill(DataBuffer, DataBuffer + 0x10000, 0);
  w->ReadClick();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), DataBuffer));
}

}  // namespace
