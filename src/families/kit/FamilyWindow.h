#pragma once
// The kit every family window stands on. A frame (the shared base of a family
// group) derives from TFamilyWindow; a family window derives from its frame and
// states its device table, its texts and its own sequences.
//
// What the kit gives a frame or window author:
//  - the published components every family window has (Msg/Message, RdBar,
//    Edit6, Edit7, CancelBtn) and the display helpers (SetMessage,
//    ShowProgress, ShowAddress, ShowHexValue, TakeHexEdit);
//  - Operation, the scope of every chip operation: the guard (programmer,
//    accepted row, own bitstream), the busy hold, PowerUp (supplies and the
//    current check), and on every way out VPP and VCC off and the check that
//    every bulk write of the operation arrived;
//  - RunTable and Run: a window's Run as data (steps with their box, handler
//    and stop point; before-run hook; per-pass opener; count rule; final text);
//  - the block walker over memory regions (BlockWalker.h), device-parameter
//    validators (DeviceParams.h), option files and configuration bindings
//    (OptionFile.h, ConfigBinding.h), device tables (DeviceTable.h);
//  - BURNIX_FAMILY_WINDOW(key, Class): registration, checked against the
//    dispatcher's table of keys and classes.
//
// The rules that hold in every family window live here once:
//  - without a programmer a chip operation refuses with the window's
//    not-connected text and sends nothing;
//  - a device row that is 0 (where the table has no device there), empty or
//    beyond the table is refused at start, and no chip operation runs until a
//    start has accepted a row;
//  - an operation runs on the window's own bitstream: when another window
//    loaded another one since, it is loaded again first, and when that load
//    fails (a lost reply, no FPGA, a missing file) nothing runs and the
//    message line says why;
//  - a failed or refused operation leaves no supply on the socket;
//  - a bulk write that did not arrive, or a reply that did not come back,
//    fails the operation (message, OpAbort), never the success text, and
//    Run stops;
//  - a step the link's checks refused (no chip placed, pins without contact,
//    over-current) leaves its refusal in the message line, not the text the
//    line held before;
//  - buffer offsets and lengths are checked against DataBuffer before use;
//  - a block read that returns short fails the operation;
//  - Run counts a good chip only after a pass in which at least one enabled,
//    ticked step ran, OpAbort stayed 0 and the user refused nothing;
//  - auto-run on a row without a contact mask asks the user to go on by hand.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "families/kit/OptionFile.h"
#include "families/kit/TextFormats.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
struct BlockWalk;

// --- Run as data ------------------------------------------------------------------

// One step of Run.
struct RunStep {
  // The step's box: the step runs when it is ticked and enabled (a disabled or
  // hidden box is no step, whatever its tick).
  QCheckBox* box = nullptr;
  // The step's handler (the same slot its button runs).
  std::function<void()> run = nullptr;
  // Stop point after the step: when OpAbort is set after it, the pass ends
  // here. False where a family tests OpAbort only later (an AVR Erase is
  // followed by Blank whatever it left). A failed bulk write always ends the
  // pass, stop point or not.
  bool stopAfter = true;
  // Special order: the step runs only when this also says so ("Blank only when
  // Erase is not ticked"); unset = always.
  std::function<bool()> when = nullptr;
};

// What opens each pass of Run.
enum class PassOpener {
  None,                 // nothing; the pass starts at once
  WaitBeforeEachPass,   // with "Auto run" ticked, the chip-swap wait before every pass, the first included
  WaitAfterGoodPass,    // with "Auto run" ticked, the wait after each good pass (the first pass does not wait)
  ContactCheck,         // the window's contact check before every pass; a refusal ends Run
};

// When Run shows its final text and counts a good chip.
enum class CountRule {
  EachGoodPass,        // after every good pass
  OnceAfterAllPasses,  // once, when the passes end and none failed
};

// A window's Run.
struct RunTable {
  std::vector<RunStep> steps;
  PassOpener opener = PassOpener::WaitBeforeEachPass;
  // Passes repeat while "Auto run" is ticked and the last pass was good; false:
  // one pass whatever the setting.
  bool repeat = true;
  // Once before the first pass, inside the operation (the gen-2 CheckSignature
  // under RunActive, a contact check once): false ends Run, nothing counted.
  std::function<bool()> beforeRun = nullptr;
  // On every way out of Run once beforeRun was called (RunActive := 0).
  std::function<void()> afterRun = nullptr;
  // When this box is ticked (and enabled) and there is no buffer window, Run
  // shows noBufferText in a box and does nothing else.
  QCheckBox* needsBufferWindow = nullptr;
  QString noBufferText = QString::fromUtf8("必须打开文件才能执行写操作！");
  CountRule count = CountRule::EachGoodPass;
  QString successText;
  // After the steps of a pass that left OpAbort 0: false makes it no good
  // pass (nothing counted, Run ends, the last step's text stays), as for a
  // write that no read-back confirmed; unset = every such pass is good.
  std::function<bool()> passGood = nullptr;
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
  // Refuses the start with a message: no row is accepted, no chip operation runs.
  void RefuseStart(const QString& text);

