#include "families/kit/FamilyWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/DeviceParams.h"
#include "link/UsbCmd.h"
#include "families/kit/OptionFile.h"
#include "families/kit/OptionFollow.h"
#include "families/kit/StoredInBuffer.h"
#include "link/AutoRunLink.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Scan.h"

const char* const ShortReadText = "Read USB bad!";
const char* const NoRunItemText = "No Run item ticked!";
const char* const WriteFailedText = "Write USB bad!";
const char* const BadHexText = "Not a hex number from 0 to 7fffffff!";
const char* const NextChipByHandText =
    "This device has no contact mask, so a chip swap cannot be seen.\n"
    "Place the next chip and press OK, or Cancel to stop.";

namespace {

std::string BufferFile() { return MainForm ? MainForm->FileName : std::string("noname.bin"); }

// When the progress of the running operation was last painted. A block of a
// serial chip takes less time than painting its progress: painting every
// block would cost more than the transfer itself. One operation runs at a
// time (input is held off meanwhile), so one record serves every window.
constexpr long kProgressPaintIntervalMs = 20;
struct ProgressPaint {
  long paintedAt = 0;
  bool paintedOnce = false;
};
ProgressPaint g_paint;

// Whether a paint is due during an operation: at most every
// kProgressPaintIntervalMs of the program's clock. The operation's end paints
// the last values whatever the time (LeaveBusy).
bool PaintDue() {
  const long now = platform::ClockMs();
  if (g_paint.paintedOnce && now >= g_paint.paintedAt && now - g_paint.paintedAt < kProgressPaintIntervalMs)
    return false;
  g_paint.paintedOnce = true;
  g_paint.paintedAt = now;
  return true;
}

// The buffer file each window's options were read for. The options belong
// to that file: when the buffer's file has changed since, they are written
// under the old file's name and the new file's are read, never one file's
// options under another's name.
std::map<const TFamilyWindow*, std::string>& OptionsReadFor() {
  static std::map<const TFamilyWindow*, std::string> files;
  return files;
}

}  // namespace

void FollowBufferFile(const TFamilyWindow& w, const std::function<bool()>& save,
                      const std::function<bool()>& load) {
  const auto it = OptionsReadFor().find(&w);
  if (it == OptionsReadFor().end() || it->second.empty() || it->second == BufferFile()) return;
  save();
  load();
}

namespace {

// The reason of the last refused start, which every later button repeats.
constexpr const char* kStartRefusal = "startRefusal";

}  // namespace

// What a write that did not arrive means to the user: an unplugged programmer
// is said as such (and counts as gone from now on).
static QString WriteFailureText() {
  if (!ProgrammerUnplugged.load()) return WriteFailedText;
  NoteProgrammerUnplugged();
  return "No programmer!";
}

QString BadRowText(int row) { return QString("No such device in this window (row %1)!").arg(row); }

QString OutsideBufferText(long long first, long long last) {
  return QString("%1-%2: outside the data buffer!").arg(first, 0, 16).arg(last, 0, 16);
}

void CountSuccess() {
  if (MainForm) MainForm->CountSuccess();
}

namespace {
std::vector<std::string>& RegistrationErrors() {
  static std::vector<std::string> errors;
  return errors;
}
}  // namespace
bool RegisterFamilyWindowClass(const char* key, const char* windowClass, FamilyFormFactory factory) {
  const char* named = FamilyWindowClass(key);
  if (named == nullptr || std::strcmp(named, windowClass) != 0) {
    RegistrationErrors().push_back(std::string(key) + ": registered as " + windowClass + ", the table names " +
                                   (named ? named : "no class"));
    return false;
  }
  return RegisterFamilyWindow(key, std::move(factory));
}

const std::vector<std::string>& FamilyRegistrationErrors() { return RegistrationErrors(); }

TFamilyWindow::TFamilyWindow(QWidget* parent) : TFamilyForm(parent) {
  // Its own show and activation reach eventFilter (the options follow the file).
  installEventFilter(this);
  Msg = new QLineEdit("Info", this);
  Msg->setReadOnly(true);
  Message = Msg;
  RdBar = new QProgressBar(this);
  RdBar->setRange(0, 100);
  RdBar->setValue(0);
  Edit6 = new QLineEdit("Addr", this);
  Edit6->setReadOnly(true);
  Edit7 = new QLineEdit("Model", this);
  Edit7->setReadOnly(true);
  CancelBtn = new QPushButton("Exit", this);
  connect(CancelBtn, &QPushButton::clicked, this, &TFamilyWindow::CancelBtnClick);
}

