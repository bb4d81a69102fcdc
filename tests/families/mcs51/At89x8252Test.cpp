// TAt89x8252x: its streams, the 10 KB row, the lock byte, and auto-run passes
// that wait for the next chip.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/At89x8252.h"
#include "families/mcs51/Mcs51WindowSupport.h"

namespace {

class At89x8252Test : public test::Mcs51WindowTest {
 protected:
  // The base fixture is set up before the window is made, and TearDown destroys the window before
  // the base is torn down, the reverse order.
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TAt89x8252x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  std::unique_ptr<TAt89x8252x> w;
};

TEST_F(At89x8252Test, PowerUpStream) {
  Start(*w, "AT89X8252 1");
  // The entry result is asserted first, so a failed entry stops the test rather than comparing a
  // partial stream.
  ASSERT_EQ(w->EnterProgramMode(), 1);
  // Join concatenates the lists in order, so the power-up commands must be followed directly by
  // the idle-pin stream.
  const auto expected = Join({{"0e 16 14 00", "09 14", "0e 13 32 00", "1b", "0e 12 00 00", "1b", "0e 12 78 00", "1b",
                               "0e 19 0f 00", "0e 15 28 00", "1b", "08 28", "0e 19 07 00", "0e 1a 12 00", "0e 1a 13 00",
                               "0e 17 13 00", "0e 14 00 00"},
                              IdlePins()});
  EXPECT_EQ(Trace(), expected);
}

TEST_F(At89x8252Test, EraseAndProgramByteStreams) {
  Start(*w, "AT89X8252 2");
  w->EraseClick();
  const auto erase = Trace();
  // After the last control of the erase's own set-up.
  const auto after = std::find(erase.rbegin(), erase.rend(), "0e 1a 13 00").base();
  ASSERT_NE(after, erase.begin());
  EXPECT_EQ(std::vector<std::string>(after, erase.end()),
            Join({{"08 1b", "09 1c", "08 0d", "09 10", "09 11", "0e 14 1f 00"},
                  CurrentCheck(),
                  {"09 1e", "1b", "08 1e", "1c"},
                  SupplyPinsOff()}));
  vp->ClearTrace();
  // A last address of 0 limits the write to the single byte 0x81, so the first "21 81" marks where
  // its byte stream begins.
  FileWin->SetLastAddress(0);
  DataBuffer[0] = 0x81;
  w->WriteClick();
  const auto all = Trace();
  auto first = std::find(all.begin(), all.end(), "21 81");
  ASSERT_NE(first, all.end());
  EXPECT_EQ(std::vector<std::string>(first, first + 8),
            (std::vector<std::string>{"21 81", "08 1c", "09 1e", "19", "08 1e", "1a", "1a", "09 1c"}));
}

TEST_F(At89x8252Test, SecurityWritesTheLockBytesOfTheChoice) {
  struct Case {
    int item;
    std::vector<std::string> bytes;
  } cases[] = {{0, {"21 7f"}}, {1, {"21 80", "21 40"}}, {2, {"21 80", "21 40", "21 20"}}};
  for (const Case& c : cases) {
    // Clearing the socket gives every case a fresh chip with no locks, so the later check on locks
    // only sees this pass.
    vp->ClearSocket();
    auto chip = Insert(sim::At89ls8252Spec());
    Start(*w, "AT89X8252 1");
    w->RadioGroup1->SetItemIndex(c.item);
    w->SecrityClick();
    std::vector<std::string> bytes;
    for (const auto& s : Trace())
      if (s.rfind("21 ", 0) == 0) bytes.push_back(s);
    EXPECT_EQ(bytes, c.bytes) << "item " << c.item;
    EXPECT_NE(chip->locks, 0);
    EXPECT_EQ(w->Msg->text().toStdString(), "OK");
    EXPECT_EQ(vp->VccPin(), 0);
  }
}

TEST_F(At89x8252Test, AFailedLockWriteIsReported) {
  auto chip = Insert(sim::At89ls8252Spec());
  Start(*w, "AT89X8252 1");
  // With the over-current fault set, the lock write must fail, leaving no locks and both supply
  // pins off.
  vp->faults.overCurrent = true;
  w->SecrityClick();
  EXPECT_EQ(chip->locks, 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Msg->text().toStdString(), "Out of current!");
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(At89x8252Test, TheTenKilobyteRowDrivesA13AndRoundTrips) {
  auto chip = Insert(sim::At89ls8252Spec(0x2800));
  Start(*w, "AT89X8252 1 #1e,72,ff,00", "ATMEL: AT89LS8252");
  vp->keepCommands = false;
  Pattern(0x2800, 11);
  w->WriteClick();
  // 0x27ff is 0x2800 minus 1, the last byte of the 10 KB row.
  EXPECT_EQ(chip->highestProgrammed, 0x27ff);
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x2800));
  EXPECT_EQ(vp->VppMv(), 4500);  // programming leaves VPP at 4.5 V
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  std::fill(DataBuffer, DataBuffer + 0x2800, 0);
  w->ReadRom();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x2800));
  w->EraseClick();
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Blank OK");
  // The 8 KB row stops at 1fffh.
  Start(*w, "AT89X8252 2");
  // Clearing the record leaves only this read's blocks, so the last one starting at 0x1f00 shows
  // the read ending at 1fffh.
  chip->blockReads.clear();
  w->ReadRom();
  EXPECT_EQ(chip->blockReads.back(), 0x1f00);
}

TEST_F(At89x8252Test, AutoRunWaitsForTheNextChipInsteadOfReworkingTheSameOne) {
  // The main form holds the pass counter read from Edit1 below.
  new TMainForm;
  auto chip = Insert(sim::At89ls8252Spec());
  Start(*w, "AT89X8252 2");
  FileWin->SetLastAddress(0xFF);
  Pattern(0x100);
  vp->keepCommands = false;
  settings.autoRun = true;
  // The three waits take these answers in order; the test expects two erases and a count of 2.
  settings.answers = {1, 1, 0};
  w->Button1Click();
  EXPECT_EQ(settings.waits, 3);
  EXPECT_EQ(settings.waitMask, 0xFFFFFFFFFFull);
  EXPECT_EQ(chip->erases, 2);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved");
}

}  // namespace
