/*
 * Builds the main window: menus and speed buttons wired to slots, a device panel with two combo
 * boxes and a list, an MDI area that hosts the buffer windows, an information panel, and a
 * three-part status line. Most slots forward to the global buffer window FileWin, the type dialog
 * TypeDlg or Ep3, and do nothing when that object is null. Find and replace search the plain text
 * of the active MDI child's text view, and replace also writes the byte at the caret into the
 * buffer. The global MainForm is set by the first form built and cleared when that form is
 * destroyed.
 */
#include "app/MainForm.h"
#include "app/MainFormFiles.h"
#include "protocol/CommandBytes.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "platform/ProgrammerBackend.h"

// Set by the first TMainForm constructed, and cleared by its destructor or by
// ResetMainFormGlobals.
TMainForm* MainForm = nullptr;

void ShowBox(const std::string& text) { platform::ShowBox(text); }

// --- find and replace dialogs ----------------------------------------------------

TFindDialog::TFindDialog(bool replace, QWidget* parent) : QDialog(parent) {
  // One class serves both dialogs. ReplaceEdit exists only in the replace variant, so ReplaceText
  // checks it for null.
  setWindowTitle(replace ? "Replace" : "Find");
  auto* form = new QFormLayout(this);
  FindEdit = new QLineEdit(this);
  form->addRow("Find what:", FindEdit);
  if (replace) {
    ReplaceEdit = new QLineEdit(this);
    form->addRow("Replace with:", ReplaceEdit);
  }
  auto* buttons = new QHBoxLayout;
  auto* next = new QPushButton("Find Next", this);
  next->setDefault(true);
  buttons->addWidget(next);
  // Find and Replace are signals; the main window connects them to its own handlers.
  connect(next, &QPushButton::clicked, this, &TFindDialog::Find);
  if (replace) {
    auto* rep = new QPushButton("Replace", this);
    buttons->addWidget(rep);
    connect(rep, &QPushButton::clicked, this, &TFindDialog::Replace);
  }
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addWidget(cancel);
  // Cancel only hides the dialog, so the same object and its typed text are reused on the next
  // show.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
  form->addRow(buttons);
}

QString TFindDialog::FindText() const { return FindEdit->text(); }
// The find-only dialog has no replace field and returns an empty string.
QString TFindDialog::ReplaceText() const { return ReplaceEdit ? ReplaceEdit->text() : QString(); }

// --- the main window ---------------------------------------------------------------

