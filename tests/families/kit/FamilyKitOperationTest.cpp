// The kit's operation scope and Run table on the virtual programmer: failed
// bulk writes, supplies on every way out, the window's own bitstream, the Run
// table's stop points, hooks and count rules, and auto-run without a mask.
#include <QCheckBox>
#include <QLineEdit>
#include <utility>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "families/kit/FamilyWindow.h"
#include "families/memory/parallel/Amd29f040.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "protocol/CommandBytes.h"
#include "sim/core/ContactSocket.h"

namespace {

// Unplugs the programmer once it has seen `count` commands with the op byte:
// the transfer that carries that command is the last to arrive.
class UnplugAfter : public sim::SocketModel {
 public:
  UnplugAfter(std::uint8_t op, int count) : op_(op), left_(count) {}
  void OnCommand(sim::VirtualProgrammer& vp, const sim::Command& c) override {
    if (c.kind == sim::Command::Normal && !c.bytes.empty() && c.bytes[0] == op_ && --left_ == 0) vp.faults.detached = true;
  }

 private:
  std::uint8_t op_;
  int left_;
};

class KitOperationTest : public test::ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    w = std::make_unique<TAMD29f040x>();
    Start(*w, "AMD29f040 5");
    chip = InsertFlash(*w);
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  std::unique_ptr<TAMD29f040x> w;
  std::shared_ptr<sim::JedecFlash> chip;
};

// --- a failed bulk write fails the operation ------------------------------------------------

struct UnplugCase {
  const char* name;
  std::uint8_t op;  // the command after which the cable goes
  int count;
  void (TAMD29f040x::*handler)();
  const char* failure;
};

class UnpluggedPartWay : public KitOperationTest, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UnpluggedPartWay, EndsWithAFailureNeverOk) {
  const UnplugCase& c = GetParam();
  vp->Insert(std::make_shared<UnplugAfter>(c.op, c.count));
  OpAbort = 0;
  (w.get()->*c.handler)();
  EXPECT_EQ(w->Message->text().toStdString(), c.failure);
  EXPECT_EQ(OpAbort, 1);
}

// The Read's block reads come back empty as well: the lost reply is what it
// says, as for a box that went silent.
INSTANTIATE_TEST_SUITE_P(
    Kit, UnpluggedPartWay,
    ::testing::Values(UnplugCase{"Program", BaseBits::WriteStrobe, 100, &TAMD29f040x::WriteClick, WriteFailedText},
                      UnplugCase{"Erase", BaseBits::Cycle5555, 1, &TAMD29f040x::EraseClick, WriteFailedText},
                      UnplugCase{"Read", BaseBits::ReadBlock1K, 3, &TAMD29f040x::ReadClick, ShortReadText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitOperationTest, ProgramStopsSendingOnceAWriteFailed) {
  vp->Insert(std::make_shared<UnplugAfter>(BaseBits::WriteStrobe, 100));
  w->WriteClick();
  // The block that failed was the last one tried, not 512 of them.
  int writes = 0;
  for (const auto& t : vp->transfers) writes += t.write ? 1 : 0;
  EXPECT_LT(writes, 20);
}

TEST_F(KitOperationTest, RunStopsAfterAFailedWriteAndCountsNothing) {
  new TMainForm;
  w->CheckBox1->setChecked(false);
  w->CheckBox2->setChecked(false);
  vp->Insert(std::make_shared<UnplugAfter>(BaseBits::WriteStrobe, 10));
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), WriteFailedText);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
}

// --- the window's own bitstream -----------------------------------------------------------

TEST_F(KitOperationTest, AnOperationLoadsTheWindowsBitstreamAgainAfterAnotherWindowLoadedItsOwn) {
  for (int a = 0; a < 0x400; ++a) chip->cells[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 7);
  LoadBitstream("ictest.bit");
  ASSERT_EQ(LoadedBitstream, "ictest.bit");
  vp->ClearTrace();
  w->DataLength = 0;
  w->ReadClick();
  EXPECT_EQ(LoadedBitstream, "vela3100.bit");
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_EQ(DataBuffer[0x123], static_cast<unsigned char>(0x123 * 7));
  // Its start's supplies come back with it.
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppMv(), 12000);
}

TEST_F(KitOperationTest, NoReloadWhileTheProgrammerHoldsTheWindowsBitstream) {
  w->DataLength = 0;
  w->ReadClick();
  for (const auto& c : vp->CommandTexts()) EXPECT_EQ(c.find("bits"), std::string::npos) << c;
}

