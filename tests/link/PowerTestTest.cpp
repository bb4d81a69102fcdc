#include <QLineEdit>

#include "link/Ep3.h"
#include "link/PowerTest.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "sim/core/Board.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using Texts = std::vector<std::string>;

// The VPP levels (tenths of a volt) in effect each time the load was switched on.
std::vector<int> LoadedLevels(const sim::VirtualProgrammer& box) {
  std::vector<int> levels;
  int vpp = 0;
  for (const auto& c : box.commands) {
    if (c.kind != sim::Command::Normal || c.op() != 0x0E) continue;
    if (c.arg(0) == 0x12) vpp = c.arg(1);
    if (c.arg(0) == 0x27 && c.arg(1) == 1) levels.push_back(vpp);
  }
  return levels;
}

// The socket pins given VPP, in order (0 = none left out).
std::vector<int> VppPins(const sim::VirtualProgrammer& box) {
  std::vector<int> pins;
  for (const auto& c : box.commands)
    if (c.kind == sim::Command::Normal && c.op() == 0x0E && c.arg(0) == 0x14 && c.arg(1) != 0) pins.push_back(c.arg(1));
  return pins;
}

class PowerTest : public test::BurnixTest {
 protected:
  // A press of "USB Power" well after the program started.
  void Press() {
    clock.Advance(5000);
    Ep3->Button2Click();
  }
  std::string Edit4() const { return Ep3->Edit4->text().toStdString(); }
};

TEST_F(PowerTest, TableTestSendsItsSetUpStepAndRestoreExactly) {
  auto& box = ConnectProgrammer(3500);
  Ep3->SetVpp(12500);
  box.ClearTrace();
  sim::BoardOf(box).maxLoadMv = 7999;  // gives way at the first step
  Press();
  EXPECT_EQ(box.WriteTexts(),
            (Texts{// set-up: load off, VPP pin off, register 0x1B on, VPP 0, no GND/VCC/HV pin, monitor on
                   "1b", "0e 27 00 00", "0e 14 00 00", "0a 1b ff", "0e 12 00 00", "1b", "0e 12 00 00",
                   "1b | 0a 1d 86", "0e 16 00 00", "0e 15 00 00", "1b", "0e 12 00 00", "1b", "0e 12 78 00", "1b",
                   "0e 20 00 00", "1b", "0e 24 01 00",
                   // step 0: 8.0 V, load on, status, load off, reply
                   "0e 12 00 00", "1b", "0e 12 50 00", "1b | 1b | 1b", "0e 27 01 00", "1b", "0e 1f 00 00",
                   "0e 27 00 00", "07",
                   // restore: load off, monitor on, the VPP level before the test, register 0x1B off
                   "0e 27 00 00", "0e 24 01 00", "0e 12 00 00", "1b", "0e 12 7d 00", "1b", "0e 24 01 00",
                   "0a 1b 00"}));
  EXPECT_EQ(Edit4(), "0级，PC机USB接口5V驱动电流不足!");
  EXPECT_EQ(PowerLevel, 0);
  EXPECT_TRUE(dialogs.Texts().empty());
}

struct TableCase {
  int model;
  int collapseStep;  // the step at which the supply gives way; 10 = never
};

std::ostream& operator<<(std::ostream& os, const TableCase& c) {
  return os << c.model << " collapsing at step " << c.collapseStep;
}

class PowerTableTest : public PowerTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(PowerTableTest, CountsTheStepsTheSupplyHolds) {
  const std::vector<int> levels = {80, 90, 95, 100, 120, 130, 140, 150, 165, 210};
  const TableCase& c = GetParam();
  auto& box = ConnectProgrammer(c.model);
  if (c.collapseStep < 10) sim::BoardOf(box).maxLoadMv = levels[static_cast<size_t>(c.collapseStep)] * 100 - 1;
  Press();
  const int tried = std::min(c.collapseStep + 1, 10);
  EXPECT_EQ(LoadedLevels(box), std::vector<int>(levels.begin(), levels.begin() + tried));
  EXPECT_EQ(PowerLevel, c.collapseStep);
  const std::string n = std::to_string(c.collapseStep);
  EXPECT_EQ(Edit4(), c.collapseStep >= 5 ? n + "级，OK" : n + "级，PC机USB接口5V驱动电流不足!");
  EXPECT_EQ(box.registers[0x1B], 0) << "register 0x1B is switched off again";
  EXPECT_EQ(box.controls[0x27], 0) << "the load is off again";
}

INSTANTIATE_TEST_SUITE_P(EveryStep, PowerTableTest,
                         ::testing::Values(TableCase{3500, 0}, TableCase{3500, 1}, TableCase{3500, 2},
                                           TableCase{3500, 3}, TableCase{3500, 4}, TableCase{3500, 5},
                                           TableCase{3500, 6}, TableCase{3500, 7}, TableCase{3500, 8},
                                           TableCase{3500, 9}, TableCase{3500, 10}, TableCase{3400, 10},
                                           TableCase{3900, 10}, TableCase{3900, 4}), test::ParamName());

TEST_F(PowerTest, ACurrentFaultInByteZeroAlsoEndsTheTable) {
  auto& box = ConnectProgrammer(3900);
  box.faults.overCurrent = true;
  Press();
  EXPECT_EQ(LoadedLevels(box).size(), 1u);
  EXPECT_EQ(PowerLevel, 0);
}

