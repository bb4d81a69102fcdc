#pragma once
// GAL16V8 and GAL20V8 chips in the 40-pin socket under the base bitstream,
// worked through their serial edit mode: the row address and the mode on the
// latch ports 1, 2 and 3, a row's fuses shifted in on the data pin (19) on the
// falling edges of the clock pin (18), a program strobe (pin 21, low while VPP is on the
// chip's VPP pin), a row loaded for reading by a low pulse on bit 3 of port 2
// and read out bit by bit with the sample command 0x03 (the chip's data-out
// pin, socket pin 22 or 23, is bit 4 or 5 of the sampled port).
//
// Rows: 0 .. columns-1 the array (64 product terms each), row `columns` the
// UES (64 bits), row 60 the configuration row (82 bits), row 61 the security
// fuse, row 63 the bulk erase. Programming only clears bits, so a chip must be
// erased before it takes a map; a secured chip reads all ones.
#include <cstdint>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

class GalChip : public SocketModel {
 public:
  enum Type { Gal16V8 = 1, Gal20V8 = 2 };
  // The chip's pins as the window's device row names them.
  GalChip(Type type, int vppPin, int vccPin, int vppMv);

  static constexpr int ConfigRow = 60;
  static constexpr int SecurityRow = 61;
  static constexpr int EraseRow = 63;
  static constexpr int ConfigBits = 82;
  static constexpr int TermBits = 64;
  static constexpr int DataPin = 19;
  static constexpr int ClockPin = 18;
  static constexpr int StrobePin = 21;
  // The shortest program pulse the chip takes, in microseconds.
  static constexpr long long MinPulseUs = 10000;

  Type type;
  int vppPin, vccPin, vppMv;
  int columns;     // array rows: 32 or 40
  int sdoutPin;    // 22 or 23
  std::vector<std::vector<std::uint8_t>> array;  // [column][term]: 0 or 1
  std::vector<std::uint8_t> ues;                 // 64 bits
  std::vector<std::uint8_t> config;              // 82 bits
  bool secured = false;

  // Counters and faults for tests.
  int programmed = 0;       // row writes the chip took
  int refused = 0;          // strobes without VPP at its level, or too short
  int erases = 0;           // bulk erases the chip took
  int failErases = 0;       // the next this many bulk erases leave the chip as it is
  std::vector<int> rowsWritten;  // every row the chip took, in order
  std::vector<int> rowsRead;     // every row loaded for reading, in order

  // The row the latch ports address now.
  int Row(const VirtualProgrammer& vp) const;
  bool ProgramMode(const VirtualProgrammer& vp) const;
  bool Powered(const VirtualProgrammer& vp) const;
  // The bits of a chip row as a read would give them.
  std::vector<std::uint8_t> RowBits(int row) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  int PinLevel(const VirtualProgrammer& vp, int pin) const override;
  bool Contacts(int pin) const override;

 private:
  void Strobe(VirtualProgrammer& vp, long long pulseUs);
  void Erase();

  std::vector<std::uint8_t> shifted_;  // bits clocked in since the address was set
  std::vector<std::uint8_t> out_;      // the row loaded for reading
  std::size_t outPos_ = 0;
  int clock_ = -1;
  int strobe_ = -1;
  long long strobeLowAt_ = 0;
  int port2_ = -1;
};

}  // namespace sim
