#pragma once
// The AVR windows that drive every signal of the chip's parallel programming
// interface from its own socket pin (the row's pin set: RESET level, RDY/BSY,
// OE, WR, BS1, XA0, XA1, XTAL1), the data byte with a bus command and each
// read byte with a sample command; a write waits on RDY/BSY.
#include <array>
#include <cstdint>

#include "families/avr/AvrFrame.h"

class TAvrPinFrame : public TAvrFrame {
  Q_OBJECT
 public:
  explicit TAvrPinFrame(QWidget* parent = nullptr);

  // --- the pin level -----------------------------------------------------------------
  void High(PinSignal s);
  void Low(PinSignal s);
  void Drive();
  void ReadMode();
  void PutBusByte(std::uint8_t value);
  void PinPutByte(std::uint8_t value);
  void LoadCommand(std::uint8_t command);
  void LoadAddressByte(std::uint8_t value);
  void LoadDataByte(std::uint8_t value);
  void SampleBus();
  int PinWaitReady();
  // The entry's idle levels: OE low, WR high, RDY/BSY high and handed to the
  // programmer, XTAL1, XA0 and XA1 low.
  void IdleProgrammingPins();

  // --- primitives ------------------------------------------------------------------------
  void ReadFlashWord(int byteAddress) override;
  void ReadEepromByte(int address) override;
  void ReadSignatureByte(int index) override;
  int WriteFlashWord(int byteAddress, unsigned word) override;
  void WriteEepromByte(int address, std::uint8_t value) override;
  bool ReadFuseLock(std::uint8_t& value) override;
  void WriteFuseByte(std::uint8_t fuse) override;
  bool WriteLockBits(std::uint8_t lock) override;
  void EraseChip() override;

  // --- knobs -------------------------------------------------------------------------------
  // The data byte on bus port 0 (else with the base bitstream's bus command).
  bool BusOnPort0 = true;
  std::uint8_t SampleCommand = 0x01;
  int DriveBusMode = 0, ReadBusMode = 1;
  // WriteLockBits enters the chip again first.
  bool LockEntersAgain = true;

 protected:
  // The row's pin set, copied at the entry.
  std::array<std::uint8_t, 8> PinSet{};
};
