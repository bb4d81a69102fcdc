#pragma once
// The AT89S8253 in parallel mode: 12 KB of code flash, 2 KB of data EEPROM
// (A0 to A10 in the data modes), a user fuse of four bits and lock bits 1 to 3.
// Modes on P3.3 to P3.7 (socket pins 13 to 17), A8 to A15 on P2.0 to P2.7,
// signature 1Eh, 73h at 30h and 31h. BURNIX_SOCKET names: at89s8253 (DIP40)
// and at89s8253p44 (on the 44-pin adapter, EA/VPP on socket pin 33).
//
// Writes take 12 V on the package's EA/VPP pin. A falling edge of ALE/PROG in
// a write mode loads the data port: into the 64-byte code page or the 32-byte
// EEPROM page of the address, or as the fuse, lock or erase command. The
// chip writes what it loaded once 10 ms have passed from the last load; a
// load into another page, another mode, or VCC or VPP taken away before then
// loses it, so a window that waits too little writes nothing.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/mcs51/Mcs51Chip.h"

namespace sim {

Mcs51Spec At89s8253Spec();

class At89s8253Chip : public Mcs51Chip {
 public:
  explicit At89s8253Chip(Mcs51Spec spec);

  static constexpr int CodeSize = 0x3000, DataSize = 0x800;
  static constexpr int CodePage = 64, DataPage = 32;
  static constexpr long long WriteUs = 10000;  // the self-timed write of a page, the fuse, the lock bits, an erase
  // What code reads give once lock bit 2 is programmed (the model's pattern).
  static constexpr std::uint8_t LockedRead = 0x5A;

  std::vector<std::uint8_t> data;  // the data EEPROM
  // The user fuse bits 0 to 3, a programmed bit 0. As shipped: serial
  // programming and user-row programming enabled, x2 clock and external
  // clock off (the model's reading).
  std::uint8_t fuse = 0x0A;
  int fuseWrites = 0, lockWrites = 0;
  int pageWrites = 0;  // code and EEPROM pages the chip wrote
  int lostWrites = 0;  // loads lost before their 10 ms were up
  // Times 12 V stood on EA/VPP while VCC was off its pin.
  int vppWithoutVcc = 0;

  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  struct Pending {
    Mcs51Op op = Mcs51Op::None;
    int page = -1;  // first address of the page (code) or EEPROM offset of it
    std::array<int, CodePage> bytes{};  // -1: not loaded
    long long since = 0;
  };
  void Load(VirtualProgrammer& vp, Mcs51Op op);
  void Commit();
  Pending pending_;
  int prog_ = 1;
};

}  // namespace sim
