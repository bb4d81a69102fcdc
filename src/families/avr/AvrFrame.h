#pragma once
// The frame of the AVR windows: the chip image in the buffer (flash, then the
// EEPROM data at EepromOffset), the guard around every chip operation (the
// window's entry into programming mode, the current check, and VPP and VCC
// off after it), the loops over flash and EEPROM (read and blank 64 bytes per
// reply, verify 32, program every word with a flush per 256 bytes), the fuse
// and lock controls (a ticked box is a programmed bit, 0), the RC calibration
// byte and Run. A window states its table, texts and knobs, its entry and its
// primitives: read or write a flash word, an EEPROM byte, the fuse and lock
// bytes, a signature byte.
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "families/kit/ConfigBinding.h"
#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TRadioGroup;

// Texts of the frame's steps; each window changes the few it words otherwise.
struct AvrTexts {
  const char* connected = "OK ";
  const char* notConnected = "Comunication failured!";
  const char* note = "File buffer%xh=EEPROM 0000h";  // the EEPROM offset
  const char* readStart = "Read...";
  const char* readDone = "OK";
  const char* blankStart = "Blank...";
  const char* blankDone = "OK!";
  const char* blankError = "Blank error!";
  const char* verifyStart = "Verify...";
  const char* verifyDone = "OK";
  const char* verifyError = "Error\xEF\xBC\x81";  // the full-width mark
  const char* programStart = "Programing...";
  const char* programDone = "OK";
  const char* eraseStart = "Erase...";
  const char* eraseDone = "Erase OK";
  const char* readDataStart = "Read EEPROM...";
  const char* readDataDone = "OK";
  const char* writeDataStart = "Write EEPROM...";
  const char* writeDataDone = "OK";
  const char* fuseStart = "Fuse...";
  const char* fuseDone = "OK!";  // nullptr: the step leaves its first message
  const char* fuseRead = "Fuse=%02x";
  const char* securityDone = "OK";
  const char* id = "ID: %02x,%02x,%02x";
  const char* calibration = "Calibration: %02x";
  const char* calibrationError = "Error!";
  const char* runDone = "Achieved!";
};

