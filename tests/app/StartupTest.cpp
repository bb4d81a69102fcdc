#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <set>
#include <QImage>
#include <QMdiArea>
#include <QPixmap>
#include <QTextEdit>
#include <algorithm>
#include <filesystem>

#include "app/MainForm.h"
#include "app/Pic.h"
#include "app/Run.h"
#include "app/Startup.h"
#include "buffer/FileWin.h"
#include "buffer/InputDlg.h"
#include "link/Ep3.h"
#include "platform/ProgrammerBackend.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class StartupTest : public test::BurnixTest {};

TEST_F(StartupTest, CreatesTheWindowsInTheirOrder) {
  UseShippedData();  // the pin-test bitstream the start-up self-test runs on
  Attach(3900);
  RunStartup();
  const std::vector<std::string> order = {"TPicture1",    "TMainForm",   "Ep3",       "TSelfWin", "hide TPicture1",
                                          "TRuning",      "TInputHexDlg", "TFileFormat", "TTypeDlg", "TSetting1",
                                          "TPlace1",      "TAutoPro1",   "TShowBadPin"};
  EXPECT_EQ(StartupOrder, order);
  EXPECT_NE(Ep3, nullptr);

  ASSERT_NE(MainForm, nullptr);
  EXPECT_TRUE(MainForm->isVisible());
  ASSERT_NE(Picture1, nullptr);
  EXPECT_FALSE(Picture1->isVisible());
  EXPECT_EQ(Picture1->Label1->text(), "Install USB...Wait for 1-10s");
  EXPECT_NE(Runing, nullptr);
  EXPECT_FALSE(Runing->isVisible());
  EXPECT_EQ(Runing->windowTitle(), "Runing");
  ASSERT_NE(InputHexDlg, nullptr);
  EXPECT_EQ(InputHexDlg->windowTitle(), "Fill data");
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->windowTitle(), "noname.bin");
}

TEST_F(StartupTest, RunnerSkipsThePowerTestOnModelsWithout) {
  new TMainForm;
  int tests = 0;
  MainForm->PowerModel = [] { return 3200; };
  MainForm->PowerTest = [&] { return ++tests, 7; };
  int selfTests = 0;
  RuningSelfTest = [&] { ++selfTests; };
  TRuning runner(3200);
  EXPECT_FALSE(MainForm->PowerIndication->isVisibleTo(MainForm));
  EXPECT_EQ(tests, 0);
  EXPECT_EQ(selfTests, 0);
}

struct RunnerCase {
  int model;
  int level;
  int selfTests;
};
std::ostream& operator<<(std::ostream& os, const RunnerCase& c) { return os << c.model << " level " << c.level; }
class Runner : public StartupTest, public ::testing::WithParamInterface<RunnerCase> {};

TEST_P(Runner, ShowsPowerAndSelfTestsWhenThePowerSuffices) {
  const RunnerCase c = GetParam();
  new TMainForm;
  MainForm->PowerModel = [&] { return c.model; };
  MainForm->PowerTest = [&] { return c.level; };
  int selfTests = 0, closed = 0;
  RuningSelfTest = [&] { ++selfTests; };
  RuningCloseSelfWin = [&] { ++closed; };
  TRuning runner(c.model);
  EXPECT_TRUE(MainForm->PowerIndication->isVisibleTo(MainForm));
  EXPECT_EQ(selfTests, c.selfTests);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(dialogs.Texts().size(), c.level < 5 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, Runner,
                         ::testing::Values(RunnerCase{3400, 5, 1}, RunnerCase{3500, 3, 0}, RunnerCase{3900, 9, 1},
                                           RunnerCase{3900, 4, 0}), test::ParamName());

// Where the program runs on the virtual programmer, the main window's title,
// its programmer panel and the System window say so; on the box (here the
// fixture's, which the program takes for a real one) their texts stay as they are.
struct MarkCase {
  const char* backend;  // BURNIX_PROGRAMMER; nullptr: the box
  const char* title;
  const char* mark;  // nullptr: no mark shown
};
std::ostream& operator<<(std::ostream& os, const MarkCase& c) { return os << (c.backend ? c.backend : "box"); }
class ProgrammerMark : public StartupTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ProgrammerMark, MainWindowAndSystemWindowSayWhetherTheProgrammerIsVirtual) {
  const MarkCase& c = GetParam();
  UseShippedData();  // the pin-test bitstream the start-up self-test runs on
  if (c.backend)
    platform::SelectProgrammerBackend(c.backend);
  else
    Attach(3900);
  RunStartup();
  ASSERT_NE(MainForm, nullptr);
  ASSERT_NE(Ep3, nullptr);
  EXPECT_EQ(Ep3->Connected, 1);
  EXPECT_EQ(MainForm->windowTitle().toStdString(), c.title);
  EXPECT_EQ(MainForm->Label3->text().toStdString(), "Programmer:vela3900");
  EXPECT_EQ(MainForm->PowerIndication->title().toStdString(), "Power:100% OK");
  for (const auto& [window, mark] : {std::pair<QWidget*, QLabel*>{MainForm, MainForm->VirtualMark},
                                     std::pair<QWidget*, QLabel*>{Ep3, Ep3->VirtualMark}}) {
    SCOPED_TRACE(window->objectName().toStdString());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->isVisibleTo(window), c.mark != nullptr);
    if (c.mark) {
      EXPECT_EQ(mark->text().toStdString(), c.mark);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Backends, ProgrammerMark,
    ::testing::Values(MarkCase{nullptr, "Burnix  English Version 3.25 ", nullptr},
                      MarkCase{"virtual:3900", "Burnix  English Version 3.25 (virtual programmer)",
                               "Virtual programmer 3900, not a real box"}),
    test::ParamName());

// Renders the main window with its buffer window on the virtual programmer
// and keeps the picture as a test artifact.
TEST_F(StartupTest, ScreenshotOfTheMainWindow) {
  UseShippedData();  // the pin-test bitstream the start-up self-test runs on
  Attach(3900);
  RunStartup();
  MainForm->resize(1024, 700);
  ASSERT_NE(FileWin, nullptr);
  QApplication::processEvents();
  const QImage image = MainForm->grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), MainForm->width() * image.devicePixelRatio());
  // The buffer window's page is in the picture: its area is not one flat colour.
  const QRect page = FileWin->RichEdit1->rect().translated(FileWin->RichEdit1->mapTo(MainForm, QPoint(0, 0)));
  std::set<QRgb> colours;
  for (int y = page.top(); y < page.bottom(); y += 3)
    for (int x = page.left(); x < page.right(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 1u);
  std::filesystem::create_directories(BURNIX_TEST_OUTPUT_DIR);
  EXPECT_TRUE(image.save(QString(BURNIX_TEST_OUTPUT_DIR) + "/main-window.png"));
}

}  // namespace
