#pragma once
// The frame of the serial PIC windows: 14-bit words framed in 16 bits, 6-bit
// commands in the plain or the 0xF0 form, the program image (word i at bytes
// 2i and 2i + 1, the high byte masked to six bits), the configuration area kept
// outside the buffer (UserId at 0x2000-0x2003, ConfigWord at 0x2007), the data
// EEPROM image at 0x4200, the operation skeleton, the block loops, the
// configuration read and write, the device-ID check, the data-EEPROM read and
// write, the configuration controls, Run, and the ".CON" option file.
//
// A window states its device table, its controls and texts, its command form,
// its ProgramWord and whatever sequence it does differently.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"
#include <array>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TRadioGroup;

// The device row of the serial PIC windows.
struct PicDeviceRow {
  const char* Name = "";
  int VppPin = 0;
  int VccPin = 0;  // also names the package: 32 DIP40, 26 DIP28, 25 DIP18
  int GndPin = 0;
  int CodeLast = 0;  // 2 x words - 1
  int EeLast = 0;    // EEPROM bytes - 1 (windows with data EEPROM)
  std::uint32_t MaskLo = 0;  // contact mask, socket pin p = bit p - 1
  std::uint32_t MaskHi = 0;
  char Variant = 0;
  int WriteWaits = 0;  // 1 ms waits after each program word (catalogue windows)
};

// A row a device-list entry may name: a device with a program memory (a row
// that carries only a name is none).
template <typename Table>
bool IsPicDevice(const Table& table, int index) {
  return table.IsDevice(index) && table[index].CodeLast > 0;
}

// The rows of the 16F87x and 16F7x tables: the same 28- and 40-pin parts,
// pins, masks and sizes under each window's names; EEPROM extents where the
// parts have data EEPROM.
std::array<PicDeviceRow, 9> PicDip28And40Rows(const std::array<const char*, 9>& names, bool eeprom);

// The bytes a window sends for each serial command.
struct PicCommandForm {
  std::uint8_t LoadConfiguration, LoadProgram, LoadData, ReadProgram, ReadData, Increment;
};
extern const PicCommandForm PicPlainForm;
extern const PicCommandForm PicF0Form;

// Queue the serial PIC packets.
void IcspCommand(int command);
void IcspReadWord(int command);
void IcspLoadWord(int command, int word);
// Routes the serial lines to the chip; queued, right after the VPP pin.
void EnablePicIcsp();

// Texts of the frame's operations; each window sets its own.
struct PicTexts {
  QString notConnected = "Error!!!";
  QString blankStart = "Blank...";
  QString configNotBlank = "CONFIG error!";
  QString codeNotBlank = "Blank error!";
  QString blankDone = "OK";
  QString readStart = "Read...";
  QString readDone = "OK";
  QString programStart = "Programing...";
  QString programDone = "OK";
  QString verifyStart = "Verify...";
  QString verifyError = "Error!";
  QString verifyDone = "OK";
  QString eraseStart = "Erase...";
  QString eraseDone = "OK";
  QString configStart;  // empty: no text before the configuration write
  QString configDone;   // empty: "Config = %04x" stays
  QString configReadStart;  // empty: no text before the configuration read (12-bit windows)
  QString eeReadStart = "Read...";
  QString eeReadDone = "OK,Data buffer at 4200h";
  QString eeWriteStart = "Programing...";
  QString eeWriteError = "Error!!!";
  QString eeWriteDone = "OK";
  QString idQuestion = "Type error!\nContinue?";
  QString noBufferProgram = QString::fromUtf8("必须打开文件才能执行写操作！");
  QString noBufferData = QString::fromUtf8("必须打开文件才能执行写操作！");
  QString runDone = "Achieved!";
};

