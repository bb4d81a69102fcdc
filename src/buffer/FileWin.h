#pragma once
// The buffer window: DataBuffer as a hex and character page of 256 bytes, an
// MDI child of the main window. Only the visible page is drawn, so opening,
// paging and summing an 8 MB image stay immediate.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QAction;
class QScrollBar;
class QTextEdit;

// Page geometry: 16 lines of 73 characters; the address in columns 0 to 8,
// byte j in columns 9+3j and 10+3j, its character in column 57+j.
constexpr int PageLines = 16;
constexpr int PageBytes = 256;
constexpr int LineChars = 73;
constexpr int HexColumn = 9;
constexpr int CharColumn = 57;
// The highest first index of a page that still lies inside DataBuffer.
constexpr int MaxViewStart = (0x800002 - PageBytes) & ~15;

// The page text of 16 lines (joined by '\n', no trailing newline) for the
// bytes from viewStart on; bytes outside [0, size) are left blank.
std::string RenderPage(const unsigned char* data, long long size, int viewStart);
// The 32-bit byte sum of data[first..last], held inside [0, size).
std::uint32_t BufferSum(const unsigned char* data, long long size, long long first, long long last);

class TFileWin : public QWidget {
  Q_OBJECT
 public:
  explicit TFileWin(QWidget* parent = nullptr);
  ~TFileWin() override;

  int CaretColumn = 0;
  int CaretLine = 0;
  int CursorAddress = 0;
  int ViewStart = 0;
  // Inclusive last index of the buffer's content. Read it freely; change it
  // only through SetLastAddress, which keeps it inside DataBuffer.
  int LastAddress = 0xFFFF;
  // Whether DataBuffer holds a loaded file's bytes that no chip read has
  // replaced since: a read then sets LastAddress to the end of what it read,
  // since the file's end is not the chip's and what the file put beyond the
  // read must not be saved as the chip's. A new buffer holds no file.
  bool HoldsLoadedFile = false;
  int PageSpan = 255;
  unsigned char* Data;
  std::uint32_t Sum = 0;

  QTextEdit* RichEdit1;
  QLabel* Label1;  // "Cussor"
  QLineEdit* Edit1;
  QLabel* Label2;  // "Sum"
  QLineEdit* Edit2;
  QLabel* Label3;  // "Start addr"
  QLineEdit* Edit3;
  QScrollBar* ScrollBar1;
  QMenu* PopupMenu1;
  QAction* Fillbuffer1;
  QAction* Changebuffersize1;
  QAction* Checksumbyanyaddr1;

  // Clamped to 0..0x800001.
  void SetLastAddress(long long address);
  // Rounded down to 16 and held so that the whole page lies inside DataBuffer.
  void SetViewStart(long long start);

  // The page text as shown (16 lines).
  QString PageText() const;

 public slots:
  // Redraws the page, the scroll bar, the start address and the sum.
  void ShowBuffer();
  void FillClick();
  void MaxAddrClick();
  void Checksumbyanyaddr1Click();
  // Cursor moved in the view.
  void RichEdit1SelectionChange();
  // A typed character (over the hex digits).
  void RichEdit1KeyPress(QChar key);
  // Home, End, Page Up, Page Down (Qt::Key values); returns true when handled.
  bool RichEdit1KeyDown(int key);
  // One page on / back, as the main window's buttons do.
  void PageForward();
  void PageBack();
  void Edit3Exit();
  void ScrollBar1Change(int position);
  void ScrollBar1EndScroll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowSum();
  void SetEdit3Background(const QColor& color);
  void PlaceCaret(int line, int column);
  bool drawing_ = false;
};

extern TFileWin* FileWin;

// Where buffer windows are shown (the main window's MDI area); nullptr: top level.
void SetBufferWindowHost(QMdiArea* host);
QMdiArea* BufferWindowHost();

// What every kind of buffer window does as an MDI child: placed in the host
// (when there is one) at its size, shown and raised; put aside, not closed,
// by its close box; destroyed with its frame.
void PlaceBufferWindow(QWidget* window, int width, int height);
void ShowBufferWindow(QWidget* window);
void SetBufferWindowAside(QWidget* window);
void DestroyBufferWindow(QWidget* window);

// Opens the buffer window when none exists (closing the other buffer-window
// kinds first) and shows it. A new window, or reset, fills DataBuffer with
// 0xFF, names it "noname.bin", sets LastAddress 0xFFFF and redraws; an
// existing window keeps its data otherwise. Returns true when it was reset.
bool OpenBufferWindow(bool reset);

// Destroys every buffer window that exists (the hex window and those that
// other kinds register) and empties their globals.
void CloseBufferWindows();
// Whether a buffer window of any kind is open: the hex window, the fuse-map
// window or the large JEDEC text window.
bool AnyBufferWindowOpen();
// Other buffer-window kinds (the PLD windows) register how they are closed.
void AddBufferWindowCloser(std::function<void()> closer);

// Start values, for tests.
void ResetBufferWindowGlobals();
