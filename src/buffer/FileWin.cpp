/*
 * Shows DataBuffer one 256-byte page at a time in a read-only text edit, and lets the user scroll,
 * jump and overwrite bytes by typing hex digits. RenderPage builds the page text. ShowBuffer
 * redraws the whole page: it clamps ViewStart and LastAddress, syncs the scroll bar and
 * start-address edit, then places the caret, and the caret move updates the cursor address and the
 * sum. The sum is cached in g_summed and recomputed only when the window, buffer pointer or
 * LastAddress differ, or when a byte is written. The free functions keep buffer windows in the
 * main window's MDI area and let other buffer-window kinds register how they are closed.
 */
#include "buffer/FileWin.h"

#include "buffer/PldWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <vector>

#include "buffer/DataBuffer.h"
#include "buffer/InputDlg.h"
#include "platform/Dialogs.h"
#include "platform/Scan.h"

TFileWin* FileWin = nullptr;

namespace {

// Set by SetBufferWindowHost; while it is null, PlaceBufferWindow does nothing and buffer windows
// stay top-level.
QMdiArea* g_host = nullptr;

// What the window's Sum was last computed over. Summing 8 MiB costs more
// than the rest of a caret move, and a caret move changes no byte: the sum is
// computed again when the page is drawn (callers draw after they change the
// buffer), when a byte is typed and when the range changes.
struct SummedContent {
  // Only compared, never dereferenced; the destructor clears it so a later window allocated at the
  // same address cannot reuse a stale sum.
  const TFileWin* window = nullptr;
  const unsigned char* data = nullptr;
  int last = -1;
};
SummedContent g_summed;

// Built on first call rather than at start-up. Only ResetBufferWindowGlobals empties it;
// CloseBufferWindows runs the closers but keeps them.
std::vector<std::function<void()>>& Closers() {
  static std::vector<std::function<void()>> closers;
  return closers;
}

// Lower case, so drawn digits are lower case while RichEdit1KeyPress inserts typed digits in upper
// case.
constexpr char kHex[] = "0123456789abcdef";

// Position of a view column in the document: every line is a block of 73
// characters followed by its separator.
int DocPos(int line, int column) { return line * (LineChars + 1) + column; }

QTextCharFormat Colored(const QColor& color) {
  QTextCharFormat f;
  f.setForeground(color);
  return f;
}

}  // namespace

std::string RenderPage(const unsigned char* data, long long size, int viewStart) {
  std::string out(PageLines * (LineChars + 1) - 1, ' ');
  for (int line = 0; line < PageLines; ++line) {
    char* p = &out[static_cast<std::size_t>(DocPos(line, 0))];
    const long long base = static_cast<long long>(viewStart) + line * 16;
    // "%6x:  " without going through a format.
    unsigned long long a = static_cast<unsigned long long>(base) & 0xFFFFFFFFull;
    char digits[16];
    int n = 0;
    do {
      digits[n++] = kHex[a & 15];
      a >>= 4;
    } while (a);
    for (int i = 0; i < n && i < 6; ++i) p[5 - i] = digits[i];
    if (n > 6)  // wider than the field: shift, as the format would widen it
      for (int i = 0; i < 6; ++i) p[i] = digits[n - 1 - i];
    p[6] = ':';
    for (int j = 0; j < 16; ++j) {
      const long long idx = base + j;
      if (idx < 0 || idx >= size) continue;
      const unsigned char b = data[idx];
      p[HexColumn + 3 * j] = kHex[b >> 4];
      p[HexColumn + 3 * j + 1] = kHex[b & 15];
      // DEL (0x7F) is no printing character either: fonts draw it as a box.
      p[CharColumn + j] = (b < 0x21 || b > 0x7E) ? '.' : static_cast<char>(b);
    }
    // The last line gets no separator, which matches the length reserved above.
    if (line + 1 < PageLines) p[LineChars] = '\n';
  }
  return out;
}

