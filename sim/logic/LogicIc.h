#pragma once
// A logic IC in the socket of the virtual programmer, as the IC tester's
// bitstream "ictest.bit" sees it.
//
// The stand-in "ictest.bit" ties the three FPGA ports to the socket pins
// 9 to 32 except the ground pin 20 (data/ICTEST.md):
//   port 1 bit 0..7 -> socket pins 9..16
//   port 2 bit 0..2 -> socket pins 17..19
//   port 2 bit 3..6 -> socket pins 21..24
//   port 2 bit 7    -> socket pin 25
//   port 3 bit 0..6 -> socket pins 26..32
//   port 3 bit 7    -> no pin (reads back 0)
// Writing register 0x15 (0x0A 0x15 v) puts the values written to the ports
// onto those pins, all at once. The commands 0x02, 0x03 and 0x04 put the
// levels of the pins of port 1, 2 and 3 into the next reply, one byte each,
// in the order they are sent. A pin that the chip drives reads the chip's
// level; any other pin reads what the port drives on it, the VCC pin the
// supply.
//
// Chips sit bottom-aligned with their ground on socket pin 20: chip pin p of
// an N-pin DIP is socket pin p + 20 - N/2, so the supply goes to socket pin
// 27 (14 pins), 28 (16), 29 (18), 30 (20) or 32 (24). A chip works only while
// VCC is on its supply pin and ground on pin 20.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

// The IC tester's design, named in the data of "ictest.bit".
inline constexpr const char* kIcTestDesign = "ictest";

// The socket pin behind a port bit of "ictest.bit" (port 1..3, bit 0..7); 0 = none.
int IcTestPortPin(int port, int bit);

class LogicIc : public SocketModel {
 public:
  // Levels per chip pin, index 1..N; -1 in the outputs = not driven.
  using Pins = std::array<int, 29>;
  // The chip's behaviour: given its input levels, sets its outputs; may keep
  // state between calls (flip-flops, counters). Called each time the ports
  // are put on the pins while the chip has power.
  using Logic = std::function<void(const Pins& in, Pins& out, std::vector<int>& state)>;

  // A known part ("7400", "74138", "4011", "4518", ...), or nullptr.
  static std::shared_ptr<LogicIc> Make(const std::string& part);
  // An empty socket: the ports read back what they drive.
  static std::shared_ptr<LogicIc> Empty();
  // The parts Make knows.
  static std::vector<std::string> Parts();

  LogicIc(std::string part, int pins, int vccPin, Logic logic);

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  bool Contacts(int pin) const override;

  const std::string& Part() const { return part_; }
  int PinCount() const { return pins_; }
  // The socket pin that must carry VCC (0 for the empty socket).
  int SupplySocketPin() const;
  // Level on a socket pin now (0/1), as the read commands see it.
  int SocketLevel(const VirtualProgrammer& vp, int socketPin) const;
  // How often the port values were put on the pins.
  int applied = 0;

 private:
  bool Powered(const VirtualProgrammer& vp) const;
  int ChipPin(int socketPin) const;  // 0 when the chip has no leg there
  void Apply(const VirtualProgrammer& vp);
  int ReadPort(const VirtualProgrammer& vp, int port) const;

  std::string part_;
  int pins_ = 0;
  int vccPin_ = 0;  // chip pin
  Logic logic_;
  std::array<int, 49> drive_{};  // per socket pin: level the ports put there
  Pins outputs_{};
  std::vector<int> state_;
  bool wasPowered_ = false;
};

}  // namespace sim
