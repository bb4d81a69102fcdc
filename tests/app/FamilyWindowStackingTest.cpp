// A family window stays above the main window while the user works in the
// main window: a click there makes the window manager raise the main window,
// and only a window it knows to belong to the main window goes up with it.
// That is the window manager's doing, so it is seen on a real X server with a
// real window manager (Xvfb and openbox): the test starts both, runs the
// user's road as a test of this binary on that display, and reads the
// stacking order the window manager publishes.
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/MainForm.h"
#include "app/Startup.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "buffer/InputDlg.h"
#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/TypeDlg.h"
#include "link/Place.h"
#include "platform/Modal.h"
#include "support/Fixture.h"
#include "support/XSession.h"

namespace {

// Set in the child process that runs the road on the X display.
const char* const kOnDisplay = "BURNIX_TEST_ON_X_DISPLAY";
const char* const kRoadFilter = "FamilyWindowOnX.*";
constexpr int kWaitMs = 30000;

std::string Describe(const std::vector<std::uint32_t>& stacking, std::uint32_t main, std::uint32_t family) {
  std::ostringstream out;
  out << "bottom to top:";
  for (std::uint32_t w : stacking) out << " " << (w == main ? "main" : w == family ? "family" : "other");
  return out.str();
}

// The road on the X display (only in the child process).
class FamilyWindowOnX : public test::BurnixTest {
 public:
  void TestBody() override;

 private:
  void Choose(const std::string& device, const std::string& key);
};

void FamilyWindowOnX::Choose(const std::string& device, const std::string& key) {
  // The entry of the shipped list, picked in the selection dialog as the user does.
  const std::string path = std::string(BURNIX_LISTS_DIR) + "/" + DeviceListFileName(3900);
  for (int c = 0; c < DeviceClassCount; ++c) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    std::string line;
    std::optional<DeviceEntry> found;
    while (!found && ReadDeviceListLine(f, line))
      if (auto e = ParseDeviceLine(line, DeviceClasses[c].code);
          e && e->device == device && ParseDeviceParams(e->params.c_str()).key == key)
        found = e;
    std::fclose(f);
    if (!found) continue;
    TypeDlg->RadioGroup1->SetItemIndex(c);
    TypeDlg->Radio1OnClick();
    const auto rows = [](QListWidget* list, const std::string& text) {
      const auto items = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
      return items.isEmpty() ? -1 : list->row(items.first());
    };
    TypeDlg->ListBox1->setCurrentRow(rows(TypeDlg->ListBox1, found->manufacturer));
    TypeDlg->OnMouseUp();
    const int row = rows(TypeDlg->ListBox2, found->device);
    ASSERT_GE(row, 0) << device;
    TypeDlg->ListBox2->setCurrentRow(row);
    TypeDlg->OKBtnClick();
    return;
  }
  FAIL() << device << " (" << key << ") is not in the list of the 3900";
}

