#pragma once
// The frame of the EM78 one-time-programmable windows: 13-bit program words
// (word w at buffer bytes 2w, bits 7-0, and 2w + 1, bits 12-8), read 32 words
// to a 64-byte reply, programmed one word per pulse with a flush every 128
// words; the serial word protocol on line register 0x1D; the operation
// skeletons (Read, Blank, Program, Verify), the configuration word read and
// write, the ".CDS" question, the ".EMC" option file and Run.
//
// A window states its device table, its texts, how it powers the chip and
// opens an area (Open), and whatever word protocol or configuration editing it
// does differently.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "families/kit/ConfigBinding.h"
#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class TRadioGroup;
class QTableWidget;
class QLabel;

// The device row of the EM78 windows.
struct Em78Row {
  const char* Name = "";
  int VppPin = 0;
  int VccPin = 0;  // 8 also means one more address step when an area opens (28-pin parts)
  int GndPin = 0;
  int LastAddress = 0;  // 2 x words - 1
  std::uint32_t MaskLo = 0;  // contact mask, socket pin p = bit p - 1
  std::uint32_t MaskHi = 0;
};

// Texts of the frame's operations; each window sets its own.
struct Em78Texts {
  QString readStart = "Read...";
  QString blankStart = "Blank...";
  QString programStart = "Programing...";
  QString verifyStart = "Verify...";
  QString configNotBlank = "Config error!";
  QString codeNotBlank = "Blank error!";
  QString verifyError = "Error!";
  QString done = "OK";
  QString cdsQuestion = "Not a *.CDS file,\nContinue?\n";
  QString runDone = "Achieved!";
  QString noBuffer = QString::fromUtf8("必须打开文件才能执行写操作！");
};

class TEm78Frame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TEm78Frame(QWidget* parent = nullptr);

  // --- published components -------------------------------------------------
  QLineEdit* Edit1 = nullptr;  // on the form, unused
  QPushButton* ReadToFile = nullptr;
  QPushButton* Blank = nullptr;
  QPushButton* Write = nullptr;
  QPushButton* Verify = nullptr;
  QPushButton* RdConfig = nullptr;
  QPushButton* WtConfig = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // the configuration controls
  QGroupBox* GroupBox2 = nullptr;  // Run
  QPushButton* Button2 = nullptr;  // "Run"
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;
  QCheckBox* CheckBoxConfig = nullptr;

  int ConfigWord = 0;

  // --- the chosen row --------------------------------------------------------
  virtual const Em78Row& Row() const = 0;
  int LastAddress() const { return Row().LastAddress; }

  // --- the word protocol: the serial one on register 0x1D by default ----------
  virtual void NextAddress();
  virtual void WriteWord(int w);
  virtual void ReadWord();
  // 32 x ReadWord and the reply, turned into the buffer's layout at dest (64
  // bytes); false after a short reply (the operation has failed).
  bool ReadBlock(unsigned char* dest);
  using TFamilyWindow::ReadBlock;

  // --- the chip ----------------------------------------------------------------
  // Powers the chip and opens the configuration area or program memory.
  virtual void Open(bool configArea) = 0;
  // VPP off, then VCC off; the levels stay set.
  void Release();
  // 1 to go on; 0 when the buffer's file is no ".CDS" file and the user
  // answered No (the Run pass is refused: it ends and counts nothing).
  int CheckCdsExtension();

 public slots:
  virtual void ReadToFileClick();
  virtual void BlankClick();
  virtual void WriteClick();
  virtual void VerifyClick();
  virtual void RdConfigClick() = 0;
  virtual void WtConfigClick() = 0;
  void Button2Click();
  // Run from outside: no control calls it.
  void AutoClick();
  // The option controls' handlers (some windows name them on no control).
  void WdtClick() { BuildConfigWord(); }
  void RadioGroup1Exit() { BuildConfigWord(); }
  void RadioGroup2Click() { BuildConfigWord(); }
  void CheckSecClick() { BuildConfigWord(); }
  void CheckWtdClick() { BuildConfigWord(); }
  void CheckHLPClick() { BuildConfigWord(); }

 protected:
  // The lines of a read and of a write after an area was opened.
  virtual void ReadLines();
  virtual void WriteLines();
  // The area opened for programming; false after a supply fault.
  virtual bool OpenForProgram();
  // Everything Verify does before the program-memory reads; false after a
  // short reply (the operation has failed).
  virtual bool OpenForVerify();
  // After Verify, whatever way it ended.
  virtual void AfterVerify() {}
  // Turns a reply of `words` words into the buffer's layout, in place.
  virtual void ToBufferLayout(unsigned char* block, int words);
  // Reads `count` words (at most 32) of the configuration area: open, the
  // read lines, the reads, the reply, release. Words in `words` as the reply
  // gives them (high part, then low).
  bool ReadConfigWords(int count, int* words);
  // The words of the configuration area written in one opening: open, the
  // write lines, a pulse per word, release.
  void WriteConfigWords(const std::vector<int>& words);

  // The start: the table, the programmer, the row, the bitstream.
  bool AcceptStart(const char* bitstream);
  // The buffer window opened (a new one when none is), its extent the row's.
  void ShowBufferExtent();

  // The configuration word and the option controls bound to its bits
  // (Config): built with every unbound bit 1, shown in the controls.
  ConfigBinding Config;
  // The word the controls show, as BuildConfigWord builds it.
  virtual int ControlsWord() const { return static_cast<int>(Config.Word(0x1FFF)); }
  virtual void BuildConfigWord();
  virtual void ShowConfigWord();
  // After the binding showed a word (an item no value names).
  virtual void ConfigWordShown() {}
  // Reads program memory in blocks after an opening and checks each word
  // (its two buffer-layout bytes and its buffer index); the first that is not
  // good fails the operation with failText. True when all were good.
  bool CheckProgramMemory(const std::function<bool(const unsigned char*, int)>& good, const QString& failText);

  // Controls of a window's constructor.
  QPushButton* AddButton(const QString& text);
  QCheckBox* AddRunBox(const QString& text, bool checked);
  void AddRunBoxes(const char* program, bool verifyTicked);

  // What the window states.
  Em78Texts Texts;
  bool ChecksContacts = false;         // a contact check opens every operation
  bool PeeksConfigFirst = true;        // Read and Verify read the configuration word first
  bool ProgramNeedsBufferWindow = true;
  PassOpener RunOpener = PassOpener::None;
  CountRule RunCount = CountRule::EachGoodPass;

  // The ".EMC" file beside the buffer's file: ConfigWord as two raw bytes,
  // shown when read.
  const char* OptionFileExtension() const override { return ".EMC"; }
  optfile::Mode OptionFileMode() const override { return optfile::Mode::Binary; }
  // Reads the option file at the end of a window's constructor, over the
  // word the controls show: a window that finds no file (or an empty one)
  // writes at its close what it showed.
  void LoadOptions();
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;

  long long ProgressMax() const override { return LastAddress(); }
  std::vector<FormatText> FormatTexts() const override;
  int ContactGndPin() const override { return Row().GndPin; }
  std::uint64_t ContactMask() const override { return (std::uint64_t{Row().MaskHi} << 32) | Row().MaskLo; }

  QVBoxLayout* ButtonColumn = nullptr;
  QVBoxLayout* ConfigColumn = nullptr;
  QVBoxLayout* RunColumn = nullptr;
  QHBoxLayout* FieldRow = nullptr;
};

