// TPW785x on the virtual programmer: the configuration byte and the seeds by
// row kind, the seed edits' refusal, the 14 V erase, the read by strobes,
// the package's contact mask, the signature refusal, and round trips.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/kit/FamilyWindow.h"
#include "families/mcs51/Mcs51WindowSupport.h"
#include "families/mcs51/Pw7851.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/W78Chip.h"

namespace {

class PW7851Test : public test::Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    w = std::make_unique<TPW785x>();
  }
  void TearDown() override {
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // Hands size, the seed flag and the 44-pin flag to the W78 model and places it on the programmer
  // with sim::Place.
  std::shared_ptr<sim::W78e5xChip> InsertW78(int size, bool seeds, bool plcc44 = false) {
    auto chip = std::make_shared<sim::W78e5xChip>(size, seeds, plcc44);
    sim::Place(*vp, chip);
    return chip;
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  std::unique_ptr<TPW785x> w;
};

TEST_F(PW7851Test, RegisteredWithItsRows) {
  ASSERT_TRUE(FamilyWindowBuilt("W7851"));
  TFamilyForm* form = FamilyWindowFor("W7851");
  ASSERT_NE(dynamic_cast<TPW785x*>(form), nullptr);
  // The dispatcher's window lists 13 rows. DestroyFamilyWindows then releases it, and only the
  // fixture's own window is checked after that.
  EXPECT_EQ(form->DeviceRowCount(), 13);
  EXPECT_EQ(form->DeviceRowName(10), "10: W78E516B  (6");
  DestroyFamilyWindows();
  EXPECT_EQ(w->windowTitle().toStdString(), "PW785x");
  EXPECT_EQ(w->Edit1->text().toStdString(), "ff");
}

// The configuration byte and the seeds as each kind of row writes them.
TEST_F(PW7851Test, ConfigurationAndSeedsByRowKind) {
  // `row` picks the device row, `fullOsc` sets CheckBox9 and `seed0` goes into Edit1. Rows 9 and
  // 12 with everything ticked write 0xF8. Unticking CheckBox9 clears the top bit, giving 0x78. Row
  // 12 keeps only the low byte of "1A5", so seed 0xA5, while the message still shows "1a5".
  struct Case {
    const char* name;
    int row;
    bool fullOsc;
    const char* seed0;
    std::uint8_t config;
    std::array<std::uint8_t, 2> seeds;
    const char* shown;
  } cases[] = {
      {"W78E58: Encryption and Full osc disabled", 4, true, "ff", 0xFC, {0xFF, 0xFF}, "fc,ff,ff"},
      {"W78E58B, every box ticked", 9, true, "ff", 0xF8, {0xFF, 0xFF}, "f8,ff,ff"},
      {"W78E58B, Full osc unticked", 9, false, "ff", 0x78, {0xFF, 0xFF}, "78,ff,ff"},
      {"W77E58 with seeds", 12, true, "1A5", 0xF8, {0xA5, 0x3C}, "f8,1a5,3c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on a fresh chip, so the configuration from the previous case cannot carry
    // over.
    vp->ClearSocket();
    auto chip = InsertW78(0x8000, true);
    Start(*w, "W7851 " + std::to_string(c.row), "WINBOND: W78E58");
    w->CheckBox9->setChecked(c.fullOsc);
    w->Edit1->setText(c.seed0);
    w->Edit2->setText("3c");
    w->SecrityClick();
    EXPECT_EQ(chip->config, c.config);
    EXPECT_EQ(chip->seeds, c.seeds);
    EXPECT_EQ(Text(), c.shown);
    EXPECT_EQ(vp->VccPin(), 0);
    // The seeds after the configuration byte, FFFEh first.
    const auto all = Trace();
    const auto ff = std::find(all.begin(), all.end(), "10 ff");
    const auto fe = std::find(all.begin(), all.end(), "10 fe");
    const auto fd = std::find(all.begin(), all.end(), "10 fd");
    ASSERT_NE(ff, all.end());
    // Only the seed row sends "10 fe" and "10 fd"; the other rows send "10 ff" alone.
    if (c.row == 12) {
      EXPECT_TRUE(ff < fe && fe < fd);
    } else {
      EXPECT_EQ(fe, all.end());
    }
    w->Edit1->setText("ff");
  }
}

TEST_F(PW7851Test, ASeedThatIsNoHexNumberIsRefusedBeforeAnythingIsWritten) {
  auto chip = InsertW78(0x8000, true);
  Start(*w, "W7851 12", "WINBOND: W77E58");
  // "zz" is not hex and "80000000" is refused as well. Resetting OpAbort before each click ties
  // its value of 1 to that click, and the configuration byte stays 0xFF.
  for (const char* bad : {"zz", "80000000"}) {
    SCOPED_TRACE(bad);
    w->Edit2->setText(bad);
    OpAbort = 0;
    w->SecrityClick();
    EXPECT_EQ(Text(), BadHexText);
    EXPECT_EQ(OpAbort, 1);
    EXPECT_EQ(chip->programmed, 0);
    EXPECT_EQ(chip->config, 0xFF);
  }
}

TEST_F(PW7851Test, EraseAtFourteenVoltsThenTwelvePointFiveAgain) {
  auto chip = InsertW78(0x8000, false);
  chip->cells[0x1234] = 0;
  chip->config = 0xF8;
  Start(*w, "W7851 4", "WINBOND: W78E58");
  w->EraseClick();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[0x1234], 0xFF);
  EXPECT_EQ(chip->config, 0xFF);
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(OpAbort, 0);
  const auto all = Trace();
  // The erase pulse: "09 10", a wait, "08 10", a wait.
  const std::vector<std::string> pulse = {"09 10", "1c", "08 10", "1c"};
  const auto at14 = std::find(all.begin(), all.end(), "0e 12 8c 00");
  const auto at = std::search(all.begin(), all.end(), pulse.begin(), pulse.end());
  ASSERT_NE(at14, all.end()) << vp->TraceText();
  ASSERT_NE(at, all.end()) << vp->TraceText();
  // The "0e 12 8c 00" setting must come before the pulse and "0e 12 7d 00" after it; Vpp ends at
  // 12500 mV.
  EXPECT_LT(at14, at);
  EXPECT_NE(std::find(at, all.end(), "0e 12 7d 00"), all.end());
  EXPECT_EQ(vp->VppMv(), 12500);
}

TEST_F(PW7851Test, ReadsByStrobes64ToAReply) {
  auto chip = InsertW78(0x1000, false);
  // Cells hold i ^ (i >> 8), so each byte read can be checked against its address.
  for (int i = 0; i < 0x1000; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i ^ (i >> 8));
  Start(*w, "W7851 1", "WINBOND: W78E51");
  // A last address of 0x7F reads 128 bytes, which is two replies of 64 samples.
  FileWin->SetLastAddress(0x7f);
  w->ReadRom();
  EXPECT_EQ(Text(), "OK");
  for (int i = 0; i < 0x80; ++i) ASSERT_EQ(DataBuffer[i], static_cast<std::uint8_t>(i ^ (i >> 8))) << i;
  // Each strobe: P3.3 high, P3.7 low, P3.3 low, the sample, P3.7 high.
  const auto all = Trace();
  const std::vector<std::string> strobe = {"08 0d", "09 11", "09 0d", "22", "08 11"};
  EXPECT_NE(std::search(all.begin(), all.end(), strobe.begin(), strobe.end()), all.end());
  int samples = 0;
  std::vector<int> perReply;
  for (const auto& c : all) {
    if (c == "22") ++samples;
    // A "07" closes a group only if samples came before it, so "07" entries with no preceding "22"
    // add no entry.
    if (c == "07" && samples) perReply.push_back(samples), samples = 0;
  }
  EXPECT_EQ(perReply, (std::vector<int>{64, 64}));
}

TEST_F(PW7851Test, AutoRunWaitsOnThePackagesContactMask) {
  new TMainForm;
  auto chip = InsertW78(0x8000, true, true);
  Start(*w, "W7851 12", "WINBOND: W77E58*P44");
  EXPECT_EQ(SocketVccPin, 42);
  Pattern(0x8000);
  w->Edit1->setText("12");
  w->Edit2->setText("34");
  vp->keepCommands = false;
  settings.autoRun = true;
  settings.answers = {1, 0};
  w->Button1Click();
  EXPECT_EQ(settings.waits, 2);
  // This exact contact mask for the 44-pin package is what the auto-run wait looked for.
  EXPECT_EQ(settings.waitMask, 0xFF7FEFFDFFull);
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x8000));
  EXPECT_EQ(chip->config, 0xF8);
  // Edit1 and Edit2 are hex texts, so "12" and "34" become seeds 0x12 and 0x34.
  EXPECT_EQ(chip->seeds, (std::array<std::uint8_t, 2>{0x12, 0x34}));
  std::fill(DataBuffer, DataBuffer + 0x8000, 0);
  settings.autoRun = false;
  w->ReadRom();
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0x8000));
  EXPECT_EQ(vp->unknownCount, 0);
}

