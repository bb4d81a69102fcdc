#pragma once
// TAt90s2323Hix: the AT90S2323 and AT90S2343 in high-voltage serial mode under
// "Atiny12.bit": 12 V on RESET after VCC, every access a sequence of data and
// instruction byte pairs (SDI on port 1, SII on port 0, clocked by control
// line 5), the chip's answers captured with 0x02. The 8-pin chip sits with
// pin 1 on socket pin 11.
#include "families/avr/serial/AvrSerial.h"

class TAt90s2323Hix : public TAvrSerialFrame {
  Q_OBJECT
 public:
  explicit TAt90s2323Hix(QWidget* parent = nullptr);
  ~TAt90s2323Hix() override;

  void InitDeviceTable() override;
  int EnterProgramMode() override;

  // --- the high-voltage serial level ---------------------------------------------------
  static void SetCtlLine(int line);
  static void ClearCtlLine(int line);
  // One pair: SII on port 0, SDI on port 1, clocked by line 5.
  void HvspInstruction(std::uint8_t sdi, std::uint8_t sii);
  static void HvspCapture();
  static void HvspWait();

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
  void PrepareRead() override {}

 protected:
  void StartPackage() override;
};

extern TAt90s2323Hix* At90s2323Hix;