// The commands a lost reply leaves behind it: the supplies off.
bool SuppliesOff(const std::string& c) {
  return c == "07" || c == "1b" || c == "0e 12 00 00" || c == "0e 13 00 00" || c == "0e 14 00 00" ||
         c == "0e 15 00 00";
}

// The reply to the reload's start is lost: the FPGA holds neither design, and
// the operation must not work the chip through it nor end in its success text.
TEST_F(KitOperationTest, AReloadWhoseStartReplyIsLostWorksNothingAndSaysSo) {
  for (int a = 0; a < 0x400; ++a) chip->cells[static_cast<std::size_t>(a)] = 0xFF;
  for (int a = 0; a < 0x400; ++a) DataBuffer[a] = static_cast<unsigned char>(a * 3);
  w->DataLength = 0x3FF;
  LoadBitstream("ictest.bit");
  bool lose = true;
  vp->OnControl(Ctl::FpgaLoadStart, [&lose](sim::VirtualProgrammer& p, const sim::Command&) {
    if (std::exchange(lose, false)) p.faults.shortReply = 0;
  });
  vp->ClearTrace();
  dialogs.Clear();
  OpAbort = 0;
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "Read USB bad!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Read USB bad!"});
  const auto sent = Trace();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "0e 21 00 00");
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_TRUE(SuppliesOff(sent[i])) << i << ": " << sent[i];
  EXPECT_EQ(chip->cells[0x123], 0xFF);

  // The next press loads it and programs.
  w->WriteClick();
  EXPECT_EQ(LoadedBitstream, "vela3100.bit");
  EXPECT_EQ(chip->cells[0x123], static_cast<unsigned char>(0x123 * 3));
}

// A handler that reads a reply and, whatever came, says it is done.
class CarelessWindow : public test::TTestJedecWindow {
 public:
  void ReadInfo(bool throughDone) {
    Operation op(*this);
    if (!op) return;
    Ep3->QueryByte(0x0D);
    OpAbort = 0;  // as a handler that tests something else of the reply would leave it
    if (throughDone)
      op.Done("done");
    else
      SetMessage("done");
  }
};

// A reply lost in the middle of an operation: whatever the handler made of
// the zeros in its place, the operation failed.
TEST_F(KitOperationTest, AReplyLostInsideAnOperationIsNeverItsSuccess) {
  CarelessWindow win;
  Start(win, "TEST 1");
  for (bool throughDone : {true, false}) {
    SCOPED_TRACE(throughDone ? "Done" : "SetMessage");
    vp->faults.shortReply = 0;
    dialogs.Clear();
    OpAbort = 0;
    win.ReadInfo(throughDone);
    EXPECT_EQ(win.Message->text().toStdString(), "Read USB bad!");
    EXPECT_EQ(OpAbort, 1);
  }
  // With the reply there, it is done.
  win.ReadInfo(true);
  EXPECT_EQ(win.Message->text().toStdString(), "done");
}

// A box that stays attached but goes silent: the next Program says that the
// programmer does not answer, not "Out of current!" read from the zeros of the
// status that never came.
class SilentBoxTest : public KitOperationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SilentBoxTest, ProgramSaysTheProgrammerDoesNotAnswer) {
  if (std::string(GetParam()) == "writes and replies lost")
    vp->faults.detached = true;
  else
    vp->faults.noReply = true;
  dialogs.Clear();
  OpAbort = 0;
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "Read USB bad!");
  EXPECT_EQ(OpAbort, 1);
  for (const auto& t : dialogs.Texts()) EXPECT_NE(t, "Out of current!");
  EXPECT_EQ(Ep3->Connected, 1) << "it is still on the bus";
}

INSTANTIATE_TEST_SUITE_P(Kit, SilentBoxTest, ::testing::Values("replies lost", "writes and replies lost"),
                         [](const auto& info) { return std::string(info.param)[0] == 'r' ? "RepliesLost" : "AllLost"; });

// A step the link's checks refused leaves its refusal in the message line,
// not the "OK" of the operation before.
TEST_F(KitOperationTest, ARefusedContactCheckLeavesItsRefusalInTheMessageLine) {
  vp->ClearSocket();
  settings.detectPins = true;
  w->Message->setText("OK");
  dialogs.Clear();
  w->WriteClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No chip placed!\n"});
  EXPECT_EQ(w->Message->text().toStdString(), "No chip placed!");
  EXPECT_EQ(OpAbort, 1);

  // Pins 5 and 6 of the row's mask without contact, and the user cancels
  // the bad-pin window.
  auto legs = std::make_shared<sim::ContactSocket>();
  std::uint64_t pins = 0;
  for (int pin = 7; pin <= 36; ++pin) pins |= sim::ContactSocket::Pin(pin);
  legs->Place(pins);
  vp->Insert(legs);
  platform::SetModalHandler([](QDialog&) { return 0; });  // the bad-pin window's Cancel
  w->Message->setText("OK");
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "No connected pins(red): 5 6");
  EXPECT_EQ(OpAbort, 1);

  // Over-current after a good contact check.
  vp->ClearSocket();
  chip = InsertFlash(*w);
  vp->faults.overCurrent = true;
  w->Message->setText("OK");
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "Out of current!");
}