namespace {
QAction* AddItem(QMenu* menu, const QString& text, QObject* target, void (TMainForm::*slot)()) {
  QAction* a = menu->addAction(text);
  // The target is cast to TMainForm so that a member-function slot can be connected, so every
  // caller must pass a TMainForm.
  QObject::connect(a, &QAction::triggered, static_cast<TMainForm*>(target), slot);
  return a;
}
}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), Printer(std::make_unique<QPrinter>()) {
  setObjectName("MainForm");
  setWindowTitle(QString::fromUtf8("Burnix  English Version 3.25 ") +
                 (platform::VirtualProgrammerInUse() ? "(virtual programmer)" : ""));
  move(1, 1);
  resize(1000, 700);
  platform::InitAppDir();
  // Sets the first 0x100000 bytes of DataBuffer to 0xFF before any buffer window opens.
  std::memset(DataBuffer, 0xFF, 0x100000);

  // Menus.
  File1 = menuBar()->addMenu("&File");
  Newfiloe1 = AddItem(File1, "&New", this, &TMainForm::Newfiloe1Click);
  LoadFile1 = AddItem(File1, "&Load", this, &TMainForm::LoadFileClick);
  SaveBuf1 = AddItem(File1, "&Save", this, &TMainForm::SaveBufClick);
  FileNew1 = AddItem(File1, "&Buffer", this, &TMainForm::FileNew);
  File1->addSeparator();
  FilePrint1 = AddItem(File1, "&Print", this, &TMainForm::FilePrint);
  FilePrintSetup1 = AddItem(File1, "Set printe&r", this, &TMainForm::FilePrintSetup);
  File1->addSeparator();
  FileExit1 = AddItem(File1, "E&xit", this, &TMainForm::FileExit);

  Edit = menuBar()->addMenu("&Edit");
  MainFill1 = AddItem(Edit, "Fill &Data", this, &TMainForm::MainFillClick);
  N11 = AddItem(Edit, "&Expand buffer", this, &TMainForm::N11Click);
  Edit->addSeparator();
  S1 = AddItem(Edit, "&Find", this, &TMainForm::S1Click);
  R1 = AddItem(Edit, "&Replace", this, &TMainForm::R1Click);
  S2 = AddItem(Edit, "&Search again", this, &TMainForm::S2Click);

  Option1 = menuBar()->addMenu("&Option");
  Befor1 = AddItem(Option1, "Do again", this, &TMainForm::BeforClick);
  SelType1 = AddItem(Option1, "&Type", this, &TMainForm::SelTypeClick);
  Prog1 = AddItem(Option1, "&Run", this, &TMainForm::ProgClick);
  ID1 = AddItem(Option1, "Detect MFG", this, &TMainForm::IDClick);

  Seting1 = menuBar()->addMenu("&Seting");
  System1 = AddItem(Seting1, "System", this, &TMainForm::SystemClick);
  N6 = AddItem(Seting1, "Message", this, &TMainForm::N6Click);
  N7 = AddItem(Seting1, "Other", this, &TMainForm::N7Click);
  Self1 = AddItem(Seting1, "Self diagnosing", this, &TMainForm::Self1Click);

  Window1 = menuBar()->addMenu("&Window");
  WindowTile1 = AddItem(Window1, "&Tile", this, &TMainForm::WindowTile);
  WindowCascade1 = AddItem(Window1, "&Cascade", this, &TMainForm::WindowCascade);
  WindowArrange1 = AddItem(Window1, "&All", this, &TMainForm::WindowArrange);
  FileWin1 = AddItem(Window1, "&File window", this, &TMainForm::FileWin1Click);
  N5 = AddItem(Window1, "", this, &TMainForm::N5Click);

  Help1 = menuBar()->addMenu("&Help");
  HelpAbout1 = AddItem(Help1, "&About...", this, &TMainForm::HelpAbout);

  // Speed buttons: the hint of each shows in the status line.
  SpeedBar = addToolBar("SpeedBar");
  SpeedBar->setObjectName("SpeedBar");
  SpeedBar->setMovable(false);
  SpeedButton1 = AddSpeedButton("Load", "Load file", LoadFile1);
  SpeedButton2 = AddSpeedButton("Save", "Save buffer", SaveBuf1);
  // This button has no text and no action; the loop below hides it.
  SpeedButton3 = AddSpeedButton("", "");
  SpeedButton4 = AddSpeedButton("Type", "Select device type", SelType1);
  SpeedButton5 = AddSpeedButton("Fill", "Fill data", MainFill1);
  SpeedButton6 = AddSpeedButton("Run", "Run", Prog1);
  SpeedButton7 = AddSpeedButton("System", "System", System1);
  // The page buttons have no action and are connected to their slots further down.
  SpeedButton10 = AddSpeedButton("<<", "Page back");
  SpeedButton8 = AddSpeedButton(">>", "Page forward");
  SpeedButton9 = AddSpeedButton("MFG", "Detect MFG", ID1);
  SpeedButtonHelp = AddSpeedButton("?", "Help");
  // A widget added to a toolbar is shown through its QAction, so hiding that action is what
  // removes the button.
  for (QAction* a : SpeedBar->actions())
    if (SpeedBar->widgetForAction(a) == SpeedButton3) a->setVisible(false);
  connect(SpeedButton8, &QToolButton::clicked, this, &TMainForm::SpeedButton8Click);
  connect(SpeedButton10, &QToolButton::clicked, this, &TMainForm::SpeedButton10Click);
  connect(SpeedButtonHelp, &QToolButton::clicked, this, &TMainForm::HelpSearch);

  // Panels and the MDI area.
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  Panel1 = new QFrame(central);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameShape(QFrame::StyledPanel);
  auto* p1 = new QHBoxLayout(Panel1);
  ComboBox1 = new QComboBox(Panel1);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setMinimumWidth(160);
  ComboBox2 = new QComboBox(Panel1);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setMinimumWidth(120);
  p1->addWidget(ComboBox2);
  p1->addWidget(ComboBox1);
  p1->addStretch(1);
  // activated fires only when the user picks an item, not when code changes the selection.
  connect(ComboBox2, &QComboBox::activated, this, [this](int) { ComboBox2Change(); });
  connect(ComboBox1, &QComboBox::activated, this, [this](int) { ComboBox1Change(); });
  column->addWidget(Panel1);
  auto* row = new QHBoxLayout;
  Panel2 = new QFrame(central);
  Panel2->setObjectName("Panel2");
  Panel2->setFrameShape(QFrame::StyledPanel);
  // As narrow as the right panel: at the default size the client area holds
  // the buffer window whole.
  Panel2->setFixedWidth(160);
  auto* p2 = new QVBoxLayout(Panel2);
  ListBox1 = new QListWidget(Panel2);
  ListBox1->setObjectName("ListBox1");
  p2->setContentsMargins(0, 0, 0, 0);
  p2->addWidget(ListBox1);
  // The filter forwards Return and Enter to List1KeyDown.
  ListBox1->installEventFilter(this);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { List1OnDbClick(); });
  row->addWidget(Panel2);
  ClientArea = new QMdiArea(central);
  ClientArea->setObjectName("ClientArea");
  row->addWidget(ClientArea, 1);
  Panel3 = new QFrame(central);
  Panel3->setObjectName("Panel3");
  Panel3->setFrameShape(QFrame::StyledPanel);
  auto* p3 = new QVBoxLayout(Panel3);
  Label2 = new QLabel("Type", Panel3);
  Label1 = new QLabel("Counter", Panel3);
  Edit1 = new QLineEdit("0", Panel3);
  Label6 = new QLabel("Adopter", Panel3);
  Label4 = new QLabel("No used", Panel3);
  Label3 = new QLabel("Programmer:", Panel3);
  Label3->setWordWrap(true);
  VirtualMark = NewVirtualProgrammerMark(Panel3);
  PowerIndication = new QGroupBox("Power:", Panel3);
  PowerIndication->setObjectName("PowerIndication");
  auto* pw = new QVBoxLayout(PowerIndication);
  PowerProgressBar1 = new QProgressBar(PowerIndication);
  PowerProgressBar1->setRange(0, 100);
  PowerProgressBar1->setValue(0);
  pw->addWidget(PowerProgressBar1);
  PowerIndication->setVisible(false);  // shown by the start-up runner on the models that test power
  // Clicks on the group box are handled in eventFilter.
  PowerIndication->installEventFilter(this);
  for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1),
                     static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label3),
                     static_cast<QWidget*>(VirtualMark), static_cast<QWidget*>(PowerIndication)})
    p3->addWidget(w);
  p3->addStretch(1);
  Panel3->setFixedWidth(180);
  row->addWidget(Panel3);
  column->addLayout(row, 1);
  setCentralWidget(central);

  StatusLine = statusBar();
  for (int i = 0; i < 3; ++i) {
    StatusPanel[i] = new QLabel(StatusLine);
    StatusPanel[i]->setMinimumWidth(i == 0 ? 300 : 160);
    // Panel 0 stretches and shows hints; panels 1 and 2 keep their minimum width.
    StatusLine->addPermanentWidget(StatusPanel[i], i == 0 ? 1 : 0);
  }

  FindDialog1 = new TFindDialog(false, this);
  ReplaceDialog1 = new TFindDialog(true, this);
  connect(FindDialog1, &TFindDialog::Find, this, &TMainForm::OnFind);
  // Find Next in the replace dialog uses a handler that leaves the cursor in place after a miss.
  connect(ReplaceDialog1, &TFindDialog::Find, this, &TMainForm::OnRePlaceFind);
  connect(ReplaceDialog1, &TFindDialog::Replace, this, &TMainForm::OnRePlace);

  // Buffer windows open as children of ClientArea.
  SetBufferWindowHost(ClientArea);
  if (!MainForm) MainForm = this;
  FormCreate();
}

