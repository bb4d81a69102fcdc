/*
 * Tests the checks the runner TRuning makes when a programmer is connected. The power test raises
 * the load step by step and retries weak results after a pause. The self-test runs on the pin-test
 * design. A weak result or a failed self-test is reported to the user. Prepare recreates the state
 * start-up has reached before the runner: the programmer is identified, the pin-test path is set,
 * the clock has moved on, the main window exists and the checks are installed. The tests then read
 * the virtual programmer's command trace, the shown messages and the main window's power caption.
 * The last two tests run the whole start-up on a virtual programmer, with and without the shipped
 * pin-test data.
 */
#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/MainForm.h"
#include "app/ProgrammerChecks.h"
#include "app/Run.h"
#include "app/Startup.h"
#include "link/Ep3.h"
#include "link/Place.h"
#include "link/PowerTest.h"
#include "link/SelfWin.h"
#include "platform/Paths.h"
#include "sim/core/Board.h"
#include "support/Fixture.h"

namespace {

using Texts = std::vector<std::string>;

const char* const kWeak = "You computer USB power weakly!\nPlease connect a 5V/1A power adapter\n(Key <OK> exit)";

// Something in the socket that pulls a pin high.
class PullUp : public sim::SocketModel {
 public:
  explicit PullUp(int pin) : pin_(pin) {}
  int PinLevel(const sim::VirtualProgrammer&, int pin) const override { return pin == pin_ ? 1 : -1; }

