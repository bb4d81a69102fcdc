#pragma once
// A parallel-programmed 8051 (flash or OTP) in the 40-pin socket under the
// 8051 designs: low address byte on port 0, high address bits on socket pins,
// data on the data port ([0x21, d] out; 0x20 answers 256 chip bytes from the
// driven address; 0x22 samples one). BURNIX_SOCKET names: at89c51, at89c52,
// at89c52p44, at89c55wd, at89ls8252, at89s52, at89s52p44, 87c52, 87c54x2,
// 97c51, 87c591, v87c54, v87c58, is89c52a, is89lv52a (at89s8253 and
// at89s8253p44: sim/mcs51/At89s8253Chip.h). The chip's mode follows
// the levels of its mode pins with RST at its level and PSEN low; ALE/PROG low
// in a write mode is a write strobe, latching address and data as it begins
// and doing the write as it ends: program (AND into the cell), chip erase, a
// lock bit, a lock byte, the 6-clock bit. A strobe shorter than the data
// sheet's pulse does nothing, and a program strobe during the byte write
// before it is lost, so a window that waits too little fails. The EPROM parts
// drive their data port only while P2.7 is low (the read strobe of their
// verify mode) and take a byte after a train of PROG pulses. Without VCC and
// ground on its pins it reads the no-power pattern, so a window that forgets a
// power-up step fails its test.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/HeldTime.h"
#include "sim/VirtualProgrammer.h"
#include "sim/core/WriteCycle.h"

namespace sim {

enum class Mcs51Op {
  None, ReadCode, ReadSignature, ProgramCode, ChipErase, LockBit1, LockBit2, LockBit3, ReadLockBits, WriteLockByte,
  ReadConfig, WriteClockBit, ReadSecurity, WriteOptions, ReadOptions, ReadId0, ReadId1,
  // The AT89S8253's data EEPROM, user fuse and lock-bit byte.
  ReadData, WriteData, WriteFuse, ReadFuse, WriteLockBits
};

// One mode of the chip: the levels its mode pins need (-1: not looked at).
struct Mcs51Mode {
  Mcs51Op op = Mcs51Op::None;
  std::vector<int> levels;  // one per mode pin, in the chip description's mode-pin order
};

struct Mcs51Spec {
  std::string name;
  int size = 0x1000;                  // code bytes (addresses 0 .. size-1)
  bool otp = false;                   // one-time programmable: erase does nothing
  std::vector<int> highAddressPins;   // socket pin of A8, A9, ...
  std::vector<int> modePins;          // socket pins the modes look at
  std::vector<Mcs51Mode> modes;       // first match wins
  std::array<int, 3> signatureAt{0x30, 0x31, 0x32};
  std::array<std::uint8_t, 3> signature{0x1E, 0x51, 0xFF};
  int rst = 9, psen = 29, prog = 30, eaVpp = 31;
  int vcc = 40, gnd = 20;             // DIP40; the PLCC44 adapter: 42, 20
  int programMv = 12000;              // VPP level a write needs on EA/VPP (0: none)
  std::uint64_t legs = 0xFFFFFFFFFFull;  // socket pins with a leg (bit i-1 = pin i): DIP40
  int rstLevel = 1;                   // the level of RST in every mode
  int outputEnable = 0;               // pin that must be low for the chip to drive its data (0: none)
  int pulsesToProgram = 1;            // PROG pulses at one address with one byte before the cell takes it
  // The data sheet's times a write needs, in microseconds (0: none the
  // window has to wait for). A strobe shorter than its pulse does nothing;
  // a program strobe that comes while the byte write before it still runs
  // is lost.
  long long programPulseUs = 0;       // shortest program strobe
  long long writeCycleUs = 0;         // self-timed byte write after the program strobe ends
  long long erasePulseUs = 0;         // shortest chip-erase strobe
};

// The data-sheet parts. Sizes in bytes; PLCC44 moves VCC and EA/VPP.
Mcs51Spec At89c5xSpec(int size, bool otp = false);     // AT89C51/52/55, AT89LV5x, AT80F/AT87F5x
Mcs51Spec At89c55wdSpec(int size = 0x5000);           // AT89C55WD and its kin
Mcs51Spec At89ls8252Spec(int size = 0x2800);          // AT89LS8252 (8 KB flash + 2 KB EEPROM), AT89LS53
Mcs51Spec At89s5xSpec(int size);                      // AT89S51/52/53 in parallel mode
// The EPROM/OTP parts with 12.5 V on EA/VPP: 87C5x (with the 6-clock bit for
// the X2 parts), 97C5x, 87C591 (RST low), V87C5x. Signature at 30h, 31h, 60h.
Mcs51Spec Eprom87c5xSpec(int size, std::array<std::uint8_t, 3> signature, int pulses, bool clockBit = false);
Mcs51Spec P87c591Spec();
Mcs51Spec V87c5xSpec(int size);
void MoveToPlcc44(Mcs51Spec& spec);

class Mcs51Chip : public SocketModel {
 public:
  explicit Mcs51Chip(Mcs51Spec spec);

