// TAt89s5x1: its designs per package, its streams, the current check with
// VPP on, and a round trip.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/mcs51/At89s5x.h"
#include "families/mcs51/Mcs51WindowSupport.h"

namespace {

// Fixture for the TAt89s5x1 window, set up and torn down like the other fixtures here.
class At89s5xTest : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TAt89s5x1>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  std::unique_ptr<TAt89s5x1> w;
};

TEST_F(At89s5xTest, EveryOperationWorksOnTheChosenPackagesDesign) {
  Insert(sim::At89s5xSpec(0x2000));
  // Row 2 with a "*P44" title loads p51plcc44.bit and puts VCC on pin 42.
  Start(*w, "AT89S5X 2", "ATMEL: AT89S52*P44");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/p51plcc44.bit");
  EXPECT_EQ(SocketVccPin, 42);
  // Another window's design in the FPGA: the next operation loads this one's again.
  LoadBitstream("vela3100.bit");
  w->IDClick();
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/p51plcc44.bit");
  Start(*w, "AT89S5X 2", "ATMEL: AT89S52");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/p51dip40.bit");
}

TEST_F(At89s5xTest, PowerUpStream) {
  Start(*w, "AT89S5X 2");
  ASSERT_EQ(w->EnterProgramMode(), 1);
  // The power-up sets "0e 13 32 00" and supply value 00 twice, each followed by a "1b" wait, plus
  // a "1c" wait. Only then does it select VCC value 28.
  const auto expected = Join({{"0e 16 14 00", "09 14", "0e 13 32 00", "1b", "0e 12 00 00", "1b", "0e 12 00 00", "1b",
                               "1c", "0e 15 28 00", "1b", "08 28", "0e 19 07 00", "0e 1a 12 00", "0e 1a 13 00",
                               "0e 17 13 00", "0e 14 00 00"},
                              IdlePins()});
  EXPECT_EQ(Trace(), expected);
}

TEST_F(At89s5xTest, ProgramChecksTheCurrentOnceVppIsOn) {
  auto chip = Insert(sim::At89s5xSpec(0x2000));
  Start(*w, "AT89S5X 2");
  FileWin->SetLastAddress(0);
  DataBuffer[0] = 0x3C;
  w->WriteClick();
  const auto all = Trace();
  // The current check must come immediately after the first "0e 14 1f 00".
  auto vpp = std::find(all.begin(), all.end(), "0e 14 1f 00");
  ASSERT_NE(vpp, all.end());
  EXPECT_EQ(std::vector<std::string>(vpp + 1, vpp + 4), CurrentCheck());
  auto first = std::find(all.begin(), all.end(), "21 3c");
  ASSERT_NE(first, all.end());
  // The byte strobe here has a single "19" between the pin toggles, unlike the four that
  // TAt89c5xwd uses.
  EXPECT_EQ(std::vector<std::string>(first, first + 7),
            (std::vector<std::string>{"21 3c", "08 1c", "09 1e", "19", "08 1e", "19", "09 1c"}));
  EXPECT_EQ(chip->cells[0], 0x3C);

  vp->faults.overCurrent = true;
  // The counter is reset so that the next check refers only to the second write.
  chip->programmed = 0;
  w->WriteClick();
  // With the over-current fault set, that write programs nothing, aborts, and leaves VPP off.
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(At89s5xTest, EraseStream) {
  auto chip = Insert(sim::At89s5xSpec(0x2000));
  chip->cells[9] = 0;
  Start(*w, "AT89S5X 2");
  w->EraseClick();
  const auto all = Trace();
  auto vpp = std::find(all.begin(), all.end(), "0e 14 1f 00");
  ASSERT_NE(vpp, all.end());
  // After VPP-on and the current check, erase gives one pulse with four "1c" waits, cycles the VCC
  // supply, then gives a second pulse with two "1c" waits.
  const std::vector<std::string> pulses = Join({CurrentCheck(),
                                                {"09 1e", "08 1e", "1c", "1c", "1c", "1c", "0e 15 00 00", "1b",
                                                 "0e 15 28 00", "1b", "08 28", "09 1e", "08 1e", "1c", "1c"}});
  EXPECT_EQ(std::vector<std::string>(vpp + 1, vpp + 1 + static_cast<long>(pulses.size())), pulses);
  EXPECT_EQ(chip->erases, 2);
  // The programmed cell 9 reads FF again after the two erases, and VPP ends at 0 mV.
  EXPECT_EQ(chip->cells[9], 0xFF);
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  EXPECT_EQ(vp->VppMv(), 0);
}

TEST_F(At89s5xTest, LockBitStreamChecksTheCurrentWithVppOn) {
  Start(*w, "AT89S5X 2");
  w->RadioGroup1->SetItemIndex(1);
  w->SecrityClick();
  const auto all = Trace();
  // The second lock bit's mode pins, then VPP-on and the current check, then its pulse and VPP
  // off. The sequence may sit anywhere in the trace.
  const std::vector<std::string> bit2 = Join({{"08 1c", "09 10", "09 11", "0e 14 1f 00"},
                                              CurrentCheck(),
                                              {"1b", "09 1e", "19", "08 1e", "1b", "0e 14 00 00"}});
  const auto at = std::search(all.begin(), all.end(), bit2.begin(), bit2.end());
  EXPECT_NE(at, all.end()) << vp->TraceText();
}

TEST_F(At89s5xTest, SecurityItemZeroSetsLockBitOneAndSaysNoSecurity) {
  auto chip = Insert(sim::At89s5xSpec(0x2000));
  Start(*w, "AT89S5X 2");
  w->RadioGroup1->SetItemIndex(0);
  // OpAbort is preset to 1 to show that item 0 leaves it set. Item 0 still writes lock bit 1 but
  // warns "Note:No security!", while item 2 writes all three and clears OpAbort.
  OpAbort = 1;
  w->SecrityClick();
  EXPECT_EQ(chip->locks, 1);
  EXPECT_EQ(w->Msg->text().toStdString(), "Note:No security!");
  EXPECT_EQ(OpAbort, 1);
  w->RadioGroup1->SetItemIndex(2);
  w->SecrityClick();
  EXPECT_EQ(chip->locks, 7);
  EXPECT_EQ(w->Msg->text().toStdString(), "end");
  EXPECT_EQ(OpAbort, 0);
}

TEST_F(At89s5xTest, RoundTripWithRun) {
  auto chip = Insert(sim::At89s5xSpec(0x2000));
  Start(*w, "AT89S5X 2", "ATMEL: AT89S52");
  vp->keepCommands = false;
  Pattern(0x2000, 5);
  w->WriteClick();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x2000));
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  std::fill(DataBuffer, DataBuffer + 0x2000, 0);
  w->ReadRom();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x2000));
  w->IDClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "ID= 1e,52,06");
  // Flipping bit 4 of one cell makes verify fail with "Error!!!" and that cell's address. A later
  // Run programs the cell back to match the buffer and sets two lock bits.
  chip->cells[0x1234] ^= 0x10;
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Error!!!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "1234");
  w->Button1Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved!");
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x2000));
  EXPECT_EQ(chip->locks, 3);
}

}  // namespace
