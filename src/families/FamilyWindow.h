#pragma once
// The kit every family window stands on: the published components that all of
// them have (message edit, progress bar, address and device edits, Exit), the
// progress display, the operation guard, the Run engine, hex edit fields,
// buffer-range and block-read checks, and closing. The rules that hold in every
// family window live here once:
//  - without a programmer a chip operation refuses with the window's
//    not-connected text and sends nothing;
//  - a device row that is 0, empty or beyond the table is refused at start, and
//    no chip operation runs until a start has accepted a row;
//  - buffer offsets and lengths are checked against DataBuffer before use;
//  - a block read that returns short fails the operation;
//  - Run counts a good chip only after a pass in which at least one enabled,
//    ticked step ran, OpAbort stayed 0 and the user refused nothing.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// One step of Run: its check box and the handler it runs.
struct RunStep {
  QCheckBox* box = nullptr;
  std::function<void()> run;
};

// How a window's Run goes.
struct RunForm {
  // Auto-run form: while "Auto run" is ticked, pass after pass, each opened by
  // the chip-swap wait. Otherwise a single pass.
  bool autoRun = true;
  // Wait after each pass instead of before it (the first pass does not wait).
  bool waitAfterPass = false;
  // Single-pass form: refuse when this box is ticked and no buffer window exists.
  QCheckBox* needsBufferWindow = nullptr;
  QString successText;
};

class TFamilyWindow : public TFamilyForm {
  Q_OBJECT
 public:
  explicit TFamilyWindow(QWidget* parent = nullptr);
  ~TFamilyWindow() override;

  // --- published components every family window has ------------------------
  QLineEdit* Msg = nullptr;      // status and error texts
  QLineEdit* Message = nullptr;  // the same edit, as the memory windows name it
  QProgressBar* RdBar = nullptr;
  QLineEdit* Edit6 = nullptr;  // current address
  QLineEdit* Edit7 = nullptr;  // device name or title (hidden where a window has none)
  QPushButton* CancelBtn = nullptr;  // "Exit" (hidden where a window has none)

  // --- the device table as the kit sees it ----------------------------------
  // Whether row index is a device row of the table the window fills.
  virtual bool DeviceRowFilled(int index) const = 0;
  // The row the last start accepted, or -1 when none was.
  int CurrentRow() const { return currentRow_; }

  // --- display ---------------------------------------------------------------
  void SetMessage(const QString& text);
  // The value in the window's address format, a negative value as 0; repainted.
  void ShowAddress(QLineEdit* edit, int value);
  // RdBar 0..ProgressMax(), the address in Edit6, the bar at value.
  void ShowProgress(int value);
  void ShowHexValue(QLineEdit* edit, int value);
  // Lets the window repaint during an operation; user input stays held off.
  void LetRepaint();

  // --- hex edit fields ----------------------------------------------------------
  // Reads the edit as "%x" into field (unchanged when it holds no hex number),
  // then writes the field back as "%x".
  void TakeHexEdit(QLineEdit* edit, int& field);

  // --- operations ------------------------------------------------------------------
  // True while a chip operation runs (buttons disabled, input held off).
  bool Busy() const { return busyDepth_ > 0; }
  // Marks the running Run pass as refused (the user answered No to a question
  // about the chip): the pass counts no good chip and Run ends after it.
  void Refuse() { passRefused_ = true; }

  // Performs Run over the steps.
  void RunSteps(const std::vector<RunStep>& steps, const RunForm& form);

 public slots:
  void CancelBtnClick();
  // Switches the chip's supplies off; the window only hides.
  virtual void OnClose();

 protected:
  // Holds an operation: refuses (message, OpAbort := 1) without a programmer or
  // an accepted device row; otherwise disables the window's buttons and holds
  // user input off until it goes out of scope. Nested operations share one hold.
  class Operation {
   public:
    explicit Operation(TFamilyWindow& window);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    explicit operator bool() const { return accepted_; }

   private:
    TFamilyWindow& window_;
    bool accepted_ = false;
  };

  // Start helpers, in the order a StartSession uses them.
  // False (and the not-connected text in the message edit) without a programmer.
  bool ProgrammerConnected();
  // Takes SelectedDeviceIndex when it names a device row; else refuses with a
  // message and leaves the window without a row.
  bool AcceptSelectedRow();
  // A device parameter that sets a level: absent or 0 gives the default; a
  // value outside [low, high] is refused with a message naming the key.
  bool DeviceLevel(const char* key, int defaultValue, int low, int high, int& value);

  // Checks that [offset, offset + length) lies inside DataBuffer; else the
  // message, OpAbort := 1, false.
  bool CheckBufferRange(long long offset, long long length);
  // Reads one block of length bytes (after the command that asked for it) into
  // dest; a short read fails the operation: message, VCC off, OpAbort := 1.
  bool ReadBlock(unsigned char* dest, int length);

  // What the window states.
  QString NotConnectedText = QString::fromUtf8("通讯失败!");
  const char* AddressFormat = "%06x";
  // Highest value of the progress bar (the chosen row's last address).
  virtual int ProgressMax() const = 0;
  // Ground pin and contact mask of the chosen row, for the auto-run wait.
  virtual int ContactGndPin() const { return 20; }
  virtual std::uint64_t ContactMask() const { return 0; }

  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EnterBusy();
  void LeaveBusy();
  bool RunPass(const std::vector<RunStep>& steps, const RunForm& form);

  int currentRow_ = -1;
  int busyDepth_ = 0;
  bool passRefused_ = false;
  std::vector<QPushButton*> heldButtons_;
};

// Texts of the kit's refusals.
QString BadRowText(int row);
QString OutsideBufferText(long long first, long long last);
extern const char* const ShortReadText;
extern const char* const NoRunItemText;

// The main window's good-chip count after a good pass (beep, counter, serial
// and date stamps); nothing when OpAbort is set.
void CountSuccess();

// Registers a window class under its family key with the dispatcher.
#define BURNIX_FAMILY_WINDOW(key, Class)                                                         \
  namespace {                                                                                    \
  [[maybe_unused]] const bool registered_##Class = RegisterFamilyWindow(key, [] { return new Class; }); \
  }
