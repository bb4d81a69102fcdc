#pragma once
// THoltekOTP1: Holtek one-time-programmable microcontrollers, programmed from
// an ".OTP" program file loaded byte for byte into the buffer and read back
// into the same layout. The chip takes nibbles on port 0, strobed by line 1;
// lines 2 and 3 select what the strobes do. A single window on the kit.
#include <QString>
#include <array>
#include <cstdint>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"
#include "families/othermcu/holtek/HoltekOtpImage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

struct HoltekRow {
  const char* Name = "";
  const char* Bitstream = "";
  int VppPin = 0;
  int VccPin = 0;
  std::uint32_t MaskLo = 0;  // contact mask, socket pin p = bit p - 1
  std::uint32_t MaskHi = 0;
};

class THoltekOTP1 : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit THoltekOTP1(QWidget* parent = nullptr);

  // --- published components -------------------------------------------------
  QTableWidget* StringGrid1 = nullptr;  // option words, two columns of 16
  QLabel* StaticText1 = nullptr;        // "Option "
  QPushButton* ReadToFile = nullptr;
  QPushButton* Blank = nullptr;
  QPushButton* Write = nullptr;  // "Programe"
  QPushButton* Verify = nullptr;
  QPushButton* OptionMsg = nullptr;
  QPushButton* Security = nullptr;
  QPushButton* Button1 = nullptr;   // "ID"
  QPushButton* FileInfo = nullptr;  // "File"
  QGroupBox* GroupBox2 = nullptr;   // "Run item"
  QPushButton* Button2 = nullptr;   // "Run"
  QCheckBox* CheckBoxBlank = nullptr;
  QCheckBox* CheckBoxWrite = nullptr;
  QCheckBox* CheckBoxVer = nullptr;
  QCheckBox* CheckBoxSec = nullptr;

  DeviceTable<HoltekRow, 3> Devices;
  const HoltekRow& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return 3; }
  std::string DeviceRowName(int row) const override { return std::string(family::RowName(Devices[row])); }

  // --- from the device entry and the image ------------------------------------
  int CodeBytes = 2047;  // program bytes: "fla=" x 2
  int GndPin = 0;        // "gnd="
  int VccLevel = 5000;
  int RomStart = 0, RomEnd = 0, RomData = 0;
  int OptStart = 0, OptEnd = 0, OptData = 0;

  void StartSession() override;
  void InitDeviceTable();

  // --- the chip's protocol ------------------------------------------------------
  // 1 ready, 0 stop (the contact or current check has reported).
  int EnterProgramMode();
  // 1 when the buffer holds an ".OTP" image whose records lie inside it; sets
  // the six fields. Else ParseFault says what is missing or wrong.
  int ParseOtpFile();
  QString ParseFault;
  void SendAddress(int area, int address);
  void SendWord(int word);
  // 64 nibble samples, 16 words into d[0..31]; false after a short reply (the
  // operation has failed).
  bool ReadBlock(unsigned char* d);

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
  void OptionMsgClick();
  void SecurityClick();
  void Button1Click();
  void FileInfoClick();
  void Button2Click();

 protected:
  long long ProgressMax() const override { return CodeBytes; }
  int ContactGndPin() const override { return GndPin; }
  std::uint64_t ContactMask() const override { return (std::uint64_t{Row().MaskHi} << 32) | Row().MaskLo; }
  void AfterBitstreamReload() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // The image Program and Verify work from: parsed, and its records fit the
  // chip. Otherwise the refusal is shown, OpAbort := 1, and false.
  bool TakeImage();
  // Power-up, then lines 2 and 3 low and the address of the area's word.
  bool OpenArea(int area, int address);
  // Bytes of program words Program and Verify cover: the ROM record's whole
  // words, at most CodeBytes.
  int RomBytes() const;
  // Option bytes the option record holds.
  int OptionBytes() const;
  // Blocks of option words from word `first` on; false when the operation stopped.
  bool ReadOptions(unsigned char* d, int blocks, int first = 0);
  // Blank's comparison of words read with the erased value; a failure names
  // the program address at + i (none for at < 0).
  bool Erased(const unsigned char* d, int bytes, int highMask, int at);
  otp::Layout layout_;
};
