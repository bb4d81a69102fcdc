#pragma once
// The frames of the MDT windows.
//
// TMdtOtpFrame: the MDT20xx one-time-programmable parts in parallel mode on
// "mdt2000.bit": single socket pins as control lines of register 0x12, the
// data pins on latch 0 (18-pin wiring, VCC pin 25) or latch 1 (28-pin wiring,
// VCC pin 8), each 14-bit word moved as two 7-bit halves; the configuration
// word from option controls, kept in the ".MDT" file; programs from ".BIN"
// images only, converted from ".HEX" and ".OBJ" files first.
//
// TMdtIspFrame: the MDT10Pxx parts in their in-system mode: bit-reversed 5-bit
// commands, some with a data value, written to latches 0 and 1 between a fall
// and a rise of line 2; the option word from boxes whose layout the entry's
// "cfg=" picks; "len=" overrides the size.
//
// A window states its table, its texts and what its member table says it does
// differently.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QCheckBox;
class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class TRadioGroup;

// What both MDT frames share: the form (the button column, the option
// group, the Run group, the fields), releasing the chip and the block read of
// 32 words.
class TMdtFrame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TMdtFrame(QWidget* parent = nullptr);

  QGroupBox* GroupBox1 = nullptr;  // the option or configuration controls
  QGroupBox* GroupBox2 = nullptr;  // "Run Item"

  // VPP off, then VCC off; the levels stay set.
  void Release();

 protected:
  QPushButton* AddButton(const char* text);
  QCheckBox* AddOptionBox(const char* text);
  QCheckBox* AddRunBox(const char* text, bool ticked);
  // The Run button, below the Run boxes.
  QPushButton* AddRunButton(const char* text);
  // Queues the read of one word (two bytes into the reply).
  virtual void QueueWordRead() = 0;
  // Reads 32 words into dest (64 bytes, as the chip answers them); false
  // after a short reply (the operation has failed).
  bool ReadBlock64(unsigned char* dest);

  QGridLayout* Grid = nullptr;        // buttons | option controls | (window's) | Run
  QHBoxLayout* Fields = nullptr;      // Edit6, Edit7 and what a window adds
  QVBoxLayout* ConfigColumn = nullptr;

 private:
  QVBoxLayout* buttonColumn_ = nullptr;
  QVBoxLayout* runColumn_ = nullptr;
};

// --- the one-time-programmable windows ---------------------------------------------

struct MdtOtpRow {
  const char* Name = "";
  int VppPin = 0;  // also the reset line
  int VccPin = 0;  // 25: 18-pin wiring, 8: 28-pin wiring
  int GndPin = 0;
  int StrobePin = 0;
  int HalfPin = 0;
  int ReadPin = 0;
  int ClockPin = 0;
  int LastAddress = 0;  // words x 2 - 1
  std::uint32_t MaskLo = 0;
  std::uint32_t MaskHi = 0;
};

// Texts of the one-time-programmable windows; each sets its own.
struct MdtOtpTexts {
  QString programStart = "Programing...";
  QString configStart = "Write Config";
  QString objToBinDone = "OK!";
};

class TMdtOtpFrame : public TMdtFrame {
  Q_OBJECT
 public:
  explicit TMdtOtpFrame(QWidget* parent = nullptr);

  // --- published components ---------------------------------------------------
  QCheckBox* CheckBox1 = nullptr;  // "Sec"
  QCheckBox* CheckBox2 = nullptr;  // "WTD"
  QCheckBox* CheckBox3 = nullptr;  // "PED"
  TRadioGroup* RadioGroup1 = nullptr;  // "OSC Mode"
  QLineEdit* Edit1 = nullptr;      // the ID text
  QPushButton* Button2 = nullptr;  // "Run"
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;
  QCheckBox* CheckBoxConfig = nullptr;
  QPushButton* ReadToFile = nullptr;
  QPushButton* Blank = nullptr;
  QPushButton* Write = nullptr;
  QPushButton* Verify = nullptr;
  QPushButton* RdConfig = nullptr;
  QPushButton* WtConfig = nullptr;

