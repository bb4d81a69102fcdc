/*
 * Supplies the shared frame of the family windows: message, progress and address fields, an Exit
 * button, and the busy mode that operations run in. An Operation object checks the connection and
 * the accepted row, then holds busy mode for its lifetime. During busy mode enabled buttons are
 * disabled, and an application-wide event filter swallows user input except in a modal dialog the
 * operation opened. RunSteps runs the ticked steps once, or repeatedly under auto-run, and OpAbort
 * stops a pass. Closing is refused while busy; otherwise it powers the programmer off.
 */
#include "families/FamilyWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "link/AutoRunLink.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "platform/Scan.h"

const char* const ShortReadText = "Read USB bad!";
const char* const NoRunItemText = "No Run item ticked!";

QString BadRowText(int row) { return QString("No such device in this window (row %1)!").arg(row); }

QString OutsideBufferText(long long first, long long last) {
  return QString("%1-%2: outside the data buffer!").arg(first, 0, 16).arg(last, 0, 16);
}

void CountSuccess() {
  if (MainForm) MainForm->CountSuccess(1);
}

TFamilyWindow::TFamilyWindow(QWidget* parent) : TFamilyForm(parent) {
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
  // If the window is destroyed during an operation, the application-wide filter goes with it.
  if (busyDepth_ > 0) qApp->removeEventFilter(this);
}

// --- display -------------------------------------------------------------------

void TFamilyWindow::SetMessage(const QString& text) {
  Msg->setText(text);
  // repaint draws at once, because the event loop may not run during a long operation.
  Msg->repaint();
}

void TFamilyWindow::ShowAddress(QLineEdit* edit, int value) {
  char text[32];
  // Negative values are shown as 0.
  std::snprintf(text, sizeof text, AddressFormat, value < 0 ? 0 : value);
  edit->setText(QString::fromLatin1(text));
  edit->repaint();
}

void TFamilyWindow::ShowProgress(int value) {
  // The range is set on every call because ProgressMax can differ between devices, and the value
  // is clamped into it.
  RdBar->setRange(0, std::max(0, ProgressMax()));
  ShowAddress(Edit6, value);
  RdBar->setValue(std::clamp(value, 0, std::max(0, ProgressMax())));
  LetRepaint();
}

void TFamilyWindow::ShowHexValue(QLineEdit* edit, int value) {
  edit->setText(QString::number(static_cast<unsigned>(value), 16));
}

void TFamilyWindow::LetRepaint() {
  // Input that arrives meanwhile is dropped by eventFilter, not queued for later.
  if (busyDepth_ > 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFamilyWindow::TakeHexEdit(QLineEdit* edit, int& field) {
  long long value = 0;
  if (platform::ScanHex(edit->text().toStdString(), value))
    field = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
  // Text that does not parse leaves the field unchanged. Either way the edit is rewritten in hex,
  // so "1F" becomes 31 and is shown as "1f", while -1 is shown as "ffffffff".
  ShowHexValue(edit, field);
}

// --- operations --------------------------------------------------------------------

TFamilyWindow::Operation::Operation(TFamilyWindow& window) : window_(window) {
  if (!Ep3 || !Ep3->Connected) {
    window_.SetMessage(window_.NotConnectedText);
    OpAbort = 1;
    return;
  }
  // Either refusal sets OpAbort and leaves accepted_ false. The destructor then does not leave a
  // busy mode that was never entered, and callers test op before working.
  if (window_.currentRow_ < 0) {
    window_.SetMessage(BadRowText(SelectedDeviceIndex));
    OpAbort = 1;
    return;
  }
  accepted_ = true;
  window_.EnterBusy();
}

TFamilyWindow::Operation::~Operation() {
  if (accepted_) window_.LeaveBusy();
}

void TFamilyWindow::EnterBusy() {
  // Nested operations only add to the count. The outermost one records the buttons it disabled, so
  // LeaveBusy re-enables exactly those and not buttons that were already off.
  if (busyDepth_++ > 0) return;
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
      // A question or wait the operation itself opened takes its input.
      QWidget* modal = QApplication::activeModalWidget();
      auto* w = qobject_cast<QWidget*>(watched);
      if (modal && w && (w == modal || modal->isAncestorOf(w))) return false;
      // Input to any other widget is swallowed.
      return true;
    }
    case QEvent::Close:
      // Only this window's own close is blocked; other windows still close.
      return watched == this;
    default: return false;
  }
}

