#pragma once
// The SyncMOS-type 8051s that program byte by byte, in the 40-pin socket or
// on the 44-pin adapter. Each follows one table of pin patterns (P3.0 to P3.5
// as bits 0 to 5, with RST high):
//  - SM8951 type (4 KB to 64 KB): reads with PSEN and ALE/PROG low and P3.3
//    to P3.5 high; with PSEN high, ALE/PROG low and 12 V on EA: P3.1, P3.3,
//    P3.4 high write the data port's byte to the address for as long as
//    ALE/PROG stays low (at least ProgramUs); P3.0 and P3.4 high are one
//    erase pulse (at least ErasePulseUs), and the chip is erased after as
//    many pulses as it has KB (at least 8);
//    P3.0, P3.1, P3.3, P3.4 high secure it (at least ConfigUs);
//  - SM89516 type (up to 64 KB): reads with PSEN and ALE/PROG low and P3.0
//    to P3.5 high; with PSEN high, ALE/PROG low and 12 V on EA: P3.0 to
//    P3.2 and P3.4 high write a byte, P3.1 to P3.4 high erase (one pulse of
//    at least EraseUs), P3.0 to P3.3 high secure;
//  - SM2951 type (4 KB to 16 KB): reads as the SM89516 type; with 12 V on
//    EA and ALE/PROG low: PSEN high and P3.0 to P3.2, P3.4 high write a
//    byte; PSEN low and P3.0 to P3.4 high erase (a pulse of at least
//    Sm2951EraseUs); PSEN high and P3.0 to P3.3 high with the data byte
//    0x00 secure it at once;
//  - MSU2958 type (4 KB to 32 KB): works only after 48 rising edges on
//    XTAL1 (pin 19) following a rise of RST; a rising edge of P3.7 (pin 17)
//    with PSEN high and ALE/PROG low writes the byte (P3.4 and P3.5 high,
//    4.5 V on EA; a cycle of Msu2958ProgramUs), pre-erases (P3.0 to P3.5
//    low, data 0x00), erases a pre-erased chip (the same with 0xFF; a cycle
//    of EraseUs) or secures it (P3.5 high); reads with PSEN, ALE/PROG and
//    P3.0 to P3.5 low, P3.7 high and 4.5 V on EA;
//  - MSU2964 (4 KB to 64 KB): command cycles on the rising edge of P3.7
//    with PSEN high, ALE/PROG low and P3.4 to P3.6 high, P3.0 to P3.3 low:
//    the address A8 to A15 on pins 21 to 28 and the data port's byte, the
//    data on port 0; 0xAA at 0x5555, 0x55 at 0x2AAA, then 0xA0 at 0x5555
//    programs the next cycle's byte, 0x80 and a second unlock with 0x10
//    erase the chip (a cycle of EraseUs). P3.7 held low at least ConfigUs
//    with P3.1 and P3.3 to P3.6 high secures it; at least UnprotectUs with
//    P3.0 and P3.3 to P3.6 high unprotects it. With PSEN and ALE/PROG low
//    the sample 0x01 answers the byte at the address.
// A secured chip reads 0xFF and takes no byte (the MSU2964 until it is
// unprotected; the others until an erase). A write without its voltage or
// mode changes nothing; without VCC a chip reads NoPowerByte. The 12 V and
// 4.5 V may reach EA through the VPP selector or a 5100's auxiliary supply.
//
// BURNIX_SOCKET names: sm8951a, sm8952a, sm8954c, sm8958c, sm89516c (SM8951
// type), sm8958, sm89516 (SM89516 type), sm2951 to sm2954, msu2951 to
// msu2958, msu2964; each with "p44" appended on the 44-pin adapter.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

enum class SmByteTable { Sm8951, Sm89516, Sm2951, Msu2958, Msu2964 };

struct SmByteSpec {
  std::string name;
  int size = 0x1000;
  SmByteTable table = SmByteTable::Sm8951;
  int erasePulses = 8;  // SM8951 type: pulses of its erase
  int vcc = 40, gnd = 20, vpp = 31;
  std::uint64_t legs = 0xFFFFFFFFFFull;  // DIP40
};

SmByteSpec SmBytePart(const char* name, int size, SmByteTable table);
void SmByteOnPlcc44(SmByteSpec& spec);

class SmByteChip : public SocketModel {
 public:
  explicit SmByteChip(SmByteSpec spec);

  // The model's own timing and levels.
  static constexpr long long ProgramUs = 25;
  static constexpr long long ErasePulseUs = 5000;
  static constexpr long long EraseUs = 500000;
  static constexpr long long Sm2951EraseUs = 150000;
  static constexpr long long Msu2958ProgramUs = 80;
  static constexpr long long PreEraseUs = 500;
  static constexpr long long ConfigUs = 200;
  static constexpr long long UnprotectUs = 500;
  static constexpr int EntryClocks = 48;
  static constexpr int ReadMinMv = 4000, WriteMinMv = 4500;
  static constexpr int HighVppMinMv = 11500;              // the 12 V parts
  static constexpr int LowVppMinMv = 4000, LowVppMaxMv = 5500;  // the MSU2958's 4.5 V
  static constexpr std::uint8_t NoPowerByte = 0x00;

  SmByteSpec spec;
  std::vector<std::uint8_t> cells;
  bool secured = false;
  bool preErased = false;  // MSU2958: the pre-erase an erase needs
  int programmed = 0, erases = 0;
  int erasePulses = 0;  // SM8951 type: pulses counted towards the next erase
  int lost = 0;         // writes whose condition or power ended before their time
  int refused = 0;      // strobes outside a pattern, without the voltage, or on a locked or busy chip
  int clocks = 0;       // MSU2958: XTAL1 edges since the last RST rise

  enum class Op { None, Program, ErasePulse, Erase, Security, PreErase };

  bool Powered(const VirtualProgrammer& vp) const;
  int Address(const VirtualProgrammer& vp) const;
  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const;
  // The operation the pins of a level-held table ask for now.
  Op HeldOp(const VirtualProgrammer& vp) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;
  bool Contacts(int pin) const override;

 private:
  struct Pending {
    Op op = Op::None;
    int address = 0;
    std::uint8_t data = 0xFF;
    long long since = 0;
  };
  int Level(const VirtualProgrammer& vp, int pin) const;
  // P3.0 .. P3.6 as bits 0 .. 6.
  int Port3(const VirtualProgrammer& vp) const;
  bool HighVpp(const VirtualProgrammer& vp) const;
  bool LowVpp(const VirtualProgrammer& vp) const;
  bool Entered() const { return clocks >= EntryClocks; }
  void Apply(const Pending& p);
  // Level-held tables: the operation ends when its pins change.
  void Hold(VirtualProgrammer& vp);
  // MSU2958: a write cycle that runs on after its strobe.
  void Settle(VirtualProgrammer& vp);
  void Msu2958Strobe(VirtualProgrammer& vp);
  void Msu2964Strobe(VirtualProgrammer& vp);
  void Msu2964Cycle(VirtualProgrammer& vp, int address, std::uint8_t data);

  int rst_ = 0, xtal_ = 0, strobe_ = 1;
  std::uint8_t data_ = 0xFF;
  Pending held_, cycle_;
  long long strobeLowSince_ = 0;
  int jedec_ = 0;  // MSU2964: where the command sequence stands
};

}  // namespace sim