TEST_F(PW7851Test, RoundTripOfA64KPartKeepsTheConfigurationByteOutOfTheCode) {
  new TMainForm;
  auto chip = InsertW78(0xFFFF, false);
  Start(*w, "W7851 10", "WINBOND: W78E516B");
  // On the 64K row the code ends at 0xFFFE, so only 0xFFFF bytes are compared, and the
  // configuration byte is written as its own value, 0xF8.
  EXPECT_EQ(w->RowLastAddress(), 0xFFFE);
  Pattern(0x10000);
  vp->keepCommands = false;
  w->Button1Click();
  EXPECT_EQ(Text(), "OK");
  EXPECT_TRUE(CellsMatchBuffer(*chip, 0xFFFF));
  EXPECT_EQ(chip->config, 0xF8);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

TEST_F(PW7851Test, NoToTheSignatureQuestionEndsTheRunPassUncounted) {
  new TMainForm;
  auto chip = InsertW78(0x1000, false);
  chip->id = {0x11, 0x22};
  // The "#da,58,00,00" suffix makes Choose expect da,58 as the ID, while the chip answers 11,22,
  // so the guard asks its question.
  Start(*w, "W7851 1 #da,58,00,00", "WINBOND: W78E51");
  w->CheckBox1->setChecked(false);
  w->CheckBox2->setChecked(false);
  Pattern(0x1000);
  // Answering No ends the pass before anything is written, and Edit1 keeps its count at "0".
  dialogs.answers = {platform::mrNo};
  w->Button1Click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad type,continue?"});
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(chip->config, 0xFF);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(PW7851Test, ProgrammingNeedsTwelvePointFiveVoltsOnEa) {
  auto chip = InsertW78(0x1000, false);
  Start(*w, "W7851 1", "WINBOND: W78E51");
  Pattern(0x1000);
  w->WriteClick();
  ASSERT_TRUE(CellsMatchBuffer(*chip, 0x1000));
  // The cells are reset to erased after the normal write has succeeded, so any cell this step
  // changes would show.
  chip->cells.assign(chip->cells.size(), 0xFF);
  w->EnterProgramMode();
  // Repeats the window's byte step by hand with Vpp at 12000 mV instead. The cell stays 0xFF and
  // the chip's `refused` count rises.
  Ep3->SetVpp(12000);
  Ep3->SetBusMode(15);
  Ep3->PinHigh(17);
  Ep3->PinHigh(16);
  Ep3->SelectVppPin(SocketVppPin);
  w->SetAddress(0x10);
  // The window's byte step at 12 V: the cell stays erased.
  UsbPut2(Mcs51Bits::DataOut, 0x42);
  Ep3->PinLow(16);
  for (int i = 0; i < 3; ++i) Ep3->Pause100us();
  Ep3->PinHigh(16);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0xFF);
  EXPECT_GT(chip->refused, 0);
}

}  // namespace
