#pragma once
// An Intel-style command-set block flash on the gen-2 bus (28F160/28F320/
// 28F640 class), 8 or 16 bits wide. Commands are words written by a strobe:
// 0xFF read array, 0x90 read identifier, 0x70 read status, 0x50 clear status,
// 0x20/0xD0 erase the block of the address, 0x60/0xD0 clear every block's lock
// bit, 0x60/0x2F lock the block of the address, 0xC0 then a word: program
// the protection register. The bitstream's 0x47/0x48 program a word/byte.
// The status byte (0x03) has bit 7 ready, bit 5 erase error, bit 4 program
// error, bit 3 VPP low, bit 1 block locked.
//
// Blocks: eight small blocks at each end of the chip, main blocks between
// (sizes in address units: words on 16-bit chips, bytes on 8-bit chips).
// Programming and erasing need VPP on the chip's VPP pin.
#include <array>

#include "sim/memory/Gen2Bus.h"
#include "sim/core/WriteCycle.h"

namespace sim {

class CommandSetFlash : public Gen2Chip {
 public:
  CommandSetFlash(Gen2Pins pins, int width, int size, int smallBlock, int mainBlock, unsigned mfr, unsigned device);

  unsigned mfrCode;
  unsigned deviceCode;
  int smallBlock;
  int mainBlock;
  std::vector<bool> locked;  // per small-block slot
  std::array<unsigned, 16> protectionRegister{};
  unsigned status = 0x80;
  enum class Mode { Array, Identifier, Status } mode = Mode::Array;
  long long eraseUs = 0;
  WriteCycle cycle;
  std::vector<int> erasedBlocks;  // first unit of each block erased, in order
  int programmed = 0;

  // First unit of the block that holds an address unit.
  int BlockStart(int address) const;
  int BlockSize(int address) const;
  bool Locked(int address) const { return locked[static_cast<std::size_t>(address / smallBlock)]; }
  void Lock(int address, bool on);
  bool ProtectionRegisterLocked() const { return (protectionRegister[0] & 2) == 0; }
  std::uint8_t StatusByte(const VirtualProgrammer& vp) const override;

  unsigned ReadUnit(const VirtualProgrammer& vp, int address) override;
  void StrobeWord(VirtualProgrammer& vp, int address, unsigned word) override;
  void Program(VirtualProgrammer& vp, int address, unsigned value, Gen2Program kind) override;
  void PowerLost() override;

 private:
  bool VppOn(const VirtualProgrammer& vp) const;
  unsigned pending_ = 0;  // first word of a two-word command
};

}  // namespace sim