TFamilyWindow::~TFamilyWindow() {
  if (busyDepth_ > 0) qApp->removeEventFilter(this);
  OptionsReadFor().erase(this);
}

// --- display -------------------------------------------------------------------

void TFamilyWindow::SetMessage(const QString& text) {
  Msg->setText(text);
  Msg->repaint();
  messageRefusals_ = LinkRefusals;
}

void TFamilyWindow::ShowAddress(QLineEdit* edit, long long value) {
  char text[32];
  std::snprintf(text, sizeof text, AddressFormat, static_cast<unsigned>(value < 0 ? 0 : value));
  edit->setText(QString::fromLatin1(text));
  // Inside an operation the next due paint shows it (see LetRepaint).
  if (busyDepth_ == 0) edit->repaint();
}

void TFamilyWindow::ShowProgress(long long value) {
  const int top = static_cast<int>(std::clamp<long long>(ProgressMax(), 0, INT_MAX));
  RdBar->setRange(0, top);
  ShowAddress(Edit6, value);
  const int shown = static_cast<int>(std::clamp<long long>(value, 0, top));
  if (busyDepth_ > 0 && shown != RdBar->value()) {
    // The bar repaints the window at once whenever its chunk or percentage
    // moves; inside an operation it waits for the next due paint like the
    // rest of the window.
    RdBar->setUpdatesEnabled(false);
    RdBar->setValue(shown);
    RdBar->setUpdatesEnabled(true);
  } else {
    RdBar->setValue(shown);
  }
  LetRepaint();
}

void ShowStoredInBuffer(long long last) {
  if (!FileWin) return;
  // Over a loaded file the read's end replaces the file's; over an earlier
  // read or a window's layout it only moves the end on.
  if (last >= 0 && (FileWin->HoldsLoadedFile || last > FileWin->LastAddress)) FileWin->SetLastAddress(last);
  if (last >= 0) FileWin->HoldsLoadedFile = false;
  FileWin->ShowBuffer();
}

void ShowWholeReadInBuffer(long long last) {
  if (!FileWin) return;
  if (last >= 0) {
    FileWin->SetLastAddress(last);
    FileWin->HoldsLoadedFile = false;
  }
  FileWin->ShowBuffer();
}

void TFamilyWindow::ShowHexValue(QLineEdit* edit, int value) {
  edit->setText(QString::number(static_cast<unsigned>(value), 16));
}