void FamilyWindowOnX::TestBody() {
  test::x::Client x(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
  ASSERT_TRUE(x.Connected());
  void* requests = nullptr;
#if QT_CONFIG(xcb)
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) requests = x11->connection();
#endif
  ASSERT_NE(requests, nullptr) << "the program does not draw on the X display";

  // The dialogs of the road answer as the user would; the placement picture
  // the window shows as it starts is clicked away.
  platform::SetModalHandler([](QDialog& shown) {
    if (auto* place = qobject_cast<TPlace1*>(&shown)) {
      place->Image1Click();
      return place->result();
    }
    if (auto* fill = qobject_cast<TInputHexDlg*>(&shown)) {
      fill->Edit1->setText("0");
      fill->Edit2->setText("f");
      fill->Edit3->setText("55");
      fill->OKBtnClick();
      return fill->result();
    }
    auto* format = qobject_cast<TFileFormat*>(&shown);
    EXPECT_NE(format, nullptr) << "an unexpected dialog: " << shown.windowTitle().toStdString();
    if (!format) return 0;
    format->OKBtnClick();
    return format->result();
  });

  UseShippedData();
  Attach(3900);
  vp->KeepHistory(false);
  RunStartup();
  ASSERT_NE(MainForm, nullptr);
  ASSERT_NE(TypeDlg, nullptr);
  // The Holtek window is the one a user lost behind the main window.
  Choose("HT48R05A-1(18DIP)", "HTOTP");
  TFamilyForm* family = ExistingFamilyWindow("HTOTP");
  ASSERT_NE(family, nullptr);
  ASSERT_TRUE(family->isVisible());

  const auto main = static_cast<std::uint32_t>(MainForm->winId());
  const auto own = static_cast<std::uint32_t>(family->winId());
  // The window manager has placed, framed and stacked what the program asked for.
  ASSERT_TRUE(x.SyncWindowManager(requests, main, std::chrono::milliseconds(kWaitMs)))
      << "the window manager did not answer";
  std::vector<std::uint32_t> stacking;
  const bool managed = QTest::qWaitFor(
      [&] {
        stacking = x.Stacking();
        return test::x::StackingIndex(stacking, main) && test::x::StackingIndex(stacking, own);
      },
      kWaitMs);
  ASSERT_TRUE(managed) << "the window manager did not take both windows; " << Describe(stacking, main, own);
  ASSERT_GT(*test::x::StackingIndex(stacking, own), *test::x::StackingIndex(stacking, main))
      << "the family window opened below the main window; " << Describe(stacking, main, own);

  const std::string source = WriteFile("blink.bin", std::string("\x01\x02\x03\x04", 4));
  const std::string saved = appDir + "saved.bin";
  struct Command {
    const char* name;
    QToolButton* button;
    std::function<bool()> done;
  };
  const Command commands[] = {
      {"Load", MainForm->SpeedButton1,
       [&] { return MainForm->FileName == source && DataBuffer[0] == 0x01 && DataBuffer[3] == 0x04; }},
      {"Fill", MainForm->SpeedButton5, [&] { return DataBuffer[0] == 0x55 && DataBuffer[0xF] == 0x55; }},
      {"Save", MainForm->SpeedButton2,
       [&] { return std::filesystem::exists(saved) && ReadFile(saved).substr(0, 2) == "\x55\x55"; }},
  };
  dialogs.files.push_back(source);
  dialogs.files.push_back(saved);
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    // The user clicks the command's button: the pointer goes through the X
    // server, and the window manager raises the main window for the click.
    // Where the button is on the screen, as the X server has it (the program
    // learns of the window manager's frame only later).
    const QPoint inMain = command.button->mapTo(MainForm, command.button->rect().center());
    const auto at = x.OnScreen(main, inMain.x(), inMain.y());
    const auto familyAt = x.OnScreen(own, 0, 0);
    ASSERT_TRUE(at && familyAt);
    // The family window with a generous margin for its frame must leave the button free.
    const QRect familyFrame = QRect(QPoint(familyAt->first, familyAt->second), family->size()).adjusted(-20, -60, 20, 20);
    ASSERT_FALSE(familyFrame.contains(at->first, at->second)) << "the family window covers the button";
    x.Click(at->first, at->second);
    ASSERT_TRUE(QTest::qWaitFor(command.done, kWaitMs)) << "the click did not run the command";
    ASSERT_TRUE(x.SyncWindowManager(requests, main, std::chrono::milliseconds(kWaitMs)))
        << "the window manager did not answer";
    stacking = x.Stacking();
    const auto mainAt = test::x::StackingIndex(stacking, main);
    const auto ownAt = test::x::StackingIndex(stacking, own);
    ASSERT_TRUE(mainAt && ownAt) << Describe(stacking, main, own);
    EXPECT_GT(*ownAt, *mainAt) << "the main window went over the family window; " << Describe(stacking, main, own);
  }
  EXPECT_TRUE(family->isVisible());
  platform::SetModalHandler(nullptr);
}

// Registered only in the child process, which the test below starts on the display.
[[maybe_unused]] const bool kRoadRegistered = [] {
  if (!std::getenv(kOnDisplay)) return false;
  ::testing::RegisterTest("FamilyWindowOnX", "StaysAboveTheMainWindowThroughLoadFillAndSave", nullptr, nullptr,
                          __FILE__, __LINE__, []() -> test::BurnixTest* { return new FamilyWindowOnX; });
  return true;
}();

class FamilyWindowStackingTest : public test::BurnixTest {};

TEST_F(FamilyWindowStackingTest, StaysAboveTheMainWindowUnderARealWindowManager) {
  const std::string why = test::x::WhyNoSession();
  if (!why.empty()) GTEST_SKIP() << "needs an X server and a window manager: " << why;
  std::string failed;
  const auto session = test::x::Session::Start(appDir, failed);
  ASSERT_NE(session, nullptr) << failed;
  const test::x::ChildResult road =
      test::x::RunOwnTests(kRoadFilter,
                           {{"DISPLAY", session->Display()},
                            {"QT_QPA_PLATFORM", "xcb"},
                            {kOnDisplay, "1"},
                            // One process, one test: none of the shard's own settings.
                            {"GTEST_TOTAL_SHARDS", ""},
                            {"GTEST_SHARD_INDEX", ""},
                            {"GTEST_OUTPUT", ""},
                            {"GTEST_FILTER", ""},
                            {"GTEST_REPEAT", ""},
                            {"GTEST_BRIEF", ""}},
                           appDir + "road.log", std::chrono::seconds(300));
  ASSERT_TRUE(road.finished) << "the road on the display did not end within 300 s:\n" << road.output;
  EXPECT_EQ(road.status, 0) << road.output;
  EXPECT_NE(road.output.find("[  PASSED  ] 1 test."), std::string::npos) << road.output;
}

}  // namespace
