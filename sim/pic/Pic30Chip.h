#pragma once
// dsPIC30F digital signal controllers on the dsPIC30F bitstreams. A packet is
// clocked in on the rise of line 1 after port 0 := 1: the serial command from
// port 1 and 24 bits from ports 3, 4 and 5 (bits 7-0, 15-8, 23-16). With line
// 3 set the programmer drives the data pin and a SIX packet has the chip
// execute its instruction; with line 3 clear a REGOUT packet has it shift VISI
// out, which the port reads 0x03 (bits 7-0) and 0x04 (bits 15-8) add to the
// reply. The chip enters programming when VPP reaches MCLR after VDD; a chip
// without its VDD, ground or VPP pin hears nothing, so an empty or wrongly
// powered socket reads as all ones.
//
// It executes the instructions the windows send: MOV #k, Wn; MOV Wn, f; CLR
// Wn; the table reads and writes in every addressing mode (W0-W15 are data
// addresses 0-31, so [W7] with W7 = 0 is W0; byte forms step by 1, word forms
// by 2; the upper byte of an instruction's high word reads 0); BSET/BCLR of
// NVMCON's WR; NOP and GOTO do nothing. WR set right after 0x55 and 0xAA went
// to NVMKEY starts NVMCON's operation, which takes the part's time: 0x4001
// programs the row of 32 instructions of the last latch written (bits only
// clear), 0x407F erases program memory and data EEPROM, 0x4008 replaces one
// configuration word, 0x4005 replaces the EEPROM row of 16 words. WR cleared,
// or programming left, before that time leaves the cells and counts in
// failedCycles.
//
// BURNIX_SOCKET names: dspic30f2010, dspic30f3010, dspic30f4012 (28-pin),
// dspic30f3011, dspic30f4011 (40-pin), dspic30f3012 (18-pin).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct Pic30Part {
  std::string name;
  int pins = 28;
  int codeAddresses = 0x2000;  // program-memory addresses, two an instruction
  int eeBytes = 1024;
  std::uint16_t deviceId = 0, revision = 0;  // the model's stand-ins (docs/families/pic.md)
  int rowUs = 2000;       // a row of program memory
  int eraseUs = 10000;    // the chip erase
  int configUs = 2000;    // one configuration word
  int eeRowUs = 2000;     // a row of data EEPROM
  int vccMinMv = 4500;    // below this VDD the chip does not program
};

bool FindPic30Part(const std::string& name, Pic30Part& part);
// In the socket as the dsPIC30F window's packages place it: 28-pin parts VPP
// 7, VCC 26, GND 25; 40-pin VPP 1, VCC 32, GND 31; 18-pin VPP 15, VCC 25, GND 16.
void InsertPic30(VirtualProgrammer& vp, const Pic30Part& part);

class Pic30Chip : public SocketModel {
 public:
  Pic30Chip(Pic30Part part, int vppPin, int vccPin, int gndPin);

  Pic30Part part;
  int vppPin, vccPin, gndPin;
  std::vector<std::uint32_t> code;  // one 24-bit instruction per two addresses, blank 0xFFFFFF
  std::array<std::uint16_t, 7> config{};
  std::vector<std::uint16_t> eeprom;  // blank 0xFFFF
  // The word at 0x8005BE: bits 7-0 0xBB while the part holds the programming executive.
  std::uint16_t executiveWord = 0x00BB;

  // What the tests look at.
  int programCycles = 0;  // rows, configuration words and EEPROM rows written
  int failedCycles = 0;   // operations cut short
  int erases = 0;
  int starts = 0;
  bool inProgramMode = false;

  bool Powered(const VirtualProgrammer& vp) const;
  bool Listening(const VirtualProgrammer& vp) const;
  // The word a table read sees at a program-space address (even).
  std::uint32_t ReadProgramSpace(int address) const;
  int EeFirstAddress() const { return 0x800000 - part.eeBytes; }

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  void Clock(VirtualProgrammer& vp);
  void Execute(const VirtualProgrammer& vp, std::uint32_t w);
  void Table(std::uint32_t w);
  void Settle(const VirtualProgrammer& vp, bool leaving);
  void Finish(int operation);
  int W(int n) const { return data_[2 * n] | data_[2 * n + 1] << 8; }
  void SetW(int n, int v);
  int DataWord(int a) const;
  void SetDataWord(int a, int v);
  // Effective address of an addressing mode (1 to 5); steps the register.
  int Effective(int mode, int reg, int step);

  std::array<bool, 8> lines_{};
  std::array<std::uint8_t, 0x800> data_{};
  std::uint16_t out_ = 0xFFFF;  // what the last REGOUT shifts out
  int unlock_ = 0;
  std::map<int, std::uint32_t> latches_;  // program-space address -> 24 bits
  int latchAddress_ = 0;
  int operation_ = 0;  // NVMCON's operation under way, 0 none
  long long operationStart_ = 0;
};

// The design the dsPIC30F bitstreams include (the port reads 0x03 and 0x04).
inline constexpr const char* kPic30SerialDesign = "pic30serial";

}  // namespace sim
