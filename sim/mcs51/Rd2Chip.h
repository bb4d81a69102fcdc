#pragma once
// The 89C51RA2 to RD2 flash 8051 in page mode under the 8051 designs: no
// programming voltage, writes at 5 V selected by the levels of P2.6, P2.7,
// P3.6, P3.7, P3.3 (socket pins 27, 28, 16, 17, 13) and done on ALE/PROG
// pulses, after the unlock bytes 0x55, 0xAA since power-up; 128-byte pages
// loaded at the driven addresses and programmed by a commit pulse of about
// 10 ms; the hardware security byte (HSB) and the extra row (BSB, BSV, SSB,
// signature). BURNIX_SOCKET names: t89c51ra2, t89c51rb2, t89c51rc2,
// t89c51rd2, t89c51rd2p44.
//
// The keyed flavour (the AT89C51RD2: at89c51rd2, at89c51rd2p44) writes only
// with 4.5 V on EA and only after the key byte 0x69, given with a PROG pulse
// in the key pattern, since power-up. What the key does inside the part is
// not published; taking writes only after it is this model's own rule, so
// that a power-up without it fails its test.
#include <array>
#include <cstdint>
#include <map>

#include "sim/mcs51/Mcs51Chip.h"

namespace sim {

class Rd2Chip : public Mcs51Chip {
 public:
  Rd2Chip(int size, bool plcc44, bool keyed = false);

  enum class Pattern {
    None, Read, SignatureRead, ExtraRowRead, HsbRead, Unlock, Erase, HsbWrite, PageLoad, PageCommit, RowLoad,
    RowCommit, Key
  };
  Pattern Current(const VirtualProgrammer& vp) const;

  std::uint8_t hsb = 0xFF;  // bit 1 (LB1) programmed: code reads give LockedByte
  std::uint8_t bsb = 0xFF, bsv = 0xFC, ssb = 0xFF;
  // Not confirmed by a data sheet here: our values, changeable.
  std::array<std::uint8_t, 4> signature{0x58, 0xD7, 0xEC, 0xEF};  // at 30h, 31h, 60h, 61h
  const bool keyed;
  static constexpr std::uint8_t KeyByte = 0x69;
  static constexpr int KeyedWriteMv = 4500;  // EA's level for a keyed part's writes, within 500 mV
  int ignoredWrites = 0;    // write pulses before the unlock bytes (or the key) since power-up
  int commits = 0;
  static constexpr long long CommitPulseUs = 5000;  // the least pulse that programs

  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  void Pulse(VirtualProgrammer& vp, long long lowUs);
  void Latch(int address);
  bool powered_ = false;
  int prog_ = 1;
  long long progLowSince_ = 0;
  bool EaAtWriteLevel(const VirtualProgrammer& vp) const;
  int unlockStep_ = 0;      // 1 after 0x55, 2 after 0xAA
  bool keyGiven_ = false;
  // The one page latch: code pages and the extra row load into it alike.
  std::map<int, std::uint8_t> latch_;
  int pendingHsb_ = -1;
};

}  // namespace sim
