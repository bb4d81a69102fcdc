// The 29F window's waits against a chip that takes time to write: after each
// byte the window leaves three fillers (90 us) before the next byte's command
// cycles, and after a chip erase thirty 100 ms pauses before anything else.
#include <algorithm>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "families/memory/parallel/Amd29f040.h"
#include "link/LinkGlobals.h"
#include "families/memory/parallel/ParallelWindowSupport.h"

namespace {

// Each test starts the window on row 1 with a JEDEC flash model inserted and history turned off,
// so that a whole-device run is checked through the chip's own counters.
class Amd29f040TimingTest : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    w = std::make_unique<TAMD29f040x>();
    vp->KeepHistory(false);
    Start(*w, "AMD29f040 1");
    chip = InsertFlash(*w);
    // Gives neighbouring bytes different values from i * 13 + 1. For example, byte 0 is 0x01 and
    // byte 1 is 0x0E, which is the "file=0e" at offset 000001 in the lost-byte test.
    for (int i = 0; i < 0x8000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 13 + 1);
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  std::unique_ptr<TAMD29f040x> w;
  std::shared_ptr<sim::JedecFlash> chip;
};

TEST_F(Amd29f040TimingTest, ACycleWithinTheWindowsWaitsProgramsEveryByte) {
  // A program time of 80 us fits inside the window's 90 us wait. An erase time of 2.9 s fits
  // inside thirty 100 ms pauses (3 s).
  chip->programUs = 80;
  chip->eraseUs = 2'900'000;
  // Zeroed cells make a skipped or unfinished erase visible to the blank check.
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  w->BlankClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 0);
  // One cycle per byte written plus one more, and the erase is the only other command run here.
  EXPECT_EQ(chip->cycle.started, 0x8000 + 1);
  EXPECT_EQ(chip->cycle.ignoredWrites, 0);
  EXPECT_EQ(chip->cycle.busyReads, 0);
}

TEST_F(Amd29f040TimingTest, AByteProgramLongerThanTheWindowWaitsLosesBytesAndVerifyFails) {
  // At 120 us, byte 0 still keeps the chip busy when byte 1's command cycles arrive, so byte 1 is
  // ignored and left at 0xff.
  chip->programUs = 120;
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!") << "the window does not poll";
  EXPECT_GT(chip->cycle.ignoredWrites, 0);
  w->VerifyClick();
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Message->text().toStdString(), "000001:Error of (file=0e,device=ff)");
}

TEST_F(Amd29f040TimingTest, AnEraseLongerThanTheWindowsWaitFailsTheBlankCheck) {
  // At 3.5 s the erase runs past the 3 s of pauses, so Erase itself still reports "OK".
  chip->eraseUs = 3'500'000;
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  w->EraseClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  w->BlankClick();
  EXPECT_NE(w->Message->text().toStdString(), "OK") << "the blank check reads the polling pattern";
  EXPECT_GT(chip->cycle.busyReads, 0);
}

}  // namespace