// The range is clipped to the buffer first: a negative first becomes 0 and a last past the end
// becomes size - 1. A range left empty, such as first > last, sums to 0.
std::uint32_t BufferSum(const unsigned char* data, long long size, long long first, long long last) {
  first = std::max<long long>(first, 0);
  last = std::min<long long>(last, size - 1);
  if (first > last) return 0;
  const unsigned char* p = data + first;
  long long n = last - first + 1;
  std::uint64_t sum = 0;
  // Eight bytes at a time, added in 16-bit lanes; 128 words fit a lane
  // (128 * 2 * 255 < 65536) before the lanes are folded into the sum.
  constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
  while (n >= 8) {
    // Example: 20 bytes give two words in one batch and leave four bytes for the tail loop below.
    const long long words = std::min<long long>(n / 8, 128);
    std::uint64_t acc = 0;
    for (long long i = 0; i < words; ++i) {
      std::uint64_t w;
      std::memcpy(&w, p + 8 * i, 8);
      acc += (w & kLanes) + ((w >> 8) & kLanes);
    }
    // Each 16-bit lane holds the bytes of two byte positions, so the four lanes together are the
    // batch's byte sum.
    sum += (acc & 0xFFFF) + ((acc >> 16) & 0xFFFF) + ((acc >> 32) & 0xFFFF) + (acc >> 48);
    p += 8 * words;
    n -= 8 * words;
  }
  while (n-- > 0) sum += *p++;
  return static_cast<std::uint32_t>(sum);
}

TFileWin::TFileWin(QWidget* parent) : QWidget(parent), Data(DataBuffer) {
  setObjectName("FileWin");
  // Closing never deletes the window: closeEvent only minimises it, and it dies with its MDI
  // frame.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(640, 340);

  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  // Read-only stops the edit from changing its text by itself. eventFilter routes typed keys to
  // RichEdit1KeyPress, while keyboard selection still lets the arrow keys move the caret.
  RichEdit1->setReadOnly(true);
  RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  // The page scrolls by ScrollBar1 over the whole buffer; the edit's own bar
  // would be a second one that moves within the page only.
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // With no menu of its own, a right click in the page falls through to this widget's custom menu.
  RichEdit1->setContextMenuPolicy(Qt::NoContextMenu);
  RichEdit1->installEventFilter(this);

  ScrollBar1 = new QScrollBar(Qt::Vertical, this);
  // One step is one page, because the bar counts 256-byte pages.
  ScrollBar1->setPageStep(1);

  Label1 = new QLabel("Cussor", this);
  Edit1 = new QLineEdit(this);
  Edit1->setReadOnly(true);
  Label2 = new QLabel("Sum", this);
  Edit2 = new QLineEdit(this);
  Edit2->setReadOnly(true);
  Label3 = new QLabel("Start addr", this);
  Edit3 = new QLineEdit(this);

  auto* top = new QHBoxLayout;
  top->addWidget(Label1);
  top->addWidget(Edit1);
  top->addWidget(Label2);
  top->addWidget(Edit2);
  top->addWidget(Label3);
  top->addWidget(Edit3);
  auto* view = new QHBoxLayout;
  view->addWidget(RichEdit1, 1);
  view->addWidget(ScrollBar1);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(2, 2, 2, 2);
  all->addLayout(top);
  all->addLayout(view, 1);

  PopupMenu1 = new QMenu(this);
  Fillbuffer1 = PopupMenu1->addAction("Fill buffer");
  Changebuffersize1 = PopupMenu1->addAction("Change buffer size");
  Checksumbyanyaddr1 = PopupMenu1->addAction("Check sum of any addr");
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });
  connect(Fillbuffer1, &QAction::triggered, this, &TFileWin::FillClick);
  connect(Changebuffersize1, &QAction::triggered, this, &TFileWin::MaxAddrClick);
  connect(Checksumbyanyaddr1, &QAction::triggered, this, &TFileWin::Checksumbyanyaddr1Click);

  // Every caret move, by mouse, arrows or PlaceCaret, recomputes the cursor address; ShowBuffer
  // mutes this with drawing_ while it rebuilds the text.
  connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, &TFileWin::RichEdit1SelectionChange);
  connect(Edit3, &QLineEdit::editingFinished, this, &TFileWin::Edit3Exit);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, &TFileWin::ScrollBar1Change);
  // During a drag, ScrollBar1Change only updates the start address; the page is redrawn on
  // release.
  connect(ScrollBar1, &QScrollBar::sliderReleased, this, &TFileWin::ScrollBar1EndScroll);
}

TFileWin::~TFileWin() {
  if (FileWin == this) FileWin = nullptr;
  if (g_summed.window == this) g_summed = {};
}

void TFileWin::SetLastAddress(long long address) {
  LastAddress = static_cast<int>(std::clamp<long long>(address, 0, DataBufferLast));
}

void TFileWin::SetViewStart(long long start) {
  // Clamped first, then rounded down to 16: 0x1237 becomes 0x1230, and a negative value becomes 0.
  ViewStart = static_cast<int>(std::clamp<long long>(start, 0, MaxViewStart) & ~15LL);
}

