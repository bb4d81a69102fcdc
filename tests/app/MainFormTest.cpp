/*
 * Tests the main window on its own: its caption, position and labels at start, the 0xFF fill of
 * the buffer's first megabyte, the menu layout, and commands started from menu items and speed
 * buttons. The power indication is driven through the PowerModel and PowerTest hooks, so each
 * model's retry rule and caption can be checked without a board. Printing goes to a PDF through
 * the window's Printer. The child-window commands are checked against the MDI viewport. The last
 * group checks that closing the main window ends QApplication::exec even while another top-level
 * window is open, and that no Quit event is left behind for later tests.
 */
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class MainFormTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    new TMainForm;
  }
};

TEST_F(MainFormTest, CaptionAndStartValues) {
  // The caption is compared exactly, including the double space and the trailing space.
  EXPECT_EQ(MainForm->windowTitle().toStdString(), "Burnix  English Version 3.25 ");
  EXPECT_EQ(MainForm->pos(), QPoint(1, 1));
  EXPECT_EQ(AppDir, appDir);  // the current directory, with its separator
  EXPECT_EQ(MainForm->Edit1->text(), "0");
  EXPECT_EQ(MainForm->Label1->text(), "Counter");
  EXPECT_EQ(MainForm->Label6->text(), "Adopter");
  EXPECT_EQ(MainForm->Label4->text(), "No used");
  EXPECT_EQ(MainForm->Label3->text(), "Programmer:");
  EXPECT_EQ(MainForm->PowerIndication->title(), "Power:");
  EXPECT_FALSE(MainForm->PowerIndication->isVisibleTo(MainForm));
}

TEST_F(MainFormTest, ConstructionFillsTheFirstMegabyteWithFf) {
  // Every byte from 0 to 0xFFFFF must be 0xFF. Index 0x100000 must still be zero, which also shows
  // the buffer is longer than one megabyte.
  for (int i = 0; i <= 0xFFFFF; ++i) ASSERT_EQ(DataBuffer[i], 0xFF) << i;
  EXPECT_EQ(DataBuffer[0x100000], 0x00);  // the rest is left as it was
}

TEST_F(MainFormTest, MenusCarryTheirItems) {
  std::vector<std::pair<std::string, std::vector<std::string>>> menus;
  // For each top-level menu the test collects the texts of its items, skipping separators, so both
  // the order and the wording of the items are fixed. One item in the Window menu has empty text.
  for (QAction* top : MainForm->menuBar()->actions()) {
    std::vector<std::string> items;
    for (QAction* a : top->menu()->actions())
      if (!a->isSeparator()) items.push_back(a->text().toStdString());
    menus.emplace_back(top->text().toStdString(), items);
  }
  const decltype(menus) expected = {
      {"&File", {"&New", "&Load", "&Save", "&Buffer", "&Print", "Set printe&r", "E&xit"}},
      {"&Edit", {"Fill &Data", "&Expand buffer", "&Find", "&Replace", "&Search again"}},
      {"&Option", {"Do again", "&Type", "&Run", "Detect MFG"}},
      {"&Seting", {"System", "Message", "Other", "Self diagnosing"}},
      {"&Window", {"&Tile", "&Cascade", "&All", "&File window", ""}},
      {"&Help", {"&About..."}},
  };
  EXPECT_EQ(menus, expected);
}

TEST_F(MainFormTest, MenuItemsAndSpeedButtonsRunTheirCommands) {
  // The first trigger must create the buffer window. The next steps then rely on FileWin being
  // set.
  MainForm->Newfiloe1->trigger();
  ASSERT_NE(FileWin, nullptr);
  DataBuffer[3] = 0;
  MainForm->FileNew1->trigger();
  EXPECT_EQ(DataBuffer[3], 0);  // "Buffer" keeps the data
  // N5 hides Panel2, checked relative to the main window so the window need not be shown.
  MainForm->N5->trigger();
  EXPECT_FALSE(MainForm->Panel2->isVisibleTo(MainForm));
  MainForm->SpeedButtonHelp->click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Burnix Version 1.xx"});
}

