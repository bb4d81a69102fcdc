/*
 * Tests the auto-run wait dialog. It polls the programmer's contact check on a timer and waits for
 * the programmed chip to be removed, then for the next chip to sit on every pin, and reports bent
 * pins along the way. A fully seated next chip ends the wait with result 1. Each test connects a
 * simulated programmer and a socket through `vp`, then drives polls by calling `Timer1Timer`
 * directly or by sending real timer events. It then reads the commands sent, the message text, the
 * dialog height and `State`. `Ep3->WaitAutoRun` shows the dialog modally, so tests that go through
 * it script the modal loop with `ModalScript` or `SetModalHandler`.
 */
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QTimerEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "sim/core/ContactSocket.h"
#include "support/Fixture.h"
#include "support/ModalScript.h"
#include "tools/AutoPro1.h"
#include "tools/Counter.h"
#include "tools/Setting1.h"
#include "platform/Modal.h"
#include "support/ParamName.h"

namespace {

using sim::ContactSocket;

// Builds the mask of socket pins `first` to `last` inclusive; (1, 32) stands for a chip that
// touches every pin, and `first > last` gives 0.
std::uint64_t PinRange(int first, int last) {
  std::uint64_t m = 0;
  for (int p = first; p <= last; ++p) m |= ContactSocket::Pin(p);
  return m;
}

class AutoPro1Test : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    CreateProductionWindows();
    // Every test that does not switch this off expects the dialog to poll; with it off,
    // `WaitAutoRun` shows nothing.
    Setting1->CheckBox3->setChecked(true);  // "Auto run"
  }
  // Gives `vp` a fresh socket on each call; `socket` and the returned reference stay usable only
  // as long as `vp` keeps the shared socket.
  ContactSocket& Connect(int model = 3900) {
    ConnectProgrammer(model);
    auto s = std::make_shared<ContactSocket>();
    vp->Insert(s);
    socket = s.get();
    return *s;
  }
  // One poll; returns the commands it sent.
  std::vector<std::string> Poll() {
    // Clearing the trace first makes `CommandTexts` hold only this poll's commands.
    vp->ClearTrace();
    AutoPro1->Timer1Timer();
    return vp->CommandTexts();
  }
  std::string Message() const { return AutoPro1->Edit1->text().toStdString(); }
  ContactSocket* socket = nullptr;
};

TEST_F(AutoPro1Test, ChipOutThenInWithABentPinThenFixed) {
  auto& s = Connect();
  s.Place(PinRange(1, 32));
  AutoPro1->Edit1->setText("stale");
  // Starting the wait clears the stale message, arms the 500 ms timer and sets the dialog to its
  // small height of 148.
  AutoPro1->StartAutoPro(20, 0, 0, 0xFFFFFFFF, 0);
  EXPECT_EQ(Message(), "");
  EXPECT_TRUE(AutoPro1->Timer1->isActive());
  EXPECT_EQ(AutoPro1->Timer1->interval(), 500);
  EXPECT_EQ(AutoPro1->height(), 148);

  // The chip just programmed is still there.
  auto sent = Poll();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "1c");                 // a 100 ms pause opens each poll
  EXPECT_EQ(vp->WriteTexts().front(), "1c");     // sent on its own
  EXPECT_EQ(Message(), "OK,Remove this chip");
  // The chip is still seated after programming, so the poll waits for its removal and repeats that
  // verdict on the next poll.
  EXPECT_EQ(AutoPro1->State, TAutoPro1::WaitRemoval);
  Poll();
  EXPECT_EQ(AutoPro1->State, TAutoPro1::WaitRemoval);

  // Taken out: the poll only notes it.
  s.Empty();
  // The first poll after removal only changes the state and leaves the old message; the prompt for
  // the next chip appears on the following poll.
  Poll();
  EXPECT_EQ(AutoPro1->State, TAutoPro1::WaitNextChip);
  EXPECT_EQ(Message(), "OK,Remove this chip");
  Poll();
  EXPECT_EQ(Message(), "Place next chip...");
  EXPECT_EQ(AutoPro1->height(), 148);

  // The next chip goes in with pin 9 bent.
  s.Place(PinRange(1, 32));
  s.Bend(9);
  // One bent pin out of 32 grows the dialog to 200 so the count label fits; the wait goes on with
  // the timer still running.
  Poll();
  EXPECT_EQ(AutoPro1->height(), 200);
  EXPECT_EQ(AutoPro1->Label2->text().toStdString(), "There are 1 pins no connected!");
  EXPECT_EQ(AutoPro1->State, TAutoPro1::WaitNextChip);
  EXPECT_TRUE(AutoPro1->Timer1->isActive());

  // Pin fixed: done.
  s.Straighten(9);
  // Once every pin touches, the wait ends with `Result` 1, stops the timer and leaves `OpAbort` at
  // 0.
  Poll();
  EXPECT_EQ(AutoPro1->Result, 1);
  EXPECT_EQ(AutoPro1->State, TAutoPro1::Done);
  EXPECT_FALSE(AutoPro1->Timer1->isActive());
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(AutoPro1->height(), 200);  // as the bent pin left it

  // A late timer event talks to nobody.
  EXPECT_TRUE(Poll().empty());
  EXPECT_TRUE(dialogs.shown.empty());

  // The next wait starts small again.
  AutoPro1->StartAutoPro(20, 0, 0, 0xFFFFFFFF, 0);
  EXPECT_EQ(AutoPro1->height(), 148);
  EXPECT_EQ(Message(), "");
}

