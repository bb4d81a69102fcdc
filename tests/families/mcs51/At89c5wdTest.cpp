// TAt89c5xwd: the row from the entry's parameters, its streams, the lock-bit
// judgement of erase and security, and a round trip.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/At89c5wd.h"
#include "families/mcs51/Mcs51WindowSupport.h"

namespace {

// Fixture for the TAt89c5xwd window, set up and torn down in the same order as the TAt89c5x
// fixture.
class At89c5wdTest : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TAt89c5xwd>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  static std::vector<std::string> PowerUp() {
    // The power-up selects VCC supply value 00 and then 28, each followed by a "1b" wait, with a
    // pin low/high pair on 28 in between, before the mode and idle pins.
    return Join({{"0e 15 00 00", "1b", "09 28", "0e 15 28 00", "1b", "08 28", "0e 19 07 00", "0e 1a 12 00",
                  "0e 1a 13 00", "0e 17 13 00", "0e 14 00 00"},
                 IdlePins()});
  }
  std::unique_ptr<TAt89c5xwd> w;
};

TEST_F(At89c5wdTest, RowZeroIsTheDeviceAndTakesItsSizeFromTheEntry) {
  // Row 0 is the device row, and its size comes from the entry: fla=20480 is 0x5000 bytes, so both
  // the row and the buffer window end at 0x4fff. otp=1 disables Erase and CheckBox1. Unlike
  // TAt89c5x, the first device row is 0.
  Start(*w, "P89C5WD 0 fla=20480 otp=1", "ATMEL: AT89C55WD");
  EXPECT_EQ(w->CurrentRow(), 0);
  EXPECT_EQ(w->Row().LastAddress, 0x4fff);
  EXPECT_EQ(FileWin->LastAddress, 0x4fff);
  EXPECT_FALSE(w->Erase->isEnabled());
  EXPECT_FALSE(w->CheckBox1->isEnabled());
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/vela3100.bit");
  EXPECT_EQ(w->FirstDeviceRow(), 0);
}

TEST_F(At89c5wdTest, AnEntryWithoutTheCodeSizeIsRefused) {
  // The fla value can be missing, zero or 99999, and each is refused. No row is chosen, the
  // message names "fla=", and Read and Program then send no command at all.
  for (const char* params : {"P89C5WD 0", "P89C5WD 0 fla=0", "P89C5WD 0 fla=99999"}) {
    Choose(params, "ATMEL: AT89C55WD");
    w->StartSession();
    EXPECT_EQ(w->CurrentRow(), -1) << params;
    EXPECT_NE(w->Msg->text().toStdString().find("fla="), std::string::npos) << params;
    vp->ClearTrace();
    w->ReadRom();
    w->WriteClick();
    EXPECT_TRUE(Trace().empty()) << params;
  }
}

TEST_F(At89c5wdTest, PowerUpStream) {
  Start(*w, "P89C5WD 0 fla=20480");
  ASSERT_EQ(w->EnterProgramMode(), 1);
  EXPECT_EQ(Trace(), PowerUp());
}

TEST_F(At89c5wdTest, EraseCyclesAndLockBitStreams) {
  Start(*w, "P89C5WD 0 fla=20480");
  w->EraseClick();
  const auto erase = Trace();
  const std::vector<std::string> cycle = {"0e 12 00 00", "1b", "0e 12 78 00", "1b", "08 28", "0e 20 28 00", "1b",
                                          "1b", "0e 14 1f 00", "09 1e", "08 1e", "1c", "1c", "0e 18 1f 00",
                                          "0e 12 00 00", "1b", "0e 12 78 00", "1b", "0e 20 00 00", "1b"};
  // The three commands before the "08 0d" match and the two after it form the erase mode. The two
  // erase cycles follow immediately after them, back to back.
  const auto mode = std::find(erase.begin(), erase.end(), "08 0d");  // P3.3 high: the erase mode is set
  ASSERT_NE(mode, erase.end());
  EXPECT_EQ(std::vector<std::string>(mode - 3, mode + 3), (std::vector<std::string>{"0e 19 0f 00", "08 1b", "09 1c",
                                                                                      "08 0d", "09 10", "09 11"}));
  // The iterator mode + 3 is the first command after the mode pins, so the next 2 * cycle.size()
  // commands must be the cycle twice over.
  EXPECT_EQ(std::vector<std::string>(mode + 3, mode + 3 + 2 * static_cast<long>(cycle.size())), Join({cycle, cycle}));

  vp->ClearTrace();
  // Item 0 writes one lock bit. Its pulse is the ten commands starting at the first "08 1c",
  // ending with "0e 14 00 00".
  w->RadioGroup1->SetItemIndex(0);
  w->SecrityClick();
  const auto lock = Trace();
  const auto first = std::find(lock.begin(), lock.end(), "08 1c");
  ASSERT_NE(first, lock.end());
  EXPECT_EQ(std::vector<std::string>(first, first + 10),
            (std::vector<std::string>{"08 1c", "08 10", "08 11", "0e 14 1f 00", "1b", "09 1e", "19", "08 1e", "1b",
                                      "0e 14 00 00"}));
}