QString TFileWin::PageText() const { return RichEdit1->toPlainText(); }

void TFileWin::ShowBuffer() {
  // Cleared so the call at the end recomputes the sum, because callers redraw after changing
  // bytes.
  g_summed = {};
  drawing_ = true;
  SetViewStart(ViewStart);
  SetLastAddress(LastAddress);
  PageSpan = 255;
  // Blocked so this does not run ScrollBar1Change, which would snap ViewStart to a multiple of
  // 256. ViewStart 0x1230 shows as bar value 0x12.
  ScrollBar1->blockSignals(true);
  ScrollBar1->setRange(0, LastAddress / 256);
  ScrollBar1->setValue(ViewStart / 256);
  ScrollBar1->blockSignals(false);
  Edit3->setText(QString::number(ViewStart, 16));
  // White means the page matches the start address; ScrollBar1Change turns it yellow until the
  // next draw.
  SetEdit3Background(Qt::white);
  RichEdit1->setPlainText(QString::fromLatin1(RenderPage(Data, DataBufferSize, ViewStart)));
  // drawing_ keeps this caret move from updating the address on a half-built page; the explicit
  // call below does it once.
  PlaceCaret(0, HexColumn);
  drawing_ = false;
  RichEdit1SelectionChange();  // cursor address and sum
}

void TFileWin::ShowSum() {
  // Any difference in window, buffer pointer or LastAddress, or a cleared cache, means a new sum
  // over 0..LastAddress.
  if (g_summed.window != this || g_summed.data != Data || g_summed.last != LastAddress) {
    Sum = BufferSum(Data, DataBufferSize, 0, LastAddress);
    g_summed = {this, Data, LastAddress};
  }
  Edit2->setText(QString::asprintf("%8x", Sum));
}

void TFileWin::SetEdit3Background(const QColor& color) {
  QPalette p = Edit3->palette();
  p.setColor(QPalette::Base, color);
  Edit3->setPalette(p);
}

void TFileWin::PlaceCaret(int line, int column) {
  QTextCursor c = RichEdit1->textCursor();
  c.setPosition(DocPos(line, column));
  RichEdit1->setTextCursor(c);
}

void TFileWin::RichEdit1SelectionChange() {
  if (drawing_) return;
  const QTextCursor c = RichEdit1->textCursor();
  CaretLine = c.blockNumber();
  CaretColumn = c.positionInBlock();
  long long address = static_cast<long long>(ViewStart) + 16LL * CaretLine;
  if (CaretColumn >= 10 && CaretColumn <= 56) address += (CaretColumn - 9) / 3;
  else if (CaretColumn >= CharColumn && CaretColumn <= 72) address += CaretColumn - CharColumn;
  CursorAddress = static_cast<int>(address);
  Edit1->setText(QString::asprintf("%x ", CursorAddress));
  ShowSum();
}

void TFileWin::RichEdit1KeyPress(QChar key) {
  const QChar k = key.toUpper();
  const bool hex = (k >= '0' && k <= '9') || (k >= 'A' && k <= 'F');
  // Only hex digits over columns 9 to 55 change anything; eventFilter swallows other printable
  // keys anyway.
  if (!hex || CaretColumn < HexColumn || CaretColumn > 55 || CaretLine < 0 || CaretLine >= PageLines) return;
  QTextDocument* doc = RichEdit1->document();
  const int line = CaretLine;
  int column = CaretColumn;
  // On the blank between two bytes, the digit goes to the next byte's high digit: column 11
  // becomes 12, byte j = 1.
  if (doc->characterAt(DocPos(line, column)) == ' ') ++column;
  const int j = (column - HexColumn) / 3;

  QTextCursor c(doc);
  c.setPosition(DocPos(line, column));
  c.setPosition(DocPos(line, column) + 1, QTextCursor::KeepAnchor);
  c.insertText(QString(k), Colored(Qt::red));

  const QChar hi = doc->characterAt(DocPos(line, HexColumn + 3 * j));
  const QChar lo = doc->characterAt(DocPos(line, HexColumn + 3 * j + 1));
  // Both digits are read back from the page, so typing over one digit keeps the other.
  const int value = QString(hi).append(lo).toInt(nullptr, 16);
  const long long address = static_cast<long long>(ViewStart) + 16LL * line + j;
  // Past the buffer's end, only the page text changes. A written byte clears the sum cache, so the
  // call below sums again.
  if (InDataBuffer(address, 1)) {
    Data[address] = static_cast<unsigned char>(value);
    g_summed = {};
  }

  c.setPosition(DocPos(line, CharColumn + j));
  c.setPosition(DocPos(line, CharColumn + j) + 1, QTextCursor::KeepAnchor);
  const char shown = (value < 0x21 || value > 0x7E) ? '.' : static_cast<char>(value);
  c.insertText(QString(QChar::fromLatin1(shown)), Colored(Qt::red));

  QTextCursor caret = RichEdit1->textCursor();
  caret.setCharFormat(Colored(Qt::black));
  // The caret steps one column: from 24 to 25, then to the blank at 26, which the next digit
  // skips.
  caret.setPosition(DocPos(line, column + 1));
  RichEdit1->setTextCursor(caret);
  RichEdit1SelectionChange();
}

