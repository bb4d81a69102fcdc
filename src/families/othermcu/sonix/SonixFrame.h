#pragma once
// The frame of the Sonix one-time-programmable windows: a bitstream per device
// row, the image length from the entry's "len=" (16-bit words, two buffer bytes
// each, in buffer order), the security option put into bit 3 of the image's
// last byte before programming, 64-byte read blocks, a flush every 8 words
// while programming, Read, Blank, Program, Verify and Run with auto-run.
//
// A window states its device table, its texts and how it talks to the chip:
// how it opens the chip for a read or a program pass, how it reads a block
// and how it programs one word.
#include <QString>
#include <cstdint>
#include <functional>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class TRadioGroup;

struct SonixRow {
  const char* Name = "";
  int VppPin = 0;
  int VccPin = 0;
  int GndPin = 0;
  int LastAddress = 0;  // the table's; a start replaces it by the entry's length
  const char* Bitstream = "";
  std::uint32_t MaskLo = 0;  // contact mask, socket pin p = bit p - 1
  std::uint32_t MaskHi = 0;
};

struct SonixTexts {
  QString readStart = "Read...";
  QString blankStart = "Blank...";  // empty: Blank shows no opening text
  QString programStart = "Programming...";
  QString verifyStart = "Verify...";
  QString notBlank = "Not a blank chip!";
  QString verifyError = QString::fromUtf8("Error！");
  QString checkDone = "OK";  // Blank and Verify
  QString done = "OK";
  QString runDone = "Complete!";
  QString noBuffer = QString::fromUtf8("必须打开文件才能执行写操作！");
};

class TSonixFrame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TSonixFrame(QWidget* parent = nullptr);

  // --- published components -------------------------------------------------
  QPushButton* ReadToFile = nullptr;
  QPushButton* Blank = nullptr;
  QPushButton* Write = nullptr;  // "Programe"
  QPushButton* Verify = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;  // "Option": security
  QGroupBox* GroupBox2 = nullptr;      // "Run item"
  QPushButton* Button2 = nullptr;      // "Run"
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;

  // --- the chosen row and image -------------------------------------------------
  virtual const SonixRow& Row() const = 0;
  // The image's last buffer byte: 2 x "len=" - 1 from the last start.
  int LastAddress() const { return lastAddress_; }
  // Read blocks of a pass: 64 bytes each, the last one reaching past the image.
  int ReadBlocks() const { return (LastAddress() + 63) / 64; }

  // Bit 3 of the image's last byte from the option: 1 for "Disable Security",
  // 0 for "Enable Security ". The buffer keeps it.
  void PutSecurityOption();

  // Lines of register 0x12.
  static void SetLine(int n);
  static void ClearLine(int n);
  // VPP off its pin, then VCC.
  static void Release();

 public slots:
  void ReadToFileClick();
  void BlankClick();
  void WriteClick();
  void VerifyClick();
  void Button2Click();
  // Program from outside: no control calls it.
  void AutoClick();

 protected:
  enum class Use { Read, Blank, Verify };
  // Enters programming mode for a read pass; false ends the operation (the
  // contact or current check has reported).
  virtual bool OpenForRead(Use use) = 0;
  // Queues the reads of the 32 words at buffer byte a and reads the reply
  // into dest; false after a short reply (the operation has failed).
  virtual bool ReadBlockAt(int a, unsigned char* dest) = 0;
  // Enters programming mode for programming; false ends the operation.
  virtual bool OpenForProgram() = 0;
  // Programs the word of buffer bytes i and i + 1.
  virtual void ProgramWord(int i) = 0;

  // The start: the table filled, the programmer, the row, its bitstream, the
  // image length. False when refused (the message says why).
  bool AcceptStart();
  // Opens the buffer window (a new one when none is) at the image's extent.
  void ShowImageExtent();
  // Hook run right after the row's bitstream is loaded by the start.
  virtual void AfterStartLoad() {}

  SonixTexts Texts;
  // The address of the first bad byte is shown on a failed Blank or Verify.
  bool ShowsFailAddress = true;
  // Where Read's progress ends: past the last block read (true) or at the
  // image's last byte.
  bool ReadProgressEndsPastBlocks = true;
  // How often a good Blank releases the chip at its end.
  int BlankReleases = 1;

  long long ProgressMax() const override { return LastAddress(); }
  int ContactGndPin() const override { return Row().GndPin; }
  std::uint64_t ContactMask() const override { return (std::uint64_t{Row().MaskHi} << 32) | Row().MaskLo; }
  std::vector<FormatText> FormatTexts() const override;

 private:
  // Blank (want nullptr: every byte 0xFF) and Verify (want DataBuffer).
  void CheckImage(Use use, const QString& startText, const QString& failText);
  int lastAddress_ = 0;
};

// A window with a fixed number of device rows.
template <int Rows>
class TSonixTableFrame : public TSonixFrame {
 public:
  using TSonixFrame::TSonixFrame;
  DeviceTable<SonixRow, Rows> Devices;
  const SonixRow& Row() const override { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Rows; }
  std::string DeviceRowName(int row) const override { return std::string(family::RowName(Devices[row])); }
};