bool TFamilyWindow::ProgrammerConnected() {
  if (Ep3 && Ep3->Connected) return true;
  // With the row at -1, later Operations refuse until a row is accepted again.
  currentRow_ = -1;
  SetMessage(NotConnectedText);
  return false;
}

bool TFamilyWindow::AcceptSelectedRow() {
  if (DeviceRowFilled(SelectedDeviceIndex)) {
    currentRow_ = SelectedDeviceIndex;
    return true;
  }
  currentRow_ = -1;
  SetMessage(BadRowText(SelectedDeviceIndex));
  return false;
}

bool TFamilyWindow::DeviceLevel(const char* key, int defaultValue, int low, int high, int& value) {
  const int given = DevParam(key);
  // 0 stands for both a missing key and an explicit 0, so neither is range-checked. For example,
  // with low 4 and high 6, "5" gives 5, "9" is refused and a missing key gives the default.
  if (given == 0) {
    value = defaultValue;
    return true;
  }
  if (given < low || given > high) {
    SetMessage(QString("%1%2 out of range (%3 to %4)!").arg(key).arg(given).arg(low).arg(high));
    currentRow_ = -1;
    return false;
  }
  value = given;
  return true;
}

bool TFamilyWindow::CheckBufferRange(long long offset, long long length) {
  if (InDataBuffer(offset, length)) return true;
  // The last address is inclusive, so offset 0x100 with length 0x10 shows "100-10f".
  SetMessage(OutsideBufferText(offset, offset + length - 1));
  OpAbort = 1;
  return false;
}

bool TFamilyWindow::ReadBlock(unsigned char* dest, int length) {
  const int got = UsbBulkRead(dest, static_cast<unsigned>(length));
  // A short read also switches Vpp and Vcc off before aborting.
  if (got == length) return true;
  SetMessage(ShortReadText);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  OpAbort = 1;
  return false;
}

// --- Run ----------------------------------------------------------------------------

void TFamilyWindow::RunSteps(const std::vector<RunStep>& steps, const RunForm& form) {
  Operation op(*this);
  if (!op) return;
  // A box that the window disabled is no step, whatever its tick.
  const bool anyStep = std::any_of(steps.begin(), steps.end(), [](const RunStep& s) {
    return s.box && s.box->isChecked() && s.box->isEnabled();
  });
  if (!anyStep) {
    SetMessage(NoRunItemText);
    return;
  }
  if (!form.autoRun) {
    if (form.needsBufferWindow && form.needsBufferWindow->isChecked() && form.needsBufferWindow->isEnabled() &&
        !FileWin) {
      platform::ShowBox("必须打开文件才能执行写操作！");
      return;
    }
    RunPass(steps, form);
    return;
  }
  bool first = true;
  for (;;) {
    // With waitAfterPass the first pass runs at once and later passes wait; without it every pass
    // waits. A WaitAutoRun result of 0 ends the loop.
    const bool waitNow = form.waitAfterPass ? !first : true;
    if (waitNow && AutoRunTicked() && Ep3->WaitAutoRun(ContactGndPin(), 0, 0, ContactMask()) == 0) return;
    first = false;
    if (!RunPass(steps, form)) return;
    // Clearing the auto-run tick stops the loop after the current pass.
    if (!AutoRunTicked()) return;
  }
}

// One pass; true when it was good.
bool TFamilyWindow::RunPass(const std::vector<RunStep>& steps, const RunForm& form) {
  OpAbort = 0;
  // passRefused_ is cleared for each pass. If it becomes set during the pass, the remaining steps
  // still run, but the pass counts as failed and no success is counted.
  passRefused_ = false;
  for (const RunStep& s : steps) {
    if (OpAbort != 0) break;
    if (s.box && s.box->isChecked() && s.box->isEnabled() && s.run) s.run();
  }
  if (OpAbort != 0 || passRefused_) return false;
  SetMessage(form.successText);
  CountSuccess();
  return true;
}

// --- closing ------------------------------------------------------------------------

void TFamilyWindow::CancelBtnClick() { close(); }

void TFamilyWindow::OnClose() {
  if (Ep3 && Ep3->Connected) Ep3->PowerOff();
}

void TFamilyWindow::closeEvent(QCloseEvent* event) {
  if (busyDepth_ > 0) {
    // Refused while busy, so OnClose cannot power the programmer off in the middle of an
    // operation.
    event->ignore();
    return;
  }
  OnClose();
  TFamilyForm::closeEvent(event);
}
