/*
 * Implements the fuse-map window, where DataBuffer holds one '0'/'1' character per fuse and the
 * view shows them in lines of FuseWidth behind "L%04d " labels. ReadJedecFile parses and judges a
 * file without touching any window; LoadJedIntoFuseWindow opens the window only for an accepted
 * file, TakeJedec copies its fuses into DataBuffer and may adopt a standard geometry, and
 * ShowFuseMap redraws. Typed '0' or '1' keys reach OnKeyPress through eventFilter, change
 * DataBuffer and the one character in place; OnSelectionChange maps the caret to a fuse number.
 * SaveJedec writes JedecFuseCount fuses through jedec::Write.
 */
#include "families/pld/PldFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileCommands.h"
#include "buffer/FileWin.h"
#include "buffer/InputDlg.h"
#include "families/pld/Jedec.h"
#include "platform/Dialogs.h"
#include "platform/FileBytes.h"

// The one fuse window, or null; the destructor and ResetPldFileGlobals clear it.
TPldFileW* PldFileW = nullptr;
const std::string NoFuseListText = "No fuse list (L field) in the file:\n";

namespace {

QTextCharFormat Colored(const QColor& color) {
  QTextCharFormat f;
  f.setForeground(color);
  return f;
}

// The widget the MDI area shows for a buffer window (its frame, or itself).
QWidget* Shown(QWidget* w) {
  // In an MDI area the frame must be resized, not the widget inside it.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return frame;
  return w;
}

void SetShownWidth(QWidget* w, int width) {
  QWidget* s = Shown(w);
  s->resize(width, s->height());
}

// Lines the view holds for a geometry, held inside DataBuffer.
int ViewLines(int width, int rows) {
  // The array's rows plus six lines, capped to whole lines inside DataBuffer: width 32 and 64 rows
  // give 70 lines.
  if (width <= 0 || rows < 0) return 0;
  const long long lines = rows + 6LL;
  return static_cast<int>(std::min<long long>(lines, DataBufferSize / width));
}

}  // namespace

unsigned PldArrayChecksum(int width, int rows) {
  // Only the array, rows * width fuses, without the six extra lines; 32 by 64 sums 2048 fuses as
  // 256 bytes. FuseChecksum reads bit 0, so the '0'/'1' characters count as 0/1.
  if (width <= 0 || rows <= 0) return 0;
  const long long count = std::min<long long>(static_cast<long long>(width) * rows, DataBufferSize);
  return jedec::FuseChecksum(DataBuffer, static_cast<long>(count));
}

TPldFileW::TPldFileW(QWidget* parent) : QWidget(parent) {
  setObjectName("PldFileW");
  setWindowTitle(QString::fromUtf8("PLD缓冲区窗口"));
  resize(400, 340);

  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  // Read-only, so the edit itself never changes text; eventFilter routes keys to OnKeyPress, which
  // edits through a QTextCursor.
  RichEdit1->setReadOnly(true);
  RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  RichEdit1->installEventFilter(this);

  Panel1 = new QFrame(this);
  Label1 = new QLabel("Cussor:", Panel1);
  Edit1 = new QLineEdit(Panel1);
  Edit1->setReadOnly(true);
  Label4 = new QLabel("Sum", Panel1);
  Edit2 = new QLineEdit(Panel1);
  Edit2->setReadOnly(true);
  auto* bottom = new QHBoxLayout(Panel1);
  bottom->setContentsMargins(2, 2, 2, 2);
  bottom->addWidget(Label1);
  bottom->addWidget(Edit1);
  bottom->addWidget(Label4);
  bottom->addWidget(Edit2);

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(2, 2, 2, 2);
  all->addWidget(RichEdit1, 1);
  all->addWidget(Panel1);

  PopupMenu1 = new QMenu(this);
  Fill = PopupMenu1->addAction(QString::fromUtf8("填充数据"));
  MaxAddr = PopupMenu1->addAction(QString::fromUtf8("扩展或缩小文件缓冲区"));
  connect(RichEdit1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(RichEdit1->mapToGlobal(p)); });
  connect(Fill, &QAction::triggered, this, &TPldFileW::FillClick);
  connect(MaxAddr, &QAction::triggered, this, &TPldFileW::MaxAddrClick);
  connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, &TPldFileW::OnSelectionChange);
}

