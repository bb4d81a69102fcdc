// What the window manager does with the program's windows: a family window
// and the System window stay above the main window while the user works in
// the main window (a click there raises the main window, and only a window the
// window manager knows to belong to it goes up with it); minimising a family
// window, which the window manager does to its owner too, leaves the main
// window on the screen; and the focus comes back to the family window after
// the placement picture or the bad-pin window. That is the window manager's
// doing, so it is seen on a real X server with a real window manager (Xvfb and
// openbox): each test starts both, runs the user's road as a test of this
// binary on that display, and reads what the window manager publishes.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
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
#include "families/kit/FamilyWindow.h"
#include "families/mcs51/At89c51.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/ShowBadPin.h"
#include "platform/Modal.h"
#include "sim/core/ContactSocket.h"
#include "support/Fixture.h"
#include "support/XSession.h"
#include "tools/Setting1.h"

namespace {

// Set in the child process that runs the road on the X display.
const char* const kOnDisplay = "BURNIX_TEST_ON_X_DISPLAY";
const char* const kRoadSuite = "FamilyWindowOnX";
constexpr int kWaitMs = 30000;

std::uint32_t XId(const QWidget* w) { return static_cast<std::uint32_t>(w->winId()); }

// The program on the X display (only in the child process): a 3900 with the
// shipped data, started as the user starts it.
class RoadOnX : public test::BurnixTest {
 protected:
  // False (with the failure recorded) when the display or the program is not there.
  bool StartProgram();
  void Choose(const std::string& device, const std::string& key);
  // Starts the program and opens the window of the device-list entry as the
  // user does; nullptr (with the failure recorded) when it did not open.
  TFamilyForm* Open(const std::string& device, const std::string& key);
  // Waits until the window manager has taken every window it was asked to
  // (all are in its stacking list) and has handled every request so far.
  bool Managed(std::initializer_list<const QWidget*> windows);
  // Clicks the middle of a widget through the X server, as the user's pointer.
  void ClickOn(const QWidget* widget);
  // The user clicks into a window at a spot where a click does nothing but
  // focus and raise the window: returns once the program has the click and
  // the window manager has done with it (and with what came before it).
  void WorkIn(QWidget* spot);
  // The windows from bottom to top, each named as the road calls it.
  std::string Describe(const std::vector<std::pair<const QWidget*, const char*>>& named);
  // Whether the window manager has made the window active within the wait.
  bool BecomesActive(const QWidget* w);
  std::string ActiveName(const std::vector<std::pair<const QWidget*, const char*>>& named);

  std::unique_ptr<test::x::Client> x;
  void* requests = nullptr;
};

bool RoadOnX::StartProgram() {
  x = std::make_unique<test::x::Client>(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
  EXPECT_TRUE(x->Connected());
#if QT_CONFIG(xcb)
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) requests = x11->connection();
#endif
  EXPECT_NE(requests, nullptr) << "the program does not draw on the X display";
  if (!x->Connected() || !requests) return false;
  UseShippedData();
  Attach(3900);
  vp->KeepHistory(false);
  RunStartup();
  EXPECT_NE(MainForm, nullptr);
  EXPECT_NE(TypeDlg, nullptr);
  return MainForm && TypeDlg;
}

void RoadOnX::Choose(const std::string& device, const std::string& key) {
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

TFamilyForm* RoadOnX::Open(const std::string& device, const std::string& key) {
  if (!StartProgram()) return nullptr;
  Choose(device, key);
  TFamilyForm* w = ExistingFamilyWindow(key);
  EXPECT_TRUE(w && w->isVisible()) << device << " (" << key << ") did not open its window";
  return w && w->isVisible() ? w : nullptr;
}

bool RoadOnX::Managed(std::initializer_list<const QWidget*> windows) {
  const bool taken = QTest::qWaitFor(
      [&] {
        const std::vector<std::uint32_t> stacking = x->Stacking();
        for (const QWidget* w : windows)
          if (!test::x::StackingIndex(stacking, XId(w))) return false;
        return true;
      },
      kWaitMs);
  return taken && x->SyncWindowManager(requests, XId(*windows.begin()), std::chrono::milliseconds(kWaitMs));
}

void RoadOnX::ClickOn(const QWidget* widget) {
  // Where the widget is on the screen, as the X server has it (the program
  // learns of the window manager's frame only later).
  const QWidget* window = widget->window();
  const QPoint inWindow = widget->mapTo(window, widget->rect().center());
  const auto at = x->OnScreen(XId(window), inWindow.x(), inWindow.y());
  ASSERT_TRUE(at);
  x->Click(at->first, at->second);
}

void RoadOnX::WorkIn(QWidget* spot) {
  struct Presses : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++count;
      return false;
    }
  } presses;
  spot->installEventFilter(&presses);
  const QWidget* window = spot->window();
  const QPoint in = spot->mapTo(window, spot->rect().center());
  const auto at = x->OnScreen(XId(window), in.x(), in.y());
  ASSERT_TRUE(at);
  x->Click(at->first, at->second);
  const bool heard = QTest::qWaitFor([&] { return presses.count > 0; }, kWaitMs);
  spot->removeEventFilter(&presses);
  const auto now = x->OnScreen(XId(window), in.x(), in.y());
  ASSERT_TRUE(heard) << "the click at " << at->first << "," << at->second << " did not reach "
                     << window->windowTitle().toStdString() << " (now there at " << (now ? now->first : -1) << ","
                     << (now ? now->second : -1) << "); " << x->ActiveWindow() << " active, window " << XId(window)
                     << ", enabled " << spot->isEnabled();
  ASSERT_TRUE(x->SyncWindowManager(requests, XId(spot->window()), std::chrono::milliseconds(kWaitMs)))
      << "the window manager did not answer";
}