  int ConfigWord = 0;

  virtual const MdtOtpRow& Row() const = 0;
  int LastAddress() const { return Row().LastAddress; }

  // --- building blocks (they only queue) ------------------------------------------
  void SetReadMode(bool read);
  void WriteLatch(int value);
  void QueueLatchRead();
  void ClockPulses(int n);
  void SelectArea(int value);
  virtual void ApplyVpp();
  virtual void ProgramPulse();
  void WriteWord(int v);
  void ReadWord();
  void EnterProgramMode();
  // EnterProgramMode, the area (1: configuration word), VPP, the mode.
  void OpenArea(bool configWord, bool reading);

  // The converter flow: 1 when the buffer file is a ".BIN" image, else 0
  // after the question, the conversion and the switch to the ".BIN" name.
  int ConvertToBin();

  void StartSession() override;

 public slots:
  void ReadToFileClick();
  void BlankClick();
  void WriteClick();
  void VerifyClick();
  void RdConfigClick();
  void WtConfigClick();
  void Button2Click();
  void Radio1Click();

 protected:
  virtual void InitDeviceTable() = 0;
  // The configuration word from the controls, and shown in them.
  virtual int ConfigFromControls() const = 0;
  virtual void ShowConfigControls(int word) = 0;
  void BuildConfigWord();
  void ShowConfigWord();
  void QueueWordRead() override { ReadWord(); }
  // The words of a 64-byte reply, second x 128 + first.
  static int ReplyWord(const unsigned char* reply, int k) { return reply[2 * k + 1] * 128 + reply[2 * k]; }
  // A stop that did not program: Run ends here and counts nothing.
  void StopUnprogrammed();

  MdtOtpTexts Texts;
  // Chip-swap wait and repeat for the rows whose GND pin is 10 (28-pin rows);
  // false: one pass.
  bool AutoRunBy28PinRows = true;

  long long ProgressMax() const override { return LastAddress(); }
  int ContactGndPin() const override { return Row().GndPin; }
  std::uint64_t ContactMask() const override;
  std::vector<FormatText> FormatTexts() const override;
  void AfterBitstreamReload() override {}
  const char* OptionFileExtension() const override { return ".MDT"; }

};

template <int Rows>
class TMdtOtpTableFrame : public TMdtOtpFrame {
 public:
  using TMdtOtpFrame::TMdtOtpFrame;
  DeviceTable<MdtOtpRow, Rows> Devices;
  const MdtOtpRow& Row() const override { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index) && Devices[index].LastAddress > 0; }
  int DeviceRowCount() const override { return Rows; }
  std::string DeviceRowName(int row) const override { return std::string(family::RowName(Devices[row])); }
};

// The configuration fields shared by both windows: "OSC Mode" bits 3-0 (" LP"
// 9, " XT" 6, " HS" 5, " RC" 10), "WTD" 9-8 and "PED" 11-10 (ticked 2, else
// 1), "Sec" 13-12 (ticked 1, else 2).
inline constexpr int kMdtOscValues[] = {9, 6, 5, 10};
// The item whose value the field holds, -1 for none.
int MdtItemOf(const int* values, int count, int field);

// --- the in-system windows ----------------------------------------------------------

struct MdtIspRow {
  const char* Name = "";
  int VppPin = 0;
  int VccPin = 0;
  int GndPin = 0;
  int LastAddress = 0;  // words x 2 - 1; "len=" replaces it
  std::uint32_t MaskLo = 0;
  std::uint32_t MaskHi = 0;
  const char* Bitstream = "";
};

// One option-box layout: the oscillator group shown, the five captions ("-":
// the box is disabled).
struct MdtBoxLayout {
  bool oscillator = true;
  const char* captions[5] = {};
};