TEST_F(MainFormTest, SpeedButtonHintsShowInTheStatusLine) {
  // Sending the button its own status tip as a QStatusTipEvent must put that text into the first
  // status panel. The non-empty check rules out an empty text matching an empty panel.
  QStatusTipEvent tip(MainForm->SpeedButton1->statusTip());
  QApplication::sendEvent(MainForm->SpeedButton1, &tip);
  EXPECT_FALSE(MainForm->SpeedButton1->statusTip().isEmpty());
  EXPECT_EQ(MainForm->StatusPanel[0]->text(), MainForm->SpeedButton1->statusTip());
}

TEST_F(MainFormTest, SelfDiagnosingSaysAllRightAndSendsNothing) {
  // Self-diagnosing on a 3900 answers with a message and two beeps. After the flush the virtual
  // programmer has received no command.
  Attach(3900);
  MainForm->Self1->trigger();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"All right"});
  EXPECT_EQ(clock.beeps, 2);
  UsbFlush();
  EXPECT_TRUE(vp->CommandTexts().empty());
}

// One power-indication case. Each PowerTest call returns the next entry of levels, and the last
// entry repeats once the list runs out.
struct PowerCase {
  int model;
  std::vector<int> levels;  // what each test run reaches
  int runs;                 // test runs expected
  std::string caption;
  bool weakMessage;
};
std::ostream& operator<<(std::ostream& os, const PowerCase& c) { return os << "model " << c.model; }

class PowerIndication : public MainFormTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(PowerIndication, RetriesWithAPauseAndShowsTheLevel) {
  const PowerCase c = GetParam();
  Attach(c.model);
  int runs = 0;
  std::vector<int> pausesBefore;
  // Both hooks replace the real model query and power test, so no board answers are needed.
  MainForm->PowerModel = [&] { return c.model; };
  MainForm->PowerTest = [&] {
    // Records how many commands were queued when each test run starts. The i-th run must see
    // exactly i commands, so one pause is queued before each retry and none before the first run.
    pausesBefore.push_back(UsbCmdCount);
    const int level = c.levels[std::min<std::size_t>(runs, c.levels.size() - 1)];
    ++runs;
    return level;
  };
  MainForm->PowerIndicationClick();
  EXPECT_EQ(runs, c.runs);
  for (int i = 0; i < runs; ++i) EXPECT_EQ(pausesBefore[i], i) << "a 0x1c pause is queued before each retry";
  // Every queued command byte must be the 0x1C pause.
  for (int i = 0; i < UsbCmdCount; ++i) EXPECT_EQ(UsbCmdBuffer[i], 0x1C);
  EXPECT_EQ(MainForm->PowerIndication->title().toStdString(), c.caption);
  const std::vector<std::string> weak = {
      "You computer USB power weakly!\nPlease connect a 5V/1A power adapter\n(Key <OK> exit)"};
  EXPECT_EQ(dialogs.Texts(), c.weakMessage ? weak : std::vector<std::string>{});
}

// Taken together, the cases show a level of 5 or more is accepted at once, a lower level is
// retried, and the caption shows the level times ten. With 3400, levels 2, 4 and 5 give three runs
// and "Power:50% OK". With 3500, level 3 is tried four times in all and the weak-power message
// appears. Models 3200, 617, 3300 and 3800 never run the test and keep the bare "Power:" caption.
INSTANTIATE_TEST_SUITE_P(
    Models, PowerIndication,
    ::testing::Values(PowerCase{3500, {3}, 4, "Power:30% OK", true}, PowerCase{3900, {7}, 1, "Power:70% OK", false},
                      PowerCase{3400, {2, 4, 5}, 3, "Power:50% OK", false},
                      PowerCase{3200, {3}, 0, "Power:", false}, PowerCase{617, {3}, 0, "Power:", false},
                      PowerCase{3300, {3}, 0, "Power:", false}, PowerCase{3800, {3}, 0, "Power:", false}), test::ParamName());

TEST_F(MainFormTest, PowerIndicationAsksTheConnectedProgrammersModel) {
  // Without a PowerModel hook the model comes from the connected Ep3. The 3200 runs no test. After
  // the model is switched to 3500, level 3 gives the four runs of that model.
  ConnectProgrammer(3200);
  int runs = 0;
  MainForm->PowerTest = [&] { return ++runs, 3; };
  MainForm->PowerIndicationClick();
  EXPECT_EQ(runs, 0);
  Ep3->ProgrammerModel = 3500;
  MainForm->PowerIndicationClick();
  EXPECT_EQ(runs, 4);
}