std::string RoadOnX::Describe(const std::vector<std::pair<const QWidget*, const char*>>& named) {
  std::ostringstream out;
  out << "bottom to top:";
  for (std::uint32_t w : x->Stacking()) {
    const char* name = "other";
    for (const auto& [widget, n] : named)
      if (XId(widget) == w) name = n;
    out << " " << name;
  }
  return out.str();
}

bool RoadOnX::BecomesActive(const QWidget* w) {
  return QTest::qWaitFor([&] { return x->ActiveWindow() == XId(w); }, kWaitMs) &&
         x->SyncWindowManager(requests, XId(w), std::chrono::milliseconds(kWaitMs)) &&
         x->ActiveWindow() == XId(w);
}

std::string RoadOnX::ActiveName(const std::vector<std::pair<const QWidget*, const char*>>& named) {
  const std::uint32_t active = x->ActiveWindow();
  for (const auto& [widget, name] : named)
    if (XId(widget) == active) return std::string("the ") + name + " window is active";
  return active ? "another window is active" : "no window is active";
}

// Clicks a widget of a modal window through the X server once the window
// manager shows the window and has made it active: the modal window runs its
// own event loop, and this timer runs in it. A window that does not come
// within the wait is closed, so that the road ends and says so.
class ClickWhenShown : public QObject {
 public:
  ClickWhenShown(test::x::Client& x, std::function<QWidget*()> target, std::function<void(QWidget*)> click)
      : x_(x), target_(std::move(target)), click_(std::move(click)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(20);
    started_.start();
  }
  bool clicked = false;

 private:
  void Poll() {
    QWidget* w = target_();
    const bool shown = w && w->window()->isVisible();
    if (shown && test::x::StackingIndex(x_.Stacking(), XId(w->window())) && x_.ActiveWindow() == XId(w->window())) {
      timer_.stop();
      clicked = true;
      click_(w);
      return;
    }
    if (started_.elapsed() > kWaitMs) {
      timer_.stop();
      if (auto* d = shown ? qobject_cast<QDialog*>(w->window()) : nullptr) d->reject();
    }
  }

  test::x::Client& x_;
  std::function<QWidget*()> target_;
  std::function<void(QWidget*)> click_;
  QTimer timer_;
  QElapsedTimer started_;
};

// The placement picture the Holtek window shows as it starts is put away
// without being shown, where the road is not about it.
void PutPlacementAway() {
  platform::SetModalHandler([](QDialog& shown) {
    auto* place = qobject_cast<TPlace1*>(&shown);
    EXPECT_NE(place, nullptr) << "an unexpected dialog: " << shown.windowTitle().toStdString();
    if (!place) return 0;
    place->Image1Click();
    return place->result();
  });
}

// --- the roads ------------------------------------------------------------------------

// Load, Fill and Save clicked in the main window leave the family window above it.
class StaysAboveThroughLoadFillAndSave : public RoadOnX {
 public:
  void TestBody() override;
};

