#pragma once
// The AVR windows that drive the chip's parallel programming interface through
// the control lines of a programming bitstream: data bytes on bus port 0,
// lines 1-8 (bus direction, OE, WR, BS1, XA0, XA1, XTAL1, RESET level) set and
// cleared through register 0x12, each read byte a 0x01 sample. The command,
// address and data loads and the primitives of these chips are the same in
// every such window; the windows differ in a few knobs, their entry and erase.
#include <cstdint>

#include "families/avr/AvrFrame.h"

class TAvrLineFrame : public TAvrFrame {
  Q_OBJECT
 public:
  explicit TAvrLineFrame(QWidget* parent = nullptr);

  // --- the line level ----------------------------------------------------------------
  void SetCtlLine(int line);
  void ClearCtlLine(int line);
  void SetBusRead(int flag);
  void ClockBusByte(std::uint8_t value);
  void LoadCommand(std::uint8_t command);
  void LoadAddressByte(std::uint8_t value);
  void LoadDataByte(std::uint8_t value);
  void SampleBus();
  int WaitWriteDone();

  // --- primitives ----------------------------------------------------------------------
  void ReadFlashWord(int byteAddress) override;
  void ReadEepromByte(int address) override;
  void ReadSignatureByte(int index) override;
  int WriteFlashWord(int byteAddress, unsigned word) override;
  void WriteEepromByte(int address, std::uint8_t value) override;
  bool ReadFuseLock(std::uint8_t& value) override;
  void WriteFuseByte(std::uint8_t fuse) override;
  bool WriteLockBits(std::uint8_t lock) override;
  void EraseChip() override;
  void PrepareRead() override { SetBusRead(1); }
  // The signature read with BS1 high: the chip's calibration byte.
  void ReadCalibrationByte(int index) override;

  // --- knobs ------------------------------------------------------------------------------
  // SetBusRead queues a line step first.
  bool BusReadStep = true;
  // Every line change queues a line step first (SetBusRead one more).
  bool StepEveryLine = false;
  // ReadFlashWord sends its loads before it samples.
  bool FlushInReadWord = true;
  // The fuse and lock byte is read with BS1 high (one byte with the lock bits
  // in bits 7 and 6); false: BS1 low, the fuse bits alone.
  bool FuseReadBs1High = false;
  // The 1 ms waits after a fuse, lock or flash-byte write; "Slow" adds two.
  int WriteDoneWaits = 2;
  // The waits after the erase pulse.
  std::vector<std::uint8_t> EraseWaits{0x1C};

 protected:
  // The entry's common end: the lines in their reset state, VPP onto RESET,
  // the RESET line set, 100 ms, sent.
  void ResetLinesAndRaiseVpp();
  // The placement check: bit 0 of the status must follow XTAL1. False: the
  // text in a message box, OpAbort := 1, VCC off.
  bool PlacementCheck(const char* text);
};