TEST_F(At89c5wdTest, ProgramByteStrobe) {
  Start(*w, "P89C5WD 0 fla=20480");
  FileWin->SetLastAddress(0);
  DataBuffer[0] = 0xA5;
  // With speed item 1, the data byte is followed by four "19" waits after the strobe, before "09
  // 1c".
  w->Speed->SetItemIndex(1);
  w->WriteClick();
  const auto all = Trace();
  auto first = std::find(all.begin(), all.end(), "21 a5");
  ASSERT_NE(first, all.end());
  EXPECT_EQ(std::vector<std::string>(first, first + 10),
            (std::vector<std::string>{"21 a5", "08 1c", "09 1e", "19", "08 1e", "19", "19", "19", "19", "09 1c"}));
}

TEST_F(At89c5wdTest, EraseChecksTheContactsFirstAndReadsTheLockBitsBack) {
  auto chip = Insert(sim::At89c55wdSpec());
  chip->cells[5] = 0;
  // Cell 5 is programmed and two lock bits are set, and the erase must clear both.
  chip->locks = 3;
  settings.detectPins = true;
  Start(*w, "P89C5WD 0 fla=20480");
  w->EraseClick();
  const auto all = Trace();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), "0a 1d 86") << "the erase did not open with the contact check";
  // Each erase cycle carries exactly one "0e 20 28 00", so a count of two means two cycles.
  EXPECT_EQ(std::count(all.begin(), all.end(), "0e 20 28 00"), 2);  // two erase cycles
  EXPECT_EQ(chip->erases, 2);
  EXPECT_EQ(chip->locks, 0);
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 0);

  // No chip: the erase stops before any high voltage reaches the socket.
  socket->Empty();
  vp->ClearTrace();
  w->EraseClick();
  const auto refused = Trace();
  EXPECT_EQ(std::count(refused.begin(), refused.end(), "0e 20 28 00"), 0);
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(At89c5wdTest, ARefusedLockBitReadIsNoSuccess) {
  Insert(sim::At89c55wdSpec());
  settings.detectPins = true;
  Start(*w, "P89C5WD 0 fla=20480");
  // The chip is pulled out between the erase cycles and the read-back.
  int measurements = 0;
  // The third measurement empties the socket. That is after the opening contact check and the
  // erase cycles, and before the lock bits are read back.
  socket->beforeMeasure = [&](sim::ContactSocket& s) {
    if (++measurements == 3) s.Empty();
  };
  w->EraseClick();
  // A read-back that is refused reports "Error!" and aborts rather than "OK".
  EXPECT_EQ(w->Msg->text().toStdString(), "Error!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(At89c5wdTest, SecurityJudgesByTheLockBitsReadBack) {
  auto chip = Insert(sim::At89c55wdSpec());
  Start(*w, "P89C5WD 0 fla=20480");
  w->IDClick();  // RST high and PSEN low for the lock-bit modes
  // Item 1 sets two lock bits (mask 3), and the window reports "OK" from the bits it reads back.
  w->RadioGroup1->SetItemIndex(1);
  w->SecrityClick();
  EXPECT_EQ(chip->locks, 3);
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 0);
  // The blank check then reports "Not blank device!" and aborts.
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Not blank device!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(At89c5wdTest, RoundTripAndASingleRunCountsItsChip) {
  auto chip = Insert(sim::At89c55wdSpec());
  Start(*w, "P89C5WD 0 fla=20480");
  vp->keepCommands = false;
  // All 0x5000 bytes are written, verified and read back into a cleared buffer.
  Pattern(0x5000, 3);
  w->WriteClick();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x5000));
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  std::fill(DataBuffer, DataBuffer + 0x5000, 0);
  w->ReadRom();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x5000));
  w->IDClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "MFG = 1e,55,ff");

  // One Run, auto-run off: the good chip is counted.
  new TMainForm;
  // A single Run without auto-run says "Achieved" (with no "!"), counts one chip, and leaves two
  // lock bits set.
  w->Button1Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_EQ(chip->locks, 3);
}

TEST_F(At89c5wdTest, VerifyTextNamesFileAndDeviceBytes) {
  auto chip = Insert(sim::At89c55wdSpec());
  // fla=4096 limits the device to 0x1000 bytes. The verify text gives the address in four hex
  // digits and both bytes in lowercase.
  Start(*w, "P89C5WD 0 fla=4096");
  std::fill(DataBuffer, DataBuffer + 0x1000, 0xFF);
  chip->cells[0x123] = 0x5A;
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "0123:Error at file=ff,device=5a");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
}

}  // namespace
