#pragma once
// The frame of the PIC18 windows (TP18fxx2, TP18f2xxx4xxx, TP18cxxx): the
// PIC18 command layer (4-bit commands with 16-bit operands, table reads and
// writes through the chip's table pointer, the programming hold), the window
// built around it (the 9 x 17 configuration grid, the ID text, the data
// EEPROM image, the device-ID check), the catalogue start and the ".c48"
// option file of the sixteen configuration bytes.
//
// A window states its timing and texts as data and the sequences it does
// differently (the flash windows' Program and Erase, the OTP window's pulse).
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "families/pic/catalogue/PicCatalogue.h"
#include "protocol/Pic18Bytes.h"

class QLabel;
class QTableWidget;

// A package row of the PIC18 windows.
struct Pic18Package {
  int Code = 0;
  const char* Picture = nullptr;    // placement picture shown first; nullptr: none
  const char* Bitstream = nullptr;  // nullptr: none (the window says what it loads instead)
  int VppPin = 0, VccPin = 0, GndPin = 0;
  std::uint32_t MaskLo = 0, MaskHi = 0;
  const char* Box = nullptr;        // a message box shown before the bitstream; nullptr: none
  bool SetsPins = true;
};

// The PIC18Fxx2 packages (PLCC44, QFP44, DIP40, DIP28, the 18F2331 DIP28 and
// DIP18), which the PIC18F2xxx/4xxx window shares.
const std::vector<Pic18Package>& Pic18FlashPackages();

// Texts of the frame's operations; each window sets its own.
struct Pic18Texts {
  QString blankStart = "Blank...";
  QString notBlank = "Not blank!";
  QString readStart = "Read...";
  QString verifyStart = "Verify...";
  QString verifyError = "Error!";
  QString programStart = "Programming...";
  QString done = "OK";
  QString eraseDone = "Erase OK";
  QString configStart = "Config...";
  QString eeReadStart = "Read data(EEPROM)...";
  QString eeWriteStart = "Write data(EEPROM)...";
  QString idQuestion = "Typr Error!\nContinue?";
};

class TPic18Frame : public TPicCatalogueFrame {
  Q_OBJECT
 public:
  explicit TPic18Frame(const char* formName, QWidget* parent = nullptr);

  QTableWidget* StringGrid1 = nullptr;
  QPushButton* ID = nullptr;  // "Device ID", where present

  // Configuration bytes 0x300000-0x30000F in 0..15, ID bytes 0x200000-7 in
  // 16..23; the rest is what Read CFG's reply brought.
  std::array<unsigned char, 64> ConfigBytes{};
  // Where the EEPROM image starts in DataBuffer.
  int EeImageBase = 0x4200;

  // --- the command layer (queues only) --------------------------------------
  void SetLine(int line);
  void ClearLine(int line);
  void Pic18Command(int command, int operand);
  void Core(int word) { Pic18Command(Pic18::CoreInstruction, word); }
  void Pic18ReadByte(int command);
  // The six core instructions that load the table pointer.
  void LoadTablePointer(int address);
  // Set line 3, then the table pointer.
  void SetTablePointer(int address);
  // The programming hold after a command 15 (the OTP window's program pulse).
  void Pic18ProgramHold();
  void ReleaseChip();
  void EnterProgramMode() override;

  // --- grid ------------------------------------------------------------------
  void ConfigToGrid();
  void GridToConfig();

  void InitDeviceTable() override;
  void ProgramWord(int) override {}

 public slots:
  void ReadToFileClick() override;
  void BlankClick() override;
  void VerifyClick() override;
  void RdConfigClick() override;
  void WtConfigClick() override;
  void RdDataClick() override;
  void WrDataClick() override;
  void IDClick();
  void StringGrid1Click(int row, int column);

 protected:
  // Timing and forms the windows state.
  int CommandWaits = 1;           // 0x00 bytes after each command's clock rise
  int ReadWaits = 1;              // 0x00 bytes before each read's sample
  bool PulseForm = false;         // the OTP program pulse instead of the hold
  bool PowerUpSettles = false;    // a 100 ms wait after VPP at power-up
  bool IdReadChecksContact = false;
  bool Accepts060C = false;       // a chip reading 0x06, 0x0C passes the ID check
  bool EeReadExtraNop = false;    // a NOP after each EEPROM byte moved to TABLAT
  bool ConfigGoto = true;         // Config's GOTO 0x100000 and first table pointer
  bool ConfigWaits = false;       // Config's 10 ms after each hold, and a flush per pair
  bool EeWriteUnlock = true;      // the EECON2 unlock and one reply per EEPROM byte
  bool ReadsIdText = true;        // Read CFG reads the ID bytes into Edit1
  Pic18Texts T;
  const char* FormName;

  // The device-ID read (into ReadIdBytes) with its message; false after a
  // supply fault or a short reply.
  bool ReadDeviceId();
  // The ID check; 1 proceed, 0 stop (OpAbort set by the refusal).
  int CheckSignature();
  // The guard of each operation (the contact check, the ID check or both).
  bool Guard(PicOp op) override;
  // 64 table reads and their reply; false after a short reply.
  bool ReadCodeBlock(unsigned char* dest);
  // Blank (compare null) or Verify (compare with the buffer) over program memory.
  void CheckCode(const unsigned char* expected);
  // Writes the eight ID bytes from Edit1; false after a supply fault.
  bool Pic18WriteUserId();
  // Flash Config (one byte a hold, 0x300000-0x30000D).
  void WriteConfigBytes();
  // The 16-bit word at buffer offset x.
  static int BufferWord(int x);

  // The catalogue start: the row from "fla=", "ee=" (readsEeprom), "dly=", the
  // package, the EEPROM image and the levels. False: the start was refused.
  bool StartPic18(bool readsEeprom, const std::vector<Pic18Package>& packages, int defaultVcc);
  // The package's pins and mask; false when the row has no supply pins.
  bool TakePic18Package(const std::vector<Pic18Package>& packages);
  // The EEPROM image's place; LastAddress reaches its end when it lies above
  // the program image, and Label3 (where present) tells it.
  void PlaceEepromImage(int fla, int ee);
  QString EeReadDoneText() const;

  // The EEPROM image always above the program image (else at 0x4200 while
  // the program image ends below it, as stored files have it).
  bool EeImageAboveCode = false;
  bool EeTextNamesBase = false;  // "OK,EE Data saved to %06x" instead of the buffer text

  void Radio2Click();

  // The grid is the configuration state: no word to build.
  int BuildConfigWord() const override { return 0; }
  void ShowConfigWord(int) override {}

  const char* OptionFileExtension() const override { return ".c48"; }
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;
};
