// The rules every family window keeps, shown on a small window built on the
// parallel-memory frame.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "families/kit/DeviceTable.h"
#include "link/LinkGlobals.h"
#include "link/UsbTransport.h"
#include "platform/QtDialogs.h"
#include "platform/VirtualUsbDriver.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "support/ParamName.h"

namespace {

using test::TTestJedecWindow;

using FamilyKitTest = test::TestWindowTest;

// --- device table -------------------------------------------------------------------

TEST(DeviceTableTest, RowsOutsideTheTableReadAsEmptyAndAreNoDevices) {
  struct Row {
    const char* Name = nullptr;
    int LastAddress = 0;
  };
  DeviceTable<Row, 6> t;
  t.Fill(std::array<Row, 4>{{{"---", 0}, {"A", 1}, {"", 0}, {"B", 3}}});
  EXPECT_EQ(t.Written(), 4);
  EXPECT_FALSE(t.IsDevice(0));  // the placeholder
  EXPECT_TRUE(t.IsDevice(1));
  EXPECT_FALSE(t.IsDevice(2));  // left empty
  EXPECT_TRUE(t.IsDevice(3));
  EXPECT_FALSE(t.IsDevice(4));  // inside the capacity, never written
  EXPECT_FALSE(t.IsDevice(-1));
  EXPECT_FALSE(t.IsDevice(100));
  EXPECT_EQ(t[100].LastAddress, 0);
  EXPECT_EQ(t[-5].Name, nullptr);
  t.At(100).LastAddress = 7;  // goes nowhere
  EXPECT_EQ(t[3].LastAddress, 3);
  t.Fill(std::array<Row, 2>{{{"---", 0}, {"C", 9}}});
  EXPECT_FALSE(t.IsDevice(3));  // a refill clears the rows it does not write
}

// --- no programmer ---------------------------------------------------------------------

TEST_F(FamilyKitTest, WithoutProgrammerEveryOperationRefusesAndSendsNothing) {
  Start(*w, "TEST 2");
  ASSERT_EQ(w->CurrentRow(), 2);
  Ep3->Connected = 0;
  vp->ClearTrace();
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"Read", [&] { w->ReadClick(); }},     {"Blank", [&] { w->BlankClick(); }},
      {"Verify", [&] { w->VerifyClick(); }}, {"Program", [&] { w->WriteClick(); }},
      {"Erase", [&] { w->EraseClick(); }},   {"ID", [&] { w->MFGClick(); }},
      {"Run", [&] { w->Button1Click(); }}};
  for (const auto& [name, op] : ops) {
    w->Message->clear();
    OpAbort = 0;
    op();
    EXPECT_EQ(w->Message->text().toStdString(), "通讯失败!") << name;
    EXPECT_EQ(OpAbort, 1) << name;
  }
  EXPECT_TRUE(vp->transfers.empty()) << vp->TraceText();
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(FamilyKitTest, StartWithoutProgrammerTouchesNothing) {
  Ep3->Connected = 0;
  Choose("TEST 2");
  w->StartSession();
  EXPECT_EQ(w->Message->text().toStdString(), "通讯失败!");
  EXPECT_TRUE(vp->transfers.empty());
  EXPECT_EQ(FileWin, nullptr);
  EXPECT_EQ(w->CurrentRow(), -1);
}

// --- device rows -------------------------------------------------------------------------

