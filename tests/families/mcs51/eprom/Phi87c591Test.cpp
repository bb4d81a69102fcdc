// TPhi87c591x on the virtual programmer: the read by strobes, 64 samples to a
// reply, the signature samples at 30h, 31h, 60h, the security byte, the guard
// that ends the operation on a refused contact check, and a round trip.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/eprom/Phi87c591.h"

namespace {

// Owns one TPhi87c591x per test and releases it before the base teardown. StartOn always selects
// 87C591 and defaults to row 1.
class Phi87c591Test : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TPhi87c591x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  void StartOn(const std::string& params = "PHI87591 1") {
    SelectedDeviceName = "87C591";
    Start(*w, params, "PHILIPS: 87C591");
  }
  std::unique_ptr<TPhi87c591x> w;
};

TEST_F(Phi87c591Test, RegisteredUnderItsKeyWithItsFormDefaults) {
  ASSERT_TRUE(FamilyWindowBuilt("PHI87591"));
  TFamilyForm* form = FamilyWindowFor("PHI87591");
  ASSERT_NE(dynamic_cast<TPhi87c591x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 2);
  EXPECT_EQ(form->DeviceRowName(1), "1: 87c591");
  DestroyFamilyWindows();
  // The family windows are already destroyed, yet the fixture's own window still shows the form's
  // defaults: three boxes ticked, the fourth clear.
  EXPECT_EQ(w->windowTitle().toStdString(), "P87c591");
  EXPECT_EQ(w->Msg->text().toStdString(), "Info");
  EXPECT_TRUE(w->CheckBox1->isChecked());
  EXPECT_TRUE(w->CheckBox2->isChecked());
  EXPECT_TRUE(w->CheckBox3->isChecked());
  EXPECT_FALSE(w->CheckBox4->isChecked());
  EXPECT_EQ(w->CheckBox5->text().toStdString(), "No program");
}

TEST_F(Phi87c591Test, StartLevels) {
  StartOn();
  EXPECT_EQ(w->Edit7->text().toStdString(), "87C591");
  EXPECT_EQ(vp->VppMv(), 12500);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_TRUE(w->CheckBox7->isEnabled());
}

