#pragma once
// The SM89D02G2/SM89D04G2 in parallel mode: 16 KB of flash and two option
// bytes, locked after every power-up until an eight-byte code arrives: VCC on
// with RST high, EA high, RST low, then each byte shifted MSB first into P1.2
// (pin 3) on rising edges of P1.0 (pin 1), a ninth clock with the data line
// high after it and at least 100 us before the next byte. A wrong byte keeps
// the chip locked until the next power-up; a locked chip reads 0x00 and takes
// no write. Unlocked, PSEN, ALE and port 3 choose the mode:
//  - read code (PSEN, ALE low, P3.0 to P3.3 high, P3.4 to P3.7 low) and read
//    options (the same with PSEN high: option bytes 0 and 1, erased 0xFF);
//  - erase: P3.7 high for at least 100 ms with PSEN high, ALE low, P3.0 high,
//    P3.1 to P3.4 low, P3.5 and P3.6 high (code and option bytes);
//  - a byte write: P3.1 falling inside a page frame (P3.4 and P3.7 high,
//    P3.2, P3.3, P3.5, P3.6 and ALE low) after at least 50 us high in it ANDs
//    the data into the code byte at the address (PSEN low) or into the option
//    byte (PSEN and P3.0 high).
// Writes need at least 4.5 V. BURNIX_SOCKET names: sm89d02g2, sm89d04g2,
// sm89d04g2p44 (on the 44-pin adapter).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct Sm89Spec {
  std::string name;
  int size = 0x4000;
  std::array<std::uint8_t, 8> code{};  // the unlock code the chip expects
  int vcc = 40, gnd = 20;
  std::uint64_t legs = 0xFFFFFFFFFFull;
};

Sm89Spec Sm89Part(const char* name);
void Sm89OnPlcc44(Sm89Spec& spec);

class Sm89Chip : public SocketModel {
 public:
  explicit Sm89Chip(Sm89Spec spec);

  static constexpr long long ByteUs = 50;
  static constexpr long long EraseUs = 100000;
  static constexpr long long KeyGapUs = 100;  // from a ninth clock to the next byte
  static constexpr int ReadMinMv = 4000, WriteMinMv = 4500;
  static constexpr std::uint8_t LockedByte = 0x00;

  Sm89Spec spec;
  std::vector<std::uint8_t> cells;
  std::array<std::uint8_t, 2> options{0xFF, 0xFF};
  bool unlocked = false;
  int unlocks = 0, keyFailures = 0;
  int programmed = 0, erases = 0, optionWrites = 0;
  int ignored = 0;  // write strobes on a locked chip or outside a frame, or too short
  std::vector<std::uint8_t> keyBytes;  // the bytes shifted in since the last power-up

  bool Powered(const VirtualProgrammer& vp) const;
  int Address(const VirtualProgrammer& vp) const;
  std::uint8_t ReadAt(const VirtualProgrammer& vp, int address) const;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;
  bool Contacts(int pin) const override;

 private:
  enum class Key { Off, Armed, Shifting, Failed };
  enum class Write { None, Code, Option, Erase };
  int Level(const VirtualProgrammer& vp, int pin) const;
  bool Pins(const VirtualProgrammer& vp, std::initializer_list<int> high, std::initializer_list<int> low) const;
  void ShiftClock(VirtualProgrammer& vp);
  Write ByteWrite(const VirtualProgrammer& vp) const;
  bool EraseMode(const VirtualProgrammer& vp) const;

  bool powered_ = false;
  int rst_ = 0, clock_ = 1, strobe_ = 0, p37_ = 0;
  Key key_ = Key::Off;
  int bit_ = 0;               // clocks of the byte being shifted
  std::uint8_t shifted_ = 0;
  long long ninthAt_ = -1;    // time of the last ninth clock
  std::uint8_t data_ = 0xFF;
  Write frame_ = Write::None;  // the page frame the pins hold
  long long frameSince_ = 0, strobeSince_ = 0;
  bool erasing_ = false;
  long long eraseSince_ = 0;
};

}  // namespace sim