TMainForm::~TMainForm() {
  // The buffer windows go with the MDI area; their globals must not outlive it.
  CloseBufferWindows();
  // The host is cleared only if it is still this form's area.
  if (BufferWindowHost() == ClientArea) SetBufferWindowHost(nullptr);
  if (MainForm == this) MainForm = nullptr;
}

QToolButton* TMainForm::AddSpeedButton(const QString& text, const QString& hint, QAction* action) {
  auto* b = new QToolButton(SpeedBar);
  b->setText(text);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  b->setAutoRaise(true);
  // A button without an action only emits clicked, which the constructor connects where needed.
  if (action) connect(b, &QToolButton::clicked, action, &QAction::trigger);
  SpeedBar->addWidget(b);
  return b;
}

void TMainForm::FormCreate() {
  // Every hint goes to the status line (event() below); the file dialogs are
  // given AppDir as their initial directory where they are opened.
}

bool TMainForm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // Consuming the event keeps the default status-bar message from appearing; the hint goes to
    // panel 0 instead.
    ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

void TMainForm::ShowHint(const QString& hint) { StatusPanel[0]->setText(hint); }

void TMainForm::SetStatusPanel(int index, const QString& text) {
  // Indexes outside 0-2 are ignored.
  if (index >= 0 && index < 3) StatusPanel[index]->setText(text);
}

