/*
 * Shows a JEDEC file as editable plain text in one global window, LargePldFileW, for files the
 * fuse window does not take. LoadJedIntoLargeWindow reads the bytes first, then reuses the window
 * or creates one after closing the other buffer windows, captions it with the path and hands the
 * bytes to ShowText. ShowText turns the bytes into lines, takes LineBase and LineStep from the
 * first fuse list and refreshes the labels, which RichEdit1SelectionChange keeps current as the
 * caret moves. SaveText writes the lines back with CR LF between them. Closing only sets the
 * window aside; ResetLargePldFileGlobals destroys it.
 */
#include "families/pld/LargePldFile.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cstdio>
#include "buffer/FileWin.h"
#include "platform/Dialogs.h"
#include "platform/FileBytes.h"

// The one text window, or null; the destructor and ResetLargePldFileGlobals clear it.
TLargePldFileW* LargePldFileW = nullptr;

namespace {

// Only '0' and '1' count, so blanks in a fuse line do not widen LineStep.
bool IsFuse(QChar c) { return c == '0' || c == '1'; }

}  // namespace

TLargePldFileW::TLargePldFileW(QWidget* parent) : QWidget(parent) {
  setObjectName("LargePldFileW");
  RichEdit1 = new QPlainTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  RichEdit1->setFont(font);
  Panel1 = new QFrame(this);
  Label1 = new QLabel("Line:", Panel1);
  Label2 = new QLabel("Addr:", Panel1);
  auto* bottom = new QHBoxLayout(Panel1);
  bottom->setContentsMargins(2, 2, 2, 2);
  bottom->addWidget(Label1);
  bottom->addWidget(Label2);
  bottom->addStretch(1);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addWidget(RichEdit1, 1);
  all->addWidget(Panel1);
  connect(RichEdit1, &QPlainTextEdit::cursorPositionChanged, this, &TLargePldFileW::RichEdit1SelectionChange);
}

TLargePldFileW::~TLargePldFileW() {
  if (LargePldFileW == this) LargePldFileW = nullptr;
}

bool TLargePldFileW::LoadText(const std::string& path) {
  const auto bytes = platform::ReadFileBytes(path);
  if (!bytes) return false;
  ShowText(*bytes);
  return true;
}

void TLargePldFileW::ShowText(const std::string& bytes) {
  QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // One block per line; SaveText puts the CR LF back between blocks.
  text.replace("\r\n", "\n");
  RichEdit1->setPlainText(text);

  // The first fuse list: an "L<digits>" line whose fuses start on the next line.
  LineBase = 0;
  LineStep = 0;
  const QTextDocument* doc = RichEdit1->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    QString line = b.text().trimmed();
    // A field's '*' can open the next line, as in "*L0000", so it is dropped before the test.
    if (line.startsWith('*')) line = line.mid(1).trimmed();
    if (line.size() < 2 || line[0] != 'L' || !line[1].isDigit()) continue;
    int i = 1;
    while (i < line.size() && line[i].isDigit()) ++i;
    // Only an "L<digits>" line with nothing after the digits sets the step. Example: "L0000" as
    // block 5 and a next line of 32 fuses give LineBase 6 and LineStep 32, so block 8 shows
    // address 64.
    if (line.mid(i).trimmed().isEmpty() && b.next().isValid()) {
      int fuses = 0;
      for (QChar c : b.next().text()) fuses += IsFuse(c) ? 1 : 0;
      LineBase = b.blockNumber() + 1;
      LineStep = fuses;
    }
    // Only the first L line is looked at: when its fuses share its line, LineBase and LineStep
    // stay 0 and every line shows address 0.
    break;
  }
  RichEdit1SelectionChange();
}

bool TLargePldFileW::SaveText(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  const QTextDocument* doc = RichEdit1->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    // Latin-1 both ways, as ShowText decoded it, so bytes 0x80 to 0xFF come back unchanged.
    const QByteArray line = b.text().toLatin1();
    ok = ok && std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), f) == static_cast<std::size_t>(line.size());
    // A separator only between blocks; a file that ended in CR LF has an empty last block, so its
    // final line end is written again.
    if (b.next().isValid()) ok = ok && std::fputs("\r\n", f) >= 0;
  }
  // fclose is checked too, since buffered data reach the file only then.
  return std::fclose(f) == 0 && ok;
}

void TLargePldFileW::RichEdit1SelectionChange() {
  const int n = RichEdit1->textCursor().blockNumber();
  Label1->setText(QString("Line: %1").arg(n));
  const long long a = static_cast<long long>(n - LineBase) * LineStep;
  Label2->setText(a < 0 ? QString(" ") : QString("LineAddr: %1").arg(a));
}

void TLargePldFileW::closeEvent(QCloseEvent* event) {
  // The window is not closed here; it stays alive for reuse.
  event->ignore();
  SetBufferWindowAside(this);
}

bool LoadJedIntoLargeWindow(const std::string& path) {
  // Read before any window changes: a file that cannot be read leaves them.
  const auto bytes = platform::ReadFileBytes(path);
  if (!bytes) {
    platform::ShowBox("Can not open file:\n" + path);
    return false;
  }
  // An open window is reused with its place; only a new one closes the other buffer windows first.
  if (!LargePldFileW) {
    CloseBufferWindows();
    LargePldFileW = new TLargePldFileW;
    PlaceBufferWindow(LargePldFileW, 640, 340);
  }
  LargePldFileW->setWindowTitle(QString::fromStdString(path));
  LargePldFileW->ShowText(*bytes);
  ShowBufferWindow(LargePldFileW);
  return true;
}

void ResetLargePldFileGlobals() {
  if (LargePldFileW) {
    // The global is cleared before the window is destroyed, so it never names a window being torn
    // down.
    TLargePldFileW* w = LargePldFileW;
    LargePldFileW = nullptr;
    DestroyBufferWindow(w);
  }
}
