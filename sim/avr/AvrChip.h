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
// Page-mode chips (ATmega, ATtiny2313) latch each loaded word (or EEPROM
// byte) into a page buffer on the falling end of a PAGEL pulse and write the
// whole page on WR; BS2 picks the extended fuse; they enter programming mode
// only after a few XTAL1 pulses with RESET low where their data sheet asks
// for them; a chip erase keeps the EEPROM when EESAVE is programmed.
// BURNIX_SOCKET names: at90s8515, at90s8515p44, at90s8535, at90s2333,
// at90s4433, attiny28, at90s1200, at90s2313, atmega8, atmega16, atmega32,
// atmega64, atmega128, atmega8515, atmega8535, atmega48, atmega88, atmega168,
// attiny2313, atmega161, atmega162, atmega163.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

enum AvrSignal { AvrReset, AvrRdyBsy, AvrOe, AvrWr, AvrBs1, AvrXa0, AvrXa1, AvrXtal1, AvrPagel, AvrBs2 };

struct AvrSpec {
  std::string name;
  int flashBytes = 0x2000;
  int eepromBytes = 0x200;
  std::array<std::uint8_t, 3> signature{0x1E, 0x93, 0x01};
  std::uint8_t calibration = 0xFF;   // the RC calibration byte (ATtiny28)
  // Chips with a calibration row: the byte at each address (BS1 high).
  std::vector<std::uint8_t> calibrations;
  std::uint8_t fuseMask = 0x21;      // the fuse bits the chip has
  std::uint8_t fuses = 0xDF;         // as shipped (0 = programmed)
  // 0x04 with BS1 high answers the fuse bits with LB1 in bit 7 and LB2 in
  // bit 6 (AT90S8515 type); else BS1 low the fuse bits, BS1 high the lock bits.
  bool fuseLockOneByte = true;
  // High and extended fuse bytes (mask 0: the chip has none), as shipped.
  std::uint8_t highFuseMask = 0, highFuses = 0xFF, extFuseMask = 0, extFuses = 0xFF;
  // The lock bits the chip has, and the bits of LB1 and LB2 among them.
  std::uint8_t lockMask = 0x06;
  int lb1Bit = 1, lb2Bit = 2;
  // The high-fuse bit of EESAVE (-1: none).
  int eesaveBit = -1;
  // Page sizes in bytes (0: the chip writes byte by byte).
  int flashPageBytes = 0, eepromPageBytes = 0;
  // XTAL1 pulses with RESET low the chip needs before VPP.
  int entryXtalPulses = 0;
  // BS1 and PAGEL share a pin, and XA1 and BS2 (ATtiny2313).
  bool sharedLines = false;
  // Where the chip sits: its RESET, VCC and GND socket pins, the socket pins
  // its legs touch (bit i-1 = pin i), and the socket pin of each signal when
  // the windows drive them as pins (RESET level, RDY/BSY, OE, WR, BS1, XA0,
  // XA1, XTAL1; 0: none).
  int reset = 9, vcc = 40, gnd = 20;
  std::uint64_t legs = 0xFFFFFFFFFFull;
  std::array<int, 8> pins{9, 11, 12, 13, 14, 15, 16, 19};
  // Busy times of the writes (microseconds).
  int flashWriteUs = 1000, eepromWriteUs = 2000, fuseWriteUs = 1000, eraseUs = 10000;
  // Entry waits of the data sheet (microseconds; 0: none a window has to
  // wait for): VCC held this long before 12 V reaches RESET, or the chip does
  // not enter programming mode; and this long after 12 V before the first
  // command, or what XTAL1 latches earlier is lost.
  int powerUpUs = 0, commandWaitUs = 0;
};

// The data-sheet parts, in the DIP sockets of their windows.
AvrSpec At90s8515Spec(bool plcc44 = false);
AvrSpec At90s4414Spec();
AvrSpec At90s8535Spec();                // DIP40 in the "at90s8535dip40" placement
AvrSpec At90s2333Spec(int flashBytes = 0x800);  // 0x1000: the AT90S4433
AvrSpec Attiny28Spec();
AvrSpec At90s1200Spec(int flashBytes = 0x400);  // 0x800: the AT90S2313
// The page-mode parts by their socket names ("atmega16", "attiny2313", ...);
// an unknown name gives an empty name.
AvrSpec PageModeSpec(const std::string& name);

class AvrChip : public SocketModel {
 public:
  explicit AvrChip(AvrSpec spec);

  AvrSpec spec;
  std::vector<std::uint8_t> flash, eeprom;
  std::uint8_t fuses = 0xFF;
  std::uint8_t fuseHigh = 0xFF, fuseExt = 0xFF;
  std::uint8_t lock = 0x06;  // the bits of spec.lockMask; 0 = programmed

  int erases = 0;
  int flashWrites = 0, eepromWrites = 0, fuseWrites = 0, lockWrites = 0;
  int lostWrites = 0;     // WR while busy
  int refusedWrites = 0;  // WR outside programming mode or on a locked chip
  int earlyEntries = 0;   // 12 V on RESET before VCC had settled
  int earlyLatches = 0;   // XTAL1 latches before the wait after entry was over

  bool Powered(const VirtualProgrammer& vp) const;
  bool ProgrammingMode(const VirtualProgrammer& vp) const;
  // The byte the chip drives with OE low, 0xFF when it drives none.
  std::uint8_t Output(const VirtualProgrammer& vp) const;
  int Signal(AvrSignal s) const { return signals_[s]; }

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  int PinLevel(const VirtualProgrammer& vp, int pin) const override;
  bool Contacts(int pin) const override;

 private:
  void Handle(VirtualProgrammer& vp, const Command& c);
  void SetSignal(VirtualProgrammer& vp, AvrSignal s, int level);
  void SetLine(VirtualProgrammer& vp, int line, int level);
  void Latch();
  void LatchPage();
  void WriteStrobe(VirtualProgrammer& vp);
  bool RawProgrammingMode(const VirtualProgrammer& vp) const;
  // Follows the entry into and the exit from programming mode.
  void Track(const VirtualProgrammer& vp);
  bool WritesLocked() const { return (lock >> spec.lb1Bit & 1) == 0; }
  bool ReadsLocked() const { return WritesLocked() && (lock >> spec.lb2Bit & 1) == 0; }

  std::array<int, 10> signals_{1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  std::uint8_t bus_ = 0xFF, command_ = 0, addrLow_ = 0, addrHigh_ = 0, data_ = 0xFF;
  std::uint8_t dataLow_ = 0xFF, dataHigh_ = 0xFF;
  std::vector<std::uint8_t> flashPage_, eepromPage_;
  std::vector<bool> eepromLoaded_;
  int xtalPulses_ = 0;
  bool wasRaw_ = false, entered_ = false;
  long long busyUntil_ = 0;
  long long poweredSince_ = -1, enteredAt_ = 0;
};

}  // namespace sim
