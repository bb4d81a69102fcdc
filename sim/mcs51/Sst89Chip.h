#pragma once
// The SST89 flash 8051s (SST89C54/58, SST89E/V554RC, SST89E/V564RD, SST89E51RD
// to E54RD) and the P89V51RB2/RC2/RD2 in their external host mode, in the
// 40-pin socket or on the 44-pin adapter, under the 8051 designs.
//
// Entry: a RST pulse with PSEN high, then PSEN low; the entry selects block 0.
// RST low or the supply gone leaves the mode. In the mode the command is the
// pattern of P3.7, P3.6, P2.7, P2.6 with the address (low byte on port 0,
// A8..A13 on P2.0..P2.5, A14 on P3.4, A15 on P3.5); a PROG pulse (ALE/PROG
// low, then high at the same address) carries out a write command with the
// byte on the data port. Reads answer strobes (0x22) and 256-byte replies.
// A program or erase runs for the chip's write time after the pulse: a pulse
// during it is lost, a read during it answers the polling pattern, and the
// supply taken off before it ends leaves the cells as they were. Writes need
// EA high: a logic high is enough, an auxiliary supply on EA at 0 V is low.
//
// Block select: SST parts 0xA500 block 0, 0x5500 block 1; the P89V51RD2 the
// other way round. With block 1 selected, addresses from 0 reach block 1.
// The security bits SB1 to SB3 lock the code: reads answer LockedByte and
// byte programs are refused until a chip erase.
//
// BURNIX_SOCKET names: sst89c54, sst89c58, sst89e554rc, sst89v554rc,
// sst89e564rd, sst89v564rd, sst89e564rdp44 (on the 44-pin adapter),
// sst89e554rcp44, sst89c58p44, sst89e51rd, sst89e52rd, sst89e54rd,
// p89v51rb2, p89v51rc2, p89v51rd2, p89v51rd2p44.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"
#include "sim/core/WriteCycle.h"

namespace sim {

enum class Sst89Flavour {
  Sst,     // SST89E/V5x4: SC0, SC1, the clock bit; block select 0xA500 = block 0
  SstC5x,  // SST89C54/58: RB0 and RB1 beside the security bits
  P89v,    // P89V51Rx2: block select 0x5500 = block 0
};

enum class Sst89Op {
  None, ReadSignature, ReadCode, ProgramCode, ChipErase, SelectBlock, Sc0, Sc1, Clock, Rb0, Rb1, Sb1, Sb2, Sb3
};

struct Sst89Spec {
  std::string name;
  Sst89Flavour flavour = Sst89Flavour::Sst;
  int mainSize = 0x10000;      // block 0 from address 0
  int secondStart = 0x10000;   // the second block's address; 0x10000: behind the block select
  int secondSize = 0x2000;
  // Bytes at 30h and 31h: manufacturer (BFh, SST) and device.
  std::array<std::uint8_t, 2> signature{0xBF, 0xF7};
  int minMv = 4500;            // the supply the part needs (the V parts: 2700)
  int vcc = 40, gnd = 20, eaVpp = 31;
  std::uint64_t legs = 0xFFFFFFFFFFull;  // DIP40
};

// The data-sheet parts by name ("SST89E564RD", "P89V51RB2", ...); an unknown name gives a 564RD.
Sst89Spec Sst89Part(const std::string& name);
void Sst89OnPlcc44(Sst89Spec& spec);

class Sst89Chip : public SocketModel {
 public:
  explicit Sst89Chip(Sst89Spec spec);

  // Write times after the PROG pulse: ours, inside the 100 us and 210 ms the
  // windows wait.
  static constexpr long long ByteProgramUs = 80;
  static constexpr long long ChipEraseUs = 150000;
  static constexpr std::uint8_t NoPowerByte = 0x00;
  // What code reads answer once a security bit is set.
  static constexpr std::uint8_t LockedByte = 0x00;
  // What an address the part has no memory at answers.
  static constexpr std::uint8_t NoCellByte = 0x00;
  static constexpr int EaHighMv = 2000;  // an auxiliary supply on EA below this is a low

  Sst89Spec spec;
  // Block 0 at 0x0000 to 0xFFFF, block 1 (behind the block select) from 0x10000.
  std::vector<std::uint8_t> cells;
  int security = 0;                 // bit 0 SB1, bit 1 SB2, bit 2 SB3
  bool sc0 = false, sc1 = false, clock6 = false, rb0 = false, rb1 = false;
  int block = 0;                    // the selected block
  bool hostMode = false;
  int entries = 0;                  // entries into the host mode
  int blockSelects = 0;             // block-select commands carried out
  int programmed = 0;               // bytes written
  int erases = 0;
  int lostWrites = 0;               // pulses during a write, or without EA high or outside the memory
  int interrupted = 0;              // writes whose supply went before they ended
  int refused = 0;                  // byte programs refused by a security bit
  // Where the walks went: block << 16 | address of every code byte read (by
  // strobe or reply) and of every program pulse. Kept only when a test asks
  // (keepWalks): the running program walks the whole chip in every operation.
  bool keepWalks = false;
  std::vector<int> codeReads, programPulses;
  WriteCycle cycle;

  bool Powered(const VirtualProgrammer& vp) const;
  Sst89Op Mode(const VirtualProgrammer& vp) const;
  int Address(const VirtualProgrammer& vp) const;
  // The cells index of an address in the selected block; -1 where the part has no memory.
  int CellOf(int address) const;
  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;
  bool Contacts(int pin) const override;

 private:
  int Level(const VirtualProgrammer& vp, int pin) const;
  bool EaHigh(const VirtualProgrammer& vp) const;
  void Pulse(VirtualProgrammer& vp, Sst89Op op, int address);
  void Finish();
  void NoteRead(const VirtualProgrammer& vp, int address);
  std::uint8_t data_ = 0xFF;
  int prog_ = 1, rst_ = 0, psen_ = 0;
  bool armed_ = false;              // RST rose with PSEN high
  Sst89Op fellIn_ = Sst89Op::None;
  int fellAddress_ = -1;
  // The write the cycle carries out when it ends.
  Sst89Op pending_ = Sst89Op::None;
  int pendingCell_ = -1;
  std::uint8_t pendingData_ = 0xFF;
};

}  // namespace sim
