#pragma once
// The second-generation memory bitstreams as the box runs them: the chip
// address in registers 0x15-0x17 that the box advances itself, control lines
// and numbered bus cycles through register 0x12, block reads of n x 64 bytes
// (0x41 n), program commands (0x42 word, 0x43 byte, 0x47/0x48 command-set)
// and command words on the data bus (0x45) written by a strobe on line 4.
//
// Every gen-2 bitstream speaks the design "gen2"; a chip model on this bus
// derives from Gen2Chip and answers reads, bus cycles, strobed words and
// program commands at the address the box holds. Its supply and ground pins
// come from the family window's own device row, so a window that powers the
// wrong pin reads a dead chip here too.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

inline constexpr const char* kGen2Design = "gen2";

// Declares a bitstream (its design name: the file name without ".bit", in
// lower case as its stand-in carries it) as a gen-2 design.
bool RegisterGen2Design(const std::string& design);

// The chip address the box holds (registers 0x15-0x17), and setting it.
int Gen2Address(const VirtualProgrammer& vp);
void SetGen2Address(VirtualProgrammer& vp, int address);

// Where a gen-2 chip's supplies sit, from the window's device row.
struct Gen2Pins {
  int vcc = 0;     // VCC pin or code (101)
  int gnd = 0;     // ground pin or code (100: the 3900's pair of ground pins)
  int vpp = 0;     // the pin that takes the high voltage for in-system work (RESET#), 0 = none
  int protectA = 0, protectB = 0;  // the high-voltage protect pins
  std::uint64_t legs = 0;          // socket pins the chip touches (bit i-1 = pin i)
};

// What a program command asks for.
enum class Gen2Program { Word, Byte, CommandSetWord, CommandSetByte };

class Gen2Chip : public SocketModel {
 public:
  // width: 8 or 16 data bits; size in bytes.
  Gen2Chip(Gen2Pins pins, int width, int size);

  Gen2Pins pins;
  int width;
  std::vector<std::uint8_t> cells;  // the contents (erased), low byte first on 16-bit chips
  // Address units (bytes on 8-bit chips, words on 16-bit chips).
  int Units() const { return static_cast<int>(size_ / (width / 8)); }
  int Size() const { return size_; }
  // The value of an address unit, and setting it; every bit a unit has.
  unsigned UnitAt(int address) const;
  void SetUnit(int address, unsigned value);
  unsigned Mask() const { return width == 16 ? 0xFFFF : 0xFF; }

  // Line levels as register 0x12 left them (1 = set); lines start set.
  std::array<int, 8> lines{};
  int Line(int n) const { return n >= 0 && n < 8 ? lines[static_cast<std::size_t>(n)] : 1; }
  std::vector<int> cycles;  // bus cycles run, in order
  int strobes = 0;          // words written by a strobe

  bool Powered(const VirtualProgrammer& vp) const;
  // Whether the high voltage is on this pin (bit 7 of the VPP pin control ignored).
  bool HighVoltageOn(const VirtualProgrammer& vp, int pin) const;
  // Read state: powered, chip selected (line 2 clear), output enabled (line 3 clear).
  bool ReadState(const VirtualProgrammer& vp) const;
  // Write state: powered, selected, output disabled (line 3 set).
  bool WriteState(const VirtualProgrammer& vp) const;

  // One address unit as the chip drives it (0xFF / 0xFFFF when it drives nothing).
  virtual unsigned ReadUnit(const VirtualProgrammer& vp, int address) = 0;
  // Bus cycle n of the bitstream.
  virtual void BusCycle(VirtualProgrammer& /*vp*/, int /*n*/) {}
  // A word on the data bus written by a strobe at the address.
  virtual void StrobeWord(VirtualProgrammer& /*vp*/, int /*address*/, unsigned /*word*/) {}
  // A program command at the address (the box advances it afterwards).
  virtual void Program(VirtualProgrammer& /*vp*/, int /*address*/, unsigned /*value*/, Gen2Program /*kind*/) {}
  // The chip's status byte (0x03); 0xFF from a chip that has none.
  virtual std::uint8_t StatusByte(const VirtualProgrammer& /*vp*/) const { return 0xFF; }
  // The supply went off: the chip forgets its command state.
  virtual void PowerLost() {}

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  int size_;
  bool wordOnBus_ = false;
  unsigned busWord_ = 0xFFFF;
  bool wasPowered_ = false;
};

// The gen-2 chip in the socket, or nullptr.
Gen2Chip* Gen2ChipIn(VirtualProgrammer& vp);

}  // namespace sim
