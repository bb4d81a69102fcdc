#pragma once
// The Topro flash 8051s under the designs "tp2804" and "tp2804p44": port 0
// carries A0 to A7, port 1 A8 to A15, [0x21, d] the data, port 2 an eight-
// line control latch. A 256-byte reply answers the bytes from the driven
// address, the programmer stepping port 0. What the latch lines mean is not
// published; the model takes the windows' sequences as the chip's protocol:
//
// - after power-up, the latch at FFh (bits 4 and 6 high with 1, 2, 3, 5, 7
//   and 0) and then back at AFh (bit 6 as A16 aside) puts the chip in its
//   read state;
// - 45h held for EraseHoldUs, then C5h, E1h, C5h erases the whole chip;
// - inside a program frame (bit 2 high, bits 7 and 5 low) each pulse of
//   bit 1 of at least ProgramPulseUs programs the data byte at the address
//   (AND into the cell); a pulse outside a frame writes nothing;
// - bit 6 is A16 on the 128 KB PT2808; the smaller parts ignore it.
//
// A part keeps its lock location as cells: the 64 KB and 128 KB parts in
// their code (FFFFh; 1FF80h to 1FFFFh), the smaller ones one cell at FFFFh
// (ours: where they keep it is not known here); writes beyond a small part's
// size are ignored. Without VCC the chip reads the no-power pattern. The model
// records every latch value.
//
// BURNIX_SOCKET names: tp2804-51, tp2804-52, tp2804-54, tp2804-58, pt2804,
// pt2804p44, pt2808, pt2808p44.
#include <cstdint>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

class ToproChip : public SocketModel {
 public:
  ToproChip(int size, bool plcc44 = false);

  // Ours: the windows hold 45h for 200 ms and bit 1 high for about 30 us.
  static constexpr long long EraseHoldUs = 150000;
  static constexpr long long ProgramPulseUs = 20;
  static constexpr int LockAddress = 0xFFFF;  // the small parts' lock cell
  static constexpr std::uint8_t NoPowerByte = 0x00;

  int size;
  bool plcc44;
  std::vector<std::uint8_t> cells;
  std::uint8_t lockCell = 0xFF;  // parts below 64 KB
  std::vector<std::uint8_t> latches;  // every value written to the latch
  int programmed = 0;
  int erases = 0;
  int strayPulses = 0;  // bit-1 pulses outside a program frame

  bool Reading() const { return reading_; }
  // The byte at an address as the chip holds it (the lock cell included).
  std::uint8_t CellAt(int address) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;
  bool Contacts(int pin) const override;

 private:
  bool Powered(const VirtualProgrammer& vp) const;
  int Address(const VirtualProgrammer& vp) const;
  void Latch(const VirtualProgrammer& vp, std::uint8_t value);
  void Program(int address, std::uint8_t data);
  bool powered_ = false;
  std::uint8_t latch_ = 0;
  std::uint8_t data_ = 0xFF;
  bool keyed_ = false, reading_ = false;
  int eraseStep_ = 0;
  long long eraseFromUs_ = 0;
  long long riseUs_ = -1;
  int riseAddress_ = 0;
  std::uint8_t riseData_ = 0xFF;
};

}  // namespace sim