TEST_F(Phi87c591Test, StrobeReadStreamAndTheSixtyFourSampleReply) {
  auto chip = Insert(sim::P87c591Spec());
  // Each cell holds i*13+5 truncated to a byte, so neighbours differ. For example, cell 1 = 12h
  // and cell 20 = 265 - 256 = 09h.
  for (int i = 0; i < 0x4000; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 13 + 5);
  StartOn();
  // The last address is 3Fh and the buffer is zeroed up to 80h, so exactly one block of 64 is read
  // and byte 40h must stay 0.
  FileWin->SetLastAddress(0x3f);
  std::fill(DataBuffer, DataBuffer + 0x80, 0);
  w->ReadRom();
  const auto all = Trace();
  // One block: address 0, then 64 strobes each followed by the next low byte, one 64-byte reply.
  std::vector<std::string> block = {"10 00", "09 15", "09 16", "09 17", "09 18", "09 19", "09 1a", "09 0e", "09 0f"};
  // Each strobe is followed by the next low address, from 1 up to 64 ("10 40"). The block
  // therefore ends on an address past it, and then its single reply "07" follows.
  for (int i = 1; i <= 64; ++i) {
    char next[8];
    std::snprintf(next, sizeof next, "10 %02x", i);
    block.insert(block.end(), {"09 1c", "22", "08 1c", next});
  }
  block.push_back("07");
  const auto at = std::search(all.begin(), all.end(), block.begin(), block.end());
  ASSERT_NE(at, all.end()) << vp->TraceText();
  EXPECT_EQ(std::count(all.begin(), all.end(), "07"), 2);  // the block and the current check
  for (int i = 0; i < 64; ++i) ASSERT_EQ(DataBuffer[i], chip->cells[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(DataBuffer[0x40], 0);  // the read stops after the block at 0
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
}

TEST_F(Phi87c591Test, ReadStopsAfterTheBlockAtTheBufferWindowsEnd) {
  auto chip = Insert(sim::P87c591Spec());
  StartOn();
  FileWin->SetLastAddress(0x1f0);
  w->ReadRom();
  const auto all = Trace();
  // The current check and eight blocks up to 1C0h.
  EXPECT_EQ(std::count(all.begin(), all.end(), "07"), 9);
  // Eight blocks of 64 give 512 samples, one per "22".
  EXPECT_EQ(std::count(all.begin(), all.end(), "22"), 8 * 64);
}

TEST_F(Phi87c591Test, SignatureSamplesThirtyThirtyOneSixty) {
  Insert(sim::P87c591Spec());
  StartOn();
  w->IDClick();
  std::vector<std::string> samples;
  // Keeps only address writes and samples: each signature byte is one address followed by one
  // sample.
  for (const auto& c : Trace())
    if (c.rfind("10 ", 0) == 0 || c == "22") samples.push_back(c);
  EXPECT_EQ(samples, (std::vector<std::string>{"10 30", "22", "10 31", "22", "10 60", "22"}));
  EXPECT_EQ(w->Msg->text().toStdString(), "15,c7,c1");
}

TEST_F(Phi87c591Test, SecurityByteDecodesTheTwoBytes) {
  struct Case {
    // The cases show each bit moved on its own. For example, (00h,20h) gives 01h and (00h,38h)
    // gives 07h. The first byte's 80h gives 40h and its 40h gives 80h, so C0h with 01h gives E0h,
    // while C0h in the second byte gives 0.
    std::uint8_t first, second, want;
  } cases[] = {{0xC0, 0x01, 0xE0}, {0x00, 0x20, 0x01}, {0x00, 0x38, 0x07}, {0x80, 0x00, 0x40}, {0x40, 0x00, 0x80},
               {0x00, 0xC0, 0x00}};
  for (const Case& c : cases)
    EXPECT_EQ(TPhi87c591x::SecurityByte(c.first, c.second), c.want) << int(c.first) << "," << int(c.second);
}

TEST_F(Phi87c591Test, LockBitsAndReadSecu) {
  auto chip = Insert(sim::P87c591Spec());
  StartOn("PHI87591 1 #15,c7,c1,00");
  w->ReadIDClick();
  // Read secu reports the decoded byte, 00 before Security and 07 after.
  EXPECT_EQ(w->Msg->text().toStdString(), "Secrity=00");
  w->SecrityClick();
  EXPECT_EQ(chip->locks, 7);
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  w->ReadIDClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Secrity=07");
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
}

TEST_F(Phi87c591Test, WithoutPhilipsIdNoThirdBitButAWarning) {
  auto chip = Insert(sim::P87c591Spec());
  StartOn("PHI87591 1 #15,c7,c1,00");
  // With a signature entry but CheckBox7 clear, Security warns once and burns only two bits (3).
  // Without a signature entry there is no warning, and the result is still 3.
  w->CheckBox7->setChecked(false);
  dialogs.Clear();
  w->SecrityClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Warning of security!"});
  EXPECT_EQ(chip->locks, 3);
  vp->ClearSocket();
  chip = Insert(sim::P87c591Spec());
  StartOn("PHI87591 1");
  dialogs.Clear();
  w->SecrityClick();
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(chip->locks, 3);
}

TEST_F(Phi87c591Test, ARefusedContactCheckEndsEveryGuardedOperation) {
  Insert(sim::P87c591Spec());
  StartOn();
  // Pin detection against an emptied socket makes the contact check refuse.
  settings.detectPins = true;
  socket->Empty();
  Pattern(0x4000);
  for (auto handler : {&TPhi87c591x::ReadRom, &TPhi87c591x::BlankClick, &TPhi87c591x::VerifyClick,
                       &TPhi87c591x::WriteClick, &TPhi87c591x::SecrityClick}) {
    vp->ClearTrace();
    OpAbort = 0;
    dialogs.Clear();
    (w.get()->*handler)();
    EXPECT_EQ(OpAbort, 1);
    const auto all = Trace();
    // The contact measurement only: no supply, no pin of the chip's modes.
    EXPECT_EQ(std::count(all.begin(), all.end(), "0e 15 28 00"), 0) << vp->TraceText();
    EXPECT_EQ(std::count(all.begin(), all.end(), "0e 14 1f 00"), 0) << vp->TraceText();
    EXPECT_EQ(std::count(all.begin(), all.end(), "22"), 0);
  }
}

TEST_F(Phi87c591Test, VerifyAndProgramNeedTheBufferWindow) {
  Insert(sim::P87c591Spec());
  StartOn();
  CloseBufferWindows();
  dialogs.Clear();
  w->VerifyClick();
  w->WriteClick();
  // Verify and Program each show their own text when no buffer window is open, and neither sends a
  // single command.
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"必须打开文件才能执行操作！", "必须打开文件才能执行写操作！"}));
  EXPECT_TRUE(Trace().empty()) << vp->TraceText();
}

TEST_F(Phi87c591Test, RoundTripAndRunWithTheFormsDefaults) {
  new TMainForm;
  auto chip = Insert(sim::P87c591Spec());
  StartOn();
  Pattern(0x4000);
  vp->keepCommands = false;
  w->Button1Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved!");
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x4000));
  EXPECT_EQ(chip->locks, 0);  // Security is not ticked by default
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  // Reading back into a zeroed buffer matches the chip, and Blank on the programmed chip fails
  // with its own text.
  std::fill(DataBuffer, DataBuffer + 0x4000, 0);
  w->ReadRom();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x4000));
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Blank error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->unknownCount, 0);
}

}  // namespace
