/*
 * Exercises the programmer self-test window against a simulated programmer: a passing run per
 * model, models where it does nothing, the socket check's opening command stream, the closing VPP
 * sweep and a table of injected board faults. Each fault is expected to stop the run with its own
 * ErrorCode and ErrorDetail. Ready() connects a model, sets the pin-test bitstream path and
 * creates the window that the global SelfWin points at. TearDown clears SelfWin before freeing
 * that window. Outcomes are read from the window's fields, the global OpAbort, the memo text and
 * the commands the simulated box recorded.
 */
#include <QPlainTextEdit>
#include <QProgressBar>
#include <cstdlib>
#include <memory>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/SelfWin.h"
#include "link/UsbCmd.h"
#include "platform/Paths.h"
#include "sim/core/Board.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using Texts = std::vector<std::string>;

// Something in the socket that pulls pins high.
class PullUp : public sim::SocketModel {
 public:
  explicit PullUp(std::vector<int> pins) : pins_(std::move(pins)) {}
  // Pins in the list read 1 (high); every other pin answers -1, so only the listed pins look
  // pulled up.
  int PinLevel(const sim::VirtualProgrammer&, int pin) const override {
    return std::find(pins_.begin(), pins_.end(), pin) != pins_.end() ? 1 : -1;
  }

 private:
  std::vector<int> pins_;
};

// Counts normal 0x0E commands whose first argument is the given control number, that is, how often
// that control was written; for example, 0x25 is the board-id request.
int ControlWrites(const sim::VirtualProgrammer& box, int control) {
  int n = 0;
  for (const auto& c : box.commands)
    if (c.kind == sim::Command::Normal && c.op() == 0x0E && c.arg(0) == control) ++n;
  return n;
}

// Counts op 0x17 commands, one per pin read request; the healthy run compares this total against
// the sum of every check's expected reads.
int PinReads(const sim::VirtualProgrammer& box) {
  int n = 0;
  for (const auto& c : box.commands)
    if (c.kind == sim::Command::Normal && c.op() == 0x17) ++n;
  return n;
}

class SelfTest : public test::BurnixTest {
 protected:
  // A programmer as start-up leaves it: identified, the pin-test design loaded.
  sim::VirtualProgrammer& Ready(int model) {
    auto& box = ConnectProgrammer(model);
    // Models from 5100 up take the BLib3 design and lower ones the BLib2 design: 5400 gets
    // BLib3\testpin.bit and 3900 gets BLib2\testpin.bit.
    LastBitstreamPath = platform::AppPath(model >= 5100 ? "BLib3\\testpin.bit" : "BLib2\\testpin.bit");
    sim::BoardOf(box).pinTest = true;
    win = std::make_unique<TSelfWin>();
    // The code under test reaches the window through the global SelfWin, so it must point at the
    // window this fixture owns.
    SelfWin = win.get();
    return box;
  }
  void TearDown() override {
    // SelfWin is cleared before the window is freed, so the global never holds a pointer to a
    // destroyed window while the base teardown runs.
    SelfWin = nullptr;
    win.reset();
    test::BurnixTest::TearDown();
  }
  std::string Memo() const { return win->Memo1->toPlainText().toStdString(); }

  std::unique_ptr<TSelfWin> win;
};

class HealthySelfTest : public SelfTest, public ::testing::WithParamInterface<int> {};

TEST_P(HealthySelfTest, PassesOnAHealthyProgrammer) {
  const int model = GetParam();
  // The 3900 socket has 48 pins; the other models tested here have 40.
  const int pins = model == 3900 ? 48 : 40;
  auto& box = Ready(model);
  // The argument 1 is the exit flag; on a healthy board it changes nothing, so no dialog appears
  // and the window stays visible.
  win->RunSelfTest(1);
  EXPECT_EQ(win->ErrorCode, 0);
  EXPECT_EQ(win->ErrorDetail, 0);
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(Memo(), "Self diagnosing...\nOK");
  EXPECT_EQ(win->ProgressBar1->value(), 10);
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_FALSE(dialogs.endedWith.has_value());
  EXPECT_TRUE(win->isVisible());
  // Every check ran: the socket (N - 3 pins), HV pin, GND list (1 + 2 reads a
  // pin), both level passes, the VCC and VPP lists and the closing sweep.
  const int gnd = model == 3900 ? 15 : 7, vcc = model == 3900 ? 18 : 14, vpp = model == 3900 ? 31 : 17;
  // Worked totals: a 3500 gives 37 + 1 + 21 + 80 + 14 + 17 + 40 = 210 reads, and a 3900 gives 45 +
  // 1 + 45 + 96 + 18 + 31 + 48 = 284.
  EXPECT_EQ(PinReads(box), (pins - 3) + 1 + 3 * gnd + 2 * pins + vcc + vpp + pins);
  EXPECT_EQ(ControlWrites(box, 0x25), 1) << "board id asked once";
  EXPECT_EQ(box.controls[0x28], 1) << "supplies enabled at the end";
}