void StaysAboveThroughLoadFillAndSave::TestBody() {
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
  // The Holtek window is the one a user lost behind the main window.
  TFamilyForm* family = Open("HT48R05A-1(18DIP)", "HTOTP");
  ASSERT_NE(family, nullptr);
  const std::vector<std::pair<const QWidget*, const char*>> named = {{MainForm, "main"}, {family, "family"}};

  // The window manager has placed, framed and stacked what the program asked for.
  ASSERT_TRUE(Managed({MainForm, family})) << "the window manager did not take both windows; " << Describe(named);
  std::vector<std::uint32_t> stacking = x->Stacking();
  ASSERT_GT(*test::x::StackingIndex(stacking, XId(family)), *test::x::StackingIndex(stacking, XId(MainForm)))
      << "the family window opened below the main window; " << Describe(named);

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
    const QPoint inMain = command.button->mapTo(MainForm, command.button->rect().center());
    const auto at = x->OnScreen(XId(MainForm), inMain.x(), inMain.y());
    const auto familyAt = x->OnScreen(XId(family), 0, 0);
    ASSERT_TRUE(at && familyAt);
    // The family window with a generous margin for its frame must leave the button free.
    const QRect familyFrame = QRect(QPoint(familyAt->first, familyAt->second), family->size()).adjusted(-20, -60, 20, 20);
    ASSERT_FALSE(familyFrame.contains(at->first, at->second)) << "the family window covers the button";
    x->Click(at->first, at->second);
    ASSERT_TRUE(QTest::qWaitFor(command.done, kWaitMs)) << "the click did not run the command";
    ASSERT_TRUE(x->SyncWindowManager(requests, XId(MainForm), std::chrono::milliseconds(kWaitMs)))
        << "the window manager did not answer";
    stacking = x->Stacking();
    const auto mainAt = test::x::StackingIndex(stacking, XId(MainForm));
    const auto ownAt = test::x::StackingIndex(stacking, XId(family));
    ASSERT_TRUE(mainAt && ownAt) << Describe(named);
    EXPECT_GT(*ownAt, *mainAt) << "the main window went over the family window; " << Describe(named);
  }
  EXPECT_TRUE(family->isVisible());
  platform::SetModalHandler(nullptr);
}

// The System window, opened from the main window's toolbar, stays above the
// main window when the user clicks in the main window.
class SystemWindowStaysAbove : public RoadOnX {
 public:
  void TestBody() override;
};

void SystemWindowStaysAbove::TestBody() {
  if (!StartProgram()) return;
  ASSERT_NE(Ep3, nullptr);
  const std::vector<std::pair<const QWidget*, const char*>> named = {{MainForm, "main"}, {Ep3, "System"}};
  ASSERT_TRUE(Managed({MainForm})) << Describe(named);
  ClickOn(MainForm->SpeedButton7);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ep3->isVisible(); }, kWaitMs)) << "the System button did not open it";
  ASSERT_TRUE(Managed({Ep3, MainForm})) << "the window manager did not take the System window; " << Describe(named);

  // The user works in the System window, then clicks the main window's
  // counter label, which the System window does not cover.
  ASSERT_NO_FATAL_FAILURE(WorkIn(Ep3->Edit4));
  const QPoint inMain = MainForm->Label1->mapTo(MainForm, MainForm->Label1->rect().center());
  const auto at = x->OnScreen(XId(MainForm), inMain.x(), inMain.y());
  const auto systemAt = x->OnScreen(XId(Ep3), 0, 0);
  ASSERT_TRUE(at && systemAt);
  const QRect systemFrame = QRect(QPoint(systemAt->first, systemAt->second), Ep3->size()).adjusted(-20, -60, 20, 20);
  ASSERT_FALSE(systemFrame.contains(at->first, at->second)) << "the System window covers the label";
  ASSERT_NO_FATAL_FAILURE(WorkIn(MainForm->Label1));
  const std::vector<std::uint32_t> stacking = x->Stacking();
  const auto mainAt = test::x::StackingIndex(stacking, XId(MainForm));
  const auto systemIndex = test::x::StackingIndex(stacking, XId(Ep3));
  ASSERT_TRUE(mainAt && systemIndex) << Describe(named);
  EXPECT_GT(*systemIndex, *mainAt) << "the main window went over the System window; " << Describe(named);
}