TEST_F(PowerTest, ASecondPressWithinThreeSecondsDoesNothing) {
  auto& box = ConnectProgrammer(3900);
  clock.Advance(5000);
  Ep3->Button2Click();
  EXPECT_EQ(PowerTestLastTick, 5000);
  EXPECT_EQ(PowerLevel, 10);

  PowerLevel = -1;
  box.ClearTrace();
  clock.Advance(2999);
  Ep3->Button2Click();
  EXPECT_TRUE(box.commands.empty());
  EXPECT_EQ(PowerLevel, -1);
  EXPECT_EQ(PowerTestLastTick, 5000) << "an ignored press does not move the guard";

  clock.Advance(1);
  Ep3->Button2Click();
  EXPECT_FALSE(box.commands.empty());
  EXPECT_EQ(PowerLevel, 10);
  EXPECT_EQ(PowerTestLastTick, 8000);
}

// The clock reads 0 at its first call: the first press must still arm the
// guard, so a second press right after it does nothing.
TEST_F(PowerTest, TheGuardHoldsFromAFirstPressAtClockZero) {
  auto& box = ConnectProgrammer(3900);
  ASSERT_EQ(platform::ClockMs(), 0);
  Ep3->Button2Click();
  EXPECT_EQ(PowerLevel, 10);

  PowerLevel = -1;
  box.ClearTrace();
  clock.Advance(1000);
  Ep3->Button2Click();
  EXPECT_TRUE(box.commands.empty()) << "a press 1 s after the first ran the test again";
  EXPECT_EQ(PowerLevel, -1);

  clock.Advance(2000);
  Ep3->Button2Click();
  EXPECT_EQ(PowerLevel, 10);
}

TEST_F(PowerTest, NothingHappensWithNoProgrammer) {
  auto& box = ConnectProgrammer(3900);
  Ep3->ProgrammerModel = 0;
  Press();
  EXPECT_TRUE(box.commands.empty());
  EXPECT_EQ(PowerLevel, -1);
}

// --- the confirm variant (models without the supply monitor) ------------------

TEST_F(PowerTest, ConfirmVariantAsksFirstAndCancelSendsNothing) {
  auto& box = ConnectProgrammer(3200);
  dialogs.answers.push_back(platform::mrCancel);
  Press();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "dlg");
  EXPECT_EQ(dialogs.shown[0].text, "Confirm no chip on soucket,\n\nand then press 'Yes'");
  EXPECT_EQ(dialogs.shown[0].buttons, platform::mbYes | platform::mbCancel);
  EXPECT_TRUE(box.commands.empty());
  EXPECT_EQ(PowerLevel, -1);
  EXPECT_EQ(Edit4(), "");
  EXPECT_EQ(clock.beeps, 0);
}

TEST_F(PowerTest, ConfirmVariantLoadsPinsOneByOneAndStopsWhereTheSupplyGivesWay) {
  auto& box = ConnectProgrammer(3200);
  WriteFile("BLib/vela3100.bit", std::string(1, '\xff') + std::string(59, '\x55'));
  sim::BoardOf(box).maxVppPins = 4;  // gives way at pin 11, the fifth
  Press();
  EXPECT_EQ(VppPins(box), (std::vector<int>{5, 7, 9, 10, 11}));
  EXPECT_EQ(Edit4(), "4 lever,it is a weakly power!!!");
  EXPECT_EQ(PowerLevel, -1) << "the confirm variant leaves the power level alone";
  EXPECT_EQ(box.VppMv(), 0);
  EXPECT_EQ(box.VppPin(), 0);
  EXPECT_EQ(box.registers[0x04], 4) << "supplies enabled again";
  EXPECT_EQ(clock.beeps, 1);
}

TEST_F(PowerTest, ConfirmVariantOnAHealthyProgrammerStopsAfterTenPins) {
  auto& box = ConnectProgrammer(3300);
  WriteFile("BLib/vela3100.bit", std::string(1, '\xff') + std::string(59, '\x55'));
  Press();
  EXPECT_EQ(VppPins(box), (std::vector<int>{5, 7, 9, 10, 11, 12, 26, 28, 29, 30}));
  EXPECT_EQ(Edit4(), "10lever，OK");
}

TEST_F(PowerTest, ConfirmVariantStepStreamOnA5400) {
  auto& box = ConnectProgrammer(5400);
  LastBitstreamPath = platform::AppPath("BLib3\\vela3100.bit");  // already loaded
  sim::BoardOf(box).maxVppPins = 0;
  Press();
  const Texts writes = box.WriteTexts();
  // The first pin: VPP onto pin 5, driven low, five 10 ms pauses, then the current check.
  const Texts step = {"0e 14 05 00", "09 05 | 1b | 1b | 1b | 1b | 1b", "1a", "0e 1f 00 00", "07"};
  auto at = std::search(writes.begin(), writes.end(), step.begin(), step.end());
  ASSERT_NE(at, writes.end()) << box.TraceText();
  // 16 V was set just before, with its pause and one more.
  EXPECT_EQ(*(at - 2), "0e 12 a0 00");
  EXPECT_EQ(*(at - 1), "1b | 1b");
  EXPECT_EQ(Edit4(), "0 lever,it is a weakly power!!!");
  EXPECT_EQ(box.controls[0x28], 1) << "supplies enabled again";
}

TEST_F(PowerTest, PowerTestNowLiftsTheGuard) {
  auto& box = ConnectProgrammer(3900);
  Press();
  box.ClearTrace();
  clock.Advance(10);
  EXPECT_EQ(PowerTestNow(), 10);
  EXPECT_EQ(LoadedLevels(box).size(), 10u);
}

}  // namespace
