#pragma once
// TP24c0x617: the I2C EEPROMs of TP24c0x on the programmer model 617, which
// loads no bitstream: the window drives SDA (socket pin 21) and SCL (22) one
// pin command per edge, holds A0-A2 (17-19) and WP (23) low, and reads SDA
// with the sample 0x03 in bit 3. One byte per write cycle with the pause the
// user picks in "Speed"; every byte read with a random read of its own.
#include "families/memory/serial/i2c/I2cMemoryFrame.h"

class TP24c0x617 : public TI2cMemoryFrame {
  Q_OBJECT
 public:
  explicit TP24c0x617(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  // Pause commands 0x1A after each byte, by Speed's item.
  static constexpr int SpeedDelays[6] = {1, 2, 5, 10, 20, 50};

  void I2cStart() override;
  void I2cStop() override;
  void I2cAck() override;
  void I2cWriteByte(std::uint8_t b) override;
  // One random read of address a: eight samples join the pending reply.
  void ReadByteAt(long long a);
  // One byte write and its pause, flushed.
  void WriteByteAt(long long a, std::uint8_t d);
  bool EnterProgramMode() override;

 public slots:
  void ReadRom() override;
  void VerifyClick() override;
  void WriteClick() override;

 protected:
  void StartSupplies() override;

 private:
  // Read and Verify: eight random reads per reply. A difference gives the
  // start of its eight-byte group in mismatchAt; a short reply fails the
  // operation.
  bool ReadGroups(bool store, long long* mismatchAt);
  int SpeedDelay() const;
};
