#pragma once
// The one-time-programmable PIC16C54/55/56/57/58 in their parallel
// programming mode, on the designs "pic16c54dip18" and "pic16c57dip28": the
// chip enters program mode when VPP reaches its MCLR pin with VCC on and
// control line 4 low, its counter on the configuration word; a falling edge
// of line 3 steps the counter (program words, then the four ID locations);
// with line 1 high the samples 0x01 / 0x02 give bits 7-0 / 11-8 of the word
// while line 3 is high; a low pulse on line 2 with line 1 low programs the
// word of registers 0x10 (bits 3-0) and 0x11 (bits 11-4), clearing bits only,
// when it lasts the data sheet's 100 us.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

struct Pic16c5xPart {
  std::string name;
  int pins = 18;    // 18 (16C54/56/58) or 28 (16C55/57)
  int words = 512;
};

bool FindPic16c5xPart(const std::string& name, Pic16c5xPart& part);
void InsertPic16c5x(VirtualProgrammer& vp, const Pic16c5xPart& part);

class Pic16c5xParallel : public SocketModel {
 public:
  explicit Pic16c5xParallel(Pic16c5xPart part);

  static constexpr int kConfigAddress = -1;
  static constexpr int kBlank = 0xFFF;

  Pic16c5xPart part;
  int vppPin, vccPin, gndPin;
  std::vector<std::uint16_t> program;
  std::uint16_t configWord = kBlank;
  std::array<std::uint16_t, 4> ids = {kBlank, kBlank, kBlank, kBlank};

  int address = kConfigAddress;
  bool inProgramMode = false;
  int programCycles = 0;
  int failedCycles = 0;  // pulses shorter than 100 us

  bool Powered(const VirtualProgrammer& vp) const;
  std::uint16_t ReadAt() const;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

 private:
  std::uint16_t* Cell();
  bool VppOnMclr(const VirtualProgrammer& vp) const;
  std::array<bool, 5> line_ = {};
  long long pulseStart_ = 0;
};

}  // namespace sim
