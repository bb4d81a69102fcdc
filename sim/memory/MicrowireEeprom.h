#pragma once
// Microwire serial EEPROMs (93C46 ... 93C86, 93S46 ... 93S66) at pin level.
// The window drives chip select, clock and data with one pin command per edge
// and reads the data output with one sample command per bit, so the model
// watches the pins the window drives and answers the samples:
//  - on every rising clock edge with chip select high it takes the data input:
//    leading zeros, the start bit, two opcode bits, the address bits (as many
//    as the organisation on ORG gives), then data bits for WRITE and WRAL;
//  - READ puts the dummy 0 on the data output after the last address bit and
//    one data bit per clock after that, most significant first, and goes on
//    with the next word (sequential read);
//  - WRITE, ERASE, ERAL and WRAL start a self-timed write cycle when chip
//    select falls, only after EWEN; while it runs the chip ignores every
//    instruction and shows busy (0) on the data output, so a window that waits
//    too little loses the next word;
//  - the data output reaches a sample only when the window has made that pin
//    an input (SetPinControl on), else the sample reads the pin's own driver;
//  - the 617 samples with 0x03 and reports the level in bit 1, the 3xxx models
//    under "p93cxxx.bit" with 0x01 and bit 0.
// The 93S variant has no ORG input: it is always 16 bits wide, its pin 6 (PE)
// must be high while a word is written, and with its pin 7 (PRE) high a READ
// returns the protect register.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "sim/VirtualProgrammer.h"
#include "sim/core/WriteCycle.h"

namespace sim {

// Socket pins of the chip's legs.
struct MicrowirePins {
  int cs = 0, sk = 0, di = 0, dout = 0;  // chip pins 1 to 4
  int gnd = 0, org = 0, aux = 0, vcc = 0;  // chip pins 5 to 8
};

// The 8-pin chip in socket pins 17 to 24 (every model with a 48-pin socket or
// a 40-pin one and the "p93cxxx.bit" design).
MicrowirePins MicrowireSocketPins();
// The 617's place for it: socket pins 15 to 18 and 23 to 26.
MicrowirePins Microwire617Pins();

class MicrowireEeprom : public SocketModel {
 public:
  enum class Kind { C93, S93 };
  // bytes: the chip's size; addressBits8 / addressBits16: the address field in
  // 8-bit and 16-bit organisation (don't-care bits included).
  MicrowireEeprom(Kind kind, MicrowirePins pins, int bytes, int addressBits8, int addressBits16);

  Kind kind;
  MicrowirePins pins;
  int addressBits8;
  int addressBits16;
  std::vector<std::uint8_t> cells;  // byte a; a 16-bit word w is cells[2w] (low) and cells[2w+1] (high)
  std::uint16_t protectRegister = 0xFFFF;  // 93S: what READ returns with PRE high
  // The sample command and the bit it reports the data output in.
  std::uint8_t sampleOp = 0x01;
  int sampleBit = 0;
  long long writeUs = 3000;  // WRITE and ERASE
  long long eraseAllUs = 8000;  // ERAL and WRAL
  WriteCycle cycle;
  int writesDone = 0;       // write cycles started (WRITE, ERASE, ERAL, WRAL)
  int ignoredFrames = 0;    // instructions that came while a cycle ran or without EWEN
  int samplesAnswered = 0;

  bool Powered(const VirtualProgrammer& vp) const;
  bool Wide(const VirtualProgrammer& vp) const;  // 16-bit organisation
  std::uint16_t Word(int address, bool wide) const;
  void SetWord(int word, std::uint16_t value) { Store(word, value, true); }

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  int PinLevel(const VirtualProgrammer& vp, int pin) const override;
  bool Contacts(int pin) const override;

 private:
  enum class Phase { Idle, Opcode, Address, Data, ReadOut, Done };
  int Level(const VirtualProgrammer& vp, int pin) const;
  void Reset();
  void Clock(VirtualProgrammer& vp);
  void AddressComplete(VirtualProgrammer& vp);
  void ChipSelectFalls(VirtualProgrammer& vp);
  void Store(int address, std::uint16_t value, bool wide);
  int Words(bool wide) const;

  bool powered_ = false;
  bool ewen_ = false;
  std::set<int> inputs_;  // socket pins the window made inputs
  Phase phase_ = Phase::Idle;
  bool busyFrame_ = false;  // the frame began while a cycle ran: ignored
  int opcode_ = 0;
  int bits_ = 0;      // bits taken in the phase
  int address_ = 0;
  std::uint32_t data_ = 0;
  bool wide_ = true;
  int readAddress_ = 0;
  std::uint16_t shift_ = 0;
  int shiftLeft_ = 0;
  int dout_ = -1;  // level the chip drives on its data output, -1 none
  bool csHigh_ = false;
  bool skHigh_ = false;
  bool complete_ = false;  // the instruction is whole: it acts when chip select falls
  bool peHigh_ = false;    // PE (pin 6) when the instruction became whole
  int special_ = 0;        // the code of an opcode-00 instruction
};

// 93C46/56/57/66/76/86 and 93S46/56/66 by name ("93c46", "93s66"), in the
// socket pins of the model (617 or the others), sampling as that model does.
std::shared_ptr<MicrowireEeprom> MakeMicrowireEeprom(const char* name, int model);

}  // namespace sim
