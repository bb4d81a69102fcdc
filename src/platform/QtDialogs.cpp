/*
 * Shows message boxes and file dialogs through Qt for the dialog service calls, and prints to
 * stderr instead when no QApplication exists. Message boxes are parented to the active window and
 * widened by FitCaption. MessageBoxFlags and MessageDlg translate flag bits into Qt standard
 * buttons, run the box, and translate the pressed button back to the caller's result codes. File
 * dialogs return the chosen path or nothing on cancel.
 */
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// Null when no window of the application is active; the dialog then has no parent.
QWidget* ActiveParent() { return QApplication::activeWindow(); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A box sizes itself to its text, and the window manager cuts a caption that
// is wider than the box: a short message under a long caption lost its
// caption. Room for the title bar's icon and buttons beside the caption.
constexpr int kTitleBarExtra = 120;

// Appends a spacer row spanning every column, as wide as the caption plus kTitleBarExtra, so the
// box cannot be narrower; a layout that is not a grid is left as it is.
void FitCaption(QMessageBox& box) {
  const int need = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

void QtDialogService::MessageBox(const std::string& caption, const std::string& text) {
  if (!qApp) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(text), QMessageBox::Ok, ActiveParent());
  FitCaption(box);
  box.exec();
}

int QtDialogService::MessageBoxFlags(const std::string& caption, const std::string& text, unsigned flags) {
  if (!qApp) {
    std::fprintf(stderr, "%s\n", text.c_str());
    // Without Qt the message is printed and the call answers as if OK were pressed.
    return IDOK;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The icon bits select the icon; a value not listed shows none.
  switch (flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
  }
  QMessageBox box(icon, Q(caption), Q(text), QMessageBox::NoButton, ActiveParent());
  struct B { QMessageBox::StandardButton b; int id; };
  std::vector<B> buttons;
  switch (flags & 0x0F) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  for (const auto& b : buttons) box.addButton(b.b);
  FitCaption(box);
  const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const auto& b : buttons)
    if (b.b == pressed) return b.id;
  // When the box closes on no listed button, the last button answers when there are several, IDNO
  // for yes/no, and IDOK for a lone OK.
  return buttons.size() > 1 ? buttons.back().id : IDOK;
}

// buttons is a bit set: every set flag adds its Qt button, in the table's order, and the pressed
// one maps back through the same table.
int QtDialogService::MessageDlg(const std::string& text, DlgType type, unsigned buttons) {
  if (!qApp) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return mrOk;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption;
  switch (type) {
    case DlgType::Warning: icon = QMessageBox::Warning; caption = "Warning"; break;
    case DlgType::Error: icon = QMessageBox::Critical; caption = "Error"; break;
    case DlgType::Information: icon = QMessageBox::Information; caption = "Information"; break;
    case DlgType::Confirmation: icon = QMessageBox::Question; caption = "Confirm"; break;
    case DlgType::Custom: caption = QApplication::applicationName(); break;
  }
  QMessageBox box(icon, caption, Q(text), QMessageBox::NoButton, ActiveParent());
  struct B { unsigned flag; QMessageBox::StandardButton b; int mr; };
  static const B table[] = {
      {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
      {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
      {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
  };
  for (const auto& b : table)
    if (buttons & b.flag) box.addButton(b.b);
  FitCaption(box);
  const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const auto& b : table)
    if (b.b == pressed) return b.mr;
  // No matching button answers mrCancel when Cancel was offered, else mrNone.
  return (buttons & mbCancel) ? mrCancel : mrNone;
}

namespace {

// Runs a Qt file dialog for the request; save selects the save variant.
std::optional<std::string> RunFileDialog(const FileDialogRequest& req, bool save) {
  // The start path is the folder joined with the file name; filterIndex picks the preselected
  // filter from the ";;"-separated list, none when out of range. An empty name, as on cancel,
  // gives nothing.
  QString dir = Q(req.initialDir);
  if (!req.fileName.empty()) dir += (dir.isEmpty() ? "" : "/") + Q(req.fileName);
  QStringList filters = Q(req.filter).split(";;", Qt::SkipEmptyParts);
  QString selected = req.filterIndex >= 0 && req.filterIndex < filters.size() ? filters[req.filterIndex] : QString();
  const QString name = save ? QFileDialog::getSaveFileName(ActiveParent(), Q(req.title), dir, Q(req.filter), &selected)
                            : QFileDialog::getOpenFileName(ActiveParent(), Q(req.title), dir, Q(req.filter), &selected);
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

}  // namespace

std::optional<std::string> QtDialogService::OpenFile(const FileDialogRequest& req) { return RunFileDialog(req, false); }

std::optional<std::string> QtDialogService::SaveFile(const FileDialogRequest& req) { return RunFileDialog(req, true); }

// Flushes standard output and ends the process with the status; it does not return.
void QtDialogService::EndProgram(int status) {
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace platform