TPldFileW::~TPldFileW() {
  if (PldFileW == this) PldFileW = nullptr;
}

void TPldFileW::ShowFuseMap() {
  // setPlainText moves the caret many times; the flag makes OnSelectionChange skip those until the
  // view is whole.
  drawing_ = true;
  RichEdit1->setReadOnly(true);
  RichEdit1->clear();
  SetShownWidth(this, 520);
  // Example: width 32 and 64 rows give 70 * 32 = 2240, then capped to the lines that fit in
  // DataBuffer.
  FuseCount = (FuseRows + 6) * FuseWidth;
  const int lines = ViewLines(FuseWidth, FuseRows);
  FuseCount = std::min(FuseCount, lines * std::max(FuseWidth, 0));
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * static_cast<std::size_t>(FuseWidth + 8));
  char label[16];
  for (int k = 0; k < lines; ++k) {
    const int start = k * FuseWidth;
    std::snprintf(label, sizeof label, "L%04d ", start);
    text += label;
    // Bit 0, so both '0'/'1' characters and raw 0/1 bytes show as fuses.
    for (int i = 0; i < FuseWidth; ++i) text += (DataBuffer[start + i] & 1) ? '1' : '0';
    if (k + 1 < lines) text += '\n';
  }
  RichEdit1->setPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  QTextCursor c = RichEdit1->textCursor();
  c.setPosition(std::min(FuseColumn, RichEdit1->document()->characterCount() - 1));
  RichEdit1->setTextCursor(c);
  drawing_ = false;
  OnSelectionChange();
  ShowChecksum();
}

void TPldFileW::ShowChecksum() { Edit2->setText(QString::asprintf("%04x", PldArrayChecksum(FuseWidth, FuseRows))); }

void TPldFileW::OnSelectionChange() {
  if (drawing_) return;
  const QTextCursor c = RichEdit1->textCursor();
  CursorLine = c.blockNumber();
  CursorColumn = c.positionInBlock();
  CursorFuse = CursorLine * FuseWidth;
  if (CursorColumn >= FuseColumn && CursorColumn <= FuseWidth + FuseColumn - 1) CursorFuse += CursorColumn - FuseColumn;
  Edit1->setText(QString::asprintf("%d ", CursorFuse));
}

void TPldFileW::OnKeyPress(QChar key) {
  const QChar k = key.toUpper();
  QTextCursor caret = RichEdit1->textCursor();
  if ((k == '0' || k == '1') && CursorColumn >= FuseColumn && CursorColumn <= FuseWidth + FuseColumn - 1) {
    // Stores the character '0' or '1', the same form TakeJedec and FillClick use; InDataBuffer
    // keeps the write inside the buffer.
    if (CursorFuse >= 0 && InDataBuffer(CursorFuse, 1)) DataBuffer[CursorFuse] = static_cast<unsigned char>(k.toLatin1());
    const int pos = caret.block().position() + CursorColumn;
    QTextCursor edit(RichEdit1->document());
    edit.setPosition(pos);
    edit.setPosition(pos + 1, QTextCursor::KeepAnchor);
    // Replaces exactly the one character under the caret, in red to mark it as changed since the
    // last redraw.
    edit.insertText(QString(k), Colored(Qt::red));
    // The caret moves on to the next fuse, so a run of digits fills a line left to right.
    caret.setPosition(pos + 1);
    caret.setCharFormat(Colored(Qt::black));
  } else {
    // Any other printable key changes nothing but drops the selection.
    caret.clearSelection();
  }
  RichEdit1->setTextCursor(caret);
  OnSelectionChange();
}

