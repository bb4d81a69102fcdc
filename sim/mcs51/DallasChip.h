#pragma once
// The Dallas 8051s in their parallel programming mode: RST high, PSEN low,
// the mode on P2.6, P2.7, P3.6, P3.7 (socket pins 27, 28, 16, 17), A8 to A13
// on P2.0 to P2.5, A14 and A15 on P3.4 and P3.5; the chip drives its data
// while P2.7 is low. A write happens when ALE/PROG comes back high after a
// low pulse long enough:
//
// - DS89C420/430 (16 KB), DS89C440 (32 KB), DS89C450 (64 KB) flash, written
//   at 5 V with EA at logic high (no programming voltage): one pulse programs
//   a byte (AND into the cell), the option byte or a lock bit; PROG held low
//   for EraseHoldUs in an erase mode erases the code and lock bits, or the
//   option byte.
// - DS87C520 (16 KB one-time): 12.5 V on EA/VPP; a byte takes five pulses at
//   one address with one byte, the option byte and the lock bits 25; no erase.
//
// Modes (P2.6 P2.7 P3.6 P3.7): 0000 ID (the ID bytes at 30h, 31h, 60h, the
// option byte at FCh), 0011 read, 0111 program, 1000 erase code, 1001 erase
// option, 0100 write the option byte (at FCh), 1111 / 1100 / 1010 lock bits
// 1 / 2 / 3. Lock bit 1 refuses further programming, lock bit 2 makes code
// read as FFh.
//
// BURNIX_SOCKET names: ds89c420, ds89c430, ds89c440, ds89c450, ds89c450p44,
// ds87c520, ds87c520p44.
#include <array>
#include <cstdint>

#include "sim/mcs51/Mcs51Chip.h"

namespace sim {

// ID bytes of our stand-in parts: the real values are not known here.
inline constexpr std::array<std::uint8_t, 3> kDs89c420StandInId{0xDA, 0x89, 0x20};
inline constexpr std::array<std::uint8_t, 3> kDs89c430StandInId{0xDA, 0x89, 0x30};
inline constexpr std::array<std::uint8_t, 3> kDs89c440StandInId{0xDA, 0x89, 0x40};
inline constexpr std::array<std::uint8_t, 3> kDs89c450StandInId{0xDA, 0x89, 0x50};
inline constexpr std::array<std::uint8_t, 3> kDs87c520StandInId{0xDA, 0x87, 0x52};

class DallasChip : public Mcs51Chip {
 public:
  DallasChip(int size, bool flash, std::array<std::uint8_t, 3> id, bool plcc44 = false);

  // Shortest PROG pulse that writes and shortest erase hold (ours: the
  // windows give 100 us and one second).
  static constexpr long long ProgramPulseUs = 50;
  static constexpr long long EraseHoldUs = 500000;
  static constexpr int WriteVccMv = 4500;
  static constexpr int OptionAddress = 0xFC;
  static constexpr int OtpBytePulses = 5, OtpControlPulses = 25;

  enum class Mode { None, Id, Read, Program, EraseCode, EraseOption, WriteOption, Lock1, Lock2, Lock3 };

  bool flash;
  std::array<std::uint8_t, 3> id;
  std::uint8_t option = 0xFF;
  int optionErases = 0;
  int shortPulses = 0;  // PROG pulses too short to write

  Mode ModeOf(const VirtualProgrammer& vp) const;
  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  bool CanWrite(const VirtualProgrammer& vp) const;
  // PROG back high after a pulse of `lowUs` in `mode`.
  void Pulse(const VirtualProgrammer& vp, Mode mode, long long lowUs);
  void Write(const VirtualProgrammer& vp, Mode mode);
  int prog_ = 1;
  long long fallUs_ = 0;
  Mode fallMode_ = Mode::None;
  // The train of pulses at one address with one byte (the one-time part).
  int runAddress_ = -1, run_ = 0;
  std::uint8_t runData_ = 0xFF;
  Mode runMode_ = Mode::None;
};

}  // namespace sim