void TFamilyWindow::LetRepaint() {
  // Input that arrives meanwhile is dropped by eventFilter, not queued for later.
  if (busyDepth_ > 0 && PaintDue()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TFamilyWindow::TakeHexEdit(QLineEdit* edit, int& field) {
  long long value = 0;
  const bool parsed = platform::ScanHex(edit->text().toStdString(), value);
  // A field is an int: a larger number would come back as another value.
  const bool taken = parsed && value >= 0 && value <= INT_MAX;
  if (taken) field = static_cast<int>(value);
  else SetMessage(BadHexText);
  ShowHexValue(edit, field);
  return taken;
}

// --- operations --------------------------------------------------------------------

bool TFamilyWindow::HoldsOwnBitstream() const { return LoadedBitstream == OwnBitstream; }

TFamilyWindow::Operation::Operation(TFamilyWindow& window) : window_(window) {
  FollowBufferFile(window_, [this] { return window_.SaveOptionFile(); }, [this] { return window_.LoadOptionFile(); });
  if (!Ep3 || !Ep3->Connected) {
    window_.SetMessage(window_.NotConnectedText);
    OpAbort = 1;
    return;
  }
  if (window_.currentRow_ < 0) {
    // A start refused for its own reason (a parameter) keeps saying it.
    const QVariant reason = window_.property(kStartRefusal);
    window_.SetMessage(reason.isValid() ? reason.toString() : BadRowText(SelectedDeviceIndex));
    OpAbort = 1;
    return;
  }
  accepted_ = true;
  writeFailuresAtStart_ = UsbWriteFailures;
  readFailuresAtStart_ = UsbReadFailures;
  refusalsAtStart_ = LinkRefusals;
  const bool outer = window_.busyDepth_ == 0;
  window_.EnterBusy();
  // Another window may have loaded its bitstream since this one started.
  if (outer && !window_.OwnBitstream.empty() && !window_.HoldsOwnBitstream()) {
    if (!window_.LoadDesignAgain(window_.OwnBitstream)) {
      accepted_ = false;
      window_.LeaveBusy();
      return;
    }
    window_.AfterBitstreamReload();
  }
}

bool TFamilyWindow::LoadDesignAgain(const std::string& name) {
  const unsigned writeFailures = UsbWriteFailures;
  const unsigned readFailures = UsbReadFailures;
  const unsigned refusals = LinkRefusals;
  LoadBitstream(name);
  if (UsbWriteFailures == writeFailures && UsbReadFailures == readFailures && LinkRefusals == refusals) return true;
  // Without its design the FPGA would take the window's commands as
  // something else: nothing more runs, and the user is told why.
  SetMessage(LinkRefusals != refusals ? QString::fromStdString(LastLinkRefusal) : WriteFailureText());
  OpAbort = 1;
  return false;
}

TFamilyWindow::Operation::~Operation() {
  if (!accepted_) return;
  // No supply stays on a chip the user may pull, whatever way the handler left.
  if (VppPinInUse != 0) Ep3->SelectVppPin(0);
  const bool keepVcc =
      keepVcc_ || (window_.KeepVccBetweenOperations() && OpAbort == 0 && !WriteFailed() && !ReadFailed());
  if (VccPinInUse != 0 && !keepVcc) Ep3->SelectVccPin(0);
  if (ReadFailed()) {
    // What a lost reply left in its place reads as zeros: whatever the
    // handler made of them (a verify error, a status, "OK"), the operation
    // failed because the programmer did not answer. That says more than the
    // writes that went unanswered with it.
    window_.SetMessage(QString::fromStdString(LastLinkRefusal));
    OpAbort = 1;
  } else if (WriteFailed()) {
    window_.SetMessage(WriteFailureText());
    OpAbort = 1;
  } else if (OpAbort != 0 && LinkRefusals != refusalsAtStart_ && window_.messageRefusals_ != LinkRefusals) {
    // Refused by a check of the link (no chip, bad contacts, over-current)
    // and the handler said nothing since: the message line says so, not the
    // text it held before the check.
    window_.SetMessage(QString::fromStdString(LastLinkRefusal));
  }
  window_.LeaveBusy();
}

bool TFamilyWindow::Operation::PowerUp() { return PowerUp([this] { window_.PowerUpChip(); }); }

bool TFamilyWindow::Operation::PowerUp(const std::function<void()>& supplies) {
  if (supplies) supplies();
  return Ep3->CheckCurrent() != 0;
}

bool TFamilyWindow::Operation::WriteFailed() const { return accepted_ && UsbWriteFailures != writeFailuresAtStart_; }

bool TFamilyWindow::Operation::ReadFailed() const { return accepted_ && UsbReadFailures != readFailuresAtStart_; }

void TFamilyWindow::Operation::Done(const QString& text) {
  UsbFlush();
  if (ReadFailed()) {
    window_.SetMessage(QString::fromStdString(LastLinkRefusal));
    OpAbort = 1;
    return;
  }
  if (WriteFailed()) {
    window_.SetMessage(WriteFailureText());
    OpAbort = 1;
    return;
  }
  window_.SetMessage(text);
}

void TFamilyWindow::EnterBusy() {
  if (busyDepth_++ > 0) return;
  g_paint.paintedOnce = false;
  heldButtons_.clear();
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (!b->isEnabled()) continue;
    b->setEnabled(false);
    heldButtons_.push_back(b);
  }
  qApp->installEventFilter(this);
}

void TFamilyWindow::LeaveBusy() {
  if (--busyDepth_ > 0) return;
  // Drop what the user did meanwhile before the buttons come back.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(this);
  for (QPushButton* b : heldButtons_) b->setEnabled(true);
  heldButtons_.clear();
}

bool TFamilyWindow::eventFilter(QObject* watched, QEvent* event) {
  // Shown or activated again: the options follow the buffer's file.
  if (watched == this && (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate))
    FollowBufferFile(*this, [this] { return SaveOptionFile(); }, [this] { return LoadOptionFile(); });
  if (busyDepth_ == 0) return TFamilyForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride: {
      // A question or wait the operation itself opened takes its input. The
      // window system hands input to the dialog's QWindow first, and only
      // that window passes it on to the dialog's widgets: both must go through.
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return true;
      if (auto* w = qobject_cast<QWidget*>(watched)) return !(w == modal || modal->isAncestorOf(w));
      if (auto* win = qobject_cast<QWindow*>(watched)) return win != modal->windowHandle();
      return true;
    }
    case QEvent::Close:
      return watched == this;
    default: return false;
  }
}

