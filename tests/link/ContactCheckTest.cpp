/*
 * Checks Ep3's pin contact test on a simulated socket. It covers when CheckPinContact measures at
 * all, the exact command stream of one measurement per model and ground pin, and how results reach
 * OpAbort, NoChipFlag, BadPinCount, BadPinList and the levels in Edit4. The fixture installs a
 * Switches panel in SetUp, so the auto-run and detect settings and the wait for the next chip come
 * from the test, and removes it in TearDown. Socket() puts a ContactSocket in the programmer whose
 * pins a test places, bends or straightens. Scripted modal handlers press the bad-pin window's
 * buttons: Button1 cancels, Button2 ignores and Button3 measures again.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "link/AutoRunLink.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/ShowBadPin.h"
#include "link/UsbCmd.h"
#include "sim/core/ContactSocket.h"
#include "support/Fixture.h"
#include "support/ModalScript.h"
#include "support/ParamName.h"

namespace {

using Writes = std::vector<std::string>;
using sim::ContactSocket;

// The settings switches as a test sets them.
struct Switches : AutoRunPanel {
  bool autoRun = false;
  bool detect = true;
  int waits = 0;
  int waitAnswer = 1;
  bool AutoRunTicked() const override { return autoRun; }
  bool DetectPinStatusTicked() const override { return detect; }
  // Counts each wait and returns waitAnswer, which WaitAutoRun passes back to its caller.
  int WaitForNextChip(int, int, int, std::uint64_t) override {
    ++waits;
    return waitAnswer;
  }
};

// Bitmask of pins first to last inclusive, built from ContactSocket::Pin; first > last gives 0.
std::uint64_t PinRange(int first, int last) {
  std::uint64_t m = 0;
  for (int p = first; p <= last; ++p) m |= ContactSocket::Pin(p);
  return m;
}

std::vector<int> BadPins() {
  std::vector<int> out;
  // BadPinList ends at its first 0 entry.
  for (int i = 0; Ep3->BadPinList[i] != 0; ++i) out.push_back(Ep3->BadPinList[i]);
  return out;
}

// Flattens expected write lists in order for a single comparison.
Writes ContactConcat(std::initializer_list<Writes> parts) {
  Writes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ContactCheckTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    // The panel points at this fixture's member, so TearDown must clear it before the fixture goes
    // away.
    SetAutoRunPanel(&switches);
  }
  void TearDown() override {
    SetAutoRunPanel(nullptr);
    BurnixTest::TearDown();
  }
  ContactSocket& Socket() {
    // The programmer shares ownership of the socket; the raw pointer is kept for later checks and
    // the reference is returned for setup.
    auto s = std::make_shared<ContactSocket>();
    vp->Insert(s);
    socket = s.get();
    return *s;
  }
  Switches switches;
  ContactSocket* socket = nullptr;
};

// --- nothing is measured when no check is wanted ------------------------------

struct EarlyCase {
  const char* what;
  int model;
  bool autoRun, detect;
  // Pins to check; 0 asks for no pin.
  std::uint64_t mask;
};
std::ostream& operator<<(std::ostream& os, const EarlyCase& c) { return os << c.what; }

class ContactEarlyTest : public ContactCheckTest, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(ContactEarlyTest, ReturnsOneAndSendsNothing) {
  const auto& c = GetParam();
  ConnectProgrammer(c.model);
  Socket().Empty();
  switches.autoRun = c.autoRun;
  switches.detect = c.detect;
  // Preset to 1 to show that an early return leaves OpAbort as it was.
  OpAbort = 1;
  // Model 617, both switches off, or an empty mask return 1 before any transfer, even with an
  // empty socket.
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, c.mask), 1);
  EXPECT_TRUE(vp->transfers.empty()) << vp->TraceText();
  EXPECT_EQ(UsbCmdCount, 0);
  EXPECT_EQ(OpAbort, 1);  // untouched
  EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContactEarlyTest,
    ::testing::Values(EarlyCase{"model 617 with auto run", 617, true, true, 0xFFFFFFFF},
                      EarlyCase{"model 617 detect only", 617, false, true, 0xFFFFFFFF},
                      EarlyCase{"both switches off", 3900, false, false, 0xFFFFFFFF},
                      EarlyCase{"mask 0", 3900, false, true, 0},
                      EarlyCase{"mask 0 in auto run", 5100, true, true, 0}), test::ParamName());

// --- the command stream of one measurement -----------------------------------

// Everything before the reference supply goes on (model 3900, VPP 0 so far).
const Writes kBeginMeasure3900 = {
    "0a 1d 86", "0e 16 00 00",  // ground off
    "0e 14 00 00",              // VPP pin off
    "0e 15 00 00",              // VCC pin off
    "1b | 1b | 0a 1b ff",       // pauses, register 0x1B on
    "0e 28 00 00",              // supplies off
    "0e 12 00 00", "1b", "0e 12 32 00",  // VPP 5.0 V
    "1b", "0e 27 01 00", "1a", "0e 27 00 00"};
const Writes kEndMeasure3900 = {"0e 14 00 00",  // VPP pin off
                                "0e 15 00 00",  // VCC pin off
                                "1b", "0e 28 01 00",  // supplies on
                                "0a 1b 00", "0e 12 00 00", "1b", "0e 12 00 00"};  // VPP back to 0
// Six 0x0B commands, 0x16 through 0x1B, then a 07; Edit4 later shows six level bytes.
const std::string kLevelRead = "0b 16 | 0b 17 | 0b 18 | 0b 19 | 0b 1a | 0b 1b | 07";

struct StreamCase {
  int model;
  int gnd;
  Writes writes;
};
std::ostream& operator<<(std::ostream& os, const StreamCase& c) { return os << "ground " << c.gnd << " on " << c.model; }

class ContactStreamTest : public ContactCheckTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ContactStreamTest, SendsExactly) {
  const auto& c = GetParam();
  ConnectProgrammer(c.model);
  // All 32 pins are placed, so the measurement passes, no bad-pin window opens and the stream is
  // complete.
  Socket().Place(PinRange(1, 32));
  EXPECT_EQ(Ep3->CheckPinContact(c.gnd, 0, 0, PinRange(1, 32)), 1);
  EXPECT_EQ(vp->WriteTexts(), c.writes);
  EXPECT_EQ(UsbCmdCount, 0);
}

Writes Vpp3900(int gnd) {
  // 16 characters hold each text with a two-digit hex pin; %02x writes the pin in hex, e.g. ground
  // 20 gives 0e 14 14 00.
  char route[16], ground[16], low[16];
  std::snprintf(route, sizeof route, "0e 14 %02x 00", gnd);
  std::snprintf(ground, sizeof ground, "0e 16 %02x 00", gnd);
  std::snprintf(low, sizeof low, "09 %02x | 1b", gnd);
  // Expected 3900 stream with the reference on the VPP pin: begin, route the VPP pin to the ground
  // pin, read the levels, end, then ground that pin and send the closing 09 command.
  return ContactConcat({kBeginMeasure3900, {route, "1b | " + kLevelRead}, kEndMeasure3900, {"1b", ground, low}});
}

// Like Vpp3900, but the reference goes through the VCC pin, and an 08 command for that pin
// precedes the level read.
Writes Vcc3900(int gnd) {
  char route[16], high[16], ground[16], low[16];
  std::snprintf(route, sizeof route, "0e 15 %02x 00", gnd);
  std::snprintf(high, sizeof high, "1b | 08 %02x", gnd);
  std::snprintf(ground, sizeof ground, "0e 16 %02x 00", gnd);
  std::snprintf(low, sizeof low, "09 %02x | 1b", gnd);
  return ContactConcat({kBeginMeasure3900, {route, high, "1b | " + kLevelRead}, kEndMeasure3900, {"1b", ground, low}});
}

// In this table the 3900 uses the VCC route for grounds 16 and 32 and the VPP route for the other
// listed grounds. For ground 101, 0x0d is pin 13 and 0x65 is 101 itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactStreamTest,
    ::testing::Values(
        StreamCase{3900, 1, Vpp3900(1)}, StreamCase{3900, 10, Vpp3900(10)}, StreamCase{3900, 14, Vpp3900(14)},
        StreamCase{3900, 15, Vpp3900(15)}, StreamCase{3900, 20, Vpp3900(20)}, StreamCase{3900, 31, Vpp3900(31)},
        StreamCase{3900, 16, Vcc3900(16)}, StreamCase{3900, 32, Vcc3900(32)},
        // Adapter ground 100: VPP on pin 11 and VCC on pin 30; grounding it
        // again takes the adapter's two-step route on the 3900.
        StreamCase{3900, 100,
                   ContactConcat({kBeginMeasure3900,
                           {"0e 14 0b 00", "0e 15 1e 00", "1b | 08 1e", "1b | " + kLevelRead},
                           kEndMeasure3900,
                           {"1b", "0e 16 0b 00", "0e 16 9e 00", "1b"}})},
        StreamCase{3900, 101,
                   ContactConcat({kBeginMeasure3900, {"0e 15 0d 00", "1b | 08 0d", "1b | " + kLevelRead}, kEndMeasure3900,
                           {"1b", "0e 16 65 00", "09 65 | 1b"}})},
        // The 5100 puts the reference on its VCC pin and switches the supplies itself.
        StreamCase{5100, 20,
                   {"0a 1d 86", "0e 16 00 00", "0e 14 00 00", "0e 15 00 00", "1b | 1b | 0a 1b ff", "0e 28 00 00",
                    "0e 15 14 00", "1b | 08 14", "1b | " + kLevelRead, "0e 15 00 00", "1b | 0a 1b 00", "0e 28 01 00",
                    "0e 16 14 00", "09 14 | 1b"}},
        StreamCase{5100, 100,
                   {"0a 1d 86", "0e 16 00 00", "0e 14 00 00", "0e 15 00 00", "1b | 1b | 0a 1b ff", "0e 28 00 00",
                    "0e 15 0b 00", "1b | 08 0b", "0e 15 9e 00", "1b | 08 9e", "1b | " + kLevelRead, "0e 15 00 00",
                    "1b | 0a 1b 00", "0e 28 01 00", "0e 16 64 00", "09 64 | 1b"}},
        // Models with the supply register switch the measurement through register 0x04.
        StreamCase{3800, 20,
                   {"0a 1d 86", "0e 16 00 00", "0e 14 00 00", "0e 15 00 00", "1b | 1b | 0a 1b ff", "0a 04 0c",
                    "0e 14 14 00", "1b | " + kLevelRead, "0e 14 00 00", "0e 15 00 00", "1b | 0a 04 00",
                    "0a 1b 00", "0e 16 14 00", "09 14 | 1b"}}), test::ParamName());

// --- results -----------------------------------------------------------------

TEST_F(ContactCheckTest, AllPinsAnsweringClearsOpAbortAndShowsTheLevels) {
  ConnectProgrammer(3900);
  Socket().Place(PinRange(1, 32));
  OpAbort = 1;
  // With every pin answering, the check passes, clears OpAbort and leaves the bad-pin list empty.
  // Edit4 shows the six level bytes, each followed by a space.
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 1);
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(Ep3->BadPinCount, 0);
  EXPECT_EQ(Ep3->BadPinList[0], 0);
  EXPECT_EQ(Ep3->NoChipFlag, 0);
  EXPECT_EQ(Ep3->Edit4->text().toStdString(), "00 00 ff ff ff ff ");
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ContactCheckTest, EmptySocketSaysNoChipPlaced) {
  ConnectProgrammer(3900);
  Socket().Empty();
  // The check returns 0 and shows the no-chip dialog. 31 of the 32 masked pins count as bad,
  // because only ground pin 20 answers.
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(Ep3->NoChipFlag, 1);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No chip placed!\n"});
  EXPECT_EQ(Ep3->Edit4->text().toStdString(), "00 00 00 08 00 00 ");  // only the ground pin 20 answers
  EXPECT_EQ(Ep3->BadPinCount, 31);
}

TEST_F(ContactCheckTest, BadPinsThenAgainAfterReseatingPasses) {
  ConnectProgrammer(3900);
  auto& s = Socket();
  s.Place(PinRange(1, 32));
  s.Bend(7);
  s.Bend(12);
  QImage shownPicture;
  std::vector<int> listAtWindow;
  // Runs inside the modal bad-pin window: it records the picture and the list as shown,
  // straightens both pins and presses Again, so the second measurement passes and the window does
  // not reopen.
  test::ModalScript script({[&](QDialog* w) {
    EXPECT_EQ(w, ShowBadPin);
    shownPicture = ShowBadPin->Image1->grab().toImage();
    listAtWindow = BadPins();
    s.Straighten(7);  // the user reseats the chip
    s.Straighten(12);
    ShowBadPin->Button3->click();
  }});
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 1);
  EXPECT_EQ(script.shown, 1);
  EXPECT_EQ(listAtWindow, (std::vector<int>{7, 12}));
  EXPECT_EQ(s.measurements, 2);  // Again measures anew
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(Ep3->BadPinCount, 0);
  // The window showed pins 7 and 12 in red, pin 8 in green.
  ShowBadPin->PinPosition(7);
  EXPECT_EQ(shownPicture.pixelColor(ShowBadPin->X + 5, ShowBadPin->Y + 2), QColor(255, 0, 0));
  ShowBadPin->PinPosition(12);
  EXPECT_EQ(shownPicture.pixelColor(ShowBadPin->X + 5, ShowBadPin->Y + 2), QColor(255, 0, 0));
  ShowBadPin->PinPosition(8);
  EXPECT_EQ(shownPicture.pixelColor(ShowBadPin->X + 5, ShowBadPin->Y + 2), QColor(0, 128, 0));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ContactCheckTest, BadPinsIgnoredReturnTwoAndLeaveOpAbort) {
  ConnectProgrammer(3900);
  auto& s = Socket();
  s.Place(PinRange(1, 32));
  s.Bend(7);
  s.Bend(12);
  test::ModalScript script({[](QDialog*) { ShowBadPin->Button2->click(); }});
  // Preset to 0 to show that ignoring does not set OpAbort.
  OpAbort = 0;
  // Ignoring returns 2 and keeps the bad pins for the caller without measuring again.
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 2);
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(BadPins(), (std::vector<int>{7, 12}));
  EXPECT_EQ(Ep3->BadPinCount, 2);
  EXPECT_EQ(Ep3->NoChipFlag, 0);
  EXPECT_EQ(s.measurements, 1);
}

TEST_F(ContactCheckTest, BadPinsCancelledFail) {
  ConnectProgrammer(3900);
  auto& s = Socket();
  s.Place(PinRange(1, 32));
  s.Bend(7);
  test::ModalScript script({[](QDialog*) { ShowBadPin->Button3->click(); },  // Again, still bent
                            [](QDialog*) { ShowBadPin->Button1->click(); }});
  // Pressing Again with the pin still bent measures a second time and reopens the window; Cancel
  // then returns 0 and sets OpAbort.
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(script.shown, 2);
  EXPECT_EQ(s.measurements, 2);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(BadPins(), std::vector<int>{7});
}

TEST_F(ContactCheckTest, EscOnTheBadPinWindowCountsAsCancel) {
  ConnectProgrammer(3900);
  auto& s = Socket();
  s.Place(PinRange(1, 32));
  s.Bend(7);
  test::ModalScript script({[](QDialog* w) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape closes the modal window the same way Cancel does.
    QApplication::sendEvent(w, &esc);
  }});
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(OpAbort, 1);
}

TEST_F(ContactCheckTest, PinsOutsideTheMaskAreNeverReported) {
  // A 44-pin part: pins 10, 21 and 32 are not in the mask.
  ConnectProgrammer(3900);
  auto& s = Socket();
  s.Place(PinRange(1, 40));
  s.Bend(10);
  s.Bend(21);
  s.Bend(32);
  // Pin p is bit p-1. 0x7FEFFDFF leaves out bits 9, 20 and 31, which are pins 10, 21 and 32, and
  // 0xFF << 32 adds pins 33 to 40. So the first three bends pass, and only the bend of pin 33
  // fails.
  const std::uint64_t mask = (std::uint64_t{0xFF} << 32) | 0x7FEFFDFFu;
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, mask), 1);
  s.Bend(33);
  switches.autoRun = true;  // no window: the counts stay for the caller
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, mask), 0);
  EXPECT_EQ(BadPins(), std::vector<int>{33});
}

TEST_F(ContactCheckTest, AutoRunFailureShowsNothingAndKeepsTheCounts) {
  ConnectProgrammer(3900);
  auto& s = Socket();
  s.Place(PinRange(1, 32));
  s.Bend(3);
  switches.autoRun = true;
  switches.detect = false;  // auto run alone asks for the check
  // With auto run, a failure returns 0 and sets OpAbort without opening a window. BadPinCount and
  // NoChipFlag stay set for the caller, and NoChipFlag becomes 1 once the socket is empty.
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Ep3->BadPinCount, 1);
  EXPECT_EQ(Ep3->NoChipFlag, 0);
  s.Empty();
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(Ep3->NoChipFlag, 1);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(ShowBadPin, nullptr);  // the window never opened
}

TEST_F(ContactCheckTest, GroundPinZeroCountsEveryAnsweringPinForPresence) {
  // With ground 0 the highest bit stands for the ground: pin 20 answering
  // alone already counts as a chip.
  ConnectProgrammer(3900);
  // Replaces the level read: register 24 answers 0x08 and every other register answers 0.
  vp->DefineCommand(0x0B, 2, [](sim::VirtualProgrammer& box, const sim::Command& c) {
    box.AppendReply(c.arg(0) == 24 ? 0x08 : 0x00);  // only pin 20 answers
  });
  switches.autoRun = true;
  // With ground 0, pin 20 answering already counts as a chip, so NoChipFlag stays 0. With ground
  // 20, the same answer is only the ground, so NoChipFlag becomes 1. Both return 0, since the
  // other pins are bad.
  EXPECT_EQ(Ep3->CheckPinContact(0, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(Ep3->NoChipFlag, 0);
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(Ep3->NoChipFlag, 1);
}

TEST_F(ContactCheckTest, MaskBitsBeyondTheSocketAreIgnored) {
  // Bits 48 to 63 name no socket pin; they must not fail a good chip.
  ConnectProgrammer(3900);
  Socket().Place(PinRange(1, 32));
  // Bits 32 to 47 are clear and 48 to 63 set, so only pins 1 to 32 take part and the good chip
  // passes.
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFF0000FFFFFFFFull), 1);
  EXPECT_EQ(OpAbort, 0);
}

// The zeros of a reply that did not come are no levels: the check fails with
// the read's own message, never "No chip placed!", and the program goes on.
TEST_F(ContactCheckTest, ShortReplyDuringTheMeasurementFailsTheCheck) {
  ConnectProgrammer(3900);
  Socket().Place(PinRange(1, 32));
  // Replies are cut to 10 bytes. The check must report the read's error, not take the zeros for
  // absent pins.
  vp->faults.shortReply = 10;
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Read USB bad!"});
}

// --- the auto-run wait --------------------------------------------------------

TEST_F(ContactCheckTest, WaitAutoRunIsZeroWithoutAutoRun) {
  ConnectProgrammer(3900);
  switches.autoRun = false;
  // Without auto run, WaitAutoRun returns 0 and never waits; with it, it asks the panel once and
  // returns the answer.
  EXPECT_EQ(Ep3->WaitAutoRun(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(switches.waits, 0);
  switches.autoRun = true;
  EXPECT_EQ(Ep3->WaitAutoRun(20, 0, 0, 0xFFFFFFFF), 1);
  EXPECT_EQ(switches.waits, 1);
  EXPECT_TRUE(vp->transfers.empty());
}

TEST_F(ContactCheckTest, WithoutSettingsTheCheckRunsAndAutoRunIsOff) {
  // With no panel installed the defaults are auto run off and detect on, so the check runs and
  // reports the empty socket.
  SetAutoRunPanel(nullptr);
  ConnectProgrammer(3900);
  Socket().Empty();
  EXPECT_FALSE(AutoRunTicked());
  EXPECT_TRUE(DetectPinStatusTicked());
  EXPECT_EQ(Ep3->WaitAutoRun(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(dialogs.LastText(), "No chip placed!\n");
}

}  // namespace
