#pragma once
// The SyncMOS-type flash 8051s with an ISP boot area (SM59064 and SM59128
// types), 4 KB to 128 KB of code, in the 40-pin socket or on the 44-pin
// adapter. No programming voltage: a write is a pulse of P3.7 (pin 17) with
// PSEN high, taken at its rising edge and finished when the write condition
// ends; it needs at least 4.5 V on VCC and lasts the model's write time, a
// write whose condition ends earlier is lost. Reads need RST high and PSEN
// and EA low. The two windows drive these parts by two tables, and a chip
// follows one:
//  - the SM59064 table: writes with ALE/PROG and EA low; mode on P3.4, P3.5:
//    0 program (P3.0 to P3.3 low), 3 chip erase, 1 security; mode 0 with P3.3
//    high at 100h clears the ISP size, with P3.3, P3.1 and P3.0 high at
//    100h + 2n writes n; reads in mode 0 (code) and 1 (the ISP size);
//  - the SM59128 table: EA low around the pulse; P3.0 to P3.5 low program,
//    P3.0 and P3.1 high erase, P3.0 high protect, P3.0, P3.1 and P3.5 high the
//    ISP clear at 100h, P3.0 to P3.3 and P3.5 high the ISP size at 100h + 2n;
//    reads with P3.0 to P3.5 low (code) or P3.0 high (the ISP size); A16 on
//    pin 30 for parts above 64 KB.
// The ISP size is a flash byte (erased 0xFF, written by AND), answered as the
// first byte of a 256-byte reply in the ISP read. Security or protect makes
// the code read 0xFF and refuses programming until a chip erase.
//
// BURNIX_SOCKET names: sm59064, sm59064p44 (the SM59064 table), sm59064b (a
// 64 KB part on the SM59128 table), sm59128, sm59128p44.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

enum class Sm59Table { Sm59064, Sm59128 };

enum class Sm59Op { None, Program, ChipErase, Security, IspClear, IspSet };

struct Sm59Spec {
  std::string name;
  int size = 0x10000;
  Sm59Table table = Sm59Table::Sm59064;
  int vcc = 40, gnd = 20;
  std::uint64_t legs = 0xFFFFFFFFFFull;  // DIP40
};

Sm59Spec Sm59Part(const char* name, int size, Sm59Table table);
void Sm59OnPlcc44(Sm59Spec& spec);

class Sm59Chip : public SocketModel {
 public:
  explicit Sm59Chip(Sm59Spec spec);

  // The model's own timing and levels.
  static constexpr long long ProgramUs = 50;
  static constexpr long long EraseUs = 500000;
  static constexpr long long ConfigUs = 200;  // security, protect, the ISP size
  static constexpr int ReadMinMv = 4000;
  static constexpr int WriteMinMv = 4500;
  static constexpr std::uint8_t NoPowerByte = 0x00;

  Sm59Spec spec;
  std::vector<std::uint8_t> cells;
  std::uint8_t isp = 0xFF;  // the ISP size register
  bool secured = false;
  int programmed = 0, erases = 0, ispWrites = 0;
  int lost = 0;      // writes whose condition ended before their time
  int refused = 0;   // strobes without a write condition or pattern, or below 4.5 V

  bool Powered(const VirtualProgrammer& vp) const;
  int Address(const VirtualProgrammer& vp) const;
  Sm59Op WriteOp(const VirtualProgrammer& vp) const;
  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;
  bool Contacts(int pin) const override;

 private:
  int Level(const VirtualProgrammer& vp, int pin) const;
  // The pins that must stay for a write to finish.
  bool WriteCondition(const VirtualProgrammer& vp) const;
  // P3.0 .. P3.5 as bits 0 .. 5.
  int Port3(const VirtualProgrammer& vp) const;
  void Finish(VirtualProgrammer& vp);
  std::uint8_t data_ = 0xFF;
  int strobe_ = 1;
  Sm59Op pending_ = Sm59Op::None;
  int pendingAddress_ = 0;
  std::uint8_t pendingData_ = 0xFF;
  long long pendingSince_ = 0;
};

}  // namespace sim
