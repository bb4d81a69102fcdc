#pragma once
// The 20-pin 8051 parts in the 20-pin place of the 40-pin socket (chip pin n on
// socket pin n + 10: RST/VPP 11, P3.0 12, P3.1 13, XTAL1 15, P3.2 16, P3.3 to
// P3.5 17 to 19, GND 20, P3.7 21, P1 22 to 29, VCC 30) under the base design:
// [0x26, d] puts d on P1, 0x25 samples what the chip drives there. Without
// ground on 20 and VCC on 30 a sample reads the no-power byte, so a window that
// forgets its power-up fails its test. BURNIX_SOCKET names: at89c1051,
// at89c2051, at89c4051, 97c1051, 97c2051, sm89c1051, sm89c2051, sm894051.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

// What the three kinds share: the legs, the supplies, P1 and the edges of the
// control pins.
class TwentyPin51 : public SocketModel {
 public:
  TwentyPin51(std::string name, int size);

  static constexpr int Rst = 11, P30 = 12, P31 = 13, Xtal1 = 15, P32 = 16, P33 = 17, P34 = 18, P35 = 19, Gnd = 20,
                       P37 = 21, Vcc = 30;
  static constexpr std::uint8_t NoPowerByte = 0x00;
  // What a code read answers once the chip is locked against reading.
  static constexpr std::uint8_t LockedByte = 0xFF;

  std::string name;
  int size;
  std::vector<std::uint8_t> cells;
  int programmed = 0;  // bytes written
  int erases = 0;
  int refused = 0;     // writes without the programming voltage, or with too short a pulse
  bool readLocked = false;   // code reads give LockedByte
  bool writeLocked = false;  // further programming is refused

  bool Powered(const VirtualProgrammer& vp) const;
  int Level(const VirtualProgrammer& vp, int pin) const;
  // RST/VPP at the programming voltage.
  bool ProgrammingVoltage(const VirtualProgrammer& vp, int mv) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override { return pin >= 11 && pin <= 30; }

 protected:
  // A control pin changed level (after the command that changed it).
  virtual void Edge(VirtualProgrammer& vp, int pin, int level) = 0;
  // The byte the chip drives on P1 for a 0x25 sample (powered).
  virtual std::uint8_t Drive(const VirtualProgrammer& vp) const = 0;
  virtual void Heard(VirtualProgrammer& /*vp*/, const Command& /*c*/) {}
  // ANDs the value into the cell (a locked chip refuses it).
  void ProgramCell(int address, std::uint8_t value);
  void EraseAll();
  std::uint8_t bus_ = 0xFF;
  long long lowSince_[31] = {};  // when each pin last went low

 private:
  std::array<int, 31> levels_{};
  bool wasPowered_ = false;
};

// AT89C1051/2051/4051: the address counter goes to 0 when RST rises and steps on
// each rising XTAL1; the mode from P3.3, P3.4, P3.5, P3.7; a low pulse on P3.2
// with 12 V on RST writes.
class At89cx051 : public TwentyPin51 {
 public:
  explicit At89cx051(int size);
  std::array<std::uint8_t, 2> signature;  // at 000h and 001h
  int counter = 0;
  static constexpr int ProgramMv = 11500;
  static constexpr long long ErasePulseUs = 10000;  // the data sheet's chip-erase pulse
  static constexpr long long ProgramPulseUs = 1;    // and the least byte-write pulse
  enum class Mode { None, ReadCode, WriteCode, ChipErase, LockBit1, LockBit2, ReadSignature };
  Mode CurrentMode(const VirtualProgrammer& vp) const;

 protected:
  void Edge(VirtualProgrammer& vp, int pin, int level) override;
  std::uint8_t Drive(const VirtualProgrammer& vp) const override;
};

// 97C1051/2051 one-time-programmable parts at 12.5 V. The window's entry (P3.0
// high, a rising RST, P3.0 low) sets the counter to 0; each later change of
// P3.0 steps it. A byte is taken after 25 pulses of 50 us on P3.2 at one
// address with one byte; a lock bit after 25 pulses with the port latches
// written 3, 2, 1 since the entry (port 2 0xFF: lock bit 1, 0xF3: lock bit 2).
class Otp97cx051 : public TwentyPin51 {
 public:
  explicit Otp97cx051(int size);
  // No data sheet here gives these bytes: our values, changeable.
  std::array<std::uint8_t, 2> signature;
  int counter = 0;
  int locks = 0;  // bit 0 lock bit 1, bit 1 lock bit 2
  static constexpr int ProgramMv = 12000;
  static constexpr int PulsesPerByte = 25;
  static constexpr long long PulseUs = 50;

 protected:
  void Edge(VirtualProgrammer& vp, int pin, int level) override;
  std::uint8_t Drive(const VirtualProgrammer& vp) const override;
  void Heard(VirtualProgrammer& vp, const Command& c) override;

 private:
  void Step();
  bool entry_ = false;       // between the entry's rising RST and its P3.0 low
  int pulseRun_ = 0, runAddress_ = -1;
  std::vector<int> portWrites_;  // ports written since the entry
};

// SyncMOS 4051-type parts at 10.5 V: each rising XTAL1 clocks P1 into the
// register that P3.1/P3.0 select (00 address high, 01 address low, 10 data, 11
// command); P3.3 low runs the command: 0x00 drives the addressed byte, 0x23
// programs the data byte, 0x83 erases the chip, 0x13 sets the security.
class SyncMos4051 : public TwentyPin51 {
 public:
  explicit SyncMos4051(int size);
  std::uint8_t addressHigh = 0, addressLow = 0, data = 0xFF, command = 0;
  static constexpr int ProgramMv = 10000;
  // Our chip's least pulse lengths on P3.3 and the level its erase needs.
  static constexpr long long ProgramPulseUs = 100, ErasePulseUs = 100000;
  static constexpr int EraseVccMv = 4750;
  int Address() const { return ((addressHigh << 8) | addressLow) % size; }

 protected:
  void Edge(VirtualProgrammer& vp, int pin, int level) override;
  std::uint8_t Drive(const VirtualProgrammer& vp) const override;
};

}  // namespace sim
