#pragma once
// A 29F/29LV flash on the gen-2 bus, 8 or 16 bits wide: the JEDEC command set
// as bus cycles (1 = AA at the first unlock address, 2 = 55 at the second,
// 3 = A0 program, 4 = 80 erase set-up, 5 = 10 chip erase, 7 = 90 autoselect;
// 0 opens the bus and writes nothing) or as command words, sectors that can
// be protected in three ways, and a 128-bit protection register.
//
// Sector protection:
//  - in system: the high voltage on the chip's RESET# pin (Gen2Pins::vpp) and
//    the word 0x60 strobed at a sector address with A6 = 0 (protect) or
//    A6 = 1 (unprotect), A1 = 1, A0 = 0;
//  - high voltage: the high voltage on a protect pin (A9/OE#) and a strobe at
//    such an address;
//  - by command: AA 55 80 AA 55 40 protects every sector, for good.
// With the high voltage on RESET# during an erase or a program, protected
// sectors take it (temporary unprotect).
//
// Protection register: in autoselect, addresses 0x80 (lock), 0x81-0x84
// (factory) and the user area (0x85-0x88 on 16-bit chips, 0x85-0x8C on 8-bit
// ones); AA 55 C0 then a word at such an address programs it, while the lock
// word's bit 1 is set.
#include <array>

#include "sim/memory/Gen2Bus.h"
#include "sim/core/WriteCycle.h"

namespace sim {

class Flash29Chip : public Gen2Chip {
 public:
  Flash29Chip(Gen2Pins pins, int width, int size, unsigned mfr, unsigned device);

  unsigned mfrCode;
  unsigned deviceCode;
  int sectorBytes = 0x10000;
  std::vector<bool> protectedSectors;
  std::array<unsigned, 16> protectionRegister{};  // addresses 0x80 to 0x8F
  bool autoselect = false;
  // Budgets of the chip's write cycles (0: done at once).
  long long programUs = 0;
  long long eraseUs = 0;
  WriteCycle cycle;

  int erases = 0;
  int programmed = 0;       // units programmed
  int refusedPrograms = 0;  // program commands a protected sector refused
  int protectPulses = 0;

  int SectorOf(int address) const;  // sector of an address unit
  bool SectorProtected(int address) const { return protectedSectors[static_cast<std::size_t>(SectorOf(address))]; }
  void ProtectAll(bool on);
  bool ProtectionRegisterLocked() const { return (protectionRegister[0] & 2) == 0; }
  // First and last user address of the protection register.
  int UserFirst() const { return 0x85; }
  int UserLast() const { return width == 16 ? 0x88 : 0x8C; }

  unsigned ReadUnit(const VirtualProgrammer& vp, int address) override;
  void BusCycle(VirtualProgrammer& vp, int n) override;
  void StrobeWord(VirtualProgrammer& vp, int address, unsigned word) override;
  void Program(VirtualProgrammer& vp, int address, unsigned value, Gen2Program kind) override;
  void PowerLost() override;

 private:
  // One write of the command set (a bus cycle writes at its own unlock address).
  void Write(VirtualProgrammer& vp, int address, unsigned data);
  bool TemporarilyUnprotected(const VirtualProgrammer& vp) const { return HighVoltageOn(vp, pins.vpp); }
  void ProgramUnit(VirtualProgrammer& vp, int address, unsigned value);

  enum class Armed { None, Program, ProtectionRegister };
  int step_ = 0;  // unlock cycles seen: 0, 1 (AA), 2 (AA 55)
  bool eraseSetUp_ = false;
  Armed armed_ = Armed::None;
};

}  // namespace sim
