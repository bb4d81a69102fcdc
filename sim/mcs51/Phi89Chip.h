#pragma once
// The Philips P89C5x parallel flash 8051s (P89C51Uxx to P89C58Uxx, the
// P89C5xBP, the P89C51RA+ to RD+ and RA2 to RD2) in the 40-pin socket or on
// the 44-pin adapter. A8..A13 on P2.0..P2.5, A14 on P3.4, A15 on P3.5; the
// mode on P2.6, P3.7, P3.0, P3.1. A write happens when ALE/PROG goes low and
// comes back high with P2.7 high, P3.3 low and at least 4.5 V on EA/VPP; the
// chip drives its data only with P2.7 low. Beside the code: three security
// bits, the status byte, the boot vector and the clock byte (the one-time
// 6-clock bit), all erased 0xFF but the security bits.
//
// Two generations of parts choose their modes differently (the same pattern
// is chip erase on one and program code on the other), so a chip follows one
// mode table: the older one, whose control bytes each have a mode of their
// own, or the newer one that reaches them at addresses (0000h status, 1000h
// boot vector, 2000h clock byte, 3000h to 5000h the security bits when
// writing; 3000h the security bits and 4000h to 6000h the signature when
// reading).
//
// BURNIX_SOCKET names: p89c51u, p89c58u, p89c52bp, p89c51rd2, p89c51rd2p44,
// p89c51rd2xx, p89c51rd2xxp44 (xx: the address-mapped table; p44: on the
// 44-pin adapter). Without VCC and ground it reads the no-power pattern.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

enum class Phi89Table { ModePerByte, AddressMapped };

enum class Phi89Op {
  None, ReadCode, ReadSignature, ReadControl, ProgramCode, ChipErase, SecurityBit, EraseControl, ProgramControl,
  ClockBit, Initialise
};

struct Phi89Spec {
  std::string name;
  int size = 0x1000;                       // code bytes
  Phi89Table table = Phi89Table::ModePerByte;
  // Manufacturer and device bytes: 15h, C2h as the data sheets' example
  // gives them; the third byte is a stand-in of ours.
  std::array<std::uint8_t, 3> signature{0x15, 0xC2, 0xA5};
  // Where the older table's signature mode answers the three bytes (the BP
  // parts answer further on in the block).
  std::array<int, 3> signatureAt{0, 1, 2};
  int vcc = 40, gnd = 20, eaVpp = 31;
  std::uint64_t legs = 0xFFFFFFFFFFull;    // DIP40
};

Phi89Spec Phi89Part(const char* name, int size, Phi89Table table = Phi89Table::ModePerByte);
void Phi89OnPlcc44(Phi89Spec& spec);

class Phi89Chip : public SocketModel {
 public:
  explicit Phi89Chip(Phi89Spec spec);

  // The model's own timing: a byte or bit is written by an ALE/PROG pulse of
  // at least this length, an erase or initialise by one of at least the
  // second; a shorter pulse leaves the chip as it was.
  static constexpr long long ProgramPulseUs = 50;
  static constexpr long long ErasePulseUs = 100000;
  static constexpr int WriteMinMv = 4500;  // on EA/VPP
  static constexpr std::uint8_t NoPowerByte = 0x00;
  static constexpr std::uint8_t SixClockByte = 0x7F;  // the clock byte once the 6-clock bit is set

  Phi89Spec spec;
  std::vector<std::uint8_t> cells;
  int security = 0;                        // bit 0 security bit 1, ... (set = programmed)
  std::uint8_t status = 0xFF, vector = 0xFF, clock = 0xFF;
  int programmed = 0;                      // code bytes written
  int erases = 0;                          // chip erases done
  int controlErases = 0;
  int inits = 0;
  int shortPulses = 0;                     // write pulses too short to write
  int refused = 0;                         // write pulses without the write condition

  bool Powered(const VirtualProgrammer& vp) const;
  Phi89Op Mode(const VirtualProgrammer& vp) const;
  int Address(const VirtualProgrammer& vp) const;
  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;
  bool Contacts(int pin) const override;

 private:
  int Level(const VirtualProgrammer& vp, int pin) const;
  bool WriteCondition(const VirtualProgrammer& vp) const;
  void Write(VirtualProgrammer& vp, Phi89Op op, int address, long long widthUs);
  std::uint8_t data_ = 0xFF;
  int prog_ = 1;                           // ALE/PROG after the last command
  long long fellAt_ = 0;
  Phi89Op fellIn_ = Phi89Op::None;
  int fellAddress_ = 0;
};

}  // namespace sim
