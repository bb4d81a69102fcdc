#pragma once
// The STC12C1052 to STC12C5052 as the STC12C5x window works them, one model
// per package design ("stc12c5xdip20", "stc12c5xdip28", "stc12c5xPlcc32"):
// ground on socket pin 20, VCC on 30, 34 or 36, its legs in the package's
// socket pins.
//
// This is the model's reading of the window's stream (the chip side of the
// protocol is not documented here). Every byte reaches the chip from port 1
// on a rising edge of control line 7; line 5 high marks the address high
// byte, line 2 high the low byte, line 6 high a command byte, none of them a
// data byte. After VCC, a rising edge on line 9 readies the chip for its
// entry code: the next eight bytes must be the code, or the chip stays out of
// programming mode (it answers nothing and writes nothing) until its supply
// is taken away.
//
// Commands: 0xF0 starts a read, in which a capture (0x02) takes the byte at
// the address and each line-7 edge steps the address; 0x88 0x89 0xC9 0x89
// 0x81 0x00 programs the data byte into the cell at the address (ANDing);
// 0x86 0x87, at least 200 ms, then 0x83 0x00 erases the flash and the option
// bytes. The option bytes OR0 to OR3 sit at 0xF000 to 0xF003. An erased cell
// reads 0xFF; addresses the chip does not have read 0xFF and take no writes.
//
// BURNIX_SOCKET names: stc12c1052 ... stc12c5052 (DIP20), with "dip28" or
// "plcc32" after the name for the other packages.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/EntryCodes.h"
#include "sim/VirtualProgrammer.h"

namespace sim {

struct Stc12Package {
  const char* design;
  int vccPin;
  std::uint64_t legs;  // bit i - 1: socket pin i
};
// By pin count: 20, 28 or 32 (anything else gives the DIP20).
Stc12Package Stc12PackageOf(int pins);

class Stc12Chip : public SocketModel {
 public:
  Stc12Chip(int flashBytes, int pins);

  static constexpr int GndPin = 20;
  static constexpr int OptionStart = 0xF000;
  static constexpr long long EraseUs = 200000;

  Stc12Package package;
  std::vector<std::uint8_t> entryCode{EntryCodes::Stc12c5xDefault.begin(), EntryCodes::Stc12c5xDefault.end()};
  std::vector<std::uint8_t> flash;
  std::array<std::uint8_t, 4> options{0xFF, 0xFF, 0xFF, 0xFF};

  bool entered = false;
  int entries = 0, refusedEntries = 0;
  int writes = 0, erases = 0, shortErases = 0;
  int address = 0;

  bool Powered(const VirtualProgrammer& vp) const;
  std::uint8_t Read(int at) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  void Rise(VirtualProgrammer& vp, int line);
  void Byte(VirtualProgrammer& vp, std::uint8_t b);
  void RunCommand(VirtualProgrammer& vp, std::uint8_t b);
  std::array<bool, 16> lines_{};
  bool listening_ = false;  // the entry code is due
  std::vector<std::uint8_t> code_;
  bool reading_ = false;
  std::uint8_t data_ = 0xFF;
  std::vector<std::uint8_t> commands_;
  long long eraseStart_ = -1;
};

}  // namespace sim