class TPicFrame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TPicFrame(QWidget* parent = nullptr);

  // --- published components -------------------------------------------------
  QLineEdit* Edit1 = nullptr;  // user ID
  QLineEdit* Edit2 = nullptr;  // "MFG" (device ID), where present
  QLabel* Label1 = nullptr;    // "ID"
  QLabel* Label2 = nullptr;    // "MFG"
  QLabel* Package = nullptr;
  QPushButton* ReadToFile = nullptr;  // "Read"
  QPushButton* Blank = nullptr;
  QPushButton* Write = nullptr;       // "Program"
  QPushButton* Verify = nullptr;
  QPushButton* RdConfig = nullptr;    // "Read CFG"
  QPushButton* WtConfig = nullptr;    // "Config"
  QPushButton* Erase = nullptr;       // where present
  QPushButton* RdData = nullptr;
  QPushButton* WrData = nullptr;
  QGroupBox* GroupBox1 = nullptr;     // "Config"
  QCheckBox* CheckBox1 = nullptr;     // "Sec"
  QCheckBox* CheckBox2 = nullptr;     // "WTD"
  QCheckBox* CheckBox3 = nullptr;     // "PWRT3" / "PWRTE"
  QCheckBox* CheckBox4 = nullptr;     // further configuration boxes, where present
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;  // "Osc mode"
  TRadioGroup* RadioGroup2 = nullptr;  // erase mode or programming speed, where present
  TRadioGroup* Speed = nullptr;        // where present
  QComboBox* VeriyVolt = nullptr;      // where present
  QGroupBox* GroupBox2 = nullptr;      // "Run Item"
  QPushButton* Button1 = nullptr;      // "Run"
  QCheckBox* CheckBoxErase = nullptr;
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;
  QCheckBox* CheckBoxrWrData = nullptr;
  QCheckBox* CheckBoxConfig = nullptr;

  // --- the configuration area, kept outside the buffer -----------------------
  int UserId = 0xFFFF;
  int ConfigWord = 0x3FFF;

  // --- the chosen row --------------------------------------------------------
  virtual const PicDeviceRow& Row() const = 0;
  int CodeLast() const { return Row().CodeLast; }

  // --- frame roles ---------------------------------------------------------
  virtual void InitDeviceTable() = 0;
  virtual void ProgramWord(int word) = 0;
  virtual void EnterProgramMode();
  // The device-ID check; withContact opens it with the contact check.
  int CheckSignature(bool withContact);
  // Shows ConfigWord in the configuration controls and UserId in Edit1; the
  // controls' handlers do not rebuild the word meanwhile.
  void ConfigWordToBoxes();
  // Builds ConfigWord from the controls ("Config = %04x") and UserId from
  // Edit1; false (message, OpAbort) when Edit1 holds no hex number.
  bool BoxesToConfigWord();

 public slots:
  virtual void ReadToFileClick();
  virtual void BlankClick();
  virtual void WriteClick();
  virtual void VerifyClick();
  virtual void EraseClick() {}
  virtual void RdConfigClick();
  virtual void WtConfigClick();
  virtual void RdDataClick();
  virtual void WrDataClick();
  void Button1Click();
  void Radio1Click();
  void GB1Click();
  void OnActivate() {}

 protected:
  // What each operation opens with; a false result ends the handler.
  enum class PicOp { Blank, Program, Erase, ReadCfg, Config, Read, Verify, ReadData, WriteData, Run };
  virtual bool Guard(PicOp op);
  // The configuration word from the controls (bits the window's table gives).
  virtual int BuildConfigWord() const = 0;
  // Sets or clears bits of word by a box; a disabled box leaves them as they are.
  static void PutConfigBits(int& word, const QCheckBox* box, int bits, bool setWhenChecked);
  // Sets the configuration controls from a word (the window's table).
  virtual void ShowConfigWord(int word) = 0;
  // After BoxesToConfigWord built ConfigWord (a label that shows it).
  virtual void ConfigWordBuilt() {}
  // The message that shows the word built from the controls.
  virtual QString ConfigWordText() const;

  // Skeleton steps 3 to 5: program mode, VPP pin, the serial lines, and the
  // supply check when asked; false after a supply fault.
  bool PowerUp(bool supplyCheck);
  void PowerDown();
  // n read-and-increment pairs with the read command, then the reply into dest
  // (2n bytes); false after a short reply.
  bool ReadWords(int n, int readCommand, unsigned char* dest);
  // Masks the high byte of every program word in the buffer to six bits.
  void MaskImage();
  // The configuration area: Load Configuration with loadWord, eight reads;
  // fills UserId, ReadIdBytes and ConfigWord and returns the reply word at
  // 0x2006. False after a supply fault or a short reply.
  bool ReadConfigArea(int loadWord, bool supplyCheck);
  // The eight words of the configuration write, after Load Configuration.
  void WriteConfigArea();
  // Reads locations 0..EeLast in blocks of 32 into dest.
  bool ReadEeprom(unsigned char* dest);
  // One data-EEPROM location of the EEPROM write, with its flush.
  virtual void EeWriteLocation(int value);
  // The VCC level of the verify-voltage choice; 5000 without the choice.
  int VerifyVcc() const;
  // "%04x" of the low 16 bits of the buffer sum into Edit1.
  void ShowDefaultUserId();
  // Loads the bitstream and keeps it as the window's own (reloaded by an
  // operation after another window loaded another).
  void LoadOwnBitstream(const char* name);
  // Loads the package's bitstream and shows its label, by the row's VCC pin.
  void ChoosePackage(const char* const labels[3], const char* const bitstreams[3]);
  // False when there is a buffer window; else the text in a box, true.
  bool NeedsBufferWindow(const QString& text);
  // The serial lines on, in the windows whose bitstream has the switch.
  void SerialLinesOn();

  // Erase by modes ("Code", "Data", "Code+Data", "Code+Data+Config" in
  // RadioGroup2): program mode, then the window's erase methods; a supply
  // fault in one of them ends the erase with its message and OpAbort set.
  void EraseByMode();
  // By the set-up pair: program memory, data memory, everything from 0x2007.
  virtual bool EraseProgram();
  virtual bool EraseData();
  virtual bool EraseAll();
  // Whether EraseData and EraseAll check the supply before they erase.
  bool EraseSupplyChecks = true;
  // One erase by the set-up pair, each a full power-up: the load that names
  // the area (or Load Configuration and seven increments to 0x2007), then
  // 1, 7, 8, a 10 ms wait, 1, 7. False after a supply fault.
  bool EraseBySetupPair(int loadCommand, bool toConfigWord, bool supplyCheck);
  // The bulk erase's power-up: program mode, VCC once more, VPP, the serial
  // lines, the supply check; false after a supply fault.
  bool BulkErasePowerUp();
  // The 0xF0-form bulk erase of program memory (0xF9, a load of 0x3FFF,
  // 0xF8, 300 ms) after that power-up; power-down and the erase text.
  bool BulkEraseF0();
  bool EraseEndsVccOff = false;
  void OpenBuffer();

  // Start helpers: fills the table, then accepts the programmer and the row.
  bool AcceptStart();
  // The buffer window's view up to lastAddress, redrawn.
  void ShowBufferExtent(int lastAddress);
  void ShowDeviceName();

  // --- helpers for a window's constructor -------------------------------------
  // Erase, data EEPROM read and write buttons, connected to their handlers.
  void AddEraseButton();
  void AddDataButtons(const QString& readText, const QString& writeText);
  // The boxes of the flash parts with data EEPROM: "Sec", "WTD", "PWRT3",
  // "BODEN", "LVP", "CPD" (WTD, BODEN and LVP ticked).
  void AddFlashConfigBoxes();
  // The erase modes in RadioGroup2, on the last ("Code+Data+Config").
  void AddEraseModes(const QString& title, const char* lastItem = "Code+Data+Config");
  // The oscillator group, RadioGroup1, on "XT"; its clicks rebuild the word.
  void AddOscGroup(const QString& title, const QStringList& items);
  // The Run boxes in Run order (Erase, Blank, Program, Verify, data write,
  // Config); a null text leaves the step out.
  void AddRunBoxes(const char* erase, const char* blank, const char* program, const char* verify,
                   const char* writeData, const char* config);
  QCheckBox* AddConfigBox(const QString& text, bool checked);
  TRadioGroup* AddRadioGroup(const QString& title, const QStringList& items, int index);
  QCheckBox* AddRunBox(const QString& text);
  QPushButton* AddButton(const QString& text);
  void AddVerifyVolt(const QStringList& items, const QString& text);
  void AddDeviceIdField();
  // The ".CON" file in its character form: "Sec", "WTD", "PWRT3", the
  // oscillator index and the first four characters of the user ID (written,
  // not read back).
  const char* OptionFileExtension() const override { return ".CON"; }
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;

  long long ProgressMax() const override { return CodeLast(); }
  int ContactGndPin() const override { return Row().GndPin; }
  std::uint64_t ContactMask() const override;

  // What the window states.
  PicCommandForm Form = PicPlainForm;
  PicTexts Texts;
  bool WaitBeforeStart = false;    // a 0x1B wait before 0x34
  bool EntrySelectsGnd = true;     // program mode selects the GND pin (else the start did)
  bool SendsIcsp = true;           // the bitstream routes the serial lines by EnablePicIcsp
  bool PowerUpSelectsVpp = true;   // the skeleton's power-up selects VPP and the serial lines
                                   // (else program mode did)
  int BlankConfigMask = 0x3FFF;    // bits of 0x2007 the blank check wants set
  bool BlankRecheckSupply = true;  // the code half of Blank checks the supply again
  bool ChecksSkipLastWord = false; // Blank and Verify leave the calibration word out
  bool ProgramSkipsLastWord = false;  // Program leaves the calibration word as the chip has it
  int WordsPerRead = 32;
  int ConfigLoadWord = 0x00FF;     // data word of Load Configuration before the reads
  int ConfigAreaWords = 8;         // words the configuration read takes from 0x2000
  unsigned char ConfigArea[32] = {};  // the last configuration read, two bytes a word
  int DeviceIdMask = 0x3FE0;       // the device-ID word as Edit2 shows it
  QString ConfigShownFormat = "Config = %04x";  // the word built from the controls
  bool VerifyAtChosenVolt = true;  // Verify runs at the VeriyVolt level (where present)
  bool VerifyRestoresVcc = false;  // 5000 mV after every Verify
  bool BlankSupplyCheck = true;
  bool ReadSupplyCheck = true;
  bool VerifySupplyCheck = true;
  bool ProgramSupplyCheck = true;
  bool ProgramChecksBufferWindow = false;
  bool ProgramVppOffFirst = true;
  bool ProgramEndsVccOff = true;
  int ProgramFlushMask = 15;       // ShowProgress and flush when (i & mask) == 0
  bool ReadMovesViewFromEeprom = true;
  bool EeWriteChecksBufferWindow = false;
  bool ConfigTextBeforeGuard = false;
  std::uint64_t FixedContactMask = 0;  // 0: the row's mask
  // Run: one pass, or auto-run passes each opened by the chip-swap wait.
  bool AutoRunLoop = false;
  // Whether a failing Erase step ends the Run pass (false: its result is not tested).
  bool EraseStepStops = true;
  // Runs once before the first step of Run; false ends Run, nothing counted.
  virtual bool RunPrelude() { return true; }
  // What opens each auto-run pass (AutoRunLoop windows).
  virtual PassOpener RunOpener() const { return PassOpener::WaitBeforeEachPass; }
  // Runs at the start of every pass, after the opener; false ends Run.
  virtual bool PassPrelude() { return true; }
  // The supply levels the start sets, set again when the bitstream is reloaded.
  int VppLevel = 12500;
  void AfterBitstreamReload() override;

  QVBoxLayout* ButtonColumn = nullptr;
  QVBoxLayout* ConfigColumn = nullptr;
  QVBoxLayout* RunColumn = nullptr;
  QVBoxLayout* OptionColumn = nullptr;
  bool showingWord_ = false;  // ConfigWordToBoxes sets the controls

};

// A window whose device table has a fixed number of rows.
template <int Rows, class Base = TPicFrame>
class TPicTableFrame : public Base {
 public:
  using Base::Base;
  DeviceTable<PicDeviceRow, Rows> Devices;
  const PicDeviceRow& Row() const override { return Devices[this->CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return IsPicDevice(Devices, index); }
  int DeviceRowCount() const override { return Rows; }
  std::string DeviceRowName(int row) const override { return std::string(family::RowName(Devices[row])); }
};