// --- supplies on every way out ---------------------------------------------------------

// A window whose handlers power the chip and leave in the ways a handler can.
class ScopeWindow : public test::TTestJedecWindow {
 public:
  enum Exit { Success, EarlyReturn, KeepVcc, WithVpp };
  void Work(Exit how) {
    Operation op(*this);
    if (!op || !op.PowerUp()) return;
    if (how == WithVpp) Ep3->SelectVppPin(30);
    if (how == EarlyReturn || how == WithVpp) return;
    if (how == KeepVcc) op.KeepVccOn();
    op.Done("done");
  }
  void PowerUpChip() override { Ep3->SelectVccPin(Record().VccPin); }
};

class PoweredScopeTest : public test::ParallelWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(PoweredScopeTest, SuppliesAreOffOnEveryWayOut) {
  ScopeWindow win;
  Start(win, "TEST 1");
  const auto how = static_cast<ScopeWindow::Exit>(GetParam());
  win.Work(how);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), how == ScopeWindow::KeepVcc ? 36 : 0);
  if (how == ScopeWindow::Success || how == ScopeWindow::KeepVcc) {
    EXPECT_EQ(win.Message->text().toStdString(), "done");
  }
}

std::string ExitName(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"Success", "EarlyReturn", "KeepVcc", "WithVpp"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Kit, PoweredScopeTest, ::testing::Values(0, 1, 2, 3), ExitName);

TEST_F(KitOperationTest, ACurrentCheckThatFailsLeavesNoSupply) {
  vp->faults.overCurrent = true;
  w->WriteClick();
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(w->Message->text().toStdString(), "OK!");
}

// --- the Run table -----------------------------------------------------------------------------

class RunTableTest : public test::TestWindowTest {
 protected:
  void SetUp() override {
    TestWindowTest::SetUp();
    new TMainForm;
    Start(*w, "TEST 2");  // a row with a contact mask: the chip-swap wait watches it
  }
  // A table of four steps that record themselves and fail where the test says.
  RunTable Table() {
    RunTable run;
    QCheckBox* boxes[] = {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4};
    for (int i = 0; i < 4; ++i) {
      run.steps.push_back({boxes[i], [this, i] {
                             events.push_back("s" + std::to_string(i + 1));
                             if (failing == i + 1) OpAbort = 1;
                           }});
    }
    run.successText = "Achieved";
    return run;
  }
  void RunIt(const RunTable& run) {
    w->adjustRun = [run](RunTable& t) { t = run; };
    w->Button1Click();
  }
  std::vector<std::string> events;
  int failing = 0;
};

