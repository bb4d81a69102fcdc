#pragma once
// The LPC9xx flash 8051s in circuit, as their windows' bitstreams present
// them.
//
// P89Lpc93xChip ("p89lpc932.bit"; P89LPC93x in DIP28, P89LPC92x in DIP20).
// Powered (VCC 2.4 to 3.6 V on its package's VCC pin, ground on its ground
// pin) with control line 1 high, it counts the pulses on line 2: the rise
// after exactly five pulses enters programming mode; a sixth pulse leaves
// it. Ports 0 and 1: port 0 selects register 0 (address low byte; the
// configuration index; the page-load position), 1 (address high byte), 2
// (data) or 3 (command when written, status when read). A rising edge on
// line 3 with line 1 low writes port 1 into the selected register; the rise
// of line 1 runs the command written. With line 1 high, clock pulses step
// the read-out of register 2 (two pulses a flash byte, one a configuration
// or CRC byte), and a capture 0x02 takes the selected register.
//   0x00 load: each byte of the page takes four pulses on register 2;
//   0x48 programs the loaded bytes into the 64-byte page of the address;
//   0x72 erases the flash and the sector security bytes; 0x6C reads the
//   configuration bytes from the index on, or, when register 2 was written in
//   the same frame, writes it at the index; 0x80 reads on from the address,
//   which steps itself; 0x1A computes the CRC of the flash (four bytes).
// The status's bit 7 is set while a program, erase, configuration write or
// CRC runs. Erased cells read 00h, programming sets bits. A sector whose
// security byte has bit 1 (SPEDIS) set takes no page program.
//
// Lpc90xChip ("lpc901.bit" for 8 pins, "lpc910.bit" for 14 and 16). Powered
// with control lines 1 to 3 low, the rise of line 3 after exactly seven
// pulses enters programming mode. Bytes come through the serial engine, least
// significant bit first (0x38 carries them reversed, 0x39 takes the answer
// reversed), as pairs 0x0E command, 0x08 address low or index, 0x0A address
// high, 0x04 page data, 0x0C configuration value, and the reads 0x0F status,
// 0x0D configuration byte, 0x05 check result. 16-byte pages are programmed at
// the page of the address sent after their data; 0x19 checks the whole flash
// (two result bytes, both 0 on a blank chip). Good status is F0h; BusyStatus
// while an erase or configuration write runs, RefusedStatus after a program
// into a protected sector. Powered without the entry, the chip runs its code.
//
// Time: the box's clock counts only the pauses it is sent, but every reply
// is a USB round trip; the chips live through at least RoundTripUs of it.
//
// BURNIX_SOCKET names: p89lpc936, p89lpc935, p89lpc932, p89lpc931, p89lpc930
// (DIP28), p89lpc925, p89lpc922, p89lpc921, p89lpc920 (DIP20); lpc901,
// lpc902, lpc903 (8 pins), lpc912, lpc913, lpc914, lpc915 (14 pins), lpc916,
// lpc917 (16 pins).
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

// Where a package sits in the socket.
struct LpcPackage {
  std::string design;  // the bitstream's design
  int vccPin = 0, gndPin = 0;
  std::set<int> legs;
};
LpcPackage LpcDip28();
LpcPackage LpcDip20();
LpcPackage Lpc90xPackage(int pins);  // 8, 14 or 16

// ID bytes: the manufacturer 15h of these parts; the device and derivative
// bytes are stand-ins of ours.
inline constexpr std::uint8_t kLpcManufacturer = 0x15;
inline constexpr std::uint8_t kLpcStandInDevice = 0xDD;

class LpcIcpChip : public SocketModel {
 public:
  LpcIcpChip(LpcPackage package, int flashBytes, std::array<std::uint8_t, 3> id);

  static constexpr long long RoundTripUs = 1000;
  static constexpr int VccMinMv = 2400, VccMaxMv = 3600;