bool TFamilyWindow::ProgrammerConnected() {
  setProperty(kStartRefusal, QVariant());
  if (Ep3 && Ep3->Connected) return true;
  currentRow_ = -1;
  SetMessage(NotConnectedText);
  return false;
}

bool TFamilyWindow::AcceptSelectedRow() {
  setProperty(kStartRefusal, QVariant());
  if (DeviceRowFilled(SelectedDeviceIndex)) {
    currentRow_ = SelectedDeviceIndex;
    return true;
  }
  RefuseStart(BadRowText(SelectedDeviceIndex));
  return false;
}

void TFamilyWindow::RefuseStart(const QString& text) {
  currentRow_ = -1;
  SetMessage(text);
  // Kept with the window (not its header) for the buttons pressed later.
  setProperty(kStartRefusal, text);
}

bool TFamilyWindow::DeviceLevel(const char* key, int defaultValue, int low, int high, int& value) {
  return ParamReader(*this).Level(key, defaultValue, low, high, value);
}

bool TFamilyWindow::CheckBufferRange(long long offset, long long length) {
  if (InDataBuffer(offset, length)) return true;
  SetMessage(OutsideBufferText(offset, offset + length - 1));
  OpAbort = 1;
  return false;
}

bool TFamilyWindow::ReadBlock(unsigned char* dest, int length) {
  const int got = UsbBulkRead(dest, static_cast<unsigned>(length));
  if (got == length) return true;
  return FailShortRead();
}

bool TFamilyWindow::FailShortRead() {
  SetMessage(ShortReadText);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  OpAbort = 1;
  return false;
}

bool TFamilyWindow::WalkBlocks(const BlockWalk& walk) {
  const MemoryRegion& r = walk.region;
  const long long first = std::max(walk.first, r.start);
  const long long last = std::min(walk.last, r.Last());
  if (last < first) return true;
  if (walk.checkBuffer && !CheckBufferRange(r.BufferOffsetOf(first), (last - first + 1) * r.wordBytes)) return false;
  const int blockWords = std::max(1, walk.blockWords);
  long long a = first;
  if (walk.alignWords > 0) a = r.start + (first - r.start) / walk.alignWords * walk.alignWords;
  const unsigned failuresAtStart = UsbWriteFailures;
  const unsigned readFailuresAtStart = UsbReadFailures;
  std::vector<unsigned char> block(walk.fetch ? static_cast<std::size_t>(blockWords) * r.wordBytes : 0);
  for (; a <= last; a += blockWords) {
    if (walk.before) walk.before(a);
    if (walk.fetch && !walk.fetch(block.data(), static_cast<int>(block.size()))) return false;
    const int words = static_cast<int>(std::min<long long>(blockWords, r.Last() - a + 1));
    if (walk.visit && !walk.visit(a, walk.fetch ? block.data() : nullptr, words)) return false;
    // The stream did not arrive, or the programmer stopped answering: the
    // rest would not fare better.
    if (UsbWriteFailures != failuresAtStart || UsbReadFailures != readFailuresAtStart) {
      OpAbort = 1;
      return false;
    }
  }
  return true;
}

bool TFamilyWindow::ContactCheck() { return Ep3->CheckPinContact(ContactGndPin(), 0, 0, ContactMask()) != 0; }

bool TFamilyWindow::WaitForNextChip() {
  if (!AutoRunTicked()) return true;
  if (ContactMask() != 0) return Ep3->WaitAutoRun(ContactGndPin(), 0, 0, ContactMask()) != 0;
  // The wait watches the row's pins for a swap; a row without a mask has none
  // to watch, so the user says when the next chip is in.
  return platform::Dialogs().MessageDlg(NextChipByHandText, platform::DlgType::Confirmation,
                                        platform::mbOK | platform::mbCancel) == platform::mrOk;
}