bool TPldFileW::OnRichKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier;
  // The redraw rebuilds the text from DataBuffer, clearing the red marks and putting the caret
  // back on fuse 0; true swallows the key so the edit does not move the caret too.
  if (key == Qt::Key_Home || key == Qt::Key_End || (shift && (key == Qt::Key_PageUp || key == Qt::Key_PageDown))) {
    ShowFuseMap();
    return true;
  }
  return false;
}

void TPldFileW::FillClick() {
  // The fuses from the start to the end number (hexadecimal, as the dialog
  // reads them) take bit 0 of the value: a fill the user confirms changes the map.
  TInputHexDlg& dlg = TheInputHexDlg();
  if (!dlg.Ask(true, true, true)) return;
  // Both ends are clamped into the buffer; start above end fills nothing, yet the map is still
  // redrawn.
  const int start = std::clamp(dlg.StartAddress, 0, DataBufferLast);
  const int end = std::clamp(dlg.EndAddress, 0, DataBufferLast);
  if (start <= end) std::memset(DataBuffer + start, (dlg.FillValue & 1) ? '1' : '0', static_cast<std::size_t>(end - start + 1));
  ShowFuseMap();
}

void TPldFileW::MaxAddrClick() {
  TInputHexDlg& dlg = TheInputHexDlg();
  // Shown without waiting, with only the second edit enabled.
  dlg.EnableEdits(false, true, false);
  dlg.show();
}

long TPldFileW::JedecFuseCount() const {
  // A known device's full map, else the view's count; a larger last load wins. Example: a 16V8
  // geometry holding a loaded 2706-fuse map saves 2706 fuses, not 2194.
  const long standard = jedec::StandardFuseCount(FuseWidth, FuseRows);
  const long shown = standard > 0 ? standard : FuseCount;
  return std::clamp<long>(std::max(shown, LoadedFuseCount), 0, DataBufferSize);
}

// Carries the parse and its verdict from ReadJedecFile to TakeJedec, so the file is read once and
// judged before any window changes.
struct JedecFile {
  bool opened = false;
  std::string refused;
  jedec::ReadResult fuses;
};

namespace {

JedecFile ReadJedecFile(const std::string& path) {
  JedecFile f;
  const auto text = platform::ReadFileBytes(path);
  if (!text) return f;
  f.opened = true;
  // DataBufferSize as the limit drops every fuse index the buffer cannot hold.
  f.fuses = jedec::Read(*text, DataBufferSize);
  // An oversize QF or a file with no usable L field is refused; an unreadable file leaves opened
  // false and refused empty.
  if (f.fuses.declaredTooLarge)
    f.refused = std::string(TooBigText) + "\nNothing was loaded.";
  else if (f.fuses.fuseLists == 0)
    f.refused = NoFuseListText + path;
  return f;
}

}  // namespace

PldLoadResult TPldFileW::LoadJedec(const std::string& path) { return TakeJedec(ReadJedecFile(path)); }