  // --- display ---------------------------------------------------------------
  void SetMessage(const QString& text);
  // The value in the window's address format, a negative value as 0; repainted.
  void ShowAddress(QLineEdit* edit, long long value);
  // RdBar 0..ProgressMax(), the address in Edit6, the bar at value.
  void ShowProgress(long long value);
  void ShowHexValue(QLineEdit* edit, int value);
  // Lets the window repaint during an operation; user input stays held off.
  void LetRepaint();

  // --- hex edit fields ----------------------------------------------------------
  // Reads the edit as "%x" into field and writes the field back as "%x". Text
  // that holds no hex number, or a number above 0x7fffffff, is refused with a
  // message and the field keeps its value.
  bool TakeHexEdit(QLineEdit* edit, int& field);

  // --- operations ------------------------------------------------------------------
  // True while a chip operation runs (buttons disabled, input held off).
  bool Busy() const { return busyDepth_ > 0; }
  // Marks the running Run pass as refused (the user answered No to a question
  // about the chip): the pass counts no good chip and Run ends after it.
  void Refuse() { passRefused_ = true; }
  // Whether a Run is under way (RunActive of the families that have it).
  bool RunActive() const { return runDepth_ > 0; }

  // Performs the window's Run.
  void Run(const RunTable& table);

  // Reads one block of length bytes (after the command that asked for it) into
  // dest; a short read fails the operation: message, VCC off, OpAbort := 1.
  bool ReadBlock(unsigned char* dest, int length);
  // Fails the operation after a reply that came back short: the message, VPP
  // and VCC off, OpAbort := 1; returns false (for a walker's fetch).
  bool FailShortRead();
  // Whether a reply of the running operation (its outermost scope) was lost.
  // The operation has failed then, whatever its handler does: a loop that
  // reads on stops, and nothing read in the reply's place is acted on.
  bool RepliesLost() const;

  // The window's texts that are printf formats, with the arguments its code
  // passes (TextFormats.h); a frame lists its text table here, a window adds
  // the formats of its own sequences. Checked by a test over every window.
  virtual std::vector<FormatText> FormatTexts() const { return {}; }

  // The window's own bitstream (bare name, e.g. "vela3100.bit"); empty for a
  // window that loads none. An operation loads it again when the programmer
  // holds another.
  std::string OwnBitstream;

 public slots:
  void CancelBtnClick();
  // Switches the chip's supplies off and writes the option file; the window only hides.
  virtual void OnClose();

 protected:
  // The scope of a chip operation. Construct it first in every handler that
  // touches the chip and test it:
  //   Operation op(*this);
  //   if (!op || !ContactCheck()) return;
  //   ... set pins ...
  //   if (!op.PowerUp()) return;
  //   ... work ...
  //   op.Done(Texts.readDone);
  // The guard refuses (message, OpAbort := 1, nothing sent) without a
  // programmer or an accepted row; then the window's bitstream is loaded again
  // if another window loaded another (a load that fails refuses the
  // operation with the link's text), buttons are disabled and user input is
  // held off. On every way out: VPP and VCC off their pins (VCC stays on after
  // KeepVccOn); when a bulk write of the operation failed or one of its
  // replies was lost, the failure text replaces whatever the handler showed
  // and OpAbort := 1; when the operation ends failed after a refusal of the
  // link's checks, the line shows that refusal. Nested operations (Run's
  // steps) share the hold; each checks its own transfers.
  class Operation {
   public:
    explicit Operation(TFamilyWindow& window);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    explicit operator bool() const { return accepted_; }

    // The window's supplies (PowerUpChip, or the given ones) then the current
    // check; false when the check failed (it has reported, set OpAbort and
    // taken the supplies off). Queued commands are flushed by the check.
    bool PowerUp();
    bool PowerUp(const std::function<void()>& supplies);
    // Leaves VCC on at the end (the families whose sequences keep it on).
    void KeepVccOn() { keepVcc_ = true; }
    // Whether a bulk write of this operation did not arrive.
    bool WriteFailed() const;
    // Whether a reply of this operation did not come back.
    bool ReadFailed() const;
    // The success text, unless a write failed or a reply was lost (then the
    // failure, OpAbort := 1).
    void Done(const QString& text);

   private:
    TFamilyWindow& window_;
    bool accepted_ = false;
    bool keepVcc_ = false;
    unsigned writeFailuresAtStart_ = 0;
    unsigned readFailuresAtStart_ = 0;
    unsigned refusalsAtStart_ = 0;
  };