// --- Run ----------------------------------------------------------------------------

namespace {
bool IsStep(const RunStep& s) { return s.box && s.box->isChecked() && s.box->isEnabled() && s.run; }
}  // namespace
void TFamilyWindow::Run(const RunTable& table) {
  Operation op(*this);
  if (!op) return;
  if (std::none_of(table.steps.begin(), table.steps.end(), IsStep)) {
    SetMessage(NoRunItemText);
    return;
  }
  if (table.needsBufferWindow && table.needsBufferWindow->isChecked() && table.needsBufferWindow->isEnabled() &&
      !FileWin) {
    platform::ShowBox(table.noBufferText.toStdString());
    return;
  }
  ++runDepth_;
  struct RunEnd {
    TFamilyWindow& w;
    const RunTable& t;
    bool began = false;
    ~RunEnd() {
      --w.runDepth_;
      if (began && t.afterRun) t.afterRun();
    }
  } end{*this, table};
  OpAbort = 0;
  if (table.beforeRun) {
    end.began = true;
    if (!table.beforeRun() || OpAbort != 0) return;
  }
  const bool repeat = table.repeat && table.opener != PassOpener::None;
  bool first = true;
  bool allGood = true;
  int goodPasses = 0;
  for (;;) {
    bool open = true;
    switch (table.opener) {
      case PassOpener::WaitBeforeEachPass: open = WaitForNextChip(); break;
      case PassOpener::WaitAfterGoodPass: open = first || WaitForNextChip(); break;
      case PassOpener::ContactCheck: open = ContactCheck(); break;
      case PassOpener::None: break;
    }
    if (!open) break;
    first = false;
    const int pass = RunPass(table);
    if (pass <= 0) {
      allGood = false;
      break;
    }
    ++goodPasses;
    if (table.count == CountRule::EachGoodPass) {
      SetMessage(table.successText);
      CountSuccess();
    }
    if (!repeat || !AutoRunTicked()) break;
  }
  if (table.count == CountRule::OnceAfterAllPasses && allGood && goodPasses > 0) {
    SetMessage(table.successText);
    CountSuccess();
  }
}

int TFamilyWindow::RunPass(const RunTable& table) {
  OpAbort = 0;
  passRefused_ = false;
  const unsigned failuresAtStart = UsbWriteFailures;
  const unsigned readFailuresAtStart = UsbReadFailures;
  bool ran = false;
  for (const RunStep& s : table.steps) {
    if (!IsStep(s) || (s.when && !s.when())) continue;
    s.run();
    ran = true;
    if (UsbWriteFailures != failuresAtStart || UsbReadFailures != readFailuresAtStart) {
      OpAbort = 1;
      return 0;
    }
    if (passRefused_) return 0;
    if (s.stopAfter && OpAbort != 0) return 0;
  }
  if (OpAbort != 0 || passRefused_) return 0;
  if (ran && table.passGood && !table.passGood()) return 0;
  return ran ? 1 : -1;
}

// --- option file --------------------------------------------------------------------

bool TFamilyWindow::LoadOptionFile() {
  const char* ext = OptionFileExtension();
  if (!ext) return false;
  // Read with no main window, they belong to no file yet: the first save names it.
  OptionsReadFor()[this] = MainForm ? MainForm->FileName : std::string();
  const auto bytes = optfile::Read(optfile::PathBeside(BufferFile(), ext), OptionFileMode());
  if (!bytes) return false;
  OptionsFromFile(*bytes);
  return true;
}

bool TFamilyWindow::SaveOptionFile() {
  const char* ext = OptionFileExtension();
  if (!ext) return false;
  std::string& file = OptionsReadFor()[this];
  if (file.empty()) file = BufferFile();
  return optfile::Write(optfile::PathBeside(file, ext), OptionsToFile(), OptionFileMode());
}

// --- closing ------------------------------------------------------------------------

void TFamilyWindow::CancelBtnClick() { close(); }

void TFamilyWindow::OnClose() {
  if (Ep3 && Ep3->Connected) Ep3->PowerOff();
  SaveOptionFile();
}

void TFamilyWindow::closeEvent(QCloseEvent* event) {
  if (busyDepth_ > 0) {
    event->ignore();
    return;
  }
  OnClose();
  TFamilyForm::closeEvent(event);
}
