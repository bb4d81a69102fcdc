#pragma once
// The small AVRs in their serial programming modes.
//
// SerialAvrCells: what the chip keeps and what its writes do, shared by both
// modes: flash (cleared bits only: a program never sets a bit, the chip erase
// does), EEPROM (self-erasing bytes), fuses, LB1/LB2, signature and
// calibration bytes. Every write keeps the chip busy for the data sheet's
// time; a write that comes meanwhile is lost and counted. LB1 programmed
// refuses writes, LB1 and LB2 programmed make reads answer 0xFF; the chip
// erase clears both. SPIEN cannot be changed in low-voltage serial mode.
//
// SerialAvr: low-voltage serial mode behind the serial engine of
// "at90s2323.bit" and "ATdip20spi.bit". Line 2 low selects the chip's serial
// port; a pulse on line 3 (high, then low) while it is selected and powered is
// the RESET pulse. After it the chip takes the data sheets' four-byte
// instructions: 0x38 b shifts b in, 0x39 shifts one out (and 0x00 in). It
// echoes the programming enable's second byte as the third byte out and
// answers nothing else until an enable has gone through. Losing VCC leaves
// programming mode.
//
// HvspAvr: high-voltage serial mode of the 8-pin AT90S2323/2343 under
// "Atiny12.bit", pin 1 on socket pin 11 (RESET 11, GND 14, VCC 30). It enters
// when 12 V reaches RESET after VCC. Each rising edge of line 5 clocks one
// pair: SDI from port 1, SII from port 0. 0x02 captures the byte the chip
// shifted out for the read pairs before it.
//
// BURNIX_SOCKET names: at90s2323, at90s2343, attiny12, attiny15, attiny26
// (low-voltage serial, in the windows' places) and at90s2323hv, at90s2343hv
// (high-voltage serial).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/memory/SerialEngineChips.h"
#include "sim/VirtualProgrammer.h"
#include "sim/core/WriteCycle.h"

namespace sim {

struct SerialAvrSpec {
  std::string name;
  int flashBytes = 0x800;
  int eepromBytes = 0x80;
  std::array<std::uint8_t, 3> signature{0x1E, 0x91, 0x02};
  std::vector<std::uint8_t> calibrations;  // read with 0x38 00 index (none: 0xFF)
  int flashPageBytes = 0;                   // 0: the chip writes flash byte by byte
  // How the fuses are reached: the AT90S2323/2343 read one lock-and-fuse byte
  // (LB1 bit 7, LB2 bit 6, SPIEN bit 5, FSTRT/RCEN bit 0) and write the clock
  // fuse with AC BE/BF; the ATtiny parts read the fuse byte with 0x50, the
  // lock bits with 0x58 and write fuses with AC A0 (AC A8 the high byte).
  bool at90sFuses = true;
  std::uint8_t fuseMask = 0x21, fuses = 0xDF;  // the bits the chip has; as shipped
  std::uint8_t highFuseMask = 0, highFuses = 0xFF;
  int spienBit = 5;            // in the high byte when the chip has one
  bool spienInHigh = false;
  // Busy times of the writes (microseconds).
  long long flashWriteUs = 4000, eepromWriteUs = 4000, eraseUs = 10000;
  EngineChipPins pins = Dip8Pins();
};

// The data-sheet parts by their socket names ("at90s2323", "attiny26", ...);
// an unknown name gives an empty name.
SerialAvrSpec SerialAvrPart(const std::string& name);

class SerialAvrCells {
 public:
  explicit SerialAvrCells(SerialAvrSpec spec);
  SerialAvrSpec spec;
  std::vector<std::uint8_t> flash, eeprom, pageBuffer;
  std::uint8_t fuses, fuseHigh;
  bool lb1 = false, lb2 = false;  // programmed
  WriteCycle cycle;
  int erases = 0, flashWrites = 0, eepromWrites = 0, fuseWrites = 0, lockWrites = 0, pageWrites = 0;
  int lostWrites = 0;     // writes that came while the chip was busy
  int refusedWrites = 0;  // writes on a chip whose LB1 is programmed

  // The data sheet's operations; false when the write was lost or refused.
  bool Erase(VirtualProgrammer& vp);
  bool WriteFlash(VirtualProgrammer& vp, int byteAddress, std::uint8_t data);
  bool WritePage(VirtualProgrammer& vp, int wordAddress);
  bool WriteEeprom(VirtualProgrammer& vp, int address, std::uint8_t data);
  void WriteFuses(std::uint8_t low, bool serialMode);
  void WriteHighFuses(std::uint8_t high);
  void WriteLock(bool programLb1, bool programLb2);
  std::uint8_t ReadFlash(const VirtualProgrammer& vp, int byteAddress) const;
  std::uint8_t ReadEeprom(const VirtualProgrammer& vp, int address) const;
  std::uint8_t Signature(int index) const;
  std::uint8_t Calibration(int index) const;
  // The AT90S2323 lock-and-fuse byte, or the ATtiny lock bits.
  std::uint8_t LockAndFuse() const;
  std::uint8_t LockBits() const;
  std::uint8_t FuseRead() const { return static_cast<std::uint8_t>(fuses | ~spec.fuseMask); }

 private:
  bool Writable(VirtualProgrammer& vp);
};

class SerialAvr : public EngineChip, public SerialAvrCells {
 public:
  SerialAvr(SerialAvrSpec spec, std::string design);

  bool enabled = false;  // the programming enable went through
  int resets = 0;        // RESET pulses seen
  int enables = 0;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 protected:
  void Select(VirtualProgrammer& vp) override;
  void ByteIn(VirtualProgrammer& vp, std::uint8_t b) override;
  std::uint8_t ByteOut(VirtualProgrammer& vp) override;
  void LineChanged(VirtualProgrammer& vp, int line, bool high) override;

 private:
  void Byte(VirtualProgrammer& vp, std::uint8_t b);
  void Execute(VirtualProgrammer& vp);
  std::uint8_t Answer(const VirtualProgrammer& vp) const;
  std::array<std::uint8_t, 4> frame_{};
  int pos_ = 0;
  bool resetHigh_ = false;
  bool wasPowered_ = false;
};

class HvspAvr : public SocketModel, public SerialAvrCells {
 public:
  explicit HvspAvr(SerialAvrSpec spec);

  int resetPin = 11, gndPin = 14, vccPin = 30;
  bool entered = false;
  int pairs = 0;  // pairs clocked in programming mode

  bool Powered(const VirtualProgrammer& vp) const;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  void Track(const VirtualProgrammer& vp);
  void Pair(VirtualProgrammer& vp, std::uint8_t sdi, std::uint8_t sii);
  bool vccBeforeHv_ = false;
  bool clock_ = false;
  std::uint8_t command_ = 0, addrHigh_ = 0, addrLow_ = 0, dataLow_ = 0xFF, dataHigh_ = 0xFF;
  std::uint8_t lastSii_ = 0;
  std::uint8_t output_ = 0xFF;
};

}  // namespace sim