// The user works in a window and clicks the minimise button on its frame.
// Minimising the family window, the window manager minimises the main window
// with it (openbox does, for a window's owner), and the main window comes back
// instead of leaving an empty screen; the user who minimises the main window
// itself keeps it minimised.
class MinimiseRoad : public RoadOnX {
 public:
  explicit MinimiseRoad(bool familyWindow) : familyWindow_(familyWindow) {}
  void TestBody() override;

 private:
  bool familyWindow_;
};

void MinimiseRoad::TestBody() {
  PutPlacementAway();
  auto* family = qobject_cast<TFamilyWindow*>(Open("HT48R05A-1(18DIP)", "HTOTP"));
  ASSERT_NE(family, nullptr);
  const std::vector<std::pair<const QWidget*, const char*>> named = {{MainForm, "main"}, {family, "family"}};
  ASSERT_TRUE(Managed({family, MainForm})) << Describe(named);
  // How often the window manager has minimised the main window.
  struct Minimisations : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::WindowStateChange && MainForm->isMinimized()) ++count;
      return false;
    }
  } minimisations;
  MainForm->installEventFilter(&minimisations);

  QWidget* window = familyWindow_ ? static_cast<QWidget*>(family) : MainForm;
  ASSERT_NO_FATAL_FAILURE(WorkIn(familyWindow_ ? static_cast<QWidget*>(family->Msg) : MainForm->Label1));
  ASSERT_TRUE(x->ClickMinimiseButton(XId(window))) << "no minimise button on the frame";
  ASSERT_TRUE(QTest::qWaitFor([&] { return minimisations.count > 0; }, kWaitMs))
      << "the window manager did not minimise the main window";
  if (familyWindow_) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !x->Minimised(XId(MainForm)) && !MainForm->isMinimized(); }, kWaitMs))
        << "the main window stayed minimised: an empty screen";
    EXPECT_FALSE(x->Minimised(XId(family))) << "the window manager restores the family window with its owner";
  } else {
    // Whatever the program does about it, it has done once its events are handled.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(x->SyncWindowManager(requests, XId(MainForm), std::chrono::milliseconds(kWaitMs)));
    EXPECT_TRUE(x->Minimised(XId(MainForm))) << "the main window came back against the user's minimise";
  }
  MainForm->removeEventFilter(&minimisations);
  platform::SetModalHandler(nullptr);
}

// The placement picture the Holtek window shows as it starts is clicked away
// on the screen; the focus goes back to the Holtek window, not to the main window.
class FocusBackAfterThePlacementPicture : public RoadOnX {
 public:
  void TestBody() override;
};

void FocusBackAfterThePlacementPicture::TestBody() {
  platform::SetModalHandler(nullptr);  // the picture is shown for real
  if (!StartProgram()) return;
  ASSERT_NE(Place1, nullptr);
  ClickWhenShown picture(*x, [] { return Place1 ? Place1->Image1 : nullptr; }, [this](QWidget* w) { ClickOn(w); });
  Choose("HT48R05A-1(18DIP)", "HTOTP");
  ASSERT_TRUE(picture.clicked) << "the placement picture did not come up and become active";
  TFamilyForm* family = ExistingFamilyWindow("HTOTP");
  ASSERT_NE(family, nullptr);
  EXPECT_FALSE(Place1->isVisible());
  const std::vector<std::pair<const QWidget*, const char*>> named = {
      {MainForm, "main"}, {family, "family"}, {Place1, "placement"}};
  EXPECT_TRUE(BecomesActive(family)) << "the focus did not come back to the family window; " << ActiveName(named);
}

// Programming an AT89C51 with a bent leg and "Detect pin status" ticked shows
// the bad-pin window; Cancel there, clicked on the screen, gives the focus back
// to the AT89C51 window, not to the main window.
class FocusBackAfterCancelInTheBadPinWindow : public RoadOnX {
 public:
  void TestBody() override;
};

