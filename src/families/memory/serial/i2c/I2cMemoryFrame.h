#pragma once
// What the two I2C EEPROM windows (24C01A ... 24C1024, X24C01) share on the
// serial-memory frame: the device rows, the chip's addressing, the Run group
// ("Run mode": Write, Verify) and the rule that a write is reported good only
// once a verify has read it back.
//
// Addressing of chip address a (the device byte's bit 0 is R/W):
//  - up to 2 KB: device byte 0xA0 with address bits 8..10 in bits 1..3, one
//    address byte;
//  - 4 KB to 64 KB: device byte 0xA0, two address bytes (high first);
//  - 128 KB: device byte 0xA0 with address bit 16 in bit 1, two address bytes;
//  - the X24C01 has no device byte: the first byte after START is 2a with the
//    R/W bit.
// A window states its bus steps (the engine's commands or pin edges), its
// table, texts and sequences.
//
// The chip's acknowledges never come back to the program, so a write to an
// empty socket looks like any other. A write therefore reports only that it
// went out ("Written, not verified"); success is what a verify that read the
// chip back says, and Run counts a chip only when its write was verified.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "families/kit/DeviceTable.h"
#include "families/memory/serial/SerialMemoryFrame.h"

class TRadioGroup;

enum class I2cAddressing {
  Standard,            // device byte and address bytes
  X24c01,              // the X24C01's own transfer only
  X24c01ThenStandard,  // the X24C01 transfer, then the standard one (a 24C01A takes the second)
};

// One device row. The chip sits in socket pins 17 to 24 (chip pin n in
// socket pin n + 16).
struct I2cRow {
  const char* Name = "";
  int LastAddress = 0;
  int PageSize = 0;  // bytes per page write (engine window)
  unsigned char VccPin = 24;
  unsigned char GndPin = 20;
  unsigned char SdaPin = 21;
  unsigned char SclPin = 22;
  unsigned char WpPin = 23;
  unsigned char A0Pin = 17;
  unsigned char A1Pin = 18;
  unsigned char A2Pin = 19;
  I2cAddressing Addressing = I2cAddressing::Standard;
};

// Row 0 of both tables.
inline constexpr I2cRow I2cExitRow{.Name = "Exit", .VccPin = 0, .GndPin = 0, .SdaPin = 0, .SclPin = 0, .WpPin = 0,
                                   .A0Pin = 0, .A1Pin = 0, .A2Pin = 0};

// The chips of both windows: row names and extents (row 11 with its 17th
// address bit, so the whole 128 KB is reached).
struct I2cChip {
  const char* Name;
  int LastAddress;
};
extern const std::array<I2cChip, 13> I2cChips;

class TI2cMemoryFrame : public TSerialMemoryFrame {
  Q_OBJECT
 public:
  explicit TI2cMemoryFrame(QWidget* parent = nullptr);

  QGroupBox* GroupBox1 = nullptr;  // "Run mode"
  QCheckBox* CheckBox3 = nullptr;  // "Write"
  QCheckBox* CheckBox4 = nullptr;  // "Verify"
  TRadioGroup* Speed = nullptr;    // the pause after each write

  DeviceTable<I2cRow, 16> Devices;
  const I2cRow& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  // The row's name without its number ("24c02   256x8").
  std::string DeviceRowName(int index) const override;

  // --- bus steps (queued) ---------------------------------------------------------------
  virtual void I2cStart() = 0;
  virtual void I2cStop() = 0;
  virtual void I2cAck() = 0;
  virtual void I2cWriteByte(std::uint8_t b) = 0;

  // The device byte of address a for a write (bit 0 clear).
  std::uint8_t DeviceByte(long long a) const;
  // The X24C01's transfer: START, (2a & 0xFE) | read, acknowledge clock.
  void SendX24c01Address(long long a, bool read);
  // START, the device byte for a write, then the address bytes, each with
  // its acknowledge clock.
  void SendStandardAddress(long long a);

  // Whether the last write went out with no verify since (Run does not count it).
  bool WriteUnconfirmed() const { return writeUnconfirmed_; }

 protected:
  QString RowName() const override { return QString::fromUtf8(Row().Name); }
  long long BufferLast() const override { return Row().LastAddress; }
  RunTable RunItems() override;
  // A radio group in the side column with its items, one checked.
  TRadioGroup* AddRadioGroup(const char* title, std::initializer_list<const char*> items, int checked);
  // The opening every operation shares: the kit's guard, the buffer window
  // (Program and Verify need it) and the buffer's room for the chip.
  bool BufferReady(Operation& op, const char* noBufferText);
  // The end of a write that went through: OpAbort 0, the progress at its
  // last address, VCC off, the text that it still wants a verify.
  void WriteFinished(Operation& op, long long lastProgress);
  // A write begins to change the chip: until a verify passes, it is not confirmed.
  void WriteBegins() { writeUnconfirmed_ = true; }
  // A verify that passed confirms the write before it.
  void VerifyDone(Operation& op);

  // The text of a write that no verify has confirmed.
  static constexpr const char* UnverifiedText = "Written, not verified";

  // Fills a table from the chips; each row made by `row` from a chip and its index.
  template <typename MakeRow>
  void FillFromChips(MakeRow row) {
    std::array<I2cRow, I2cChips.size()> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = row(I2cChips[i], static_cast<int>(i));
    Devices.Fill(rows);
  }

 private:
  bool writeUnconfirmed_ = false;
};