void TMainForm::ShowBox(const std::string& text) { ::ShowBox(text); }

// --- buffer -------------------------------------------------------------------------

void TMainForm::FileNew() {
  // The name is set only when a window was opened, whereas Newfiloe1Click sets it unconditionally.
  if (OpenBufferWindow(false)) FileName = "noname.bin";
}

void TMainForm::Newfiloe1Click() {
  OpenBufferWindow(true);
  FileName = "noname.bin";
}

void TMainForm::FileWin1Click() { FileNew(); }

void TMainForm::MainFillClick() {
  if (FileWin) FileWin->FillClick();
}

void TMainForm::N11Click() {
  if (FileWin) FileWin->MaxAddrClick();
}

void TMainForm::SpeedButton8Click() {
  if (FileWin) FileWin->PageForward();
}

void TMainForm::SpeedButton10Click() {
  if (FileWin) FileWin->PageBack();
}

// --- find and replace in the page shown ------------------------------------------

QTextEdit* TMainForm::ActiveChildText() const {
  QMdiSubWindow* sub = ClientArea->activeSubWindow();
  if (!sub) sub = ClientArea->currentSubWindow();
  // Falls back from the active sub-window to the current one, then to the last in the list.
  if (!sub && !ClientArea->subWindowList().isEmpty()) sub = ClientArea->subWindowList().last();
  if (!sub || !sub->widget()) return nullptr;
  if (auto* edit = qobject_cast<QTextEdit*>(sub->widget())) return edit;
  // Otherwise uses the first QTextEdit found among the child widget's descendants.
  return sub->widget()->findChild<QTextEdit*>();
}

bool TMainForm::FindInActive(const QString& what, const char* notFound, bool cursorToStartOnMiss) {
  QTextEdit* view = ActiveChildText();
  if (!view) return false;
  // From the end of the selection on, or from the start of the page.
  const QTextCursor cur = view->textCursor();
  // Searching from the end of the selection lets a repeated Find move to the next match instead of
  // the same one. With no selection, the search starts from position 0, not from the caret.
  const int from = cur.hasSelection() ? cur.selectionEnd() : 0;
  // Empty search text always counts as a miss.
  const int at = what.isEmpty() ? -1 : view->toPlainText().indexOf(what, from, Qt::CaseSensitive);
  if (at >= 0) {
    QTextCursor sel(view->document());
    sel.setPosition(at);
    // The match is left selected, and its end is where the next search begins.
    sel.setPosition(at + static_cast<int>(what.size()), QTextCursor::KeepAnchor);
    view->setTextCursor(sel);
    return true;
  }
  ShowBox(notFound);
  // Resetting to the start makes the next Find begin again from the top of the page.
  if (cursorToStartOnMiss) view->setTextCursor(QTextCursor(view->document()));
  platform::Beep();
  return false;
}

