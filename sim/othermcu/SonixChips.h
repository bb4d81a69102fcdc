#pragma once
// Sonix one-time-programmable microcontrollers as their programming modes
// work: 16-bit words, erased 0xFFFF, programming only clears bits. Pins and
// legs are the ones the Sonix windows' rows give the package.
//
// SonixPortChip (SN8P1602, SN8P1702/1702A, SN8P160X, SN8P1604) on the port
// designs: lines 1, 3, 5, 7, 8, 9 of register 0x12 and port 0. With VCC and
// ground on its pins and VPP on its VPP pin, a fall of line 5 puts it in
// programming mode at address 0. Line 1 set: it drives the bus; a sample
// (0x01) while line 8 is low gives the addressed byte (in word mode line 3
// low the pair's first byte, high its second). Line 1 clear: in word mode the
// bus is latched as the first byte when line 3 falls and as the second when
// it rises; a line-9 low pulse of at least 400 us programs the pair (word
// mode) or the bus into the addressed byte (byte mode); a shorter one
// programs nothing. A line-7 low pulse steps the address: a pair in word
// mode, a byte in byte mode.
//
// SonixEngineChip (SN8P2602, SN2501, SN2501AX, SN2604K/S) on the engine
// designs: its engine takes 0x38 bytes only after 0x4A 8 and 0x4B 8 reached
// its design since the design was loaded (the box keeps that set-up, whenever
// the chip was put in). With VCC, ground and VPP on, eight
// (a, b) bit pairs on lines 1 and 5, clocked by rises of line 2, must be the
// entry sequence; its last pair chooses reading or programming, and any other
// pair keeps the chip out (it reads 0xFF and takes no word). A 0x38 byte
// carries one nibble, each bit doubled; a byte whose bit pairs differ is
// refused. Reading: eight 0x00 bytes open the word reads, a read word is an
// address word, two 0xFF, a sample (bits 15-8), two 0xFF, a sample (bits
// 7-0); before them, a sample after two 0x00 bytes gives the first ID byte,
// after four the second. Programming: an address word and a data word, then
// line 5 held high for at least 400 us programs the word.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct SonixPart {
  std::string name;    // BURNIX_SOCKET name
  std::string design;  // the bitstream design its window loads for it
  int words = 1024;
  int vppPin = 0, vccPin = 0, gndPin = 0;
  std::uint64_t legs = 0;  // socket pins its legs touch (bit p - 1)
  bool wordMode = false;   // port parts: a pair of bytes per address
  bool engine = false;
  std::array<std::uint8_t, 2> id{0xFF, 0xFF};  // engine parts
};

// The SN8P2602's ID bytes; the other engine parts' are ours (docs/virtual-programmer.md names them).
inline constexpr std::array<std::uint8_t, 2> kSn8p2602Id{0x26, 0x02};
inline constexpr std::array<std::uint8_t, 2> kSn2501Id{0x25, 0x01};
inline constexpr std::array<std::uint8_t, 2> kSn2501axId{0x25, 0x1A};
inline constexpr std::array<std::uint8_t, 2> kSn2604Id{0x26, 0x04};

bool FindSonixPart(const std::string& name, SonixPart& part);
std::vector<std::string> SonixPartNames();

// What both kinds share: the cells, the supplies and the legs.
class SonixChip : public SocketModel {
 public:
  explicit SonixChip(SonixPart part);
  SonixPart part;
  std::vector<std::uint16_t> cells;  // erased 0xFFFF
  int entries = 0;       // programming-mode entries
  int pulses = 0;        // programming pulses that programmed
  int shortPulses = 0;   // pulses below 400 us
  bool Contacts(int pin) const override { return pin >= 1 && pin <= 64 && ((part.legs >> (pin - 1)) & 1); }
  // The byte of the image's buffer layout at index i (bits 15-8 at 2w).
  std::uint8_t Byte(int i) const;

 protected:
  bool Supplied(const VirtualProgrammer& vp) const;
  bool VppOn(const VirtualProgrammer& vp) const;
  void ProgramByte(int i, std::uint8_t value);
  void ProgramWord(int w, std::uint16_t value);
  std::array<int, 16> lines_{};  // -1 never written
  long long pulseStart_ = -1;
};

class SonixPortChip : public SonixChip {
 public:
  explicit SonixPortChip(SonixPart part);
  bool inMode = false;
  int address = 0;  // pair (word mode) or byte (byte mode)
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  void Line(VirtualProgrammer& vp, int n, bool high);
  int first_ = 0xFF, second_ = 0xFF;
};

class SonixEngineChip : public SonixChip {
 public:
  explicit SonixEngineChip(SonixPart part);
  enum class Mode { Out, Entering, Refused, Reading, Programming };
  Mode mode = Mode::Out;
  int refusedBytes = 0;   // 0x38 bytes whose bit pairs differ
  int ignoredBytes = 0;   // 0x38 bytes before the engine was set up
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  bool EngineReady(const VirtualProgrammer& vp) const;
  void Line(VirtualProgrammer& vp, int n, bool high);
  void EngineByte(std::uint8_t b);
  void OnSample(VirtualProgrammer& vp);
  int entryBits_ = 0, entryPairs_ = 0, a_ = 0, b_ = 0;
  int lead_ = 0;        // 0x00 bytes before the word reads (8 open them)
  int nibbles_ = 0;     // nibbles of the word being received
  int word_ = 0;
  std::vector<int> words_;  // words received (programming: address, data)
  bool addressed_ = false;  // reading: an address word came, its halves go out
  int clocks_ = 0, halvesOut_ = 0, readAddress_ = 0;
};

}  // namespace sim