// A window whose device table has a fixed number of rows.
template <int Rows>
class TEm78TableFrame : public TEm78Frame {
 public:
  using TEm78Frame::TEm78Frame;
  DeviceTable<Em78Row, Rows> Devices;
  const Em78Row& Row() const override { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index) && Devices[index].LastAddress > 0; }
  int DeviceRowCount() const override { return Rows; }
  std::string DeviceRowName(int row) const override { return std::string(family::RowName(Devices[row])); }
};

// The serial windows with option controls (EM78P156 and EM78P447): the chip
// powered by EnterProgramMode, the area opened by EnterArea, the word kept in
// the ".EMC" file, Verify at the chosen level.
class TEm78SerialFrame : public TEm78TableFrame<8> {
  Q_OBJECT
 public:
  explicit TEm78SerialFrame(QWidget* parent = nullptr);

  QComboBox* VeriyVolt = nullptr;
  // The option controls both windows have (the window binds its oscillator
  // choice and its own bits beside them).
  TRadioGroup* RadioGroup1 = nullptr;  // oscillator
  TRadioGroup* RadioGroup2 = nullptr;  // "CLKS"
  TRadioGroup* RadioGroup3 = nullptr;  // "HLF"
  QCheckBox* CheckSec = nullptr;
  QCheckBox* CheckWtd = nullptr;
  QCheckBox* CheckHLP = nullptr;

  void EnterProgramMode();
  void EnterArea(bool configArea);
  void Open(bool configArea) override;
  // The VCC level of the verify choice: "Verify3.3V" 3300, "Verify2.5V" 2500, else 5000.
  int VerifyVcc() const;

 public slots:
  void RdConfigClick() override;
  void WtConfigClick() override;

 protected:
  bool OpenForProgram() override;
  bool OpenForVerify() override;
  void AfterVerify() override;
  // Starts the window on its bitstream; the name in Edit7 from `nameFrom` on.
  void StartOn(const char* bitstream, int nameFrom);
  QString ConfigStartText = "Config";

  void AddOptionControls(const QString& oscTitle, const QStringList& oscItems, int oscIndex, const QString& lowPower);
  // Binds the controls: the window has bound its own before.
  void BindCommonBits();
};

// The windows with a configuration-bit grid (EM78P153, EM78P458): row r of
// the grid is bit r of ConfigWord; a contact check opens every operation; the
// chip powered and the area opened by EnterProgramMode(configArea); the
// supply levels set by the start; Run with auto-run.
class TEm78GridFrame : public TEm78TableFrame<3> {
  Q_OBJECT
 public:
  TEm78GridFrame(const std::vector<const char*>& bitNames, QWidget* parent = nullptr);

  QTableWidget* StringGrid1 = nullptr;
  QLabel* Label1 = nullptr;  // "Config"
  QLabel* Label2 = nullptr;  // "ID"

  virtual void EnterProgramMode(bool configArea) = 0;
  void Open(bool configArea) override { EnterProgramMode(configArea); }
  int GridRows() const;
  // The word the grid shows (row r in bit r), and a word shown in it.
  unsigned GridWord() const;
  void ShowWordInGrid(unsigned word);

 public slots:
  void StringGrid1Click(int row, int column);

 protected:
  // ConfigWord from the grid (row r in bit r); the window shows it.
  int ControlsWord() const override { return static_cast<int>(GridWord()); }
  void BuildConfigWord() override;
  virtual void ShowBuiltWord() = 0;
  // The start: row, bitstream, the picture (none: nullptr), buffer, word,
  // the levels and the ground pin.
  void StartOn(const char* bitstream, const char* picture);
  void AfterBitstreamReload() override;
  int VccLevel = 5000;
};

// The ".EMC" file: ConfigWord, high byte first.
std::string EncodeEmc(int configWord);
// The word the file gives over `current`: a byte it does not hold keeps its value.
int DecodeEmc(const std::string& bytes, int current);
