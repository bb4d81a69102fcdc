#pragma once
// The Winbond flash 8051s and the P87LP76x one-time parts.
//
// W78e516Chip (W78E51C ... W77E532): APROM from address 0, a 4 KB LDROM that
// pin 16 (P3.6) high selects, addressed by the low 12 bits, and one
// configuration byte at FFFFh with pin 16 high in the program mode. Modes on
// pins 13, 12, 11, 10 and 15; pin 14 (P3.4) low enables the data outputs and
// its low pulse in the program mode programs (AND) or, held in the erase
// mode, erases APROM, LDROM and the configuration byte. Writes need VCC of at
// least 4.5 V; code writes also need the VPP pin on EA. The two signature
// bytes answer whatever the address in their two modes.
//
// W78e5xChip (W78E51 ... W78E516B, W77E54/58): 12.5 V on EA to program,
// 13.5 V to erase; modes on pins 10, 16 and 17; a low pulse of pin 16 in the
// program mode programs, in the erase mode erases. The chip drives its data
// while pins 17 and 13 are low. The configuration byte at FFFFh and the
// W77E5x seeds at FFFEh/FFFDh are kept apart from the code; the signature
// answers at 0 and 1.
//
// Lp76xChip (P87LP760 ... P87LP769) under "lp76x.bit": legs on socket pins 9
// (RST/VPP), 10 (GND), 30 (VCC), 31 and 32 only; the engine's sub-commands as
// the window orders them (8 and 0x0A load the address bytes, 2 the data,
// 0x0C ... 0x0E programs, 4 latches the cell that 0x30 returns, 6 steps).
// It programs only while VPP of at least 10.5 V is on pin 9, raised after VCC.
//
// BURNIX_SOCKET names: w78e516b, w78e58b, w78e54c, w77e532, w78e58, w78e516,
// w78e58b5x, w77e58, w77e58p44, p87lp760, p87lp762, p87lp764.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/mcs51/Mcs51Chip.h"

namespace sim {

// Signature bytes of our stand-in parts: the real values are not known here.
inline constexpr std::array<std::uint8_t, 2> kW78e516StandInId{0xDA, 0x96};
inline constexpr std::array<std::uint8_t, 2> kW78e5xStandInId{0xDA, 0x58};
inline constexpr std::array<std::uint8_t, 2> kLp76xStandInId{0x15, 0xDC};

class W78e516Chip : public Mcs51Chip {
 public:
  // aprom: APROM bytes; ldrom: whether the part has the 4 KB LDROM.
  W78e516Chip(int aprom, bool ldrom, bool plcc44 = false);

  static constexpr int LdromSize = 0x1000;
  // Shortest pulse of pin 14 that programs a byte, shortest erase hold
  // (invented: the window gives 50 us and 20 ms).
  static constexpr long long ProgramPulseUs = 50;
  static constexpr long long EraseHoldUs = 15000;
  static constexpr int WriteVccMv = 4500;

  bool hasLdrom;
  std::vector<std::uint8_t> ldrom;
  std::uint8_t config = 0xFF;
  std::array<std::uint8_t, 2> id = kW78e516StandInId;

  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  enum class Mode { None, Read, Program, Erase, Id1, Id2 };
  Mode ModeOf(const VirtualProgrammer& vp) const;
  void Program(const VirtualProgrammer& vp);
  int enable_ = 1;
  long long fallUs_ = 0;
  long long eraseSinceUs_ = -1;
  bool erased_ = false;
};

class W78e5xChip : public Mcs51Chip {
 public:
  W78e5xChip(int size, bool seeds, bool plcc44 = false);

  static constexpr long long ProgramPulseUs = 100;
  static constexpr long long ErasePulseUs = 50000;
  static constexpr int ProgramMv = 12500;
  static constexpr int EraseMv = 13500;

  bool hasSeeds;
  std::uint8_t config = 0xFF;
  std::array<std::uint8_t, 2> seeds{0xFF, 0xFF};  // FFFEh, FFFDh
  std::array<std::uint8_t, 2> id = kW78e5xStandInId;

  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;

 private:
  bool InProgrammingState(const VirtualProgrammer& vp) const;
  void Strobe(VirtualProgrammer& vp);
  int strobe_ = 1;
  long long fallUs_ = 0;
};

class Lp76xChip : public SocketModel {
 public:
  explicit Lp76xChip(int size);

  static constexpr int VppPin = 9, GndPin = 10, VccPin = 30;
  static constexpr int EnterMv = 10500;
  static constexpr long long ProgramPulseUs = 200;  // invented: the window gives 300 us
  static constexpr int SignatureAt = 0xFC30, ConfigAt = 0xFD00;

  int size;
  std::vector<std::uint8_t> cells;
  std::array<std::uint8_t, 2> config{0xFF, 0xFF};  // FD00h (low), FD01h (high)
  std::array<std::uint8_t, 2> id = kLp76xStandInId;
  int programmed = 0;
  int refused = 0;  // program pulses outside the programming state

  bool Entered() const { return entered_; }
  std::uint8_t CellAt(int address) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  void Engine(VirtualProgrammer& vp, std::uint8_t b);
  bool entered_ = false, vppOn_ = false;
  int operand_ = 0;  // sub-command waiting for its byte (8, 0x0A, 2), 0: none
  int address_ = 0;
  std::uint8_t data_ = 0xFF, latched_ = 0xFF;
  long long pulseFromUs_ = -1;
};

}  // namespace sim