void TMainForm::S1Click() {
  FindDialog1->show();
  FindDialog1->raise();
}

void TMainForm::R1Click() {
  ReplaceDialog1->show();
  ReplaceDialog1->raise();
}

void TMainForm::S2Click() { OnFind(); }

void TMainForm::OnFind() { FindInActive(FindDialog1->FindText(), "Can't find!", true); }

void TMainForm::OnRePlaceFind() { FindInActive(ReplaceDialog1->FindText(), "Can not find!", false); }

void TMainForm::OnRePlace() {
  const QString with = ReplaceDialog1->ReplaceText();
  // The replacement must be exactly two characters.
  if (with.size() != 2) {
    ShowBox("Must be 2 char");
    return;
  }
  QTextEdit* view = ActiveChildText();
  TFileWin* win = view ? qobject_cast<TFileWin*>(view->parentWidget()) : nullptr;
  bool ok = false;
  // The parse is base 16; toInt accepts a leading sign, so the check below refuses '+' and '-'
  // explicitly.
  const int value = with.toInt(&ok, 16);
  // Only a byte's two hex digits can be replaced, and only by two hex digits.
  if (!win || win->CaretColumn < 10 || win->CaretColumn > 56 || !ok || with[0] == '+' || with[0] == '-' ||
      !InDataBuffer(win->CursorAddress, 1)) {
    ShowBox("Can not replace!");
    return;
  }
  // Replacing with "A5" writes 0xA5 at CursorAddress. The view text changes only when something is
  // selected, for example the match left by Find Next.
  win->Data[win->CursorAddress] = static_cast<unsigned char>(value);
  QTextCursor cur = view->textCursor();
  if (cur.hasSelection()) {
    cur.insertText(with);
    view->setTextCursor(cur);
  }
}

// --- print ----------------------------------------------------------------------------

void TMainForm::FilePrint() {
  QPrintDialog dlg(Printer.get(), this);
  // A cancelled print dialog prints nothing.
  if (platform::ShowModal(dlg) != QDialog::Accepted) return;
  QTextEdit* view = ActiveChildText();
  if (!view) return;
  Printer->setDocName("");
  view->document()->print(Printer.get());
}

void TMainForm::FilePrintSetup() {
  QPageSetupDialog dlg(Printer.get(), this);
  platform::ShowModal(dlg);
}