struct MdtIspTexts {
  const char* optionShown = "Option = %04x";  // printf format of BuildOptionWord
  QString notBlank = "Not a blank chip!";
  QString runDone = "Complete";
};

class TMdtIspFrame : public TMdtFrame {
  Q_OBJECT
 public:
  // The oscillator group's title, items (the first four are LF, XT, HF, RC)
  // and the item at design.
  TMdtIspFrame(const QString& oscTitle, const QStringList& oscItems, int oscIndex, QWidget* parent = nullptr);

  TRadioGroup* RadioGroup1 = nullptr;  // the oscillator
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QPushButton* Button1 = nullptr;  // "Run"
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;
  QCheckBox* CheckBoxOp = nullptr;
  QPushButton* Read1 = nullptr;
  QPushButton* Blank = nullptr;
  QPushButton* Write = nullptr;
  QPushButton* Verify = nullptr;
  QPushButton* WrOption = nullptr;
  QPushButton* Button2 = nullptr;  // "Read Opt"

  // The chosen row ("len=" applied).
  const MdtIspRow& Row() const { return row_; }
  int LastAddress() const { return row_.LastAddress; }

  // --- the command protocol (it only queues) --------------------------------------
  void SendCommandData(int cmd, int data);
  void SendCommand(int cmd);
  void SelectArea(int area);
  void ReadOneWord();
  void ProgramOneWord(int v);
  static int JoinReplyWord(int first, int second) { return ((second & 0xFE) << 6) | (first >> 1); }
  // 1 to go on; 0 after a refused contact check or a supply fault.
  virtual int EnterProgramMode();
  int BuildOptionWord();
  void ShowOptionWord(int w);

  void StartSession() override;

 public slots:
  void ReadRom();
  void BlankClick();
  void WriteClick();
  void VerifyClick();
  void WrOptionClick();
  void Button2Click();
  void Button1Click();

 protected:
  // What the window states.
  virtual std::vector<MdtIspRow> Rows() const = 0;
  virtual std::vector<MdtBoxLayout> Layouts() const = 0;
  // The option word from the boxes (the oscillator is the frame's).
  virtual int OptionBits() const = 0;
  virtual void ShowOptionBits(int w) = 0;
  // The placement picture of a row: first socket row, pin count, pin-1 side;
  // pin count 0: none.
  struct Placement {
    int firstRow = 0, pins = 0, side = 0;
  };
  virtual Placement PlacementOf(int row) const = 0;
  int ZeroWaitsPerCommand = 4;
  // The 8-pin wiring: the supplies enabled after VCC is taken off, no wait
  // after the reset line rises.
  bool EightPinEntry = false;
  MdtIspTexts Texts;

  void QueueWordRead() override { ReadOneWord(); }
  // The boxes that take part: enabled and shown.
  static bool On(const QCheckBox* box);

  bool DeviceRowFilled(int index) const override;
  int DeviceRowCount() const override { return static_cast<int>(Rows().size()); }
  std::string DeviceRowName(int row) const override;
  long long ProgressMax() const override { return LastAddress(); }
  int ContactGndPin() const override { return row_.GndPin; }
  std::uint64_t ContactMask() const override { return (std::uint64_t{row_.MaskHi} << 32) | row_.MaskLo; }
  std::vector<FormatText> FormatTexts() const override;
  void AfterBitstreamReload() override;

 private:
  MdtIspRow row_;
};

// The file check of both in-system windows: 1 for a ".BIN" or ".MHX" image;
// else 0, after the conversion question (".HEX", ".OBJ") and, on Yes, the
// conversion and the switch to the ".BIN" name, or a message for any other
// file. Messages go to the window's message edit.
int MdtCheckFileFormat(TFamilyWindow& window);
// Whether the path is refused for the converters (never, on Linux).
bool CheckShortPathName(const std::string& path);
inline constexpr const char* kMdtNotAnImageText = "Not a .BIN or .MHX file: nothing programmed!";
