#pragma once
// A classic AVR (AT90S, ATtiny28) in parallel high-voltage programming mode,
// at line level. Its signals (OE, WR, BS1, XA0, XA1, XTAL1, the RESET level)
// come from the control lines of the AVR bitstreams (register 0x12) or, through
// its pin map, from the socket pins the windows drive one by one; the data byte
// from bus port 0 or the base bitstream's 0x26. A rising XTAL1 latches the bus
// byte as a command (XA1 high, XA0 low), an address byte (both low; BS1 picks
// the high byte) or a data byte (XA0 high). A falling WR writes: chip erase
// (0x80), fuse (0x40), lock (0x20), flash low or high byte by BS1 (0x10),
// EEPROM (0x11), and makes the chip busy for the write's time: RDY/BSY reads
// low meanwhile, and a write while busy is lost. With OE low it answers the
// samples (0x01, 0x25) for the commands 0x02 flash, 0x03 EEPROM, 0x08
// signature (calibration byte with BS1 high), 0x04 fuse and lock bits. The
// capture 0x02 of the AVR bitstreams reads a placement status whose bit 0
// follows XTAL1 when the chip sits right and is powered.
// BURNIX_SOCKET names: at90s8515, at90s8515p44, at90s8535, at90s2333,
// at90s4433, attiny28, at90s1200, at90s2313.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

enum AvrSignal { AvrReset, AvrRdyBsy, AvrOe, AvrWr, AvrBs1, AvrXa0, AvrXa1, AvrXtal1 };

struct AvrSpec {
  std::string name;
  int flashBytes = 0x2000;
  int eepromBytes = 0x200;
  std::array<std::uint8_t, 3> signature{0x1E, 0x93, 0x01};
  std::uint8_t calibration = 0xFF;   // the RC calibration byte (ATtiny28)
  std::uint8_t fuseMask = 0x21;      // the fuse bits the chip has
  std::uint8_t fuses = 0xDF;         // as shipped (0 = programmed)
  // 0x04 with BS1 high answers the fuse bits with LB1 in bit 7 and LB2 in
  // bit 6 (AT90S8515 type); else BS1 low the fuse bits, BS1 high the lock bits.
  bool fuseLockOneByte = true;
  // Where the chip sits: its RESET, VCC and GND socket pins, the socket pins
  // its legs touch (bit i-1 = pin i), and the socket pin of each signal when
  // the windows drive them as pins (RESET level, RDY/BSY, OE, WR, BS1, XA0,
  // XA1, XTAL1; 0: none).
  int reset = 9, vcc = 40, gnd = 20;
  std::uint64_t legs = 0xFFFFFFFFFFull;
  std::array<int, 8> pins{9, 11, 12, 13, 14, 15, 16, 19};
  // Busy times of the writes (microseconds).
  int flashWriteUs = 1000, eepromWriteUs = 2000, fuseWriteUs = 1000, eraseUs = 10000;
};

// The data-sheet parts, in the DIP sockets of their windows.
AvrSpec At90s8515Spec(bool plcc44 = false);
AvrSpec At90s4414Spec();
AvrSpec At90s8535Spec();                // DIP40 in the "at90s8535dip40" placement
AvrSpec At90s2333Spec(int flashBytes = 0x800);  // 0x1000: the AT90S4433
AvrSpec Attiny28Spec();
AvrSpec At90s1200Spec(int flashBytes = 0x400);  // 0x800: the AT90S2313

class AvrChip : public SocketModel {
 public:
  explicit AvrChip(AvrSpec spec);

  AvrSpec spec;
  std::vector<std::uint8_t> flash, eeprom;
  std::uint8_t fuses = 0xFF;
  std::uint8_t lock = 0x06;  // bit 1 LB1, bit 2 LB2; 0 = programmed

  int erases = 0;
  int flashWrites = 0, eepromWrites = 0, fuseWrites = 0, lockWrites = 0;
  int lostWrites = 0;     // WR while busy
  int refusedWrites = 0;  // WR outside programming mode or on a locked chip

  bool Powered(const VirtualProgrammer& vp) const;
  bool ProgrammingMode(const VirtualProgrammer& vp) const;
  // The byte the chip drives with OE low, 0xFF when it drives none.
  std::uint8_t Output(const VirtualProgrammer& vp) const;
  int Signal(AvrSignal s) const { return signals_[s]; }

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  int PinLevel(const VirtualProgrammer& vp, int pin) const override;
  bool Contacts(int pin) const override;

 private:
  void SetSignal(VirtualProgrammer& vp, AvrSignal s, int level);
  void Latch();
  void WriteStrobe(VirtualProgrammer& vp);
  bool WritesLocked() const { return (lock & 0x02) == 0; }
  bool ReadsLocked() const { return (lock & 0x06) == 0; }

  std::array<int, 8> signals_{1, 1, 1, 1, 0, 0, 0, 0};
  std::uint8_t bus_ = 0xFF, command_ = 0, addrLow_ = 0, addrHigh_ = 0, data_ = 0xFF;
  long long busyUntil_ = 0;
};

}  // namespace sim