TEST_F(AutoPro1Test, AnEmptySocketShrinksTheDialogAgain) {
  auto& s = Connect();
  s.Empty();
  AutoPro1->StartAutoPro(20, 0, 0, 0xFFFFFFFF, 0);
  Poll();
  s.Place(PinRange(1, 32));
  s.Bend(3);
  s.Bend(4);
  Poll();
  EXPECT_EQ(AutoPro1->height(), 200);
  EXPECT_EQ(AutoPro1->Label2->text().toStdString(), "There are 2 pins no connected!");
  // Emptying the socket while pins were reported bent brings back the small dialog and the prompt;
  // the failed contact check leaves `OpAbort` at 1.
  s.Empty();
  Poll();
  EXPECT_EQ(AutoPro1->height(), 148);
  EXPECT_EQ(Message(), "Place next chip...");
  EXPECT_EQ(OpAbort, 1);
}

// One row of the table below: the programmer model and the low 32 bits of the pin mask.
struct NeverCase {
  int model;
  std::uint32_t maskLo;
};
std::ostream& operator<<(std::ostream& os, const NeverCase& c) { return os << "model " << c.model << " mask " << std::hex << c.maskLo << std::dec; }

class AutoPro1NeverTest : public AutoPro1Test, public ::testing::WithParamInterface<NeverCase> {};

// With an empty socket, in either row the contact check never reports the chip gone, so each of
// five polls sends only the `1c` pause and the state stays at `WaitRemoval`.
TEST_P(AutoPro1NeverTest, CheckAlwaysGoodKeepsWaitingForRemoval) {
  auto& s = Connect(GetParam().model);
  s.Empty();
  AutoPro1->StartAutoPro(20, 0, 0, GetParam().maskLo, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Poll(), std::vector<std::string>{"1c"});
  EXPECT_EQ(AutoPro1->State, TAutoPro1::WaitRemoval);
  EXPECT_EQ(Message(), "OK,Remove this chip");
  EXPECT_TRUE(AutoPro1->Timer1->isActive());
}

INSTANTIATE_TEST_SUITE_P(Table, AutoPro1NeverTest,
                         ::testing::Values(NeverCase{617, 0xFFFFFFFF}, NeverCase{3900, 0}), test::ParamName());

TEST_F(AutoPro1Test, APollNeverReentersWhileTheCheckRuns) {
  auto& s = Connect();
  s.Place(PinRange(1, 32));
  int nestedSent = -1;
  // The hook runs inside the socket measurement and fires a second poll while the first one's I/O
  // is still under way; that nested poll must send nothing.
  s.beforeMeasure = [&](ContactSocket&) {
    const auto before = vp->commands.size();
    AutoPro1->Timer1Timer();  // a timer event delivered in the middle of the I/O
    nestedSent = static_cast<int>(vp->commands.size() - before);
  };
  AutoPro1->StartAutoPro(20, 0, 0, 0xFFFFFFFF, 0);
  AutoPro1->Timer1Timer();
  EXPECT_EQ(nestedSent, 0);
  EXPECT_EQ(s.measurements, 1);
  s.beforeMeasure = nullptr;
  s.Empty();
  // With the hook gone, an empty socket moves the state on, so the first poll's guard did not stay
  // set.
  AutoPro1->Timer1Timer();  // the guard is released afterwards
  EXPECT_EQ(AutoPro1->State, TAutoPro1::WaitNextChip);
}

// Every way out of the dialog returns 0 and stops the polls.
struct WayOut {
  const char* what;
  std::function<void(QDialog*)> act;
};
std::ostream& operator<<(std::ostream& os, const WayOut& c) { return os << c.what; }

class AutoPro1WayOutTest : public AutoPro1Test, public ::testing::WithParamInterface<WayOut> {};

