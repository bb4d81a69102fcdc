#pragma once
// The MDI main window: menus, speed buttons, quick device selection, counter,
// power indication and status line. Most commands hand over to the windows
// that own the work.
#include <QDialog>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QListWidget;
struct TMainMirror;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QPrinter;
class QProgressBar;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QToolButton;
class TFileWin;

// The find and replace dialogs (non-modal): the text to look for, and for
// replace the text to put in its place.
class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  TFindDialog(bool replace, QWidget* parent = nullptr);
  QLineEdit* FindEdit;
  QLineEdit* ReplaceEdit = nullptr;  // replace dialog only
  QString FindText() const;
  QString ReplaceText() const;
 signals:
  void Find();
  void Replace();
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // --- file state -------------------------------------------------------------
  std::string FileName;  // name of the buffer's file ("noname.bin" for a new buffer)
  long long LoadStartAddress = 0;  // buffer offset of a load (file-format dialog)
  long long LoadedLastIndex = 0;   // last index filled by the last binary or HEX load

  // --- files and state file (app/MainFormFiles.cpp) ------------------------------
  void LoadHexFile();
  void SaveHexFile();
  void LoadBinFile(int mask, int match);
  void SaveBinFile();
  void LoadJedFile();
  // Start-up: loads FileName again by its extension when the file exists.
  void ReloadLastFile();
  void SaveStateFile();
  void LoadStateFile();

  // --- components ---------------------------------------------------------------
  QMdiArea* ClientArea;  // the MDI area holding the buffer windows
  QStatusBar* StatusLine;
  QLabel* StatusPanel[3];  // panel 1 carries the hints; 2 and 3 manufacturer and device
  QToolBar* SpeedBar;
  QToolButton* SpeedButton1;   // load
  QToolButton* SpeedButton2;   // save
  QToolButton* SpeedButton3;   // unused, kept hidden
  QToolButton* SpeedButton4;   // type
  QToolButton* SpeedButton5;   // fill
  QToolButton* SpeedButton6;   // run
  QToolButton* SpeedButton7;   // system
  QToolButton* SpeedButton8;   // page forward
  QToolButton* SpeedButton9;   // detect MFG
  QToolButton* SpeedButton10;  // page back
  QToolButton* SpeedButtonHelp;
  // Quick device selection: Panel1 holds the manufacturer and class boxes
  // (ComboBox1, ComboBox2), Panel2 the quick device list (ListBox1); the device
  // list fills them.
  QFrame* Panel1;
  QComboBox* ComboBox1;  // manufacturers
  QComboBox* ComboBox2;  // classes
  QListWidget* ListBox1;  // the quick device list
  QFrame* Panel2;
  QFrame* Panel3;
  QLabel* Label2;  // chosen device, "Type" until one is chosen
  QLabel* Label1;  // "Counter"
  QLineEdit* Edit1;  // good-chip counter
  QLabel* Label6;  // "Adopter"
  QLabel* Label4;  // adapter
  QLabel* Label3;  // "Programmer:" and the programmer's identification
  QLabel* VirtualMark;  // under it, shown only on the virtual programmer
  QGroupBox* PowerIndication;  // "Power:"
  QProgressBar* PowerProgressBar1;
  TFindDialog* FindDialog1;
  TFindDialog* ReplaceDialog1;
  std::unique_ptr<QPrinter> Printer;

  // Menu items, by menu.
  QMenu* File1;
  QAction* Newfiloe1;
  QAction* LoadFile1;
  QAction* SaveBuf1;
  QAction* FileNew1;  // "&Buffer"
  QAction* FilePrint1;
  QAction* FilePrintSetup1;
  QAction* FileExit1;
  QMenu* Edit;
  QAction* MainFill1;
  QAction* N11;  // "&Expand buffer"
  QAction* S1;   // "&Find"
  QAction* R1;   // "&Replace"
  QAction* S2;   // "&Search again"
  QMenu* Option1;
  QAction* Befor1;  // "Do again"
  QAction* SelType1;
  QAction* Prog1;
  QAction* ID1;  // "Detect MFG"
  QMenu* Seting1;
  QAction* System1;
  QAction* N6;  // "Message"
  QAction* N7;  // "Other"
  QAction* Self1;  // "Self diagnosing"
  QMenu* Window1;
  QAction* WindowTile1;
  QAction* WindowCascade1;
  QAction* WindowArrange1;
  QAction* FileWin1;  // "&File window"
  QAction* N5;        // untitled: hides the quick device list
  QMenu* Help1;
  QAction* HelpAbout1;

  // The controls the device-selection dialog keeps in step with its own.
  TMainMirror SelectionMirror();
  // Sets a status-line panel (0 to 2).
  void SetStatusPanel(int index, const QString& text);
  // The text view of the active MDI child, if it has one.
  QTextEdit* ActiveChildText() const;

  // What the power indication needs of the programmer: the model (Ep3's when
  // unset) and one run of the USB power test returning the PowerLevel it
  // reached (allowing an immediate test first). The power test sets PowerTest.
  std::function<int()> PowerModel;
  std::function<int()> PowerTest;
  // The power level the last power indication reached (0 before any test).
  int LastPowerLevel = 0;

  // After a pass of Run: unless OpAbort is set, beeps, counts the chip in
  // Edit1 and stamps the next serial and the date as the settings enable.
  void CountSuccess();

 public slots:
  void FormCreate();
  void ShowHint(const QString& hint);
  void ShowBox(const std::string& text);

  // File
  void Newfiloe1Click();
  void LoadFileClick();
  void SaveBufClick();
  void FileNew();
  void FileWin1Click();
  void FilePrint();
  void FilePrintSetup();
  void FileExit();
  // Edit
  void MainFillClick();
  void N11Click();
  void S1Click();
  void R1Click();
  void S2Click();
  void OnFind();
  void OnRePlaceFind();
  void OnRePlace();
  // Option
  void BeforClick();
  void SelTypeClick();
  void ProgClick();
  void IDClick();
  // Seting
  void SystemClick();
  void N6Click();
  void N7Click();
  void Self1Click();
  // Window
  void WindowTile();
  void WindowCascade();
  void WindowArrange();
  void N5Click();
  // Help
  void HelpAbout();
  void HelpSearch();
  // Buffer paging
  void SpeedButton8Click();
  void SpeedButton10Click();
  // Power
  void PowerIndicationClick();
  // Quick device choice
  void ComboBox2Change();
  void ComboBox1Change();
  void List1OnDbClick();
  void List1KeyDown(int key);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QToolButton* AddSpeedButton(const QString& text, const QString& hint, QAction* action = nullptr);
  bool FindInActive(const QString& what, const char* notFound, bool cursorToStartOnMiss);
};

extern TMainForm* MainForm;

// The plain message box of the program (caption " ", OK).
void ShowBox(const std::string& text);

// Start values, for tests.
void ResetMainFormGlobals();
