#pragma once
// 22V10-class logic devices in the 24-pin place of the 40-pin socket (chip
// pins 1-24 at socket pins 9-32, VCC on 32, ground on 20). Both hold the
// 22V10 fuse map: 44 input columns of 132 product terms (the chip's rows
// 0-43, JEDEC fuse 44 t + j = term t of column j), 20 macrocell fuses (S0/S1
// of each output, JEDEC 5808-5827), row 44 of 132 bits (the first 64 the
// UES) and the security bit (row 61). Erased cells read 1; programming only
// clears bits; a secured chip reads ones; a wrong supply, mode or a pulse
// shorter than the chip's minimum leaves every cell as it was.
//
//  - Atf22V10Chip: behind the shift engine of "atf22v10b.bit". 0x4A/0x4B set
//    the engine's group widths (shift out / shift in). 0x38 bytes fill the
//    row register one group at a time from bit 7; the last byte before a
//    pulse is the row address (its first bit is address bit 0). Lines of
//    register 0x12: a pulse is line 4 low; with line 3 set it programs the
//    row (VPP on the VPP pin, at least MinProgramUs), with lines 3, 5 and 6
//    set it erases the chip (at least MinEraseUs); with line 3 clear it loads
//    the row for reading, after which each 0x39 answers a group of bits (the
//    first in the group's top bit). Line 6 set makes the transfer the 20
//    macrocell bits (no address).
//  - Cv22V10Chip: on the base design's pins and ports. Port 1 holds the mode
//    (0x02 row program, 0x82 macrocell, 0xEA erase; bit 2 the macrocell's
//    program enable). Each rising edge of pin 18 clocks in pin 19 (a fuse)
//    and bit 2 of port 2 (an address bit): the last six clocks are the row
//    address (first = bit 0), the clocks before them the row's bits. A row
//    or erase is programmed by pin 21 low while pin 11 is high, the macrocell
//    fuses by a low pulse on bit 3 of port 2 in mode 0x86. Reading: the term
//    group g = 4 (bits 2-0 of port 2) + 2 pin 16 + pin 15; every port-2
//    write starts again at column 0 and a fall of pin 12 while pin 14 is high
//    steps to the next column; sample 0x02 answers terms 8g+1, 8g in bits 7,
//    6 and sample 0x03 terms 8g+7 .. 8g+2 in bits 5-0 (the other bits high).
#include <cstdint>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

class Pld22V10Chip : public SocketModel {
 public:
  static constexpr int Columns = 44;
  static constexpr int Terms = 132;
  static constexpr int MacrocellBits = 20;
  static constexpr int UesRow = 44;
  static constexpr int SecurityRow = 61;
  static constexpr int VccPin = 32;
  static constexpr int GndPin = 20;

  Pld22V10Chip(int vppPin, int vppMv);

  int vppPin, vppMv;
  std::vector<std::vector<std::uint8_t>> array;  // [column][term]: 0 or 1
  std::vector<std::uint8_t> macrocell;           // [JEDEC fuse - 5808]
  std::vector<std::uint8_t> ues;                 // row 44, 132 bits
  bool secured = false;

  // Counters for tests.
  int programmed = 0;  // rows and macrocell writes the chip took
  int refused = 0;     // pulses without VPP at its level, too short, or to no row
  int erases = 0;
  std::vector<int> rowsWritten;  // rows the chip took (-1: the macrocell fuses)

  // JEDEC fuse n as the chip holds it (0/1), for the array, the macrocell
  // fuses and the UES (5828-5891); 1 elsewhere.
  int Fuse(int n) const;
  bool Powered(const VirtualProgrammer& vp) const;
  bool Contacts(int pin) const override { return pin >= 9 && pin <= 32; }

 protected:
  bool VppOn(const VirtualProgrammer& vp) const { return vp.VppPin() == vppPin && vp.VppMv() >= vppMv - 500; }
  // The bits of a row as a read gives them.
  std::vector<std::uint8_t> RowBits(int row) const;
  // Programs a row with bits (AND); false when the row is none of the chip's.
  bool ProgramRow(int row, const std::vector<std::uint8_t>& bits);
  void ProgramMacrocell(const std::vector<std::uint8_t>& bitsInJedecOrder);
  void Erase();
};

class Atf22V10Chip : public Pld22V10Chip {
 public:
  static constexpr long long MinProgramUs = 40000;
  static constexpr long long MinEraseUs = 100000;
  explicit Atf22V10Chip(int vppMv = 12000);

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  struct Shifted {
    std::uint8_t byte;
    int width;
  };
  bool Line(int n) const { return (lines_ >> n) & 1u; }
  void PulseEnds(VirtualProgrammer& vp, long long lengthUs);
  std::vector<std::uint8_t> DataBits(std::size_t bytes) const;

  unsigned lines_ = 0xFFFF;
  int outWidth_ = 8, inWidth_ = 8;
  std::vector<Shifted> shifted_;
  std::vector<std::uint8_t> out_;
  std::size_t outPos_ = 0;
  bool pulse_ = false;
  long long pulseFrom_ = 0;
};

class Cv22V10Chip : public Pld22V10Chip {
 public:
  static constexpr long long MinProgramUs = 40000;
  static constexpr long long MinEraseUs = 100000;
  explicit Cv22V10Chip(int vppMv = 14500);

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

  // The term bits the read shows now (bit k = term 8g + k of the column).
  int ReadByte(const VirtualProgrammer& vp) const;

 private:
  int Level(const VirtualProgrammer& vp, int pin) const { return vp.driven[static_cast<std::size_t>(pin)] == 1; }
  void StrobeEnds(VirtualProgrammer& vp, long long lengthUs);
  void MacrocellPulseEnds(VirtualProgrammer& vp, long long lengthUs);

  struct Clocked {
    std::uint8_t data;
    std::uint8_t address;
  };
  std::vector<Clocked> clocked_;
  int port1_ = 0, port2_ = 0;
  bool strobe_ = false;
  long long strobeFrom_ = 0;
  long long macrocellFrom_ = -1;
  int column_ = 0;
  int pin12_ = 0, pin14_ = 0, pin18_ = 0;
};

}  // namespace sim
