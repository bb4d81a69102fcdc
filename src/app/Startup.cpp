#include "app/Startup.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWindow>

#include <map>

#include "app/MainForm.h"
#include "app/MainFormFiles.h"
#include "app/Pic.h"
#include "app/ProgrammerChecks.h"
#include "app/Run.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "buffer/InputDlg.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/Place.h"
#include "link/ShowBadPin.h"
#include "platform/Clock.h"
#include "tools/AutoPro1.h"
#include "tools/Counter.h"
#include "tools/Setting1.h"

std::vector<std::string> StartupOrder;

namespace {

void Step(const char* name) { StartupOrder.push_back(name); }

// The family windows and dialogs were owned by the main window on the original
// platform and stayed above it: each top-level window shown after the main
// window is made transient for it, without becoming modal, before the window
// system maps it. The window manager then keeps it above its owner, so that a
// Load or Fill in the main window never hides it; it hears of the owner only
// for dialog-type windows, which the family windows and dialogs are.
class KeepAboveMainWindow : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (MainForm && w != MainForm && w->isWindow() && !w->parentWidget()) {
        QWindow* own = w->windowHandle();
        QWindow* main = MainForm->windowHandle();
        if (own && main && own != main && !own->transientParent()) own->setTransientParent(main);
      }
    }
    return false;
  }
};

// A window manager minimises an owned window together with its owner (openbox
// minimises the main window and everything it owns), which left an empty
// screen when the user minimised a family window. When the main window is
// minimised while the pointer is on a window it owns, the user minimised that
// window, not the main window: the main window comes back (and with it, under
// such a window manager, the window the user minimised). A minimise of the
// main window itself, its button being outside every window it owns, stays.
class KeepMainWindowOnScreen : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowStateChange || !MainForm || watched != MainForm) return false;
    if (!event->spontaneous() || !MainForm->isMinimized() || !PointerOnOwnedWindow()) return false;
    QMetaObject::invokeMethod(
        MainForm, [] { if (MainForm) MainForm->setWindowState(MainForm->windowState() & ~Qt::WindowMinimized); },
        Qt::QueuedConnection);
    return false;
  }

 private:
  static bool PointerOnOwnedWindow() {
    const QPoint pointer = QCursor::pos();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == MainForm || !w->isVisible() || !w->windowHandle()) continue;
      if (w->windowHandle()->transientParent() != MainForm->windowHandle()) continue;
      if (w->frameGeometry().contains(pointer)) return true;
    }
    return false;
  }
};

// A modal window (the placement picture, the bad-pin window, a message) that
// goes away leaves the focus to the window manager, which gives it to the
// window the modal one belongs to: the main window, also when the user was
// working in a family window. The program gives it back to the window that was
// in front when the modal window came: the last top-level window shown or
// activated before it.
class ReturnFocusAfterModal : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate) return false;
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    const Qt::WindowType kind = w->windowType();
    if (!w->isWindow() || (kind != Qt::Window && kind != Qt::Dialog)) return false;
    if (type == QEvent::Show && w->isModal()) back_[w] = front_;
    if (type == QEvent::Hide) {
      const auto it = back_.find(w);
      if (it == back_.end()) return false;
      QPointer<QWidget> back = it->second;
      back_.erase(it);
      if (back && back != w && back->isVisible()) {
        front_ = back;
        back->activateWindow();
      }
      return false;
    }
    front_ = w;
    return false;
  }

 private:
  QPointer<QWidget> front_;
  std::map<QObject*, QPointer<QWidget>> back_;
};

}  // namespace

void RunStartup() {
  Step("TPicture1");
  Picture1 = new TPicture1;
  Picture1->show();
  QApplication::processEvents();
  platform::Sleep(1);

  Step("TMainForm");
  MainForm = new TMainForm;
  MainForm->show();
  static KeepAboveMainWindow* keepAbove = nullptr;
  if (!keepAbove) {
    keepAbove = new KeepAboveMainWindow(qApp);
    qApp->installEventFilter(keepAbove);
    qApp->installEventFilter(new KeepMainWindowOnScreen(qApp));
    qApp->installEventFilter(new ReturnFocusAfterModal(qApp));
  }

  // Identifies the programmer.
  Step("Ep3");
  Ep3 = new TEp3;

  // The self-test window; the runner and the power indication reach the
  // programmer's own tests from now on.
  Step("TSelfWin");
  InstallProgrammerChecks();

  Step("hide TPicture1");
  Picture1->hide();

  // Power indication and, where the power suffices, the self-test.
  Step("TRuning");
  Runing = new TRuning(Ep3 ? Ep3->ProgrammerModel : 0);

  Step("TInputHexDlg");
  InputHexDlg = new TInputHexDlg;

  Step("TFileFormat");
  if (!FileFormat) FileFormat = new TFileFormat;

  // The device-selection dialog finishes start-up as it is built: the buffer
  // window, the state file and the last file (the mirror's StartUpFiles).
  Step("TTypeDlg");
  new TTypeDlg(nullptr, MainForm ? MainForm->SelectionMirror() : TMainMirror{});
  // Family windows go while the application object still lives.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { DestroyFamilyWindows(); });

  // The programmer link reads the production settings from now on.
  Step("TSetting1");
  if (!Setting1) Setting1 = new TSetting1;
  ConnectProductionPanel();

  Step("TPlace1");
  if (!Place1) Place1 = new TPlace1;

  Step("TAutoPro1");
  if (!AutoPro1) AutoPro1 = new TAutoPro1;

  Step("TShowBadPin");
  BadPinWindow();

  // Without the selection dialog's start-up the shell still starts with an
  // empty buffer window. The last file may have come back in a window of its
  // own kind (a JEDEC map in the fuse window): that one stays.
  if (MainForm && !AnyBufferWindowOpen()) MainForm->FileNew();
}

int WinMain() {
  RunStartup();
  return QApplication::exec();
}

void ResetStartupGlobals() {
  StartupOrder.clear();
  delete Runing;
  Runing = nullptr;
  delete Picture1;
  Picture1 = nullptr;
  RuningSelfTest = nullptr;
  RuningCloseSelfWin = nullptr;
}
