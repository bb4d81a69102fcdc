#pragma once
// 14-bit PIC microcontrollers on the serial PIC bitstreams: the chip takes
// 6-bit commands and 16-bit data frames on its clock and data pins while VPP
// holds its MCLR pin high. A chip takes its pins from the family window's own
// row, so a window that powers the wrong pins reaches no chip here either.
//
// What the model keeps: program memory, the configuration area from 0x2000
// (user ID 0x2000-0x2003, device ID 0x2006, configuration word 0x2007, and on
// some parts a second word at 0x2008 and a calibration word at 0x2009), the
// data EEPROM, the address counter and the data latch. Parts with a factory
// calibration carry it from the start in their last program word and in the
// band-gap bits 12-13 of the configuration word; an erase takes them like any
// other bits, so only a window that restores them keeps them. A write or erase cycle
// starts on its begin command and completes when the next command comes after
// at least the chip's cycle time; a shorter wait leaves the cells as they were
// and is counted in failedCycles.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct Pic14Part {
  std::string name;
  int pins = 18;            // DIP legs: 18, 28 or 40
  int words = 1024;         // program memory words
  int eeBytes = 0;          // data EEPROM bytes
  int deviceId = 0x3FFF;    // word at 0x2006 (0x3FFF: the part has none)
  bool otp = false;         // one-time programmable: programming only clears bits
  // Erase by the bulk-erase commands 9 / 0x0B + 8 (16F84A, 16F62x); the
  // set-up pair 1, 7 + 8 then erases only at 0x2007. Otherwise the pair
  // erases whatever the last load addressed.
  bool bulkEraseCommands = false;
  // Command 8 only begins a programming pulse (ended by the next command,
  // End Programming in practice) that clears bits: 16F7x flash and OTP parts.
  bool pulseProgramming = false;
  int programUs = 4000;     // command 8 (erase and program) or a pulse
  int programOnlyUs = 2000; // command 0x18
  int eraseUs = 8000;       // erase cycles
  int vppMinMv = 9000;      // below this the chip does not enter programming
  // Words of the configuration area from 0x2000 that the part has (8: up to
  // the configuration word; 9 with a second word; 10 with the calibration
  // word at 0x2009).
  int configWords = 8;
  // Chip Erase (0x1F, then 8): the program and data memories, and the
  // configuration when the last load was Load Configuration (16F87xA).
  bool chipErase = false;
  // The bulk erase runs from its command on (12F6xx/16F6xx/16F88x, 16F7x after
  // Load Configuration): it is done when the next command but a load comes
  // at least eraseUs later. The other bulk-erase parts wait for command 8.
  bool bulkSelfTimed = false;
  // Factory values: the last program word (-1: none) and bits 12-15 of the
  // configuration word as delivered; the word at 0x2009 (-1: none).
  int calibration = -1;
  int bandGap = -1;
  int calibrationWord2009 = -1;
};

// The parts of the windows, by name ("16f84a", "16f877", "16c62", ...);
// false for another name.
bool FindPic14Part(const std::string& name, Pic14Part& part);
// Every part's name, in table order.
std::vector<std::string> Pic14PartNames();

// BURNIX_SOCKET knows every part by its name.
// A part in the socket as the serial PIC windows place it: 18-pin parts in
// socket pins 12-29 (VPP 15, VCC 25, GND 16), 28-pin in 7-34 (VPP 7, VCC 26,
// GND 25), 40-pin in 1-40 (VPP 1, VCC 32, GND 31), every leg touching.
void InsertPic14(VirtualProgrammer& vp, const Pic14Part& part);

// A chip of the serial PIC design that answers its word reads while it
// listens; a read that no chip answers gives all ones.
class PicSerialListener : public SocketModel {
 public:
  virtual bool Listening(const VirtualProgrammer& vp) const = 0;
};

class Pic14Serial : public PicSerialListener {
 public:
  Pic14Serial(Pic14Part part, int vppPin, int vccPin, int gndPin);

  Pic14Part part;
  int vppPin, vccPin, gndPin;
  std::vector<std::uint16_t> program;  // blank 0x3FFF
  std::uint16_t config[16];            // 0x2000-0x200F, blank 0x3FFF; [6] the device ID
  std::vector<std::uint8_t> eeprom;    // blank 0xFF
  std::uint16_t& ConfigWord() { return config[7]; }

  // What the tests look at.
  int address = 0;        // the chip's address counter
  int programCycles = 0;  // write cycles that completed
  int eraseCycles = 0;
  int failedCycles = 0;   // cycles cut short by the next command
  int starts = 0;         // program mode entries (0x34 while powered)
  bool inProgramMode = false;

  bool Powered(const VirtualProgrammer& vp) const;
  // Commands reach the chip: in program mode with VPP on its MCLR pin.
  bool Listening(const VirtualProgrammer& vp) const override;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;
  int PinLevel(const VirtualProgrammer& vp, int pin) const override;

  // The word the chip would shift out for a read command at the counter.
  std::uint16_t ReadAt(int command) const;

 private:
  enum class Cycle { None, Program, ProgramOnly, EraseProgram, EraseData, EraseAll, EraseCode, EraseCodeAndConfig };
  void Serial(VirtualProgrammer& vp, int command, bool hasData, int data);
  void Settle(const VirtualProgrammer& vp);  // completes or fails the running cycle
  void Begin(const VirtualProgrammer& vp, Cycle cycle, int us);
  void StoreWord(bool onlyClear);
  int pins() const;

  int latch_ = 0x3FFF;
  int lastLoad_ = -1;    // command of the last load (2, 3 or 0)
  int setupStage_ = 0;   // 1 after command 1, 2 after 1, 7
  bool bulkArmed_ = false;
  int bulkCommand_ = 0;
  bool bulkAtConfig_ = false;
  long long bulkArmedAt_ = 0;
  bool chipEraseArmed_ = false;
  bool startGiven_ = false;  // 0x34 came while the chip had no VCC yet
  bool powered_ = false;     // as the last supply pin change left it
  void EnterProgramMode();
  // A self-timed bulk erase armed by its command ends at the next event.
  void SettleBulk(const VirtualProgrammer& vp, bool byLoad);
  Cycle BulkCycle() const;
  void Erase(Cycle cycle);
  Cycle cycle_ = Cycle::None;
  long long cycleStart_ = 0;
  int cycleUs_ = 0;
};

// The design every serial PIC bitstream includes: the bytes 0x31 to 0x34; a
// word read that no chip answers gives all ones (the data line's pull-up).
// The bitstreams "pic16dip18", "pic16dip28", "pic16dip40" and their "...c"
// forms speak it, and the 8-, 14-, 20- and 28-pin ("pic16dip29") forms of the
// 12-bit parts.
inline constexpr const char* kPicSerialDesign = "picserial";

}  // namespace sim