// The scripted modal step records that the timer was already running when the dialog appeared,
// then takes this row's way out.
TEST_P(AutoPro1WayOutTest, ReturnsZeroAndStopsTheTimer) {
  auto& s = Connect();
  s.Place(PinRange(1, 32));
  bool timerRan = false;
  test::ModalScript script({[&](QDialog* w) {
    EXPECT_EQ(w, AutoPro1);
    timerRan = AutoPro1->Timer1->isActive();
    w->show();  // on screen, as the modal loop would have it
    GetParam().act(w);
  }});
  EXPECT_EQ(Ep3->WaitAutoRun(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(script.shown, 1);
  EXPECT_TRUE(timerRan);
  EXPECT_FALSE(AutoPro1->Timer1->isActive());
  EXPECT_FALSE(AutoPro1->isVisible());
  EXPECT_EQ(AutoPro1->Result, 0);
  // After the dialog is gone, a late timer call adds no commands.
  const auto sent = vp->commands.size();
  AutoPro1->Timer1Timer();
  EXPECT_EQ(vp->commands.size(), sent);
}

INSTANTIATE_TEST_SUITE_P(Table, AutoPro1WayOutTest,
                         ::testing::Values(WayOut{"Exit", [](QDialog*) { AutoPro1->Button1->click(); }},
                                           WayOut{"Esc",
                                                  [](QDialog* w) {
                                                    // Escape is delivered as a key press to the dialog
                                                    // itself.
                                                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                                    QApplication::sendEvent(w, &esc);
                                                  }},
                                           WayOut{"close box", [](QDialog* w) { w->close(); }}), test::ParamName());

TEST_F(AutoPro1Test, WaitAutoRunHandsTheArgumentsOver) {
  Connect();
  test::ModalScript script({[](QDialog*) { AutoPro1->Button1->click(); }});
  // The 64-bit mask is split in two: 0xFF << 32 | 0x7FEFFDFF gives `MaskHi` 0xFF and `MaskLo`
  // 0x7FEFFDFF. The first three arguments land in `GndPin`, `Arg2` and `Arg3`.
  Ep3->WaitAutoRun(100, 7, 8, (std::uint64_t{0xFF} << 32) | 0x7FEFFDFFu);
  EXPECT_EQ(AutoPro1->GndPin, 100);
  EXPECT_EQ(AutoPro1->Arg2, 7);
  EXPECT_EQ(AutoPro1->Arg3, 8);
  EXPECT_EQ(AutoPro1->MaskLo, 0x7FEFFDFFu);
  EXPECT_EQ(AutoPro1->MaskHi, 0xFFu);
}

TEST_F(AutoPro1Test, WaitAutoRunWithoutAutoRunShowsNothing) {
  Connect();
  Setting1->CheckBox3->setChecked(false);
  // With auto run off, the call returns 0 at once, arms no timer and sends no transfer to the
  // programmer.
  EXPECT_EQ(Ep3->WaitAutoRun(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_FALSE(AutoPro1->Timer1->isActive());
  EXPECT_TRUE(vp->transfers.empty());
}

TEST_F(AutoPro1Test, SettingsSwitchesReachTheContactCheck) {
  auto& s = Connect();
  s.Empty();
  // With both switches off, the contact check reports success (1) even on an empty socket, without
  // a single transfer.
  Setting1->CheckBox3->setChecked(false);
  Setting1->CheckBox4->setChecked(false);
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 1);
  EXPECT_TRUE(vp->transfers.empty());
  // With `CheckBox4` on, the empty socket is found and reported, and the check returns 0.
  Setting1->CheckBox4->setChecked(true);
  EXPECT_EQ(Ep3->CheckPinContact(20, 0, 0, 0xFFFFFFFF), 0);
  EXPECT_EQ(dialogs.LastText(), "No chip placed!\n");
}

// The dialog's own timer drives the polls: each tick is delivered as the
// timer event Qt would send every 500 ms, so the wait runs without real time.
TEST_F(AutoPro1Test, WaitAutoRunReturnsOnceTheNextChipSits) {
  auto& s = Connect();
  s.Place(PinRange(1, 32));
  // The hook changes the socket between measurements so that the three polls see the chip in, out
  // and in again.
  s.beforeMeasure = [](ContactSocket& socket) {
    if (socket.measurements == 2) socket.Empty();
    if (socket.measurements == 3) socket.Place(PinRange(1, 32));
  };
  int ticks = 0;
  platform::SetModalHandler([&](QDialog& d) {
    EXPECT_EQ(&d, AutoPro1);
    // The cap of 20 ticks makes a wait that never ends fail the counts below instead of hanging
    // the test.
    while (AutoPro1->Timer1->isActive() && ticks < 20) {
      EXPECT_EQ(AutoPro1->Timer1->interval(), 500);
      QTimerEvent tick(AutoPro1->Timer1->timerId());
      QCoreApplication::sendEvent(AutoPro1->Timer1, &tick);
      ++ticks;
    }
    // Returning the dialog's own result hands the value the wait ended with back to `WaitAutoRun`.
    return d.result();
  });
  EXPECT_EQ(Ep3->WaitAutoRun(20, 0, 0, 0xFFFFFFFF), 1);
  EXPECT_EQ(s.measurements, 3);  // in, out, next in
  EXPECT_EQ(ticks, 3);           // one poll per tick
  EXPECT_FALSE(AutoPro1->Timer1->isActive());
}

}  // namespace