bool TFileWin::RichEdit1KeyDown(int key) {
  switch (key) {
    case Qt::Key_Home: SetViewStart(0); break;
    // PageSpan is 255 and SetViewStart rounds down, so LastAddress 0xFFFF gives ViewStart 0xFF00,
    // the last full page.
    case Qt::Key_End: SetViewStart(static_cast<long long>(LastAddress) - PageSpan); break;
    case Qt::Key_PageDown:
      // Page Down moves only while the next page starts before LastAddress; Page Up only when a
      // whole page lies before ViewStart.
      if (static_cast<long long>(ViewStart) + PageBytes < LastAddress) SetViewStart(ViewStart + PageBytes);
      break;
    case Qt::Key_PageUp:
      if (ViewStart >= PageBytes) SetViewStart(ViewStart - PageBytes);
      break;
    default: return false;
  }
  ShowBuffer();
  return true;
}

void TFileWin::PageForward() {
  if (static_cast<long long>(ViewStart) + PageBytes < LastAddress) SetViewStart(ViewStart + PageBytes);
  ShowBuffer();
}

void TFileWin::PageBack() {
  if (ViewStart >= PageBytes) SetViewStart(ViewStart - PageBytes);
  ShowBuffer();
}

void TFileWin::Edit3Exit() {
  long long v = ViewStart;
  // v starts at ViewStart, which stays when ScanHex does not overwrite it; SetViewStart then
  // rounds and clamps it.
  platform::ScanHex(Edit3->text().toStdString(), v);
  SetViewStart(v);
  ShowBuffer();
}

void TFileWin::ScrollBar1Change(int position) {
  if (drawing_) return;
  // Positions are page indices: position 3 gives ViewStart 0x300.
  SetViewStart(static_cast<long long>(position) * PageBytes);
  Edit3->setText(QString::number(ViewStart, 16));
  SetEdit3Background(Qt::yellow);
  // A drag redraws when it ends; a click or a key on the bar ends at once.
  if (!ScrollBar1->isSliderDown()) ShowBuffer();
}

void TFileWin::ScrollBar1EndScroll() { ShowBuffer(); }

void TFileWin::FillClick() {
  TInputHexDlg& dlg = TheInputHexDlg();
  if (!dlg.Ask(true, true, true)) return;
  // Filled inclusively: start 0x10 and end 0x1F write 16 bytes, and a start beyond the end writes
  // none.
  const int start = std::clamp(dlg.StartAddress, 0, DataBufferLast);
  const int end = std::clamp(dlg.EndAddress, 0, DataBufferLast);
  if (start <= end) std::memset(DataBuffer + start, dlg.FillValue, static_cast<std::size_t>(end - start + 1));
  ShowBuffer();
}

void TFileWin::MaxAddrClick() {
  TInputHexDlg& dlg = TheInputHexDlg();
  if (!dlg.Ask(false, true, false)) return;
  // Nothing is redrawn here; the sum follows on the next caret move, because LastAddress is part
  // of the cache key.
  SetLastAddress(dlg.EndAddress);
}

void TFileWin::Checksumbyanyaddr1Click() {
  TInputHexDlg& dlg = TheInputHexDlg();
  if (!dlg.Ask(true, true, false)) return;
  // BufferSum clips the range itself; an end below the start shows Sum=00000000.
  const std::uint32_t sum = BufferSum(DataBuffer, DataBufferSize, dlg.StartAddress, dlg.EndAddress);
  platform::ShowBox(QString::asprintf("Sum=%08x", sum).toStdString());
}