void FocusBackAfterCancelInTheBadPinWindow::TestBody() {
  PutPlacementAway();
  auto* family = qobject_cast<TAt89c5x*>(Open("AT89C51", "P89C51"));
  ASSERT_NE(family, nullptr);
  platform::SetModalHandler(nullptr);  // the bad-pin window is shown for real
  ASSERT_NE(Setting1, nullptr);
  Setting1->CheckBox4->setChecked(true);
  auto socket = std::make_shared<sim::ContactSocket>();
  std::uint64_t dip40 = 0;
  for (int pin = 1; pin <= 40; ++pin) dip40 |= sim::ContactSocket::Pin(pin);
  socket->Place(dip40);
  socket->Bend(7);
  vp->Insert(socket);
  const std::vector<std::pair<const QWidget*, const char*>> named = {
      {MainForm, "main"}, {family, "family"}, {&BadPinWindow(), "bad-pin"}};
  ASSERT_TRUE(Managed({family, MainForm})) << Describe(named);

  ClickWhenShown badPins(*x, [] { return ShowBadPin ? ShowBadPin->Button1 : nullptr; },
                         [this](QWidget* w) { ClickOn(w); });
  const unsigned refusals = LinkRefusals;
  // The user works in the family window: Programe there.
  ClickOn(family->Write);
  ASSERT_TRUE(QTest::qWaitFor([&] { return LinkRefusals > refusals; }, kWaitMs)) << "the contact check was not refused";
  ASSERT_TRUE(badPins.clicked) << "the bad-pin window did not come up and become active";
  EXPECT_EQ(OpAbort, 1);
  EXPECT_FALSE(BadPinWindow().isVisible());
  EXPECT_TRUE(BecomesActive(family)) << "the focus did not come back to the family window; " << ActiveName(named);
}

struct Road {
  const char* name;
  std::function<test::BurnixTest*()> make;
};
const Road kRoads[] = {
    {"StaysAboveTheMainWindowThroughLoadFillAndSave", [] { return new StaysAboveThroughLoadFillAndSave; }},
    {"SystemWindowStaysAboveTheMainWindow", [] { return new SystemWindowStaysAbove; }},
    {"MinimisingTheFamilyWindowKeepsTheMainWindow", [] { return new MinimiseRoad(true); }},
    {"MinimisingTheMainWindowKeepsItMinimised", [] { return new MinimiseRoad(false); }},
    {"FocusBackAfterThePlacementPicture", [] { return new FocusBackAfterThePlacementPicture; }},
    {"FocusBackAfterCancelInTheBadPinWindow", [] { return new FocusBackAfterCancelInTheBadPinWindow; }},
};

// Registered only in the child process, which the tests below start on the display.
[[maybe_unused]] const bool kRoadsRegistered = [] {
  if (!std::getenv(kOnDisplay)) return false;
  for (const Road& road : kRoads)
    ::testing::RegisterTest(kRoadSuite, road.name, nullptr, nullptr, __FILE__, __LINE__, road.make);
  return true;
}();

// Starts Xvfb and openbox and runs the named road on them in a child process.
class FamilyWindowStackingTest : public test::BurnixTest {
 protected:
  void RunRoad(const std::string& name);
};

void FamilyWindowStackingTest::RunRoad(const std::string& name) {
  const std::string why = test::x::WhyNoSession();
  if (!why.empty()) GTEST_SKIP() << "needs an X server and a window manager: " << why;
  std::string failed;
  const auto session = test::x::Session::Start(appDir, failed);
  ASSERT_NE(session, nullptr) << failed;
  const test::x::ChildResult road =
      test::x::RunOwnTests(std::string(kRoadSuite) + "." + name,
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
  std::fprintf(stderr, "%s", road.output.c_str());
  EXPECT_NE(road.output.find("[  PASSED  ] 1 test."), std::string::npos) << road.output;
}

TEST_F(FamilyWindowStackingTest, StaysAboveTheMainWindowUnderARealWindowManager) {
  RunRoad("StaysAboveTheMainWindowThroughLoadFillAndSave");
}

TEST_F(FamilyWindowStackingTest, SystemWindowStaysAboveTheMainWindow) { RunRoad("SystemWindowStaysAboveTheMainWindow"); }

TEST_F(FamilyWindowStackingTest, MinimisingTheFamilyWindowKeepsTheMainWindow) {
  RunRoad("MinimisingTheFamilyWindowKeepsTheMainWindow");
}

TEST_F(FamilyWindowStackingTest, MinimisingTheMainWindowKeepsItMinimised) {
  RunRoad("MinimisingTheMainWindowKeepsItMinimised");
}

TEST_F(FamilyWindowStackingTest, FocusReturnsToTheFamilyWindowAfterThePlacementPicture) {
  RunRoad("FocusBackAfterThePlacementPicture");
}

TEST_F(FamilyWindowStackingTest, FocusReturnsToTheFamilyWindowAfterCancelInTheBadPinWindow) {
  RunRoad("FocusBackAfterCancelInTheBadPinWindow");
}

}  // namespace
