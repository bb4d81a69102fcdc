#pragma once
// TP24c0x: I2C serial EEPROMs (24C01A to 24C1024, X24C01) through the I2C
// engine of "i2c24c.bit": START 0x1E, byte out 0x38 b, acknowledge clock
// 0x1F, byte in 0x39, STOP on engine lines 1 (SDA) and 2 (SCL), WP on line 3.
// Page writes of the row's page size (halved or quartered by "Write mode"),
// each followed by a pause; random ("Slow") or current-address ("Quick")
// reads; VCC of 5 V, 3.3 V or 2.5 V.
#include "families/memory/serial/i2c/I2cMemoryFrame.h"

class TP24c0x : public TI2cMemoryFrame {
  Q_OBJECT
 public:
  explicit TP24c0x(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  TRadioGroup* RadioGroup1 = nullptr;  // "Write mode": Quick, Normal, Slow
  TRadioGroup* RadioGroup2 = nullptr;  // "Read mode": Slow, Quick
  TRadioGroup* RadioGroup3 = nullptr;  // "Voltage": 5V, 3.3V, 2.5V

  int WriteDelay = 10;  // "dly=": pause count per page write
  int PageSize = 0;     // the row's, or "pag="

  void I2cStart() override;
  void I2cStop() override;
  void I2cAck() override;
  void I2cWriteByte(std::uint8_t b) override;
  // The addressing of a write at a; the dummy write that sets the chip's
  // address counter before a read (no STOP: the read follows with a START).
  void SetWriteAddress(long long a);
  void SetReadAddress(long long a);
  // Bytes per STOP: the page by "Write mode", at least 2.
  int WriteChunk() const;
  // Pauses of 1 ms after each page.
  int PausesPerPage() const;
  bool EnterProgramMode() override;

 public slots:
  void ReadRom() override;
  void VerifyClick() override;
  void WriteClick() override;
  void RadioGroup3Click();

 protected:
  bool StartParameters() override;
  void StartSupplies() override;
  int ContactGndPin() const override { return Row().GndPin; }
  // Socket pins 20, 21, 22 and 24: ground, SDA, SCL, VCC.
  std::uint64_t ContactMask() const override { return 0x00B80000; }

 private:
  bool Quick() const;
  int VoltageLevel() const;
  // The read device byte for chip address a.
  std::uint8_t ReadDeviceByte(long long a) const;
  // Read and Verify: the 64-byte blocks, stored or compared. A difference
  // gives its address in mismatchAt; a short reply fails the operation.
  bool ReadBlocks(bool store, long long* mismatchAt);
  bool protect_ = false;  // "p07=": WP (engine line 3) high
};