bool TFileWin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RichEdit1 && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Navigation keys are checked first. Any single printable character is then consumed, hex or
    // not, and other keys, such as the arrows, reach the edit.
    if (RichEdit1KeyDown(ke->key())) return true;
    const QString text = ke->text();
    if (text.size() == 1 && text[0].isPrint()) {
      RichEdit1KeyPress(text[0]);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFileWin::closeEvent(QCloseEvent* event) {
  // The close box only puts the window aside; the buffer window lives until
  // another kind of buffer window replaces it or the program ends.
  event->ignore();
  SetBufferWindowAside(this);
}

void ShowBufferWindow(QWidget* window) {
  // In the MDI area the window's parent is its QMdiSubWindow; restoring and activating that frame
  // brings a minimised window back.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
    if (frame->isMinimized()) frame->showNormal();
    else frame->show();
    window->show();
    if (g_host) g_host->setActiveSubWindow(frame);
    frame->raise();
  } else {
    window->show();
    window->raise();
  }
}

void SetBufferWindowAside(QWidget* window) {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) frame->showMinimized();
  else window->showMinimized();
}

void DestroyBufferWindow(QWidget* window) {
  // Deleting the frame also deletes the window it holds, whose destructor clears FileWin.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) delete frame;
  else delete window;
}

namespace {

// Grows the window that holds the client area (as far as the screen allows)
// until the area shows the whole buffer window.
void FitHostTo(QMdiArea& host, QSize frame) {
  QWidget* top = host.window();
  if (QLayout* layout = top->layout()) layout->activate();
  const QSize have = host.viewport()->size();
  // For example, a 640x340 frame in a 600x300 viewport misses 40x40, which is added to the main
  // window.
  const QSize missing(std::max(0, frame.width() - have.width()), std::max(0, frame.height() - have.height()));
  if (missing.width() == 0 && missing.height() == 0) return;
  QSize wanted = top->size() + missing;
  if (QScreen* screen = top->screen()) {
    const QSize decoration = top->frameGeometry().size() - top->size();
    // Held to the screen's available area less the window decoration; expandedTo below never
    // shrinks the window.
    wanted = wanted.boundedTo(screen->availableGeometry().size() - decoration);
  }
  top->resize(wanted.expandedTo(top->size()));
  if (QLayout* layout = top->layout()) layout->activate();
}

}  // namespace

void PlaceBufferWindow(QWidget* window, int width, int height) {
  if (!g_host) return;
  QMdiSubWindow* frame = g_host->addSubWindow(window);
  // Never narrower than its controls: the edits and the scroll bar sit at
  // the right edge.
  frame->resize(QSize(width, height).expandedTo(frame->minimumSizeHint()));
  frame->move(0, 0);
  FitHostTo(*g_host, frame->size());
}

void SetBufferWindowHost(QMdiArea* host) { g_host = host; }
QMdiArea* BufferWindowHost() { return g_host; }

bool OpenBufferWindow(bool reset) {
  if (!FileWin) {
    // Other buffer-window kinds close before a new hex window appears, and a new window is always
    // reset.
    CloseBufferWindows();
    FileWin = new TFileWin;
    PlaceBufferWindow(FileWin, 640, 340);
    reset = true;
  }
  if (reset) {
    // The whole buffer is filled, so bytes beyond LastAddress also read 0xFF.
    std::memset(DataBuffer, 0xFF, sizeof DataBuffer);
    FileWin->setWindowTitle("noname.bin");
    FileWin->SetLastAddress(0xFFFF);
    FileWin->HoldsLoadedFile = false;
  }
  ShowBufferWindow(FileWin);
  // An existing window that is not reset is shown but not redrawn.
  if (reset) FileWin->ShowBuffer();
  return reset;
}

void CloseBufferWindows() {
  if (FileWin) {
    TFileWin* win = FileWin;
    // Cleared before destruction, so nothing run during teardown finds this window.
    FileWin = nullptr;
    DestroyBufferWindow(win);
  }
  if (const PldWindowHooks* pld = PldWindows(); pld && pld->closeAll) pld->closeAll();
  for (const auto& close : Closers()) close();
}

bool AnyBufferWindowOpen() {
  if (FileWin) return true;
  const PldWindowHooks* pld = PldWindows();
  return pld && ((pld->fuseMapOpen && pld->fuseMapOpen()) || (pld->largeTextOpen && pld->largeTextOpen()));
}

void AddBufferWindowCloser(std::function<void()> closer) { Closers().push_back(std::move(closer)); }

void ResetBufferWindowGlobals() {
  delete FileWin;
  FileWin = nullptr;
  delete InputHexDlg;
  InputHexDlg = nullptr;
  g_host = nullptr;
  Closers().clear();
}