void TMainForm::FileExit() { close(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  // The state file is saved on every close request, before the base class handles the event.
  SaveStateFile();
  QMainWindow::closeEvent(event);
  // The program ends with its main window, whatever family windows, dialogs
  // or the connection window still stand open.
  if (event->isAccepted()) QCoreApplication::quit();
}

// --- settings, help, windows --------------------------------------------------------

void TMainForm::SystemClick() {
  // Without the Ep3 window, nothing happens.
  if (!Ep3) return;
  Ep3->show();
  Ep3->raise();
  Ep3->activateWindow();
  Ep3->setFocus();
}

void TMainForm::Self1Click() {
  ShowBox("All right");
  platform::Beep();
  platform::Beep(300, 200);
}

void TMainForm::WindowTile() { ClientArea->tileSubWindows(); }
void TMainForm::WindowCascade() { ClientArea->cascadeSubWindows(); }

void TMainForm::WindowArrange() {
  // Lines the minimised children up along the bottom edge.
  int x = 0;
  // Minimised children line up left to right along the bottom, each one shifting x by its width;
  // other children are not moved.
  const int bottom = ClientArea->viewport()->height();
  for (QMdiSubWindow* sub : ClientArea->subWindowList()) {
    if (!sub->isMinimized()) continue;
    const QSize s = sub->size();
    sub->move(x, bottom - s.height());
    x += s.width();
  }
}

void TMainForm::N5Click() { Panel2->hide(); }

void TMainForm::HelpAbout() {
  // There is no help file: the help command finds nothing to show.
}

void TMainForm::HelpSearch() {
  HelpAbout();
  ShowBox("Burnix Version 1.xx");
}

// --- power indication -------------------------------------------------------------------

void TMainForm::PowerIndicationClick() {
  // The PowerModel callback takes precedence, then Ep3's model; with neither, the model is 0 and
  // nothing is measured.
  const int model = PowerModel ? PowerModel() : (Ep3 ? Ep3->ProgrammerModel : 0);
  // Only the models with a power test; without a programmer nothing is measured.
  if (model == 0 || model == 617 || model == 3200 || model == 3300 || model == 3800 || !PowerTest) return;
  int level = PowerTest();
  // Retries up to three times, 100 ms apart, while the level is below 5. For example, readings 3,
  // 4, 6 stop at 6.
  for (int retry = 0; retry < 3 && level < 5; ++retry) {
    TEp3::Pause100ms();
    level = PowerTest();
  }
  // After the warning, the title and bar are still set to the weak level.
  if (level < 5) ShowBox("You computer USB power weakly!\nPlease connect a 5V/1A power adapter\n(Key <OK> exit)");
  // The level counts in tens of percent: 7 shows "Power:70% OK" and sets the bar to 70.
  PowerIndication->setTitle(QString("Power:") + QString::number(level * 10) + QString("% OK"));
  PowerProgressBar1->setValue(level * 10);
  LastPowerLevel = level;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The key press is not consumed, so the list still handles it normally.
  if (watched == ListBox1 && event->type() == QEvent::KeyPress) List1KeyDown(static_cast<QKeyEvent*>(event)->key());
  if (watched == PowerIndication && event->type() == QEvent::MouseButtonRelease) {
    PowerIndicationClick();
    // The release is consumed so the group box does nothing more with it.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- device list: selection dialog, quick choice, run and ID detection ---------------
// (The file commands are in MainFormFiles.cpp, the counter and settings in
// MainFormProduction.cpp.)
TMainMirror TMainForm::SelectionMirror() {
  // The mirror hands these widgets to the selection code, which can then work without depending on
  // TMainForm.
  TMainMirror m;
  m.Window = this;
  m.ComboBox1 = ComboBox1;
  m.ComboBox2 = ComboBox2;
  m.ListBox1 = ListBox1;
  m.Label2 = Label2;
  m.Label3 = Label3;
  m.Label4 = Label4;
  // Panel 1 carries the hints; panels 2 and 3 are StatusPanel[1] and [2].
  m.SetStatusPanel = [this](int panel, const QString& text) { SetStatusPanel(panel - 1, text); };
  m.StartUpFiles = SelectionStartUpFiles;
  return m;
}

void TMainForm::SelTypeClick() {
  if (!TypeDlg) return;
  TypeDlg->show();
  TypeDlg->raise();
  TypeDlg->activateWindow();
  // The manufacturer list is refilled every time the dialog is shown.
  TypeDlg->FillManufacturers();
}

void TMainForm::ProgClick() {
  if (TypeDlg) TypeDlg->MainProgClick();
}

void TMainForm::IDClick() {
  if (TypeDlg) TypeDlg->MainIDClick();
}

void TMainForm::ComboBox2Change() {
  if (TypeDlg) TypeDlg->MainComboBox2Change();
}

void TMainForm::ComboBox1Change() {
  if (TypeDlg) TypeDlg->MainComboBox1Change();
}

void TMainForm::List1OnDbClick() {
  if (TypeDlg) TypeDlg->MainListChoose();
}

void TMainForm::List1KeyDown(int key) {
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && TypeDlg) TypeDlg->MainListChoose();
}

// "Do again": the buffer window, tiling, the state file, then Run.
void TMainForm::BeforClick() {
  // Each step runs whether or not the step before it opened or loaded anything.
  FileNew();
  WindowTile();
  LoadStateFile();
  ProgClick();
}


// Settings window ("Increment" and "Other" pages): MainFormProduction.cpp.

void ResetMainFormGlobals() {
  // Deleting the form runs its destructor, which closes the buffer windows and releases the MDI
  // host before the pointer is cleared.
  delete MainForm;
  MainForm = nullptr;
}