PldLoadResult TPldFileW::TakeJedec(const JedecFile& jed) {
  PldLoadResult result;
  result.opened = jed.opened;
  result.refused = jed.refused;
  // A refused or unread file returns before DataBuffer or the geometry is touched.
  if (!jed.opened || !jed.refused.empty()) return result;
  const jedec::ReadResult& file = jed.fuses;

  // A file of a known device's size is shown and saved in that device's lines.
  int width = FuseWidth, rows = FuseRows;
  // Example: an extent of 5892 brings the 22V10 geometry; other counts keep the window's geometry.
  if (jedec::GeometryForCount(file.Extent(), width, rows)) {
    FuseWidth = width;
    FuseRows = rows;
  }
  // Fuses the file does not list take its default (or '0'), never what an
  // earlier map left there.
  const long span = std::min<long>(std::max<long>(static_cast<long>(FuseRows + 6) * FuseWidth, file.Extent()),
                                   DataBufferSize);
  for (long n = 0; n < span; ++n) DataBuffer[n] = static_cast<unsigned char>(file.FuseChar(n));
  // Past the span only listed fuses are written: this happens when a QF is smaller than the
  // highest listed fuse, and those fuses are kept.
  for (std::size_t n = span; n < file.fuses.size(); ++n)
    if (file.fuses[n] >= 0) DataBuffer[n] = static_cast<unsigned char>('0' + file.fuses[n]);
  // Kept apart because ShowFuseMap resets FuseCount to the view's size; JedecFuseCount then still
  // saves the whole loaded map.
  FuseCount = static_cast<int>(std::max<long>(file.Extent(), static_cast<long>(file.fuses.size())));
  LoadedFuseCount = FuseCount;

  if (file.hasChecksum) {
    result.fileChecksum = file.checksum;
    // Both use fill '0', matching how unlisted fuses were written above.
    result.fuseChecksum = file.ComputedChecksum();
    result.checksumMismatch = file.ChecksumMismatch();
  }
  return result;
}

bool TPldFileW::SaveJedec(const std::string& path) {
  jedec::WriteRequest q;
  q.fuses = DataBuffer;
  q.count = JedecFuseCount();
  // A width of 0 or less would give no lines, so 32 is used instead.
  q.lineWidth = FuseWidth > 0 ? FuseWidth : 32;
  // A map of another size than the device's is no such device's map.
  if (q.count == jedec::StandardFuseCount(FuseWidth, FuseRows)) q.device = jedec::DeviceLine(FuseWidth, FuseRows);
  const std::string text = jedec::Write(q);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

bool TPldFileW::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RichEdit1 && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Redraw keys first; a single printable character then goes to OnKeyPress and is consumed,
    // while arrows and other keys reach the edit.
    if (OnRichKeyDown(ke->key(), ke->modifiers())) return true;
    const QString text = ke->text();
    if (text.size() == 1 && text[0].isPrint()) {
      OnKeyPress(text[0]);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TPldFileW::closeEvent(QCloseEvent* event) {
  // Like the hex buffer window, the fuse window lives until another kind of
  // buffer window replaces it.
  event->ignore();
  // The window stays alive with its map for the next load.
  SetBufferWindowAside(this);
}

TPldFileW& OpenPldFileWindow() {
  // An open window is reused; only a new one closes the other buffer windows first.
  if (!PldFileW) {
    CloseBufferWindows();
    PldFileW = new TPldFileW;
    PlaceBufferWindow(PldFileW, 400, 340);
  }
  ShowBufferWindow(PldFileW);
  return *PldFileW;
}

bool LoadJedIntoFuseWindow(const std::string& path) {
  // Read and judged before any window changes.
  const JedecFile jed = ReadJedecFile(path);
  if (!jed.opened || !jed.refused.empty()) {
    platform::ShowBox(jed.opened ? jed.refused : "Can not open file:\n" + path);
    return false;
  }
  TPldFileW& w = OpenPldFileWindow();
  w.setWindowTitle(QString::fromStdString(path));
  const PldLoadResult r = w.TakeJedec(jed);
  // The redraw after TakeJedec shows the new geometry; the mismatch box follows, so the map is
  // already visible behind it.
  w.ShowFuseMap();
  if (r.checksumMismatch)
    platform::ShowBox(QString::asprintf("JEDEC checksum error!\nFile: C%04X   Fuses: C%04X", r.fileChecksum,
                                        r.fuseChecksum)
                          .toStdString());
  return true;
}

void ResetPldFileGlobals() {
  if (PldFileW) {
    // The global is cleared before the window is destroyed, so it never names a window being torn
    // down.
    TPldFileW* w = PldFileW;
    PldFileW = nullptr;
    DestroyBufferWindow(w);
  }
}
