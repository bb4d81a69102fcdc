/*
 * Checks the commands that set supplies and pins on the socket, per programmer model, against the
 * byte text of each write the box receives and the number of bytes left queued. A table-driven
 * suite runs one call per case and compares both. Further tests cover the current check, with
 * good, over-current and silent boxes, the bit-reverse table that InitSocket fills, and the
 * contact measurement. That measurement saves the Vpp level and sets it again afterwards.
 */
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using Writes = std::vector<std::string>;

class Ep3SocketTest : public test::BurnixTest {};

TEST_F(Ep3SocketTest, SetVppIsThreeWritesAndLeavesAPauseQueued) {
  auto& box = ConnectProgrammer(3900);
  // Vpp goes to zero, pauses, then rises to the new level. For example, 12500 gives 7d (125), and
  // the final pause stays queued instead of being written.
  Ep3->SetVpp(12500);
  EXPECT_EQ(box.WriteTexts(), (Writes{"0e 12 00 00", "1b", "0e 12 7d 00"}));
  EXPECT_EQ(UsbCmdCount, 1);
  EXPECT_EQ(UsbCmdBuffer[0], 0x1B);
  EXPECT_EQ(LastVpp, 12500);
}

TEST_F(Ep3SocketTest, SetVccTruncatesToTenthsOfAVolt) {
  auto& box = ConnectProgrammer(3900);
  // Unlike SetVpp, each pause is written on its own. For example, 3300 gives 0x21 (33), and 4999
  // gives 0x31 (49), because the leftover 99 is dropped.
  Ep3->SetVcc(3300);
  Ep3->SetVcc(4999);
  EXPECT_EQ(box.WriteTexts(), (Writes{"0e 13 21 00", "1b", "0e 13 31 00", "1b"}));
}

// One table row: a label, the model to connect, the call to make, the text of every write that
// call must produce, and the queue length left behind.
struct PinCase {
  const char* what;
  int model;
  std::function<void()> call;
  Writes writes;
  int queued;  // bytes left in the queue
};

// Lets a failing row print as its label and model.
std::ostream& operator<<(std::ostream& os, const PinCase& c) { return os << c.what << " on " << c.model; }

class Ep3PinTest : public test::BurnixTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(Ep3PinTest, SendsExactly) {
  const PinCase& c = GetParam();
  auto& box = ConnectProgrammer(c.model);
  c.call();
  EXPECT_EQ(box.WriteTexts(), c.writes);
  EXPECT_EQ(UsbCmdCount, c.queued);
}

// The same call can differ by model. On 3900, SelectVppPin(0x9F) sends 1f with the top bit
// cleared, while 5100 and 5400 keep 9f. Some rows send nothing and only queue bytes, such as
// SelectGndPin(24) on 3800 and SetBusMode(7). WritePort2Pair needs UsbFlush before its queued
// bytes appear.
INSTANTIATE_TEST_SUITE_P(
    Table, Ep3PinTest,
    ::testing::Values(
        PinCase{"SelectVppPin(0x9F)", 3900, [] { Ep3->SelectVppPin(0x9F); }, {"0e 14 1f 00"}, 0},
        PinCase{"SelectVppPin(0x9F)", 5100, [] { Ep3->SelectVppPin(0x9F); }, {"0e 14 9f 00"}, 0},
        PinCase{"SelectVppPin(0x9F)", 5400, [] { Ep3->SelectVppPin(0x9F); }, {"0e 14 9f 00"}, 0},
        PinCase{"SelectVccPin(0)", 3900, [] { Ep3->SelectVccPin(0); }, {"0e 15 00 00"}, 1},
        PinCase{"SelectVccPin(40)", 3900, [] { Ep3->SelectVccPin(40); }, {"0e 15 28 00"}, 3},
        PinCase{"SelectGndPin(0)", 3900, [] { Ep3->SelectGndPin(0); }, {"0a 1d 86", "0e 16 00 00"}, 0},
        PinCase{"SelectGndPin(24)", 3800, [] { Ep3->SelectGndPin(24); }, {}, 3},
        PinCase{"SelectGndPin(100)", 3900, [] { Ep3->SelectGndPin(100); }, {"0e 16 0b 00", "0e 16 9e 00"}, 0},
        PinCase{"SelectGndPin(100)", 3500, [] { Ep3->SelectGndPin(100); }, {"0e 16 64 00"}, 2},
        PinCase{"SelectHvPin(40)", 5100, [] { Ep3->SelectHvPin(40); }, {"08 28", "0e 20 28 00", "1b"}, 0},
        PinCase{"SelectHvPin(40)", 5400, [] { Ep3->SelectHvPin(40); },
                {"0e 12 00 00", "1b", "0e 12 78 00", "1b | 08 28", "0e 20 28 00", "1b"}, 0},
        PinCase{"SelectAuxSupplyPin(12)", 5100, [] { SelectAuxSupplyPin(12); }, {"0e 15 8c 00"}, 3},
        PinCase{"SelectAuxSupplyPin(12)", 3900, [] { SelectAuxSupplyPin(12); }, {"0e 14 0c 00"}, 0},
        PinCase{"EnableSupplies(1)", 3800, [] { Ep3->EnableSupplies(1); }, {"0a 04 04"}, 0},
        PinCase{"EnableSupplies(1)", 3900, [] { Ep3->EnableSupplies(1); }, {"0e 28 01 00"}, 0},
        PinCase{"SetBusMode(7)", 3900, [] { Ep3->SetBusMode(7); }, {}, 4},
        PinCase{"WritePort2Pair", 3900, [] { Ep3->WritePort2Pair(0x12, 0x34); UsbFlush(); },
                {"12 12 | 2b | 12 34 | 2b"}, 0},
        PinCase{"SetPinControl", 3900, [] { Ep3->SetPinControl(5, 1); Ep3->SetPinControl(5, 0); },
                {"0e 1a 05 00", "0e 1b 05 00"}, 0},
        PinCase{"PowerOff", 3900, [] { Ep3->PowerOff(); },
                {"0e 12 00 00", "1b", "0e 12 00 00", "1b", "0e 14 00 00", "0e 13 00 00", "1b", "0e 15 00 00"}, 1},
        PinCase{"ResetPinSetup", 3900, [] { Ep3->ResetPinSetup(); },
                {"0e 19 0f 00", "0e 17 00 00", "0a 1d 86", "0e 16 00 00"}, 0}), test::ParamName());