TEST_F(MainFormTest, SystemShowsTheConnectionWindow) {
  ConnectProgrammer(3900);
  MainForm->System1->trigger();
  EXPECT_TRUE(Ep3->isVisible());
}

// Level 10 becomes "Power:100% OK" with the percent sign shown as a literal character. The
// progress bar reads 100.
TEST_F(MainFormTest, PowerCaptionIsTextNotAFormat) {
  MainForm->PowerModel = [] { return 3900; };
  MainForm->PowerTest = [] { return 10; };
  MainForm->PowerIndicationClick();
  EXPECT_EQ(MainForm->PowerIndication->title(), "Power:100% OK");
  EXPECT_EQ(MainForm->PowerProgressBar1->value(), 100);
}

TEST_F(MainFormTest, PrintWritesTheActiveBufferPageToAPdf) {
  MainForm->FileNew();
  DataBuffer[0] = 0x41;
  FileWin->ShowBuffer();
  const std::string pdf = appDir + "page.pdf";
  // The printer is pointed at a PDF file so the print can be checked without a real printer. The
  // modal handler accepts the print dialog, and the test checks that it was asked exactly once.
  MainForm->Printer->setOutputFormat(QPrinter::PdfFormat);
  MainForm->Printer->setOutputFileName(QString::fromStdString(pdf));
  int asked = 0;
  platform::SetModalHandler([&](QDialog&) {
    ++asked;
    return int(QDialog::Accepted);
  });
  MainForm->FilePrint();
  EXPECT_EQ(asked, 1);
  const std::string bytes = ReadFile(pdf);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(0, 4), "%PDF");
  // The PDF is also copied to the test output directory and kept as an artifact.
  std::filesystem::create_directories(BURNIX_TEST_OUTPUT_DIR);
  std::filesystem::copy_file(pdf, std::string(BURNIX_TEST_OUTPUT_DIR) + "/buffer-page.pdf",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST_F(MainFormTest, PrintCancelledOrWithoutAChildPrintsNothing) {
  const std::string pdf = appDir + "page.pdf";
  MainForm->Printer->setOutputFormat(QPrinter::PdfFormat);
  MainForm->Printer->setOutputFileName(QString::fromStdString(pdf));
  platform::SetModalHandler([](QDialog&) { return int(QDialog::Accepted); });
  // With no MDI child the command prints nothing, even though the dialog would be accepted.
  MainForm->FilePrint();  // no MDI child
  EXPECT_FALSE(std::filesystem::exists(pdf));
  MainForm->FileNew();
  platform::SetModalHandler([](QDialog&) { return int(QDialog::Rejected); });
  // With a child but a rejected dialog, no file appears either.
  MainForm->FilePrint();
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(MainFormTest, WindowCommandsArrangeTheChildren) {
  MainForm->resize(1000, 700);
  MainForm->show();
  MainForm->FileNew();
  auto* frame = MainForm->ClientArea->subWindowList().value(0);
  ASSERT_NE(frame, nullptr);
  // Moving the sole child off its place first makes each arrangement visible: Tile fills the whole
  // viewport, Cascade moves it to 0,0, and Arrange puts the minimized frame at the bottom edge of
  // the viewport.
  frame->setGeometry(100, 100, 200, 150);
  MainForm->WindowTile1->trigger();
  EXPECT_EQ(frame->geometry(), MainForm->ClientArea->viewport()->rect());
  MainForm->WindowCascade1->trigger();
  EXPECT_EQ(frame->pos(), QPoint(0, 0));
  frame->showMinimized();
  MainForm->WindowArrange1->trigger();
  EXPECT_EQ(frame->geometry().bottom(), MainForm->ClientArea->viewport()->height() - 1);
}

TEST_F(MainFormTest, DoAgainOpensTheBufferWindowKeepingItsData) {
  MainForm->FileNew();
  DataBuffer[7] = 0x12;
  // Do again with the buffer window already open keeps the buffer's data and leaves exactly one
  // child window.
  MainForm->Befor1->trigger();
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(DataBuffer[7], 0x12);
  EXPECT_EQ(MainForm->ClientArea->subWindowList().size(), 1);
}

TEST_F(MainFormTest, ExitClosesTheMainWindow) {
  MainForm->show();
  MainForm->FileExit1->trigger();
  EXPECT_FALSE(MainForm->isVisible());
}

// At the main window's default size the buffer window shows whole: its
// frame inside the client area, its controls (address edit, scroll bar) inside it.
TEST_F(MainFormTest, TheBufferWindowFitsTheDefaultMainWindow) {
  MainForm->show();
  MainForm->FileNew();
  QApplication::processEvents();
  ASSERT_NE(FileWin, nullptr);
  // The buffer window sits inside an MDI frame, and it is that frame which must fit inside the
  // client viewport.
  auto* frame = qobject_cast<QMdiSubWindow*>(FileWin->parentWidget());
  ASSERT_NE(frame, nullptr);
  const QRect area = MainForm->ClientArea->viewport()->rect();
  EXPECT_TRUE(area.contains(frame->geometry()))
      << "client area " << area.width() << "x" << area.height() << ", buffer window at " << frame->x() << ","
      << frame->y() << " " << frame->width() << "x" << frame->height();
  // The window must be at least as large as its minimum size hint, and each listed control must
  // lie inside the window's own rectangle.
  EXPECT_GE(FileWin->width(), FileWin->minimumSizeHint().width());
  EXPECT_GE(FileWin->height(), FileWin->minimumSizeHint().height());
  for (QWidget* control : {static_cast<QWidget*>(FileWin->Edit3), static_cast<QWidget*>(FileWin->Label3),
                           static_cast<QWidget*>(FileWin->ScrollBar1)})
    EXPECT_TRUE(FileWin->rect().contains(control->geometry())) << control->metaObject()->className();
}

// The program ends with its main window, also while a family window stands
// open: the event loop returns, after the state file was written.
class MainFormExitTest : public MainFormTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MainFormExitTest, EndsTheProgramWithAFamilyWindowOpen) {
  ConnectProgrammer(3900);
  MainForm->show();
  // A second top-level window with no parent stands in for a family window, so closing the main
  // window is not also closing the last window.
  QWidget family(nullptr, Qt::Window);
  family.show();
  const bool byMenu = GetParam();
  // A zero timer owned by the family window fires once exec is running and closes the main window
  // by File Exit or by its close box. The family window is destroyed when the test ends, and the
  // timer with it.
  QTimer::singleShot(0, &family, [byMenu] {
    if (byMenu)
      MainForm->FileExit1->trigger();
    else
      MainForm->close();
  });
  // The guard belongs to the test: a timer without an owner would fire in a
  // later test's event loop, write into this frame long gone and end that loop.
  bool stillRunning = false;
  // After three seconds the guard ends the loop with code 1, so a program that keeps running fails
  // the test instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&stillRunning] {
    stillRunning = true;
    QCoreApplication::exit(1);
  });
  guard.start(3000);
  // A result of 0 means closing the main window ended the loop, not the guard.
  EXPECT_EQ(QApplication::exec(), 0);
  // Closing every window on the way out posts one more Quit (the last window
  // closed while the loop still ran). Delivered in a later test, outside
  // exec, it would mark the thread as quitting for good, and every modal
  // loop after it would return at once.
  QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
  // What the next test meets: whatever is still queued is delivered, and a
  // modal loop after it runs until it is ended.
  QCoreApplication::processEvents();
  bool loopRan = false;
  // The timer runs only if the loop really runs, so loopRan shows that no leftover Quit ends a
  // later loop at once.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] {
    loopRan = true;
    loop.quit();
  });
  loop.exec();
  EXPECT_TRUE(loopRan) << "a later modal loop returned at once: a Quit was left queued";
  EXPECT_FALSE(stillRunning) << "the program went on after its main window closed";
  // The state file named for the 3900 exists, so it was written on the way out.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(appDir) / "vela3900.cfg"));
}

// true exits by the File menu, false by closing the window.
INSTANTIATE_TEST_SUITE_P(CloseBoxAndFileExit, MainFormExitTest, ::testing::Bool());

}  // namespace