  LpcPackage package;
  std::vector<std::uint8_t> flash;
  std::array<std::uint8_t, 19> config{};
  // Times of the chip's cycles (ours: the data sheets speak of a few ms).
  long long programUs = 2000, eraseUs = 4000, configUs = 2000;

  bool entered = false;
  int entries = 0;
  int pagesProgrammed = 0;
  int erases = 0;
  int configWrites = 0;
  int ignoredWhileBusy = 0;  // commands that came during a cycle
  int refusedPages = 0;      // page programs into a protected sector

  bool Powered(const VirtualProgrammer& vp) const;
  bool Busy(const VirtualProgrammer& vp) const { return ChipUs(vp) < busyUntil_; }
  int SectorSize() const { return sectorSize_; }

  bool Contacts(int pin) const override { return package.legs.count(pin) != 0; }
  void BeforeReply(VirtualProgrammer& vp, int size) override;

 protected:
  long long ChipUs(const VirtualProgrammer& vp) const { return vp.NowUs() + roundTrips_ * RoundTripUs; }
  void StartCycle(const VirtualProgrammer& vp, long long us) { busyUntil_ = ChipUs(vp) + us; }
  // Power and line tracking: the entry after `pulses` pulses on `entryLine`,
  // counted when every line in `armLines` was at `armLevel` at power-up.
  void Track(const VirtualProgrammer& vp);
  void LineEdge(int line, bool high);
  virtual void PoweredUp() {}
  // Whether the lines stood for the entry at the last power-up.
  bool Armed() const { return armed_; }
  // Programs the loaded positions of the page (of pageSize bytes) that holds address.
  void ProgramPage(int address, int pageSize, const std::vector<int>& loaded);
  void EraseAll();
  void WriteConfig(int index, std::uint8_t value);

  std::array<bool, 16> lines_{};
  std::vector<std::uint8_t> page_;
  int entryLine_ = 2, entryPulses_ = 5;
  std::vector<int> armLines_;
  bool armLevel_ = true;
  int sectorSize_ = 1024;

 private:
  bool powered_ = false;
  bool armed_ = false;
  int falls_ = 0;
  long long roundTrips_ = 0;
  long long busyUntil_ = 0;
};

class P89Lpc93xChip : public LpcIcpChip {
 public:
  P89Lpc93xChip(LpcPackage package, int flashBytes, std::uint8_t derivative);
  static constexpr int PageBytes = 64;
  long long crcUs = 1000;
  int address = 0;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  void PoweredUp() override;
  void Clock(VirtualProgrammer& vp);
  void RunCommand(VirtualProgrammer& vp);
  enum class Mode { None, Load, Read, ConfigRead, Crc };
  Mode mode_ = Mode::None;
  std::array<std::uint8_t, 4> regs_{};
  std::uint8_t data_ = 0;
  bool dataWritten_ = false;
  int loadPos_ = 0, loadClocks_ = 0, readClocks_ = 0, index_ = 0;
  std::vector<int> loaded_;
  std::array<std::uint8_t, 4> crc_{};
};

class Lpc90xChip : public LpcIcpChip {
 public:
  Lpc90xChip(int pins, int flashBytes, std::uint8_t derivative);
  static constexpr std::uint8_t BusyStatus = 0x70;
  static constexpr std::uint8_t RefusedStatus = 0xF2;
  int address = 0;
  int runStarts = 0;  // power-ups without the entry: the chip runs its code
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  void PoweredUp() override;
  void ByteIn(VirtualProgrammer& vp, std::uint8_t b);
  void Pair(VirtualProgrammer& vp, std::uint8_t code, std::uint8_t value);
  std::uint8_t pending_ = 0;  // the pair code waiting for its value
  std::uint8_t command_ = 0xFF;
  std::uint8_t out_ = 0xFF;   // what the next shift-in returns
  std::uint8_t lastStatus_ = 0xF0;
  int loadPos_ = 0;
  std::vector<int> loaded_;
  std::array<std::uint8_t, 2> check_{};
  int checkIndex_ = 0;
};

}  // namespace sim