INSTANTIATE_TEST_SUITE_P(Models, HealthySelfTest, ::testing::Values(3400, 3500, 3900), test::ParamName());

TEST_F(SelfTest, DoesNothingOnModelsWithoutIt) {
  for (int model : {617, 3200, 3300, 3800, 5100, 5400}) {
    auto& box = Ready(model);
    win->RunSelfTest(1);
    EXPECT_TRUE(box.commands.empty()) << model;
    EXPECT_FALSE(win->isVisible()) << model;
    // Ep3 is freed and nulled after each model, before the next Ready() call connects the
    // following one.
    delete Ep3;
    Ep3 = nullptr;
  }
}

TEST_F(SelfTest, SocketCheckSendsItsSetUpAndSkipsTheSupplyPins) {
  auto& box = Ready(3500);
  win->CheckSocketEmpty(40);
  const Texts writes = box.WriteTexts();
  const Texts setUp = {"0a 1b ff", "0e 28 00 00", "0a 1d 86", "0e 16 00 00", "0e 12 00 00", "1b", "0e 12 32 00",
                       "1b", "0e 14 14 00", "0e 14 1f 00", "0e 15 10 00"};
  ASSERT_GE(writes.size(), setUp.size());
  // Only the first writes must match the set-up exactly; the pin reads that follow are checked
  // separately below.
  EXPECT_EQ(Texts(writes.begin(), writes.begin() + static_cast<long>(setUp.size())), setUp);
  std::vector<int> read;
  for (const auto& c : box.commands)
    if (c.op() == 0x17) read.push_back(c.arg(0));
  std::vector<int> expected;
  for (int p = 1; p <= 40; ++p)
    if (p != 16 && p != 20 && p != 31) expected.push_back(p);
  EXPECT_EQ(read, expected);
  EXPECT_EQ(box.VppPin(), 0);
  EXPECT_EQ(box.VccPin(), 0);
}

struct FaultCase {
  const char* what;
  int model;
  // breakIt damages the simulated board before the run; code, detail and opAbort are the expected
  // ErrorCode, ErrorDetail and OpAbort values.
  std::function<void(sim::VirtualProgrammer&)> breakIt;
  int code;
  int detail;
  int opAbort;
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.what << " on " << c.model; }

class SelfTestFault : public SelfTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SelfTestFault, FailsWithItsCodeAndDetail) {
  const FaultCase& c = GetParam();
  auto& box = Ready(c.model);
  c.breakIt(box);
  // The exit flag is 0, so a failure must leave only the memo and the error fields, with no
  // dialog.
  win->RunSelfTest(0);
  EXPECT_EQ(win->ErrorCode, c.code);
  EXPECT_EQ(win->ErrorDetail, c.detail);
  EXPECT_EQ(OpAbort, c.opAbort);
  EXPECT_EQ(Memo(), "Self diagnosing...") << "no OK after a failure";
  EXPECT_EQ(win->ProgressBar1->value(), 10);
  EXPECT_TRUE(dialogs.Texts().empty()) << "without the exit flag a failure shows nothing";
  EXPECT_EQ(box.controls[0x28], 1) << "supplies enabled at the end";
}

// A short name for the board behind a box, which keeps the fault table's lambdas on one line.
sim::Board& B(sim::VirtualProgrammer& box) { return sim::BoardOf(box); }

INSTANTIATE_TEST_SUITE_P(
    EveryCode, SelfTestFault,
    ::testing::Values(
        FaultCase{"object pulling pin 5 high", 3900,
                  [](auto& box) { box.Insert(std::make_shared<PullUp>(std::vector<int>{5})); }, 8, 5, 1},
        FaultCase{"object pulling pins 5 and 7 high", 3500,
                  [](auto& box) { box.Insert(std::make_shared<PullUp>(std::vector<int>{7, 5})); }, 8, 7, 2},
        FaultCase{"board id lx", 3900, [](auto& box) { B(box).boardId = "lx"; }, 11, 0, 0},
        FaultCase{"board id xh", 3500, [](auto& box) { B(box).boardId = "xh"; }, 11, 0, 0},
        FaultCase{"supply monitor stuck on", 3900, [](auto& box) { B(box).statusStuck = true; }, 1, 1, 1},
        FaultCase{"high-voltage switch open", 3900, [](auto& box) { B(box).hvOpen = true; }, 10, 0, 1},
        FaultCase{"GND-list pin 13 shorted low", 3900, [](auto& box) { B(box).stuckLow = {13}; }, 6, 13, 1},
        FaultCase{"GND switch of pin 22 open", 3900, [](auto& box) { B(box).gndOpen = {22}; }, 7, 22, 1},
        FaultCase{"GND switch of pin 24 open", 3400, [](auto& box) { B(box).gndOpen = {24}; }, 7, 24, 1},
        FaultCase{"pin 4 shorted low", 3900, [](auto& box) { B(box).stuckLow = {4}; }, 5, 4, 1},
        FaultCase{"VCC switch of pin 24 open", 3900, [](auto& box) { B(box).vccOpen = {24}; }, 2, 24, 1},
        FaultCase{"VCC switch of pin 40 open", 3500, [](auto& box) { B(box).vccOpen = {40}; }, 2, 40, 1},
        FaultCase{"VPP switch of pin 9 open", 3900, [](auto& box) { B(box).vppOpen = {9}; }, 3, 9, 1},
        FaultCase{"VPP switch of pin 35 open", 3400, [](auto& box) { B(box).vppOpen = {35}; }, 3, 35, 1},
        FaultCase{"VPP switch of pin 9 welded", 3900, [](auto& box) { B(box).vppWelded = {9}; }, 4, 9, 1},
        FaultCase{"VPP switch of pin 47 welded", 3900, [](auto& box) { B(box).vppWelded = {47}; }, 4, 47, 1}), test::ParamName());