class TAvrFrame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TAvrFrame(QWidget* parent = nullptr);

  // A row of the AVR tables. Pins: the socket pins of RESET level, RDY/BSY,
  // OE, WR, BS1, XA0, XA1 and XTAL1 in the windows that drive every signal
  // from a socket pin (0 elsewhere).
  struct DeviceRow {
    const char* Name = "";
    int VppLevel = 0;
    int ResetPin = 0, VccPin = 0, GndPin = 0;
    int FlashLast = 0;
    int EepromLast = 0;
    std::array<std::uint8_t, 8> Pins{};
    std::uint32_t PinMaskLo = 0, PinMaskHi = 0;
    // Page-mode chips: the EEPROM and flash page in bytes (0: byte-wise).
    int EepromPageSize = 0, FlashPageSize = 0;
    // The row's own bitstream (windows that take it from the row).
    const char* BitstreamName = nullptr;
    // The 1 ms waits after each written byte (the serial windows).
    int WriteDelayCount = 0;
  };
  enum PinSignal { ResetLevel, RdyBsy, Oe, Wr, Bs1, Xa0, Xa1, Xtal1 };

  // --- published components ---------------------------------------------------
  QLabel* Note = nullptr;
  QPushButton* Read1 = nullptr;    // "Read"
  QPushButton* Blank = nullptr;    // "Blank"
  QPushButton* Erase = nullptr;    // "Erase"
  QPushButton* Verify = nullptr;   // "Verify"
  QPushButton* Write = nullptr;    // "Program"
  QPushButton* Secrity = nullptr;  // "Security"
  TRadioGroup* RadioGroup1 = nullptr;  // the lock mode
  QGroupBox* GroupBox1 = nullptr;      // the fuse boxes
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QPushButton* ReadFuse = nullptr;  // "Read Fuse"
  QPushButton* WtFuse = nullptr;    // "Write Fuse"
  QPushButton* RdData = nullptr;    // "Read Data"
  QPushButton* WrData = nullptr;    // "Write Data"
  QComboBox* Speed = nullptr;       // only "Slow" lengthens the write waits
  QPushButton* Button2 = nullptr;   // "ID"
  QGroupBox* GroupBox2 = nullptr;   // "Run Item"
  QCheckBox* CheckBoxErase = nullptr;
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;
  QCheckBox* CheckBoxrWrData = nullptr;
  QCheckBox* CheckBoxFuse = nullptr;
  QCheckBox* CheckBoxConfig = nullptr;
  QPushButton* Button1 = nullptr;  // "run"
  // The RC calibration controls, in the windows that have them.
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* RdCalibrate = nullptr;

  DeviceTable<DeviceRow, 8> Devices;
  const DeviceRow& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  // The row's name as the window shows it ("2: AT90S8515").
  std::string DeviceRowName(int row) const override;

  // Where the EEPROM data begin in the buffer: FlashLast + 1 of the row.
  int EepromOffset = 0;

  void StartSession() override;
  virtual void InitDeviceTable() = 0;

  // The 44-pin package: the title carries "*P44" or "*Q44" (case-sensitive).
  static bool Has44PinMarker(const std::string& title);
  // The AT90S8515 place, DIP40 or the 44-pin adapter by the title's marker:
  // its pictures and bitstream, and the chosen row's pins and mask.
  void UseAt90s8515Place();

  // --- what a window states -------------------------------------------------------
  AvrTexts Texts;
  // Lock byte written for each item of RadioGroup1.
  std::vector<std::uint8_t> LockBytes{0x00, 0x04};
  // Run repeats under "Auto run" (the chip-swap wait opens every pass);
  // false: one pass whatever the setting.
  bool RunRepeats = true;
  // Run tests OpAbort after Security too (the windows that make one pass).
  bool StopAfterSecurity = false;
  // Erase shows its first message before the entry (else after the current check).
  bool EraseMessageFirst = false;
  // ID enters the chip without the current check.
  bool IdWithoutCurrentCheck = false;
  // Erase enters the chip without raising VPP onto RESET or checking the current.
  bool EraseWithoutCurrentCheck = false;
  // The write loops send what they queued every this many bytes.
  int FlashFlushEvery = 256;
  int EepromFlushEvery = 256;
  // The bits of the fuse byte that no box stands for.
  std::uint8_t FuseBase = 0;

  // --- the window's entry and primitives --------------------------------------------
  // Powers the chip and enters programming mode: 1, or 0 when a check refused
  // (it has reported and set OpAbort).
  virtual int EnterProgramMode() = 0;
  // Queue the reads: two samples (low byte first), one sample, one sample.
  virtual void ReadFlashWord(int byteAddress) = 0;
  virtual void ReadEepromByte(int address) = 0;
  virtual void ReadSignatureByte(int index) = 0;
  virtual int WriteFlashWord(int byteAddress, unsigned word) = 0;
  virtual void WriteEepromByte(int address, std::uint8_t value) = 0;
  // The fuse and lock byte of the entered chip; false when the reply was short.
  virtual bool ReadFuseLock(std::uint8_t& value) = 0;
  virtual void WriteFuseByte(std::uint8_t fuse) = 0;
  // False when the chip could not be entered again (nothing written).
  virtual bool WriteLockBits(std::uint8_t lock) = 0;
  // The chip-erase sequence of the entered chip, its waits included.
  virtual void EraseChip() = 0;
  // Sets the bus up for the read loops after the guard (sent by the frame).
  virtual void PrepareRead() = 0;
  // The byte of the calibration read (windows with RdCalibrate).
  virtual void ReadCalibrationByte(int /*index*/) {}

  // The fuse byte the boxes give: each unticked box sets its bit, other bits 0.
  std::uint8_t FuseByteFromBoxes() const;
  // Shows a fuse and lock byte: a box ticked where its bit is 0, the lock item
  // from bits 7 and 6.
  virtual void ShowFuseLock(std::uint8_t value);
  // The VCC level a Verify sets after its guard (windows with a verify-voltage
  // box); 0: the level stays.
  virtual int VerifyLevel() const { return 0; }

 public slots:
  void ReadRom();
  void BlankClick();
  void VerifyClick();
  virtual void WriteClick();
  virtual void EraseClick();
  virtual void SecrityClick();
  virtual void ReadFuseClick();
  virtual void WtFuseClick();
  void RdDataClick();
  void WrDataClick();
  virtual void Button2Click();
  virtual void RdCalibrateClick();
  void Button1Click();

 protected:
  long long ProgressMax() const override { return Row().FlashLast; }
  int ContactGndPin() const override { return Row().GndPin; }
  std::uint64_t ContactMask() const override;
  void AfterBitstreamReload() override { StartLevels(); }

  // The fuse boxes with their captions and bits.
  struct FuseBox {
    const char* caption;
    int bit;
  };
  void SetFuseBoxes(const char* title, std::initializer_list<FuseBox> boxes);
  // Title and items of the lock group.
  void SetLockChoices(const char* title, std::initializer_list<const char*> items);
  void SetSpeedItems(const char* text, std::initializer_list<const char*> items);
  // Adds the RC calibration controls (Label1, Edit1, RdCalibrate).
  void AddCalibration(const char* label, const char* button);
  // Hides the EEPROM data controls (chips without EEPROM data).
  void WithoutEepromData();
  // Adds a window's own control under the lock group.
  void AddOption(QWidget* w);

  // Start hooks: placement pictures, bitstream and the row's package pins;
  // the note text; ground and the levels of the start.
  virtual void StartPackage() = 0;
  virtual void ShowNote();
  virtual void StartLevels();
  // After the window shows itself at the start (the 617's conversion table).
  virtual void AfterShow() {}
  // Read's step after the flash, before the supplies go off.
  virtual bool AfterReadFlash() { return true; }

  // The guard: the entry, then the current check; false ends the handler.
  bool Guard();
  // VPP and VCC leave the chip; ground stays.
  void SuppliesOff();
  // Program, Verify and Write Data need the buffer window; false (the box,
  // OpAbort) without one.
  bool NeedBufferWindow();
  // Sends the queued samples with a reply request and reads the 64 bytes.
  bool FetchReply(unsigned char* dest);

  // The loops; each returns false when it failed (it has reported).
  bool ReadFlash();
  bool CompareFlash(bool blank);
  virtual void ProgramFlash();
  bool ReadEeprom();
  virtual void WriteEeprom();

  // Run: Erase, Blank, Program, Verify, Write Data, Write Fuse, Security.
  virtual RunTable RunItems();

  ConfigBinding Fuses;

 private:
  QVBoxLayout* optionColumn_ = nullptr;
};
