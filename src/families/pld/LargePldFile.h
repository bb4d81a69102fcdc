#pragma once
// TLargePldFileW: a JEDEC file too large for the fuse window, shown and
// edited as plain text, an MDI child of the main window.
#include <QWidget>
#include <string>

class QFrame;
class QLabel;
class QPlainTextEdit;

class TLargePldFileW : public QWidget {
  Q_OBJECT
 public:
  explicit TLargePldFileW(QWidget* parent = nullptr);
  ~TLargePldFileW() override;

  QPlainTextEdit* RichEdit1;
  QFrame* Panel1;
  QLabel* Label1;  // "Line:"
  QLabel* Label2;  // "Addr:"

  // The address display: the fuse number at the start of line n is
  // (n - LineBase) * LineStep. Loading a file sets them from its first fuse
  // list (the line after "L0000" and the fuses of that line); both 0 when the
  // file has none.
  int LineBase = 0;
  int LineStep = 0;

  // Loads the file's bytes as text; false when it cannot be opened or read.
  bool LoadText(const std::string& path);
  // Shows a file's bytes as text.
  void ShowText(const std::string& bytes);
  // Writes the lines as they stand (user edits included); false when the file
  // cannot be created.
  bool SaveText(const std::string& path);

 public slots:
  void RichEdit1SelectionChange();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

extern TLargePldFileW* LargePldFileW;

// Opens the text window when none is open (closing the other buffer windows
// first), loads the file into it and shows it. A file that cannot be read
// is said so and changes no window: false.
bool LoadJedIntoLargeWindow(const std::string& path);

void ResetLargePldFileGlobals();