  // Start helpers, in the order a StartSession uses them.
  // False (and the not-connected text in the message edit) without a programmer.
  bool ProgrammerConnected();
  // Takes SelectedDeviceIndex when it names a device row; else refuses with a
  // message and leaves the window without a row.
  bool AcceptSelectedRow();
  // A device parameter that sets a level: absent or 0 gives the default; a
  // value outside [low, high] is refused with a message naming the key and
  // the window is left without a row. (More validators: DeviceParams.h.)
  bool DeviceLevel(const char* key, int defaultValue, int low, int high, int& value);

  // Checks that [offset, offset + length) lies inside DataBuffer; else the
  // message, OpAbort := 1, false.
  bool CheckBufferRange(long long offset, long long length);
  // Walks the blocks of a region (BlockWalker.h); false when a block failed,
  // a visit said stop or a write did not arrive.
  bool WalkBlocks(const BlockWalk& walk);

  // The contact check of the chosen row (CheckPinContact with ContactGndPin
  // and ContactMask); false ends the handler.
  virtual bool ContactCheck();
  // The chip-swap wait of auto-run; on a row without a contact mask the user
  // goes on by hand (OK) or stops (Cancel). False ends Run.
  bool WaitForNextChip();

  // What the window states.
  QString NotConnectedText = QString::fromUtf8("通讯失败!");
  const char* AddressFormat = "%06x";
  // Highest value of the progress bar (the chosen row's last address).
  virtual long long ProgressMax() const = 0;
  // Ground pin and contact mask of the chosen row, for the contact check and
  // the auto-run wait (0: the row has no contact mask).
  virtual int ContactGndPin() const { return 20; }
  virtual std::uint64_t ContactMask() const { return 0; }
  // Whether VCC stays on after an operation that ended without a failure
  // (a static RAM keeps its contents only while powered). A failed or
  // refused operation takes it off all the same.
  virtual bool KeepVccBetweenOperations() const { return false; }
  // The supplies of PowerUp (default: VCC on the row's pin is the window's job).
  virtual void PowerUpChip() {}
  // After the kit loaded the window's bitstream again inside an operation: the
  // settings its start makes after loading it (ground pin, supply levels).
  virtual void AfterBitstreamReload() {}
  // Loads a design the window's commands need (its own, back after another
  // window's or after a check that loads one of its own); false when the load
  // did not take: the link's text (or the failed write) in the message line,
  // OpAbort := 1. The caller then sends nothing more to the chip.
  bool LoadDesignAgain(const std::string& name);
  // Whether the programmer holds what the window's commands need: its own
  // bitstream (a window that works on the base design also accepts another
  // file that carries that design).
  virtual bool HoldsOwnBitstream() const;

  // Option file beside the buffer's file (OptionFile.h): the window states the
  // extension, the mode its file is opened in and its codec; LoadOptionFile is
  // called at the end of the window's constructor, SaveOptionFile by OnClose.
  virtual const char* OptionFileExtension() const { return nullptr; }
  virtual optfile::Mode OptionFileMode() const { return optfile::Mode::Text; }
  virtual void OptionsFromFile(const std::string& /*bytes*/) {}
  virtual std::string OptionsToFile() const { return {}; }
  bool LoadOptionFile();
  bool SaveOptionFile();

  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EnterBusy();
  void LeaveBusy();
  // One pass: 1 good, 0 failed or refused, -1 no step ran.
  int RunPass(const RunTable& table);

  int currentRow_ = -1;
  int busyDepth_ = 0;
  int runDepth_ = 0;
  bool passRefused_ = false;
  std::vector<QPushButton*> heldButtons_;
  unsigned readFailuresAtOuterStart_ = 0;
  // The link's refusals counted when the message line was last set: a
  // refusal after it has not been shown there.
  unsigned messageRefusals_ = 0;
};

// Texts of the kit's refusals.
QString BadRowText(int row);
QString OutsideBufferText(long long first, long long last);
extern const char* const ShortReadText;
extern const char* const NoRunItemText;
extern const char* const WriteFailedText;
extern const char* const BadHexText;
extern const char* const NextChipByHandText;

// The main window's good-chip count after a good pass (beep, counter, serial
// and date stamps); nothing when OpAbort is set.
void CountSuccess();

// Registers a window class under its family key with the dispatcher and
// checks the pair: a key whose class in the dispatcher's table is another
// class is not registered and is listed by FamilyRegistrationErrors.
bool RegisterFamilyWindowClass(const char* key, const char* windowClass, FamilyFormFactory factory);
// "KEY: registered as TClass, the table names TOther" for each wrong pair.
const std::vector<std::string>& FamilyRegistrationErrors();

#define BURNIX_FAMILY_WINDOW(key, Class)                                              \
  namespace {                                                                         \
  [[maybe_unused]] const bool registered_##Class =                                    \
      RegisterFamilyWindowClass(key, #Class, [] { return new Class; });               \
  }
