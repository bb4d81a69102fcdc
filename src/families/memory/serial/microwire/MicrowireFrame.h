#pragma once
// What the Microwire windows (93Cxx, 93Cxx x16, their model-617 forms, 93S)
// share on the serial-memory frame: the device row, the instruction frames
// built bit by bit on the socket pins (start bit and opcode, address, data;
// READ 1 1 0, WRITE 1 0 1, EWEN/ERAL/EWDS 1 0 0 + code), the idle state and
// power-up of the 8-pin chip, and the word loops of Read, Verify, Program,
// Erase and Blank. A window states its rows, pins, texts, sample command and
// what its stream does differently (hooks below).
//
// Each window fills its table in its constructor too, so that its rows are
// known before the first start (the device lists are checked against them).
//
// Every window keeps a 16-bit organisation as two buffer bytes per word (low
// byte first), so a 16-bit chip is read, programmed and checked whole.
#include <array>
#include <functional>
#include <string>

#include "families/kit/DeviceTable.h"
#include "families/memory/serial/SerialMemoryFrame.h"

class TRadioGroup;

// One device row. Rows are written with designated initialisers naming what
// differs from the defaults (the chip in socket pins 17 to 24).
struct MicrowireRow {
  const char* Name = "";
  int AddressBits = 0;  // address bits after the opcode
  int DataBits = 8;     // 8 or 16: the organisation
  int LastAddress = 0;  // inclusive last address: words, or bytes where the window says so
  unsigned char DiPin = 19;
  unsigned char DoPin = 20;
  unsigned char SkPin = 18;
  unsigned char VccPin = 24;
  unsigned char GndPin = 21;
  unsigned char AuxPin = 23;  // the chip's pin 7
  unsigned char OrgPin = 22;  // the chip's pin 6 (organisation, or the 93S write line)
  unsigned char CsPin = 17;
};

// Row 0 of every Microwire table.
inline constexpr MicrowireRow MicrowireExitRow{.Name = "Exit", .AddressBits = 0, .DataBits = 0, .LastAddress = 0,
                                               .DiPin = 0, .DoPin = 0, .SkPin = 0, .VccPin = 0, .GndPin = 0,
                                               .AuxPin = 0, .OrgPin = 0, .CsPin = 0};

// The 93Cxx rows in 8-bit and 16-bit organisation (last address in words),
// for the windows that offer both.
extern const std::array<MicrowireRow, 10> Microwire93cRows;

// The model 617 holds the 8-pin chip in socket pins 15 to 18 and 23 to 26.
MicrowireRow On617Socket(MicrowireRow row);

class TMicrowireFrame : public TSerialMemoryFrame {
  Q_OBJECT
 public:
  explicit TMicrowireFrame(QWidget* parent = nullptr);

  QGroupBox* GroupBox1 = nullptr;  // the Run group
  QCheckBox* CheckBox1 = nullptr;  // "Erase"
  QCheckBox* CheckBox2 = nullptr;  // "Blank"
  QCheckBox* CheckBox3 = nullptr;  // "Programe"
  QCheckBox* CheckBox4 = nullptr;  // "Verify"
  TRadioGroup* Speed = nullptr;    // write delay per word (hidden where a window has none)

  // Delay commands 0x1A after each written word, by Speed's item.
  static constexpr int SpeedDelays[6] = {1, 2, 5, 10, 20, 50};
  int SpeedDelayCount() const;

  DeviceTable<MicrowireRow, 16> Devices;
  const MicrowireRow& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  // The row's name without its number ("93c46    128x8").
  std::string DeviceRowName(int index) const override;

  // --- the instruction frames (queued unless said) ---------------------------------
  PinBus Bus() const;
  void SendOpcode(int value) { ShiftOut(Bus(), static_cast<unsigned>(value), 3); }
  // Chip select high, the start bit and opcode, the address (ORG high first
  // where the window says so): the head of READ and WRITE.
  void OpenWordFrame(int opcode, int address);
  // One READ frame; sends and returns the word (DataBits wide).
  unsigned ReadWord(int address);
  // One WRITE frame, then the write delay.
  virtual void WriteWord(int address, unsigned data);
  // One frame of the opcode-00 group: EWEN 3, ERAL 2, EWDS 0.
  void SendSpecial(int code);
  void WriteEnable() { SendSpecial(3); }
  void WriteDisable() { SendSpecial(0); }

  bool Wide() const { return Row().DataBits == 16; }
  int Words() const;
  bool EnterProgramMode() override;

 public slots:
  void ReadRom() override;
  void VerifyClick() override;
  void WriteClick() override;
  void EraseClick() override;
  void BlankClick() override;

 protected:
  // --- what a window states ---------------------------------------------------------
  // The row's LastAddress counts bytes (the 16-bit-only windows) rather than words.
  bool RowCountsBytes = false;
  std::uint8_t SampleOp = 0x01;
  int SampleBit = 0;
  // ORG high before every READ and WRITE frame.
  bool OrgHighBeforeFrames = false;
  // Progress every n-th step of the loops (n in the unit of ShowProgress).
  int ReadProgressEvery = 1;
  int CheckProgressEvery = 1;
  // A blank check that passes clears OpAbort.
  bool BlankPassClearsAbort = false;
  // Delay commands 0x1A after each written word.
  virtual int WriteDelay() const { return SpeedDelayCount(); }

  QString RowName() const override { return QString::fromUtf8(Row().Name); }
  long long BufferLast() const override;
  long long ProgressMax() const override { return Row().LastAddress; }
  RunTable RunItems() override;
  // The ShowProgress value of word w.
  long long Progress(int word) const { return RowCountsBytes && Wide() ? 2LL * word : word; }
  long long BufferOffset(int word) const { return Wide() ? 2LL * word : word; }
  unsigned BlankWord() const { return Wide() ? 0xFFFF : 0xFF; }
  // Reads every word and compares it with expected(word): the first word that
  // differs, or -1.
  int FirstDifference(const std::function<unsigned(int)>& expected);
};
