#pragma once
// The AVR windows that program a chip through its serial instructions instead
// of the parallel bus: the low-voltage serial windows (four-byte instructions
// through the bitstream's serial engine) and the high-voltage serial window
// (data and instruction byte pairs). What they share beyond the frame: the
// two lock boxes LB1 and LB2 (ticked = programmed, 0), fuse boxes by bit, one
// pass of Run that also stops after Security, the supplies of the start (5 V,
// VPP level by window), no current check at erase.
//
// TAvrSpiFrame adds the serial engine and the instruction layer the
// low-voltage windows share: the entry that waits for the chip's echo of the
// programming-enable, the write delay, the read and write primitives.
#include <array>
#include <cstdint>
#include <vector>

#include "families/avr/AvrFrame.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TAvrSerialFrame : public TAvrFrame {
  Q_OBJECT
 public:
  explicit TAvrSerialFrame(QWidget* parent = nullptr);

  // --- published components (CheckBox1..6 are the frame's) ---------------------------
  QCheckBox* CheckBox7 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  QCheckBox* CheckBox9 = nullptr;
  QCheckBox* CheckBox10 = nullptr;
  QCheckBox* CheckBox11 = nullptr;
  QCheckBox* CheckBox12 = nullptr;
  QCheckBox* CheckBox13 = nullptr;
  QCheckBox* CheckBox14 = nullptr;
  QCheckBox* CheckBox15 = nullptr;
  QCheckBox* CheckBox16 = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // the lock boxes
  QCheckBox* Lb1 = nullptr;
  QCheckBox* Lb2 = nullptr;
  QLabel* Label2 = nullptr;  // the calibration address's label (windows with one)

  // CheckBox1 .. CheckBox16 by number; nullptr outside or where the window has none.
  QCheckBox* Box(int n) const;

  // The lock byte of the boxes: 0xFF with bit 1 cleared for LB1 and bit 2 for LB2.
  std::uint8_t LockByte() const;

  // Shows a read byte in the boxes that stand for its bits (ticked where 0).
  void ShowFuseLock(std::uint8_t value) override;

  std::vector<FormatText> FormatTexts() const override;

 public slots:
  void SecrityClick() override;

 protected:
  // A fuse box n (1..16) with its caption, bound to a bit of binding;
  // safeTicked: how it counts when hidden or disabled.
  QCheckBox* AddFuseBox(int n, const char* caption, ConfigBinding& binding, int bit, bool safeTicked = false);
  // Which bit of a read byte each box shows (ShowFuseLock).
  std::vector<std::pair<QCheckBox*, int>> ReadBits;
  // The VPP level the start sets (the serial windows never switch VPP onto a pin).
  int StartVpp = 0;
  // Security ends with VCC off only (the low-voltage windows; VPP is never on).
  bool LockEndsVccOnly = false;
  // How many calibration bytes a calibration read stores, from Edit1 on.
  int CalibrationBytes = 1;

  void StartLevels() override;

 private:
  std::array<QCheckBox*, 17> boxes_{};
  QWidget* fuseColumns_[2] = {nullptr, nullptr};
};

class TAvrSpiFrame : public TAvrSerialFrame {
  Q_OBJECT
 public:
  explicit TAvrSpiFrame(QWidget* parent = nullptr);

  // --- the serial engine ---------------------------------------------------------------
  static void SpiSendByte(std::uint8_t b);
  static void SpiReceiveByte();
  static void SetCtlLine(int line);
  static void ClearCtlLine(int line);
  // One instruction: four bytes out, or three out and one in.
  static void Instruction(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4);
  static void ReadInstruction(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
  // The row's write-delay count of 1 ms waits, doubled by the slow text.
  void WriteDelay();

  // Powers the chip, pulses RESET and sends the programming enable until the
  // chip echoes it (at most 32 times). 0: no echo (reported; the pass is
  // refused and VCC goes off with the operation), or a check refused.
  int EnterProgramMode() override;

  // --- primitives ----------------------------------------------------------------------
  void ReadFlashWord(int byteAddress) override;
  void ReadEepromByte(int address) override;
  void ReadSignatureByte(int index) override;
  void ReadCalibrationByte(int index) override;
  int WriteFlashWord(int byteAddress, unsigned word) override;
  void WriteEepromByte(int address, std::uint8_t value) override;
  bool ReadFuseLock(std::uint8_t& value) override;
  bool WriteLockBits(std::uint8_t lock) override;
  void EraseChip() override;
  void PrepareRead() override {}

 public slots:
  void ReadFuseClick() override;
  void RdCalibrateClick() override;

 protected:
  // The entry's power-up and RESET pulse, before the attempts; false: a check refused.
  virtual bool PowerAndReset();
  // The fuse read's instruction (the fuse and lock byte, or the fuse byte).
  std::array<std::uint8_t, 3> FuseReadInstruction{0x58, 0x00, 0x00};
  // The Speed text that doubles the write delay.
  const char* SlowText = "Slow";
  // The write delays after an EEPROM byte.
  int EepromDelays = 1;
  // The dialog when the chip never echoes.
  const char* NoDeviceText = "No device placed or bad device!";
};