TEST_F(Ep3SocketTest, SetAllPinsTouchesPins1To40OnlyAlsoOn48PinModels) {
  auto& box = ConnectProgrammer(3900);
  Ep3->SetAllPins(1);
  const auto cmds = box.CommandTexts();
  // All 40 pin commands, 08 01 to 08 28, go out in a single write. On the 3900 socket, pin 41 is
  // left undriven (-1).
  ASSERT_EQ(cmds.size(), 40u);
  EXPECT_EQ(cmds.front(), "08 01");
  EXPECT_EQ(cmds.back(), "08 28");
  EXPECT_EQ(box.writes, 1);
  EXPECT_EQ(box.driven[41], -1);
}

TEST_F(Ep3SocketTest, CheckCurrentGood) {
  auto& box = ConnectProgrammer(3900);
  // A good reading returns 1, raises no dialog and leaves OpAbort at 0.
  EXPECT_EQ(Ep3->CheckCurrent(), 1);
  EXPECT_EQ(box.WriteTexts(), (Writes{"1a", "0e 1f 00 00", "07"}));
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(OpAbort, 0);
}

TEST_F(Ep3SocketTest, CheckCurrentOverCurrentDeselectsSuppliesAndAborts) {
  auto& box = ConnectProgrammer(3900);
  Ep3->SelectVppPin(1);
  Ep3->SelectVccPin(40);
  UsbFlush();
  // The trace is cleared so the setup writes are not counted. The over-current fault then makes
  // the check return 0, show the message, set OpAbort, and deselect both supply pins.
  box.ClearTrace();
  box.faults.overCurrent = true;
  EXPECT_EQ(Ep3->CheckCurrent(), 0);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Out of current!"}));
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(box.VppPin(), 0);
  EXPECT_EQ(box.VccPin(), 0);
}

// A box that stays attached but answers nothing measured no current: the
// check fails saying the programmer did not answer, not "Out of current!".
TEST_F(Ep3SocketTest, CheckCurrentWithoutAReplyIsNoOverCurrent) {
  auto& box = ConnectProgrammer(3900);
  Ep3->SelectVccPin(40);
  UsbFlush();
  box.faults.noReply = true;
  // OpAbort is cleared first so that the 1 expected below can only come from the failed check.
  OpAbort = 0;
  EXPECT_EQ(Ep3->CheckCurrent(), 0);
  EXPECT_EQ(dialogs.Texts(), (Writes{"Read USB bad!"}));
  EXPECT_EQ(LastLinkRefusal, "Read USB bad!");
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(Ep3SocketTest, BitReverseTable) {
  ConnectProgrammer(3900);
  // InitSocket fills the table, and each entry is its index with the bits mirrored. For example,
  // 0x12 (00010010) becomes 0x48 (01001000), and 0xA5 maps to itself.
  Ep3->InitSocket();
  EXPECT_EQ(BitReverseTable[0x01], 0x80);
  EXPECT_EQ(BitReverseTable[0x0F], 0xF0);
  EXPECT_EQ(BitReverseTable[0xA5], 0xA5);
  EXPECT_EQ(BitReverseTable[0x12], 0x48);
}

TEST_F(Ep3SocketTest, ContactMeasureFirstGeneration) {
  auto& box = ConnectProgrammer(3300);
  Ep3->BeginContactMeasure();
  Ep3->EndContactMeasure();
  UsbFlush();
  // On 3300, begin and end produce only the four 0a writes, with no Vpp steps.
  EXPECT_EQ(box.WriteTexts(), (Writes{"0a 1b ff", "0a 04 0c", "0a 04 00", "0a 1b 00"}));
}

TEST_F(Ep3SocketTest, ContactMeasureRestoresVpp) {
  auto& box = ConnectProgrammer(3900);
  Ep3->SetVpp(12500);
  UsbFlush();
  box.ClearTrace();
  Ep3->BeginContactMeasure();
  // BeginContactMeasure copies the last Vpp into SavedVpp. EndContactMeasure later raises Vpp back
  // to it, which is the closing 0e 12 7d 00, so LastVpp is 12500 again.
  EXPECT_EQ(SavedVpp, 12500);
  Ep3->EndContactMeasure();
  UsbFlush();
  EXPECT_EQ(box.WriteTexts(),
            (Writes{"0a 1b ff", "0e 28 00 00", "0e 12 00 00", "1b", "0e 12 32 00", "1b", "0e 27 01 00", "1a",
                    "0e 27 00 00", "0e 28 01 00", "0a 1b 00", "0e 12 00 00", "1b", "0e 12 7d 00", "1b"}));
  EXPECT_EQ(LastVpp, 12500);
}

}  // namespace