TEST_F(RunTableTest, AStepWithoutStopPointLetsTheNextRunAndItsResultDecides) {
  RunTable run = Table();
  run.steps[0].stopAfter = false;  // an erase whose failure a passing blank check clears
  failing = 1;
  run.steps[1].run = [this] {
    events.push_back("s2");
    OpAbort = 0;
  };
  RunIt(run);
  EXPECT_EQ(events, (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

TEST_F(RunTableTest, AStopPointEndsThePassAndNothingCounts) {
  failing = 2;
  RunIt(Table());
  EXPECT_EQ(events, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(MainForm->Edit1->text(), "0");
  EXPECT_NE(w->Message->text().toStdString(), "Achieved");
}

TEST_F(RunTableTest, ASpecialOrderSkipsAStep) {
  RunTable run = Table();
  run.steps[1].when = [this] { return !w->CheckBox1->isChecked(); };  // Blank only without Erase
  RunIt(run);
  EXPECT_EQ(events, (std::vector<std::string>{"s1", "s3", "s4"}));
  w->CheckBox1->setChecked(false);
  events.clear();
  RunIt(run);
  EXPECT_EQ(events, (std::vector<std::string>{"s2", "s3", "s4"}));
}

TEST_F(RunTableTest, TheBeforeRunHookRunsOnceAndItsRefusalEndsRun) {
  RunTable run = Table();
  int ends = 0;
  run.beforeRun = [this] {
    events.push_back(w->RunActive() ? "check(active)" : "check");
    return true;
  };
  run.afterRun = [&] { ++ends; };
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  RunIt(run);
  EXPECT_EQ(std::count(events.begin(), events.end(), "check(active)"), 1);
  EXPECT_EQ(events.front(), "check(active)");
  EXPECT_EQ(std::count(events.begin(), events.end(), "s1"), 2);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(w->RunActive());

  events.clear();
  run.beforeRun = [this] {
    events.push_back("check");
    return false;
  };
  RunIt(run);
  EXPECT_EQ(events, (std::vector<std::string>{"check"}));
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
}

TEST_F(RunTableTest, CountOnceAfterAllPassesCountsOnceWhenTheUserStops) {
  RunTable run = Table();
  run.opener = PassOpener::WaitAfterGoodPass;
  run.count = CountRule::OnceAfterAllPasses;
  run.successText = "Complete";
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  RunIt(run);
  EXPECT_EQ(std::count(events.begin(), events.end(), "s1"), 3);
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  EXPECT_EQ(w->Message->text().toStdString(), "Complete");
}

TEST_F(RunTableTest, CountOnceAfterAllPassesCountsNothingWhenAPassFailed) {
  RunTable run = Table();
  run.opener = PassOpener::WaitAfterGoodPass;
  run.count = CountRule::OnceAfterAllPasses;
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  int pass = 0;
  run.steps[3].run = [&] {
    if (++pass == 2) OpAbort = 1;
  };
  RunIt(run);
  EXPECT_EQ(pass, 2);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
}

TEST_F(RunTableTest, WithoutRepeatRunMakesOnePassUnderAutoRun) {
  RunTable run = Table();
  run.repeat = false;
  settings.autoRun = true;
  settings.answers = {1, 1, 1};
  RunIt(run);
  EXPECT_EQ(std::count(events.begin(), events.end(), "s1"), 1);
  EXPECT_EQ(settings.waits, 1);
}

// --- auto-run on a row without a contact mask -----------------------------------------

TEST_F(RunTableTest, WithoutAContactMaskTheUserGoesOnByHandOrStops) {
  // Row 1 has no mask: the chip-swap wait could not see a swap.
  Start(*w, "TEST 1");
  settings.autoRun = true;
  settings.answers = {1, 1, 1};
  dialogs.answers = {platform::mrOk, platform::mrOk, platform::mrCancel};
  RunIt(Table());
  EXPECT_EQ(settings.waits, 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "s1"), 2);
  EXPECT_EQ(dialogs.LastText(), NextChipByHandText);
  EXPECT_EQ(MainForm->Edit1->text(), "2");
}

}  // namespace

namespace {

// --- the parallel frame's mends ------------------------------------------------------------

TEST_F(KitOperationTest, ProgramAndVerifyPairTheSameBytesWhenTheLowBytesDiffer) {
  for (int i = 0; i < 0x400; ++i) DataBuffer[0x10 + i] = static_cast<unsigned char>(i * 3 + 1);
  w->BufferStart = 0x10;
  w->DeviceStart = 0x123;
  w->DataLength = 0x3FF;
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK!");
  EXPECT_EQ(chip->cells[0x123], DataBuffer[0x10]);
  EXPECT_EQ(chip->cells[0x123 + 0x3FF], DataBuffer[0x10 + 0x3FF]);
  EXPECT_EQ(chip->cells[0x122], 0xFF);  // nothing before DeviceStart
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 0);
}

TEST_F(KitOperationTest, WithDataLengthZeroProgramAndVerifyCoverTheSameByte) {
  DataBuffer[0x40] = 0x5A;
  w->BufferStart = 0x40;
  w->DeviceStart = 0x40;
  w->DataLength = 0;
  w->WriteClick();
  EXPECT_EQ(chip->cells[0x40], 0x5A);
  EXPECT_EQ(chip->cells[0x41], 0xFF);
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), "OK");
}

TEST_F(KitOperationTest, ATypedValueAboveTheLargestFieldIsRefusedNotShownChanged) {
  w->DataLength = 0x1234;
  w->Edit3->setText("80000000");
  w->OnExit3();
  EXPECT_EQ(w->DataLength, 0x1234);
  EXPECT_EQ(w->Edit3->text(), "1234");
  EXPECT_EQ(w->Message->text().toStdString(), BadHexText);
  w->Edit3->setText("7fffffff");
  w->OnExit3();
  EXPECT_EQ(w->DataLength, 0x7FFFFFFF);
}

}  // namespace
