// TV87c58x on the virtual programmer: its supply levels, the strobe at FFh
// that every read throws away, the signature samples, the lock bits the user
// ticks with their outcome, and a round trip.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/eprom/V87c58.h"

namespace {

// Owns one TV87c58x per test and releases it before the base teardown. StartOn defaults to row 2
// and the "OTHER: V87C58" entry.
class V87c58Test : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TV87c58x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  void StartOn(const std::string& params = "V87C58 2") {
    SelectedDeviceName = "V87C58";
    Start(*w, params, "OTHER: V87C58");
  }
  // Address writes and samples, in order.
  std::vector<std::string> Samples() const {
    std::vector<std::string> out;
    for (const auto& c : Trace())
      if (c.rfind("10 ", 0) == 0 || c == "22" || c == "07") out.push_back(c);
    return out;
  }
  std::unique_ptr<TV87c58x> w;
};

TEST_F(V87c58Test, RegisteredUnderItsKeyWithItsRows) {
  ASSERT_TRUE(FamilyWindowBuilt("V87C58"));
  TFamilyForm* form = FamilyWindowFor("V87C58");
  ASSERT_NE(dynamic_cast<TV87c58x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 3);
  EXPECT_EQ(form->DeviceRowName(2), "2: 87C58");
  DestroyFamilyWindows();
  EXPECT_EQ(w->windowTitle().toStdString(), "V87c54/8");
  // Labels are checked exactly as the form shows them.
  EXPECT_EQ(w->CheckBox2->text().toStdString(), "Pronram");
  EXPECT_EQ(w->ID->text().toStdString(), "   ID");
}

TEST_F(V87c58Test, StartLevelsEndAtTwelvePointSevenVolts) {
  Choose("V87C58 1", "OTHER: V87C54");
  w->StartSession();
  UsbFlush();
  auto all = vp->CommandTexts();
  const std::vector<std::string> levels = {"0e 16 14 00", "09 14", "0e 12 00 00", "1b",          "0e 12 2d 00", "1b",
                                           "0e 13 32 00", "1b",    "0e 12 00 00", "1b", "0e 12 7f 00", "1b"};
  // std::search demands this run as one contiguous stretch somewhere in the start stream. Its last
  // level is the one that leaves Vpp at 12700 mV.
  EXPECT_NE(std::search(all.begin(), all.end(), levels.begin(), levels.end()), all.end()) << vp->TraceText();
  EXPECT_EQ(vp->VppMv(), 12700);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(V87c58Test, SignatureThrowsTheFfSampleAway) {
  Insert(sim::V87c5xSpec(0x8000));
  StartOn();
  w->IDClick();
  // A sample at FFh opens the read and is dropped. Only 30h and 31h are kept, so the third ID byte
  // stays 0 and the message shows two bytes.
  EXPECT_EQ(Samples(), (std::vector<std::string>{"10 ff", "22", "10 30", "22", "10 31", "22", "07"}));
  EXPECT_EQ(w->Msg->text().toStdString(), "15,bd");
  EXPECT_EQ(ReadIdBytes[0], 0x15);
  EXPECT_EQ(ReadIdBytes[1], 0xBD);
  EXPECT_EQ(ReadIdBytes[2], 0);
}

TEST_F(V87c58Test, EveryReadOpensWithAStrobeAtFfhWhoseReplyIsDropped) {
  auto chip = Insert(sim::V87c5xSpec(0x8000));
  // Cells hold 40h+i, so cell 0 = 40h and cell 7Fh = BFh, and a shift of one would show at once.
  for (int i = 0; i < 0x80; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x40 + i);
  StartOn();
  FileWin->SetLastAddress(0x7f);
  w->ReadRom();
  auto samples = Samples();
  // The current check's reply, the dropped strobe, then two blocks of 64.
  ASSERT_GE(samples.size(), 4u);
  EXPECT_EQ((std::vector<std::string>(samples.begin(), samples.begin() + 4)),
            (std::vector<std::string>{"07", "10 ff", "22", "07"}));
  // The one dropped strobe plus 2*64 block samples gives 129.
  EXPECT_EQ(std::count(samples.begin(), samples.end(), "22"), 1 + 128);
  for (int i = 0; i < 0x80; ++i) ASSERT_EQ(DataBuffer[i], 0x40 + i) << i;
}

TEST_F(V87c58Test, SecurityProgramsTheTickedLockBitsAndReportsTheOutcome) {
  struct Case {
    bool lb1, lb2, lb3;
    int locks;
  } cases[] = {{true, false, false, 1}, {true, true, false, 3}, {true, true, true, 7}, {false, true, false, 2}};
  for (const Case& c : cases) {
    vp->ClearSocket();
    auto chip = Insert(sim::V87c5xSpec(0x8000));
    StartOn();
    w->CheckBox5->setChecked(c.lb1);
    w->CheckBox6->setChecked(c.lb2);
    w->CheckBox7->setChecked(c.lb3);
    w->SecrityClick();
    EXPECT_EQ(chip->locks, c.locks);
    EXPECT_EQ(w->Msg->text().toStdString(), "end");
    EXPECT_EQ(vp->VccPin(), 0);
    EXPECT_EQ(vp->VppPin(), 0);
  }
}

TEST_F(V87c58Test, ALockBitThatCannotBeWrittenEndsSecurityAsAFailure) {
  auto chip = Insert(sim::V87c5xSpec(0x8000));
  StartOn();
  w->CheckBox6->setChecked(true);
  // The over-current fault makes the one ticked bit fail. No bit lands, OpAbort is set, the
  // message names the current, and both pins end at 0.
  vp->faults.overCurrent = true;
  OpAbort = 0;
  w->SecrityClick();
  EXPECT_EQ(chip->locks, 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Msg->text().toStdString(), "Out of current!");
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(V87c58Test, LockBitPulseStream) {
  Insert(sim::V87c5xSpec(0x8000));
  StartOn();
  w->SecrityClick();  // lock bit 1 alone, the form's default
  const auto all = Trace();
  // With only the first lock bit ticked by default, this exact run must appear: levels, a current
  // check, one pulse pair, then the levels dropped.
  const std::vector<std::string> pulse = {"0e 12 00 00", "1b",    "0e 12 7f 00", "1b",          "0e 14 1f 00", "1a",
                                          "0e 1f 00 00", "07",    "09 1e",       "08 1e",       "1c",          "0e 14 00 00",
                                          "0e 15 00 00", "1b"};
  EXPECT_NE(std::search(all.begin(), all.end(), pulse.begin(), pulse.end()), all.end()) << vp->TraceText();
}

TEST_F(V87c58Test, RoundTripAndRunEndsWithOk) {
  new TMainForm;
  auto chip = Insert(sim::V87c5xSpec(0x8000));
  StartOn("V87C58 2 #15,bd,00,00");
  Pattern(0x8000);
  vp->keepCommands = false;
  w->Button1Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x8000));
  std::fill(DataBuffer, DataBuffer + 0x8000, 0);
  w->ReadRom();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x8000));
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  // Flipping bit 0 of byte 7FFEh makes Verify fail, and Edit6 shows that address as lower-case
  // hex.
  DataBuffer[0x7ffe] ^= 0x01;
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Error!!!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "7ffe");
  EXPECT_EQ(vp->unknownCount, 0);
}

}  // namespace