// On a 40-pin 3500 the board id "lx" passes, while the same id on a 3900 gives code 11 in the
// fault table.
TEST_F(SelfTest, BoardIdNeedsOnlyTheLOnA40PinModel) {
  auto& box = Ready(3500);
  sim::BoardOf(box).boardId = "lx";
  win->RunSelfTest(1);
  EXPECT_EQ(win->ErrorCode, 0);
}

// A board-id failure comes before the status and HV checks, so controls 0x24 and 0x20 are never
// written.
TEST_F(SelfTest, AFailureStopsTheLaterChecks) {
  auto& box = Ready(3900);
  sim::BoardOf(box).boardId = "lx";
  win->RunSelfTest(0);
  EXPECT_EQ(ControlWrites(box, 0x24), 0) << "status check skipped";
  EXPECT_EQ(ControlWrites(box, 0x20), 0) << "HV check skipped";
}

TEST_F(SelfTest, FailureWithTheExitFlagShowsTheErrorNumberAndEndsTheProgram) {
  auto& box = Ready(3900);
  sim::BoardOf(box).vccOpen = {24};
  EXPECT_PROGRAM_ENDS(win->RunSelfTest(1), 1);
  // Seeding rand from the same clock reading draws the same r as the code under test, so the shown
  // number can be rebuilt here.
  std::srand(static_cast<unsigned>(clock.Now()));
  const int r = std::rand() % 100;
  // Because 65537 = 65536 + 1, r lands both in byte 2 and in the low byte. With r = 0 the number
  // is 2 * 256 + 24 = 536. The low byte stays 24 + r, since 24 + 99 = 123 never carries.
  const int number = r * 65537 + 2 * 256 + 24;
  EXPECT_EQ(dialogs.Texts(), (Texts{"Error!\nNunber： " + std::to_string(number)}));
  EXPECT_EQ((number >> 16) & 0xFF, r);
  EXPECT_EQ((number >> 8) & 0xFF, 2);
  EXPECT_EQ(number & 0xFF, 24 + r);
  EXPECT_EQ(box.controls[0x28], 1) << "supplies enabled before the end";
}

TEST(SelfTestErrorNumber, PacksRCodeAndDetail) {
  EXPECT_EQ(SelfTestErrorNumber(0, 8, 5), 0x0805);
  // The formula is r * 65536 + code * 256 + detail + r. For example, 42, 11, 0 gives 0x2A0000 +
  // 0x0B00 + 0x2A = 0x2A0B2A, and r = 0 leaves plain 0x0805.
  EXPECT_EQ(SelfTestErrorNumber(99, 4, 48), 99 * 65536 + 4 * 256 + 48 + 99);
  EXPECT_EQ(SelfTestErrorNumber(42, 11, 0), 0x2A0B2A);
}

TEST_F(SelfTest, ClosingSweepReadsAllPinsInOneReply) {
  auto& box = Ready(3900);
  Ep3->SetVpp(12000);
  // The 48-pin VPP list is checked with VPP set to 12 V beforehand.
  win->CheckVppPins(SelfTestVppPins48, 48);
  EXPECT_EQ(win->ErrorCode, 0);
  // The last write: every pin's read request, then the reply request.
  const auto writes = box.WriteTexts();
  ASSERT_FALSE(writes.empty());
  std::string expected;
  for (int p = 1; p <= 48; ++p) {
    char buf[16];
    // Each read request prints as "17 xx | "; 16 bytes hold that text and its terminator.
    std::snprintf(buf, sizeof buf, "17 %02x | ", p);
    expected += buf;
  }
  expected += "07";
  EXPECT_EQ(writes.back(), expected);
  EXPECT_EQ(writes[writes.size() - 2], "0e 28 00 00");
}

}  // namespace
