#pragma once
// TPldFileW: the fuse-map buffer window of the programmable-logic devices, an
// MDI child of the main window in place of the hex buffer window. DataBuffer[n]
// holds JEDEC fuse n as '0' or '1'; the view shows one line of FuseWidth fuses
// per product term ("L%04d " then the fuses), the FuseRows lines of the array
// and six lines for the configuration fuses and the UES after it.
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTextEdit;
class QFrame;
struct JedecFile;

// What a JEDEC load found, for the caller's messages.
struct PldLoadResult {
  bool opened = false;
  // Why the file was not taken (no fuse list, a QF beyond the buffer), with
  // nothing changed; empty when it was.
  std::string refused;
  bool checksumMismatch = false;
  unsigned fileChecksum = 0;
  unsigned fuseChecksum = 0;
};

class TPldFileW : public QWidget {
  Q_OBJECT
 public:
  explicit TPldFileW(QWidget* parent = nullptr);
  ~TPldFileW() override;

  int FuseWidth = 32;  // fuses a line: the device's JEDEC row width
  int FuseRows = 64;   // product terms of the array
  int FuseCount = 0;   // fuses the window holds and the writer writes
  int CursorLine = 0;
  int CursorColumn = 0;
  int CursorFuse = 0;

  QTextEdit* RichEdit1;
  QFrame* Panel1;
  QLabel* Label1;  // "Cussor:"
  QLineEdit* Edit1;
  QLabel* Label4;  // "Sum"
  QLineEdit* Edit2;
  QMenu* PopupMenu1;
  QAction* Fill;     // "填充数据"
  QAction* MaxAddr;  // "扩展或缩小文件缓冲区"

  // First character of the fuses in a view line ("L0000 " before them).
  static constexpr int FuseColumn = 6;

  // Redraws the view from DataBuffer, FuseWidth and FuseRows; FuseCount :=
  // (FuseRows + 6) * FuseWidth; caret on the first fuse; checksum.
  void ShowFuseMap();
  // Reads a JEDEC file into the fuse buffer (no redraw). A file that names a
  // known device by its fuse count brings that device's geometry along. A
  // file refused (PldLoadResult::refused) changes nothing.
  PldLoadResult LoadJedec(const std::string& path);
  // Writes the fuse buffer as a JEDEC file; false when not all of it reached
  // the file.
  bool SaveJedec(const std::string& path);
  // The array's fuse checksum into Edit2 ("%04x").
  void ShowChecksum();
  // The fuses the writer writes: the device's whole JEDEC map when the
  // geometry is a known device's, else FuseCount; never fewer than the last
  // load brought (a map larger than the window's device is saved whole).
  long JedecFuseCount() const;
  // Fuses the last JEDEC load put in the buffer (its QF or its last listed
  // fuse), which the view's geometry does not shrink.
  long LoadedFuseCount = 0;

 public slots:
  void OnSelectionChange();
  void OnKeyPress(QChar key);
  // Home, End, Shift+PageUp, Shift+PageDown redraw; true when handled.
  bool OnRichKeyDown(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void FillClick();
  void MaxAddrClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend bool LoadJedIntoFuseWindow(const std::string& path);
  PldLoadResult TakeJedec(const JedecFile& file);
  bool drawing_ = false;
};

extern TPldFileW* PldFileW;

// The fuse-map checksum of the view: array fuses [0, rows * width) eight to a
// byte, lowest first, summed modulo 65536.
unsigned PldArrayChecksum(int width, int rows);

// Opens the fuse window when none is open (closing the other buffer windows
// first) and shows it; returns it.
TPldFileW& OpenPldFileWindow();

// The JEDEC load of the shell: the fuse window (created when needed),
// captioned with the path, the file read and shown; a fuse checksum that does
// not match the file's says so. A file that cannot be read or is refused is
// said so and changes no window, buffer or caption: false.
bool LoadJedIntoFuseWindow(const std::string& path);

// Before the file name: a JEDEC file with no "L" field.
extern const std::string NoFuseListText;

// Start values, for tests.
void ResetPldFileGlobals();
