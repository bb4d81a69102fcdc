#pragma once
// TSm894051x: SyncMOS 20-pin 4051-type flash parts, programmed through a
// byte-serial command interface at 10.5 V on RST/VPP: each access clocks the
// address, and for a write the data and a command byte, into the chip on P1
// with XTAL1, P3.1/P3.0 selecting the byte; P3.3 low runs the command.
#include "families/mcs51/twentypin/TwentyPinFrame.h"

class TSm894051x : public TMcs51TwentyPin {
  Q_OBJECT
 public:
  explicit TSm894051x(QWidget* parent = nullptr);
  ~TSm894051x() override;

  // The command bytes the chip runs.
  static constexpr std::uint8_t ReadCommand = 0x00, ProgramCommand = 0x23, EraseCommand = 0x83,
                                SecurityCommand = 0x13;

  void InitDeviceTable() override;
  int EnterProgramMode();
  // The byte at the address into the next reply (queued).
  void ReadStrobe(int address);
  // The byte programmed at the address (queued).
  void WriteByteAt(int address, std::uint8_t data);

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override {}

 protected:
  void StartLevels() override;
  void TakeSocketSetUp(const Mcs51Package& package) override;
  void ReadStep(int address) override { ReadStrobe(address); }
  // Each byte goes with its address (WriteByteAt); the frame's program loops are not this window's.
  void ProgramByte(std::uint8_t) override {}
  RunTable RunItems() override;

 private:
  // P1 clocked into the selected register by an XTAL1 pulse (queued).
  void ByteClock(std::uint8_t byte);
  // The address high and low bytes, ending with the command byte selected.
  void ClockAddress(int address);
  // P3.2, P3.4, P3.5 high, VPP on, the current check; false ends the handler.
  bool CommandSetUp();
  // A command byte alone, run by P3.3 low for the given pauses.
  void RunCommand(std::uint8_t command, int pauses, void (*pause)());
};

extern TSm894051x* Sm894051x;