 private:
  int pin_;
};

// Counts Normal commands with op 0x0E whose first argument is the given control. When value is 0
// or more, the second argument must also equal it, and a negative value accepts any second
// argument.
int ControlWrites(const sim::VirtualProgrammer& box, int control, int value = -1) {
  int n = 0;
  for (const auto& c : box.commands)
    if (c.kind == sim::Command::Normal && c.op() == 0x0E && c.arg(0) == control && (value < 0 || c.arg(1) == value))
      ++n;
  return n;
}

class ProgrammerChecks : public test::BurnixTest {
 protected:
  // The state start-up reaches before the runner: an identified programmer
  // holding the pin-test design, the main window and the self-test window.
  sim::VirtualProgrammer& Prepare(int model) {
    auto& box = ConnectProgrammer(model);
    LastBitstreamPath = platform::AppPath("BLib2\\testpin.bit");
    sim::BoardOf(box).pinTest = true;
    clock.Advance(1500);  // a moment after the program started
    new TMainForm;
    InstallProgrammerChecks();
    return box;
  }
  std::string Caption() const { return MainForm->PowerIndication->title().toStdString(); }
  // One load step is one write of 1 to control 0x27. The tests show the steps go on until one
  // fails or ten have held. Level 10 takes 10 steps, level 6 takes 7, and level 3 takes 4 steps on
  // each of four runs, 16 in all.
  int Loads(const sim::VirtualProgrammer& box) const { return ControlWrites(box, 0x27, 1); }
};

TEST_F(ProgrammerChecks, HealthyProgrammerPassesPowerAndSelfTestAndShowsFullPower) {
  auto& box = Prepare(3900);
  // Constructing the runner performs the checks for that model.
  TRuning runner(3900);
  EXPECT_EQ(PowerLevel, 10);
  EXPECT_EQ(Caption(), "Power:100% OK");
  EXPECT_EQ(MainForm->PowerProgressBar1->value(), 100);
  EXPECT_TRUE(MainForm->PowerIndication->isVisibleTo(MainForm));
  EXPECT_EQ(Loads(box), 10);
  // A single write to control 0x25 is how the tests tell that the self-test ran.
  EXPECT_EQ(ControlWrites(box, 0x25), 1) << "the self-test ran";
  EXPECT_EQ(SelfWin->ErrorCode, 0);
  EXPECT_FALSE(SelfWin->isVisible()) << "closed after the test";
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(ProgrammerChecks, FailingSelfTestEndsStartUpWithTheErrorNumber) {
  auto& box = Prepare(3500);
  box.Insert(std::make_shared<PullUp>(5));
  // The program must end with exit code 1.
  EXPECT_PROGRAM_ENDS(TRuning runner(3500), 1);
  // The expected number repeats the draw: rand is seeded with the fake clock's current time, and r
  // is passed to SelfTestErrorNumber with 8 and with 5, the number of the pulled-up pin.
  std::srand(static_cast<unsigned>(clock.Now()));
  const int r = std::rand() % 100;
  EXPECT_EQ(dialogs.Texts(), (Texts{"Error!\nNunber： " + std::to_string(SelfTestErrorNumber(r, 8, 5))}));
  EXPECT_EQ(Caption(), "Power:100% OK") << "the power was shown before the self-test";
}

TEST_F(ProgrammerChecks, WeakPowerIsRetriedReportedAndSkipsTheSelfTest) {
  auto& box = Prepare(3500);
  // The board's load limit lets three steps hold, which gives level 3. The changed board id would
  // make the self-test fail, so its absence below shows it was skipped.
  sim::BoardOf(box).maxLoadMv = 9999;  // three steps hold
  sim::BoardOf(box).boardId = "xx";    // the self-test would fail if it ran
  TRuning runner(3500);
  EXPECT_EQ(PowerLevel, 3);
  EXPECT_EQ(Loads(box), 16) << "four tests of four steps each";
  int pauses = 0;
  // Pauses are the written commands whose text starts with "1c". Three pauses before three retries
  // give four runs.
  for (const auto& w : box.WriteTexts())
    if (w.rfind("1c", 0) == 0) ++pauses;
  EXPECT_EQ(pauses, 3) << "a 100 ms pause before each retry";
  EXPECT_EQ(dialogs.Texts(), (Texts{kWeak}));
  EXPECT_EQ(Caption(), "Power:30% OK");
  EXPECT_EQ(ControlWrites(box, 0x25), 0) << "no self-test";
  EXPECT_FALSE(dialogs.endedWith.has_value());
}

TEST_F(ProgrammerChecks, LevelFiveIsEnoughForTheSelfTest) {
  auto& box = Prepare(3400);
  sim::BoardOf(box).maxLoadMv = 12999;  // five steps hold
  TRuning runner(3400);
  EXPECT_EQ(PowerLevel, 5);
  EXPECT_EQ(Caption(), "Power:50% OK");
  EXPECT_EQ(ControlWrites(box, 0x25), 1);
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(ProgrammerChecks, ModelsWithoutTheTestsSendNothingAtStartUp) {
  for (int model : {617, 3200, 3300, 3800, 5100, 5400}) {
    // Each pass builds a fresh programmer and main window. Both are deleted at the end of the pass
    // so the next Prepare starts clean.
    auto& box = Prepare(model);
    TRuning runner(model);
    EXPECT_TRUE(box.commands.empty()) << model;
    EXPECT_EQ(Caption(), "Power:") << model;
    EXPECT_TRUE(dialogs.Texts().empty()) << model;
    delete Ep3;
    Ep3 = nullptr;
    delete MainForm;
    MainForm = nullptr;
  }
}

TEST_F(ProgrammerChecks, ClickingThePowerIndicationTestsAgainAtOnce) {
  auto& box = Prepare(3900);
  TRuning runner(3900);
  // Clearing the trace leaves only the commands the click sends. The clock moves only 100 ms on,
  // yet the click still tests again.
  box.ClearTrace();
  clock.Advance(100);  // well within the button's 3-second guard
  // This limit lets six steps hold: level 6, seven load steps, "Power:60% OK".
  sim::BoardOf(box).maxLoadMv = 13999;
  MainForm->PowerIndicationClick();
  EXPECT_EQ(PowerLevel, 6);
  EXPECT_EQ(Caption(), "Power:60% OK");
  EXPECT_EQ(Loads(box), 7);
}

// Gives StartupOrder.size() when the name is missing, so the ASSERT_LT below first checks that
// TSelfWin was recorded at all.
std::ptrdiff_t At(const std::string& name) {
  return std::find(StartupOrder.begin(), StartupOrder.end(), name) - StartupOrder.begin();
}

TEST_F(ProgrammerChecks, StartUpOnAVirtual3900PassesPowerAndSelfTest) {
  UseShippedData();
  auto& box = Attach(3900);
  RunStartup();
  ASSERT_NE(Ep3, nullptr);
  EXPECT_EQ(Ep3->ProgrammerModel, 3900);
  ASSERT_LT(At("TSelfWin"), static_cast<std::ptrdiff_t>(StartupOrder.size()));
  EXPECT_LT(At("Ep3"), At("TSelfWin"));
  EXPECT_LT(At("TSelfWin"), At("hide TPicture1"));
  EXPECT_LT(At("TInputHexDlg"), At("TPlace1"));
  EXPECT_EQ(MainForm->PowerIndication->title().toStdString(), "Power:100% OK");
  EXPECT_TRUE(MainForm->PowerIndication->isVisibleTo(MainForm));
  ASSERT_NE(SelfWin, nullptr);
  EXPECT_EQ(SelfWin->ErrorCode, 0);
  EXPECT_EQ(SelfWin->Memo1->toPlainText().toStdString(), "Self diagnosing...\nOK");
  EXPECT_FALSE(SelfWin->isVisible());
  ASSERT_NE(Place1, nullptr);
  EXPECT_FALSE(Place1->isVisible());
  // Only one design load happens, so the self-test reuses the pin-test design loaded during
  // identification.
  EXPECT_EQ(box.loads, 1) << "the self-test runs on the pin-test design loaded at identification";
  EXPECT_TRUE(dialogs.Texts().empty());
  // The power indication as the user sees it, kept as a test artifact.
  MainForm->resize(1024, 700);
  QApplication::processEvents();
  std::filesystem::create_directories(BURNIX_TEST_OUTPUT_DIR);
  EXPECT_TRUE(MainForm->grab().save(QString(BURNIX_TEST_OUTPUT_DIR) + "/power-indication-3900.png"));
}

TEST_F(ProgrammerChecks, StartUpWithoutThePinTestBitstreamFailsTheSelfTest) {
  // Without the shipped data the pin-test bitstream is missing. Start-up must end with code 1,
  // showing at least two messages.
  Attach(3500);
  EXPECT_PROGRAM_ENDS(RunStartup(), 1);
  const Texts texts = dialogs.Texts();
  ASSERT_GE(texts.size(), 2u);
  // Identification and the self-test each ask for the file.
  EXPECT_EQ(texts.front(), "缺文件(bit)!");
  // The last message must begin with the self-test's error text.
  EXPECT_EQ(texts.back().rfind("Error!\nNunber： ", 0), 0u) << texts.back();
}

}  // namespace
