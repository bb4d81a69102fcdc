#pragma once
// The one-time-programmable CR80P100, CR80P200 and JS991 in their
// programming mode, on the "cr80px00" design: control lines of register 0x12
// (A-E and the clock, numbered as the window's row wires the package), line 1
// (set: the chip drives its data port), the row's data port and its sample
// command (0x01 for port 0, 0x02 for port 1).
//
// With ground and VCC on its pins, the chip takes its mode from the data port
// when VPP comes on its pin with line B high: 0 program memory, 1 the OTPROW
// (six words), 2 the option (two words), 5 the security word. Clock pulses
// counted from then on place it: word 0 after LeadPulses (five on the CR80
// parts, two on the JS991), the next word every four more; between words it
// reads 0 and takes nothing, so a wrong count shifts or loses the image.
// Line E low for at least ProgramUs with line D high (and line 1 low)
// programs the 7 bits on the data port into the half of the word that line C
// selects (low: bits 6-0, high: bits 13-7). A sample with line 1 high gives
// that half (bit 7 reads 0). Cells are erased 0x3FFF; programming only
// clears bits.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct Cr80Part {
  std::string name;  // BURNIX_SOCKET name
  int words = 1024;
  int leadPulses = 5;
  int vppPin = 0, vccPin = 0, gndPin = 0;
  int lineA = 0, lineB = 0, lineC = 0, lineD = 0, lineE = 0, clock = 0;
  int dataPort = 0;
  std::uint8_t sample = 0x01;
  std::uint64_t legs = 0;  // socket pins its legs touch (bit p - 1)
};

bool FindCr80Part(const std::string& name, Cr80Part& part);
std::vector<std::string> Cr80PartNames();

class Cr80Chip : public SocketModel {
 public:
  explicit Cr80Chip(Cr80Part part);
  // Shortest programming pulse (line E low) that programs (ours).
  static constexpr long long ProgramUs = 100;

  Cr80Part part;
  std::vector<std::uint16_t> program;  // erased 0x3FFF
  std::array<std::uint16_t, 6> otpRow{};
  std::array<std::uint16_t, 2> option{};
  std::uint16_t security = 0x3FFF;
  int entries = 0;      // mode entries
  int pulses = 0;       // programming pulses that programmed
  int shortPulses = 0;  // pulses below ProgramUs

  bool Contacts(int pin) const override { return pin >= 1 && pin <= 64 && ((part.legs >> (pin - 1)) & 1); }
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  bool Supplied(const VirtualProgrammer& vp) const;
  bool VppOn(const VirtualProgrammer& vp) const;
  void Line(VirtualProgrammer& vp, int n, bool high);
  // The addressed cell of the mode, or nullptr between words or past the area.
  std::uint16_t* Cell();
  int Level(int n) const { return n >= 0 && n < 16 ? lines_[static_cast<std::size_t>(n)] : -1; }

  int mode_ = -1;  // -1: out of programming mode
  int pulsesSinceVpp_ = 0;
  long long pulseStart_ = -1;
  std::array<int, 16> lines_{};
};

}  // namespace sim
