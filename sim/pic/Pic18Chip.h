#pragma once
// PIC18 microcontrollers on the PIC18 serial bitstreams. A 4-bit command and
// its 16-bit operand are clocked in on the rise of line 1 (register 0x12)
// from port 0 (command), port 1 (operand bits 7-0) and port 3 (bits 15-8);
// the read commands (9 table read, 2 TABLAT) shift one byte in, which the
// sample byte 0x03 adds to the reply. The chip enters programming when VPP
// reaches its MCLR pin after VDD; a chip without its VDD, ground or VPP pin
// hears nothing, so an empty or wrongly powered socket reads as all ones.
//
// The chip executes the core instructions the windows send (MOVLW, MOVWF to
// the table pointer, the EEPROM registers, EECON2 and TABLAT, MOVF EEDATA and
// EECON1, INCF TBLPTRL, BSF/BCF on EECON1; GOTO and NOP do nothing) and the
// table reads and writes over program memory, the ID locations 0x200000-7,
// the configuration bytes 0x300000-F, the device ID 0x3FFFFE/F (read-only) and
// the data EEPROM (RD and WR through EECON1; on the 18Fxx2 parts WR only
// after WREN and 0x55, 0xAA to EECON2).
//
// Flash parts: command 13 loads two bytes into the write buffer and steps the
// table pointer by 2; command 15 loads the last two and, when line 4 is then
// held over a NOP for the part's programming time (until line 4 and line 1
// are both down again), writes the buffer's row (8 bytes on the 18Fxx2, only
// after 0x00 to 0x3C0006; the part's buffer size on the 18F2xxx/4xxx). A
// shorter hold leaves the cells and is counted in failedCycles. Flash cells
// only clear bits; a configuration byte is written whole, one per hold.
// Erase: the code written to 0x3C0004 (and 0x3C0005 on the 18F2xxx/4xxx)
// runs after the two NOPs that follow, during the wait the window queues.
//
// One-time-programmable parts (18C): command 13 latches a word at the table
// pointer and steps it by 2; a program pulse of line 4 over a NOP clears the
// latched word's bits; a command 13 right after a pulse only ends it (this
// rule is the model's: it puts word i at bytes 2i, 2i + 1, as the window's
// stream expects). No erase.
//
// BURNIX_SOCKET names: pic18f242, pic18f252, pic18f442, pic18f452,
// pic18f2520, pic18f4520, pic18c242, pic18c252, pic18c442, pic18c452.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct Pic18Part {
  std::string name;
  int pins = 40;
  int codeBytes = 0x8000;
  int eeBytes = 256;
  std::uint8_t devid1 = 0xFF, devid2 = 0xFF;  // as read, revision bits included
  bool otp = false;
  int writeBuffer = 8;        // bytes a programming hold writes
  bool panelControl = true;   // writes need 0x00 at 0x3C0006 first (18Fxx2)
  bool eeUnlock = true;       // WR only after 0x55, 0xAA to EECON2
  bool wideErase = false;     // 16-bit erase codes at 0x3C0005/0x3C0004
  int bootBytes = 0x200;
  int programUs = 1000;       // programming hold, or the OTP program pulse
  int eraseUs = 5000;
  int eeWriteUs = 4000;
  int vccMinMv = 4200;        // below this VDD the chip does not program
};

bool FindPic18Part(const std::string& name, Pic18Part& part);
std::vector<std::string> Pic18PartNames();
// In the DIP socket as the PIC18 windows place it: 28-pin parts in socket
// pins 7-34 (VPP 7, VCC 26, GND 25), 40-pin in 1-40 (VPP 1, VCC 32, GND 31).
void InsertPic18(VirtualProgrammer& vp, const Pic18Part& part);

class Pic18Chip : public SocketModel {
 public:
  Pic18Chip(Pic18Part part, int vppPin, int vccPin, int gndPin);

  Pic18Part part;
  int vppPin, vccPin, gndPin;
  std::vector<std::uint8_t> code;     // blank 0xFF
  std::array<std::uint8_t, 8> ids{};  // 0x200000-7
  std::array<std::uint8_t, 16> config{};
  std::vector<std::uint8_t> eeprom;

  // What the tests look at.
  int programCycles = 0;
  int failedCycles = 0;  // holds or pulses shorter than the part's time
  int erases = 0;
  int failedErases = 0;  // erases cut short by leaving programming
  int eeWrites = 0;
  int starts = 0;
  bool inProgramMode = false;
  int tblptr = 0;

  bool Powered(const VirtualProgrammer& vp) const;
  bool Listening(const VirtualProgrammer& vp) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  void Clock(VirtualProgrammer& vp);
  void Core(int word);
  void TableWrite(int command, int operand);
  void EndHold(const VirtualProgrammer& vp);
  void Settle(const VirtualProgrammer& vp, bool leaving);
  void Erase(int code);
  void EraseCode(int first, int last);
  std::uint8_t ReadAt(int address) const;
  std::uint8_t* Register(int f);

  std::array<bool, 8> lines_{};
  std::uint8_t w_ = 0, tablat_ = 0, eeadr_ = 0, eeadrh_ = 0, eedata_ = 0, eecon1_ = 0;
  std::uint8_t scratch_ = 0;
  int unlock_ = 0;  // 1 after 0x55 to EECON2, 2 after 0xAA
  std::uint8_t shifted_ = 0xFF;
  std::array<std::uint8_t, 8> control_{};  // 0x3C0000-7 as written
  bool singlePanel_ = false;
  std::vector<std::uint8_t> buffer_;
  // The write the next hold makes.
  enum class Pending { None, Row, ConfigByte, OtpWord };
  Pending pending_ = Pending::None;
  int pendingAddress_ = 0;
  int pendingWord_ = 0xFFFF;
  bool holding_ = false;
  long long holdStart_ = 0;
  bool afterPulse_ = false;
  bool eraseArmed_ = false;
  int eraseNops_ = 0;
  bool erasing_ = false;
  int eraseCode_ = 0;
  long long eraseStart_ = 0;
  bool eeWriting_ = false;
  long long eeStart_ = 0;
  int eeAddress_ = 0;
  std::uint8_t eeValue_ = 0xFF;
};

// The design the PIC18 bitstreams include (the sample byte 0x03).
inline constexpr const char* kPic18SerialDesign = "pic18serial";

}  // namespace sim