class BadRowTest : public FamilyKitTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadRowTest, IsRefusedAtStartAndNothingRunsOnIt) {
  Choose(GetParam());
  w->StartSession();
  EXPECT_EQ(w->Message->text(), BadRowText(SelectedDeviceIndex));
  EXPECT_EQ(w->CurrentRow(), -1);
  EXPECT_TRUE(vp->transfers.empty()) << vp->TraceText();
  EXPECT_EQ(FileWin, nullptr);
  w->ReadClick();
  w->WriteClick();
  w->Button1Click();
  EXPECT_EQ(w->Message->text(), BadRowText(SelectedDeviceIndex));
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(vp->transfers.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, BadRowTest,
                         ::testing::Values("TEST 0",     // the placeholder
                                           "TEST",       // no row at all
                                           "TEST 3",     // inside the capacity, left empty
                                           "TEST 4",     // beyond the table
                                           "TEST -2",    // negative
                                           "TEST 99999"), test::ParamName());

TEST_F(FamilyKitTest, ALaterBadRowWithdrawsTheEarlierGoodOne) {
  Start(*w, "TEST 1");
  ASSERT_EQ(w->CurrentRow(), 1);
  Choose("TEST 3");
  w->StartSession();
  vp->ClearTrace();
  w->ReadClick();
  EXPECT_TRUE(vp->transfers.empty());
}

TEST_F(FamilyKitTest, OutOfRangeVccParameterIsRefusedByName) {
  Choose("TEST 1 vcc=99000");
  w->StartSession();
  EXPECT_EQ(w->Message->text().toStdString(), "vcc=99000 out of range (1800 to 6500)!");
  EXPECT_EQ(w->CurrentRow(), -1);
  EXPECT_TRUE(vp->transfers.empty());
}

// --- hex edits ---------------------------------------------------------------------------

TEST_F(FamilyKitTest, HexEditsTakeTypedValuesAndKeepTheOldOnGarbage) {
  Start(*w, "TEST 2");
  EXPECT_EQ(w->Edit3->text(), "7ffff");
  Type(w->Edit3, "1234", [&] { w->OnExit3(); });
  EXPECT_EQ(w->DataLength, 0x1234);
  EXPECT_EQ(w->Edit3->text(), "1234");
  Type(w->Edit3, "xyz", [&] { w->OnExit3(); });
  EXPECT_EQ(w->DataLength, 0x1234);
  EXPECT_EQ(w->Edit3->text(), "1234");
  w->Edit1->setText(" 0x40");
  w->OnKeyDown1(Qt::Key_A);  // not Enter: nothing
  EXPECT_EQ(w->BufferStart, 0);
  w->OnKeyDown1(13);
  EXPECT_EQ(w->BufferStart, 0x40);
  EXPECT_EQ(w->Edit1->text(), "40");
  Type(w->Edit2, "000200", [&] { w->OnExit2(); });
  EXPECT_EQ(w->Edit2->text(), "200");
}

// --- buffer bounds and short reads -------------------------------------------------------------

TEST_F(FamilyKitTest, OperationsReachingBeyondTheBufferAreRefusedBeforeSending) {
  Start(*w, "TEST 2");
  Type(w->Edit1, "7fff00", [&] { w->OnExit1(); });
  w->VerifyClick();
  EXPECT_EQ(w->Message->text(), OutsideBufferText(0x7FFF00, 0x7FFF00 + 0x7FFFF));
  EXPECT_EQ(OpAbort, 1);
  w->WriteClick();
  EXPECT_EQ(w->Message->text(), OutsideBufferText(0x7FFF00, 0x7FFF00 + 0x7FFFF));
  w->BufferStart = -0x10;
  w->VerifyClick();
  EXPECT_EQ(w->Message->text(), OutsideBufferText(-0x10, -0x10 + 0x7FFFF));
  EXPECT_TRUE(vp->transfers.empty()) << vp->TraceText();
}

TEST_F(FamilyKitTest, ADeviceStartBeyondTheDeviceIsRefused) {
  Start(*w, "TEST 1");
  Type(w->Edit2, "8000", [&] { w->OnExit2(); });
  w->WriteClick();
  EXPECT_EQ(w->Message->text().toStdString(), "Device start 8000 is beyond the device (0 to 7fff)!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_TRUE(vp->transfers.empty());
}

// The block read answers fewer bytes than asked: stale bytes from an earlier
// read must not let the check pass.
TEST_F(FamilyKitTest, AShortBlockReadFailsVerifyAndBlank) {
  Start(*w, "TEST 1");
  std::memset(UsbReply, 0xFF, 2048);
  std::memset(DataBuffer, 0xFF, 0x8000);
  vp->DefineCommand(0x27, 1, [](sim::VirtualProgrammer& box, const sim::Command&) {
    box.QueueRead(std::vector<std::uint8_t>(1000, 0xFF));
  });
  w->VerifyClick();
  EXPECT_EQ(w->Message->text().toStdString(), ShortReadText);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(vp->VccPin(), 0);
  OpAbort = 0;
  w->BlankClick();
  EXPECT_EQ(w->Message->text().toStdString(), ShortReadText);
  EXPECT_EQ(OpAbort, 1);
  w->ReadClick();
  EXPECT_EQ(w->Message->text().toStdString(), ShortReadText);
}

// --- Run ---------------------------------------------------------------------------------

TEST_F(FamilyKitTest, RunWithNoStepTickedCountsNothing) {
  new TMainForm;
  Start(*w, "TEST 1");
  for (QCheckBox* box : {w->CheckBox1, w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(false);
  w->Button1Click();
  EXPECT_EQ(w->Message->text().toStdString(), NoRunItemText);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
  EXPECT_TRUE(vp->transfers.empty());
}

TEST_F(FamilyKitTest, ADisabledBoxIsNoStepEvenWhenTicked) {
  new TMainForm;
  Start(*w, "TEST 1");
  int erases = 0;
  w->erase = [&](TTestJedecWindow&) { ++erases; };
  for (QCheckBox* box : {w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(false);
  w->CheckBox1->setEnabled(false);
  w->Button1Click();
  EXPECT_EQ(erases, 0);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
  w->CheckBox1->setEnabled(true);
  w->Button1Click();
  EXPECT_EQ(erases, 1);
  EXPECT_EQ(w->Message->text().toStdString(), "Achieved");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

TEST_F(FamilyKitTest, APassTheUserRefusedCountsNoChipAndEndsAutoRun) {
  new TMainForm;
  Start(*w, "TEST 1");
  settings.autoRun = true;
  settings.answers = {1, 1, 1};
  int passes = 0;
  w->erase = [&](TTestJedecWindow& win) {
    ++passes;
    win.Refuse();  // an ID question answered No; OpAbort stays 0
  };
  for (QCheckBox* box : {w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(false);
  w->Button1Click();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(MainForm->Edit1->text(), "0");
}

TEST_F(FamilyKitTest, AutoRunWaitsBeforeEveryPassTheFirstIncluded) {
  new TMainForm;
  Start(*w, "TEST 2");
  settings.autoRun = true;
  settings.answers = {1, 1, 0};
  std::vector<std::string> events;
  settings.onWait = [&] { events.push_back("wait"); };
  w->erase = [&](TTestJedecWindow&) { events.push_back("erase"); };
  for (QCheckBox* box : {w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(false);
  w->Button1Click();
  EXPECT_EQ(events, (std::vector<std::string>{"wait", "erase", "wait", "erase", "wait"}));
  EXPECT_EQ(MainForm->Edit1->text(), "2");
  // The wait watches the chosen row's pins.
  EXPECT_EQ(settings.waitGndPin, 20);
  EXPECT_EQ(settings.waitMask, 0x0FFFFFFFF0ull);
}

TEST_F(FamilyKitTest, WaitingAfterEachPassRunsTheFirstPassAtOnce) {
  Start(*w, "TEST 2");
  w->adjustRun = [](RunTable& run) {
    run.opener = PassOpener::WaitAfterGoodPass;
    run.successText = "Complete";
  };
  settings.autoRun = true;
  settings.answers = {1, 0};
  std::vector<std::string> events;
  settings.onWait = [&] { events.push_back("wait"); };
  w->erase = [&](TTestJedecWindow&) { events.push_back("erase"); };
  for (QCheckBox* box : {w->CheckBox2, w->CheckBox3, w->CheckBox4}) box->setChecked(false);
  w->Button1Click();
  EXPECT_EQ(events, (std::vector<std::string>{"erase", "wait", "erase", "wait"}));
  EXPECT_EQ(w->Message->text().toStdString(), "Complete");
}

TEST_F(FamilyKitTest, SinglePassRunRefusesProgramWithoutBufferWindow) {
  Start(*w, "TEST 2");
  w->adjustRun = [this](RunTable& run) {
    run.opener = PassOpener::None;
    run.needsBufferWindow = w->CheckBox3;
  };
  settings.autoRun = true;  // the single-pass form never waits
  bool erased = false;
  w->erase = [&](TTestJedecWindow&) { erased = true; };
  CloseBufferWindows();
  OpAbort = 0;
  w->Button1Click();
  EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
  EXPECT_FALSE(erased);
  EXPECT_EQ(settings.waits, 0);
  EXPECT_EQ(OpAbort, 0);
}

TEST_F(FamilyKitTest, CancellingTheFirstWaitLeavesTheChipAlone) {
  Start(*w, "TEST 2");
  settings.autoRun = true;
  settings.answers = {0};
  bool erased = false;
  w->erase = [&](TTestJedecWindow&) { erased = true; };
  w->Button1Click();
  EXPECT_FALSE(erased);
  EXPECT_TRUE(vp->transfers.empty());
}

// --- the programmer unplugged ----------------------------------------------------------------

// Unplugged while Run works the chip: the pass fails, the program and the
// user's buffer stay, and the next operation refuses as not connected.
TEST_F(FamilyKitTest, AnUnpluggedProgrammerEndsTheRunNotTheProgram) {
  Start(*w, "TEST 1");
  InsertFlash(*w);
  for (int i = 0; i < 0x8000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 7);
  auto driver = std::dynamic_pointer_cast<platform::VirtualUsbDriver>(platform::CurrentUsbDriver());
  ASSERT_TRUE(driver);
  driver->Unplug();
  // The event thread takes the detach at once; the clock moves only while it waits.
  for (int i = 0; i < 3000 && UsbAttachContext.UsbDeviceHandle.load() != nullptr; ++i) platform::Sleep(1);
  ASSERT_EQ(UsbAttachContext.UsbDeviceHandle.load(), nullptr);

  try {
    w->Button1Click();
  } catch (const test::ProgramEnded& e) {
    FAIL() << "the program ended with status " << e.status;
  }
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Ep3->Connected, 0);
  EXPECT_NE(w->Message->text().toStdString(), w->Texts.runDone);
  for (int i = 0; i < 0x8000; ++i) ASSERT_EQ(DataBuffer[i], static_cast<unsigned char>(i * 7)) << i;

  vp->ClearTrace();
  w->ReadClick();
  EXPECT_EQ(w->Message->text().toStdString(), "通讯失败!");
  EXPECT_TRUE(vp->transfers.empty());
}

// An operation whose writes meet an unplugged programmer says what happened
// ("No programmer!", not a bus error), and every later one refuses as not
// connected.
TEST_F(FamilyKitTest, AWriteThatMeetsAnUnplugSaysNoProgrammer) {
  Start(*w, "TEST 1");
  InsertFlash(*w);
  auto driver = std::dynamic_pointer_cast<platform::VirtualUsbDriver>(platform::CurrentUsbDriver());
  ASSERT_TRUE(driver);
  // Unplugged once Program is under way.
  bool unplugged = false;
  QObject::connect(w->RdBar, &QProgressBar::valueChanged, [&](int value) {
    if (unplugged || value == 0) return;
    unplugged = true;
    driver->Unplug();
    for (int i = 0; i < 3000 && UsbAttachContext.UsbDeviceHandle.load() != nullptr; ++i) platform::Sleep(1);
  });
  w->WriteClick();
  ASSERT_TRUE(unplugged);
  ASSERT_EQ(UsbAttachContext.UsbDeviceHandle.load(), nullptr);
  EXPECT_EQ(w->Message->text().toStdString(), "No programmer!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Ep3->Connected, 0);
  w->EraseClick();
  EXPECT_EQ(w->Message->text().toStdString(), "通讯失败!");
}

// --- operation hold ----------------------------------------------------------------------

TEST_F(FamilyKitTest, ButtonsAreDisabledAndInputHeldOffWhileAnOperationRuns) {
  Start(*w, "TEST 1");
  w->show();
  bool sawBusy = false;
  int clicks = 0;
  QObject::connect(w->Blank, &QPushButton::clicked, [&] { ++clicks; });
  w->erase = [&](TTestJedecWindow& win) {
    sawBusy = win.Busy() && !win.ReadButton->isEnabled() && !win.Button1->isEnabled();
    // A click that arrives meanwhile is dropped, not run later.
    QApplication::postEvent(win.Blank, new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(win.Blank, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                                                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    win.ShowProgress(0x100);
  };
  w->EraseClick();
  QApplication::processEvents();
  EXPECT_TRUE(sawBusy);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(w->Busy());
  EXPECT_TRUE(w->ReadButton->isEnabled());
  EXPECT_TRUE(w->Blank->isEnabled());
  EXPECT_EQ(w->Edit6->text(), "000100");
}

// Painting the progress for every small block costs more than the block
// itself: during an operation the window lets itself paint (the event queue
// runs) at most every 20 ms of the program's clock, never paints the address
// or the bar on its own, keeps every value, and lets the last one paint at the end.
TEST_F(FamilyKitTest, ProgressLetsTheWindowPaintAtMostEvery20MsAndAtTheEnd) {
  Start(*w, "TEST 1");
  w->show();
  QApplication::processEvents();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } address, bar;
  w->Edit6->installEventFilter(&address);
  w->RdBar->installEventFilter(&bar);
  // A queued call stands for a paint: it runs when the window lets the queue run.
  int ran = 0;
  const auto queue = [&ran] { QMetaObject::invokeMethod(qApp, [&ran] { ++ran; }, Qt::QueuedConnection); };
  struct Seen {
    int ran = -1;
    int addressPaints = -1;
    int barPaints = -1;
  } first, blocks, at19, at20, last;
  w->erase = [&](TTestJedecWindow& win) {
    queue();
    win.ShowProgress(1);
    first = {ran, address.paints, bar.paints};
    queue();
    for (int i = 2; i <= 500; ++i) win.ShowProgress(i);
    blocks = {ran, address.paints - first.addressPaints, bar.paints - first.barPaints};
    EXPECT_EQ(win.RdBar->value(), 500);
    EXPECT_EQ(win.Edit6->text(), "0001f4");
    clock.Advance(19);
    win.ShowProgress(501);
    at19 = {ran, 0, 0};
    clock.Advance(1);
    win.ShowProgress(502);
    at20 = {ran, 0, 0};
    queue();
    win.ShowProgress(503);
    last = {ran, 0, 0};
  };
  w->EraseClick();
  EXPECT_EQ(first.ran, 1) << "the first value of an operation shows at once";
  EXPECT_EQ(blocks.ran, 1);
  // Neither the address nor the bar (which repaints the window at once when
  // its chunk moves) paints on its own between due paints.
  EXPECT_EQ(blocks.addressPaints, 0) << "the address was painted on its own";
  EXPECT_EQ(blocks.barPaints, 0) << "the bar was painted on its own";
  EXPECT_EQ(at19.ran, 1);
  EXPECT_EQ(at20.ran, 2);
  EXPECT_EQ(last.ran, 2);
  EXPECT_EQ(ran, 3) << "the end of the operation lets the last value paint";
  EXPECT_EQ(w->RdBar->value(), 503);
  EXPECT_EQ(w->Edit6->text(), "0001f7");
  w->Edit6->removeEventFilter(&address);
  w->RdBar->removeEventFilter(&bar);
}

// A message box opened during an operation answers its own keys and buttons
// as the window system delivers them: to the dialog's QWindow first.
TEST_F(FamilyKitTest, AMessageBoxDuringAnOperationTakesInputThroughItsWindow) {
  Start(*w, "TEST 1");
  w->show();
  platform::QtDialogService real;
  platform::SetDialogs(&real);
  bool stuck = false;
  // Plays the user on the box the operation opens next; a box that ignores
  // the input is closed after a while so the test ends either way.
  const auto onNextBox = [&](std::function<void(QMessageBox&)> act) {
    QTimer::singleShot(0, w.get(), [act] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) act(*box);
    });
    QTimer::singleShot(2000, w.get(), [&stuck] {
      if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        stuck = true;
        box->done(0);
      }
    });
  };
  int answer = -1;
  w->erase = [&](TTestJedecWindow& win) {
    ASSERT_TRUE(win.Busy());
    onNextBox([](QMessageBox& box) { QTest::keyClick(box.windowHandle(), Qt::Key_Return); });
    platform::ShowBox("No chip placed!");
    onNextBox([](QMessageBox& box) {
      QAbstractButton* no = box.button(QMessageBox::No);
      QTest::mouseClick(box.windowHandle(), Qt::LeftButton, Qt::NoModifier, no->mapTo(&box, no->rect().center()));
    });
    answer = platform::Dialogs().MessageDlg("Go on?", platform::DlgType::Confirmation,
                                            platform::mbYes | platform::mbNo);
  };
  w->EraseClick();
  platform::SetDialogs(&dialogs);
  EXPECT_FALSE(stuck) << "a box ignored the input sent to its window";
  EXPECT_EQ(answer, platform::mrNo);
  EXPECT_FALSE(w->Busy());
}

// --- closing -----------------------------------------------------------------------------

TEST_F(FamilyKitTest, ClosingHidesTheWindowAndPowersOff) {
  Start(*w, "TEST 1");
  w->show();
  w->CancelBtnClick();
  EXPECT_FALSE(w->isVisible());
  UsbFlush();
  EXPECT_EQ(vp->CommandTexts(), (std::vector<std::string>{"0e 12 00 00", "1b", "0e 12 00 00", "1b", "0e 14 00 00",
                                                          "0e 13 00 00", "1b", "0e 15 00 00", "1b"}));
  // Shown again by the next start, with its state.
  Start(*w, "TEST 2");
  EXPECT_TRUE(w->isVisible());
}

TEST_F(FamilyKitTest, ClosingWithoutProgrammerSendsNothing) {
  Start(*w, "TEST 1");
  w->show();
  Ep3->Connected = 0;
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(vp->transfers.empty());
}

}  // namespace
