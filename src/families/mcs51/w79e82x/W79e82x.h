#pragma once
// TW79e82x1: the W79E82x flash 8051s in 20- and 28-pin DIP, worked in circuit
// through seven control lines of "w79e82x.bit" and its port 1: VCC, then
// 10.5 V on the row's VPP pin, then a three-byte entry code shifted in on
// lines 1 and 2; registers for the address and the mode; reads captured with
// 0x02 while the chip steps its address. Program flash from 0, data flash at
// 0xFC00 ("ee="), two configuration bytes at 0xFD00 and 0xFD01 that stay out
// of the buffer.
#include <array>
#include <cstdint>
#include <vector>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QGroupBox;
class QLabel;

class TW79e82x1 : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TW79e82x1(QWidget* parent = nullptr);
  ~TW79e82x1() override;

  struct DeviceRow {
    const char* Name = "";
    int VccPin = 0, VppPin = 0, GndPin = 0;
    int LastAddress = 0;
    std::uint32_t MaskLo = 0, MaskHi = 0;
  };
  DeviceTable<DeviceRow, 8> Devices;
  const DeviceRow& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Devices[index])); }

  static constexpr int DataFlashStart = 0xFC00;
  static constexpr int ConfigAddress = 0xFD00;
  static constexpr int ChunkSize = 64;
  static constexpr int VppLevel = 10500;

  // --- published components --------------------------------------------------
  QPushButton* Read1 = nullptr;    // "Read"
  QPushButton* Blank = nullptr;    // "Blank"
  QPushButton* Erase = nullptr;    // "Erase"
  QPushButton* Write = nullptr;    // "Programe"
  QPushButton* Verify = nullptr;   // "Verify"
  QPushButton* Config = nullptr;   // "Config"
  QPushButton* ReadCfg = nullptr;  // "Read cfg"
  QGroupBox* GroupBox1 = nullptr;  // "Run item"
  QCheckBox* CheckEra = nullptr;   // "Erase"
  QCheckBox* EnBlank = nullptr;    // "Blank"
  QCheckBox* CheckWri = nullptr;   // "Programe"
  QCheckBox* EnVerify = nullptr;   // "Verify"
  QCheckBox* CheckCon = nullptr;   // "Config"
  QPushButton* Button1 = nullptr;  // "Run"
  QGroupBox* GroupBox2 = nullptr;  // "Config(Checked=0)"
  // Config1 bits 0..7 (CheckBox1..8), Config2 bits 6 and 7 (CheckBox9, 10).
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  QCheckBox* CheckBox9 = nullptr;
  QCheckBox* CheckBox10 = nullptr;
  QCheckBox* EnEE = nullptr;  // "Enable data"
  QLabel* Label1 = nullptr;   // "(Addr：fc00h)"

  // The window's fields from the start.
  int VccPin = 0, GndPin = 0;
  int DataSize = 0;  // data flash bytes ("ee=")
  int VccLevel = 0;  // mV ("vcc=")
  std::vector<std::uint8_t> EntryCode;

  void StartSession() override;
  void InitDeviceTable();
  std::vector<FormatText> FormatTexts() const override;

  // --- line primitives (queued) ------------------------------------------------
  static void ShiftOutByte(std::uint8_t b);
  static void WriteRegister(std::uint8_t v);
  static void SetAddress(int address);
  static void SetMode(std::uint8_t mode);
  static void ReadStrobe();
  static void ProgramByte(std::uint8_t v);
  void EnterProgramMode();

  // The configuration bytes the boxes give.
  std::uint8_t Config1FromBoxes() const;
  std::uint8_t Config2FromBoxes() const;

 public slots:
  void ReadRom();
  void BlankClick();
  void EraseClick();
  void WriteClick();
  void VerifyClick();
  void ConfigClick();
  void ReadConfigClick();
  void Button1Click();

 protected:
  long long ProgressMax() const override { return Row().LastAddress; }
  int ContactGndPin() const override { return GndPin; }
  std::uint64_t ContactMask() const override;
  void AfterBitstreamReload() override { StartLevels(); }

 private:
  void StartLevels();
  void PinsOff();
  // The 64-byte chunks from `first` while they start at or below `last`,
  // compared (or stored) as the handler says; false when one failed.
  bool WalkChunks(int first, int last, const std::function<bool(int, const unsigned char*)>& visit);
  // The chunks compared byte by byte below `end` with want(address); the
  // first other byte: text(address, want, chip byte), OpAbort := 1, the
  // progress at it, the supplies off, false.
  bool CompareChunks(int first, int last, int end, const std::function<int(int)>& want,
                     const std::function<QString(int, int, int)>& text);
  // The opening of every access: the operation's guard, the buffer window
  // where the handler needs it, the contact check, the message, the entry and
  // (where the handler has one) the current check. False ends the handler.
  bool OpenAccess(Operation& op, const char* text, bool needsBuffer, bool checkCurrent);
  std::array<QCheckBox*, 8> Config1Boxes() const;
};

extern TW79e82x1* W79e82x1;
