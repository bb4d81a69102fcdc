#pragma once
// TX5045x: the 512-byte EEPROM of the X5045/X5043 supervisor chips and their
// status register (block lock, watchdog time). The window works three
// engine lines of the package's bitstream bit by bit (line 3 chip select,
// line 1 clock, line 2 data in) and samples the chip's output with 0x01.
// Every operation begins with the contact check; Run waits for the next
// chip before each pass while "Auto run" is ticked.
#include <cstdint>
#include <string>

#include "families/kit/DeviceTable.h"
#include "families/memory/serial/SerialMemoryFrame.h"

class TRadioGroup;

struct X5045Row {
  const char* Name = "";
  const char* Bitstream = "";
  int LastAddress = 0;
  unsigned char VccPin = 0;
  unsigned char GndPin = 0;
  std::uint64_t ContactMask = 0;
};

class TX5045x : public TSerialMemoryFrame {
  Q_OBJECT
 public:
  explicit TX5045x(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  DeviceTable<X5045Row, 8> Devices;
  const X5045Row& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  std::string DeviceRowName(int index) const override;

  QPushButton* ReadStatus = nullptr;   // "Read Status"
  QPushButton* WriteStatus = nullptr;  // "Pro status"
  QGroupBox* GroupBox2 = nullptr;      // "Status"
  TRadioGroup* RadioGroup1 = nullptr;  // "Protect"
  TRadioGroup* RadioGroup2 = nullptr;  // "WDT time"
  QGroupBox* GroupBox1 = nullptr;      // the Run group
  QCheckBox* CheckBox3 = nullptr;      // "Programe"
  QCheckBox* CheckBox1 = nullptr;      // "Pro status"
  QCheckBox* CheckBox4 = nullptr;      // "Verify"

  // The n low bits of value, most significant first: data on line 2, a clock
  // pulse on line 1 per bit. Queued.
  void ShiftOut(unsigned value, int n);
  // One READ; -1 after a short reply (reported).
  int ReadByte(int address);
  // Write enable, then one WRITE and its 10 ms. Queued.
  void WriteByte(int address, std::uint8_t data);
  bool EnterProgramMode() override;
  // The status value of the two radio groups.
  std::uint8_t StatusValue() const;

 public slots:
  void ReadRom() override;
  void VerifyClick() override;
  void WriteClick() override;
  void EraseClick() override;
  void BlankClick() override;
  void ReadStatusClick();
  void WriteStatusClick();

 protected:
  bool StartParameters() override;
  void StartSupplies() override;
  QString RowName() const override { return QString::fromUtf8(Row().Name); }
  long long BufferLast() const override { return Row().LastAddress; }
  long long ProgressMax() const override { return Row().LastAddress; }
  std::uint64_t ContactMask() const override { return Row().ContactMask; }
  RunTable RunItems() override;

 private:
  // The opening of every operation: contact check, then the text and power-up
  // in the order the operation has them.
  bool Open(Operation& op, const QString& text, MessageAt at);
  // Eight clock pulses with a sample each, then the reply: the byte, or -1.
  int ShiftIn();
  void Fill(const QString& start, bool erase);
};
