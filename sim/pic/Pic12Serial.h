#pragma once
// 12-bit PIC microcontrollers (PIC12C5xx, PIC16C505, PIC12F5xx, PIC16F5x) on
// the serial PIC bitstreams. The chip has no Load Configuration: entering
// program mode puts its counter on the configuration word, one Increment
// reaches program word 0, and the four ID locations follow the last program
// word. A chip takes its pins from the window's own row, so a window that
// powers the wrong pins reaches no chip.
//
// What the model keeps: program memory, the configuration word, the four ID
// locations, the counter and the data latch. Parts with an internal
// oscillator carry a MOVLW (0xCxx) with their factory calibration in the last
// program word. Programming (8 ... 14) only clears bits and needs the part's
// pulse (100 us OTP, 1 ms flash); a shorter one is counted in failedCycles
// and leaves the cell as it was. Bulk Erase (9, flash parts) needs 10 ms
// before the next command.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/pic/Pic14Serial.h"

namespace sim {

struct Pic12Part {
  std::string name;
  int pins = 8;          // DIP legs: 8, 14, 18 or 28
  int words = 512;       // program memory words, the calibration word included
  bool otp = false;      // one-time programmable: no bulk erase
  int calibration = -1;  // factory word in the last program word (-1: none)
};

// The parts by name ("12c508", "16f54", ...); false for another name.
bool FindPic12Part(const std::string& name, Pic12Part& part);
std::vector<std::string> Pic12PartNames();
// The socket pins of a part as the windows place it: 8-pin in 17-24 (VPP 20,
// VCC 17, GND 24); 14-pin with pin 1 on socket pin 27 (VPP 30, VCC 27, GND
// 14); 18-pin in 12-29 (VPP 15, VCC 25, GND 16); 28-pin in 7-34 (VPP 34, VCC
// 8, GND 10).
struct Pic12Pins {
  int vpp, vcc, gnd;
};
Pic12Pins Pic12SocketPins(int legs);
// The part in the socket, every leg touching; BURNIX_SOCKET knows every part.
void InsertPic12(VirtualProgrammer& vp, const Pic12Part& part);

class Pic12Serial : public PicSerialListener {
 public:
  Pic12Serial(Pic12Part part, int vppPin, int vccPin, int gndPin);

  static constexpr int kConfigAddress = -1;  // the counter on the configuration word
  static constexpr int kBlank = 0xFFF;

  Pic12Part part;
  int vppPin, vccPin, gndPin;
  std::vector<std::uint16_t> program;  // blank 0xFFF
  std::uint16_t configWord = kBlank;
  std::array<std::uint16_t, 4> ids = {kBlank, kBlank, kBlank, kBlank};

  // What the tests look at.
  int address = kConfigAddress;
  int programCycles = 0;
  int failedCycles = 0;  // pulses or erases cut short
  int eraseCycles = 0;
  int starts = 0;        // program mode entries
  bool inProgramMode = false;

  bool Powered(const VirtualProgrammer& vp) const;
  bool Listening(const VirtualProgrammer& vp) const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

  // The word at the counter (0xFFF beyond the ID locations).
  std::uint16_t ReadAt() const;

 private:
  enum class Cycle { None, Program, Erase };
  void Serial(const VirtualProgrammer& vp, int command, int data);
  void Settle(const VirtualProgrammer& vp);
  void EnterProgramMode();
  std::uint16_t* Cell();

  int latch_ = kBlank;
  bool startGiven_ = false;
  bool powered_ = false;
  Cycle cycle_ = Cycle::None;
  long long cycleStart_ = 0;
  int cycleAddress_ = 0;
};

}  // namespace sim