  Mcs51Spec spec;
  std::vector<std::uint8_t> cells;
  int locks = 0;                      // bit 0 LB1, bit 1 LB2, bit 2 LB3
  static constexpr std::uint8_t NoPowerByte = 0x00;
  static constexpr std::uint8_t LockedByte = 0xFF;  // code reads this once LB2 is set

  bool sixClock = false;              // the one-time 6-clock bit, once programmed
  int clockWrites = 0;                // pulses in the 6-clock write mode
  std::vector<int> pulses;            // PROG pulses per cell in the program mode
  int programmed = 0;                 // bytes written
  int erases = 0;
  int refused = 0;                    // writes without the programming voltage
  int shortPulses = 0;                // strobes shorter than their data-sheet pulse
  WriteCycle cycle;                   // the byte write after a program strobe
  int lowestProgrammed = -1, highestProgrammed = -1;
  std::vector<int> blockReads;        // start address of every 256-byte reply in a read mode

  bool Powered(const VirtualProgrammer& vp) const;
  bool ProgrammingVoltage(const VirtualProgrammer& vp) const;
  Mcs51Op Mode(const VirtualProgrammer& vp) const;
  int Address(const VirtualProgrammer& vp) const;
  // What the chip drives on its data port at an address in the present mode.
  virtual std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const;
  // The two bytes the security read answers (the 87C591's lock bits).
  std::array<std::uint8_t, 2> SecurityBytes() const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;
  bool Contacts(int pin) const override;

 protected:
  int Level(const VirtualProgrammer& vp, int pin) const;
  bool OutputEnabled(const VirtualProgrammer& vp) const;
  // ANDs the data into the cell at the address (lock bit 1 refuses it).
  void ProgramCell(int address) { ProgramCell(address, data_); }
  void ProgramCell(int address, std::uint8_t data);
  std::uint8_t data_ = 0xFF;          // the data port

 private:
  // What the chip latched as the write condition arose, carried out when it ends.
  struct Strobe {
    Mcs51Op op = Mcs51Op::None;
    int address = 0;
    std::uint8_t data = 0xFF;
    bool lost = false;                // came during the byte write before it
  };
  void BeginWrite(VirtualProgrammer& vp, Mcs51Op op);
  void EndWrite(VirtualProgrammer& vp, long long width);
  void Write(VirtualProgrammer& vp, const Strobe& s);
  HeldTime writing_;                  // the write condition: a write mode with ALE/PROG low
  Strobe strobe_;
  int pulseAddress_ = -1, pulseRun_ = 0;  // the train of PROG pulses at one address
  std::uint8_t pulseData_ = 0xFF;
};

// The IS89C51A/52A in parallel mode: a command byte on the data port latched
// by P2.6 going high (0xC0 read, 0x90 signature, 0x20 erase, 0x40 program,
// 0x60/0x70/0x80 lock bits; erase and lock bits confirmed by 0xD0 on the data
// port when ALE/PROG goes low); reads with P2.7 low. Signature D5h 52h, and
// AAh for the parts programmed at 12 V.
class Is89c52Chip : public Mcs51Chip {
 public:
  explicit Is89c52Chip(Mcs51Spec spec);
  std::uint8_t command = 0;           // last latched command
  std::vector<std::uint8_t> commands; // every command latched
  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  int latch_ = 0, prog_ = 1;          // P2.6 and ALE/PROG after the last command
};
// IS89C52A (12 V, third signature byte AAh) or a part programmed at VCC.
Mcs51Spec Is89c5xaSpec(int size, bool twelveVolt);


}  // namespace sim
