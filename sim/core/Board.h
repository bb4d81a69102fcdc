#pragma once
// The programmer's own electronics as the power test and the self-test see
// them. Fitted to every virtual programmer; healthy unless a test breaks it.
//
// USB supply. The load switch (control 0x27) puts a load on the VPP generator;
// the status reply (control 0x1F) carries the current check in byte 0 and,
// while the supply monitor (control 0x24) is on, whether the supply holds in
// byte 1. A weak USB port makes the supply collapse under a heavy load.
//
// Board id. Control 0x25 answers the board's id letters.
//
// Pin electronics of the pin-test design. A stand-in bitstream names its design
// in its configuration data (after the 0xFF that opens it); a load whose data
// carry "testpin" puts the pin-test design in the FPGA, any other load replaces
// it. With that design loaded
// the pin drivers stay off and a pin read reports the pin's electrical level:
// a grounded pin reads 0, a pin switched to VCC, VPP or the high-voltage line
// reads 1, every other pin is pulled high while the supplies are enabled
// (control 0x28 = 1) and reads 0 while they are off. Something in the socket
// that drives a pin wins over all of that (socket models answer first).
#include <climits>
#include <cstddef>
#include <set>
#include <string>

#include "sim/VirtualProgrammer.h"

namespace sim {

class Board : public SocketModel {
 public:
  explicit Board(int model);

  // --- USB supply ------------------------------------------------------------
  // The supply collapses when the load is switched on at a VPP level above this.
  int maxLoadMv = INT_MAX;
  // The supply collapses when VPP has been switched onto more pins than this
  // one after the other since its level was last set.
  int maxVppPins = INT_MAX;

  // --- self-test replies -----------------------------------------------------
  std::string boardId;       // answer to control 0x25 ("lh" on the 3900, "l" else)
  bool statusStuck = false;  // the supply monitor reports "holding" even when off

  // --- pin electronics ---------------------------------------------------------
  // Set when a bitstream carrying the pin-test design has been loaded; tests
  // that start from the state the start-up leaves set it themselves.
  bool pinTest = false;
  std::set<int> stuckLow;   // pins shorted to ground
  std::set<int> gndOpen;    // ground switch of the pin does not close
  std::set<int> vccOpen;    // VCC switch of the pin does not close
  std::set<int> vppOpen;    // VPP switch of the pin does not close
  std::set<int> vppWelded;  // VPP switch of the pin closes and never opens again
  bool hvOpen = false;      // the high-voltage switch does not close

  // Whether the supply has collapsed under the present load.
  bool Collapsed(const VirtualProgrammer& vp) const;
  // Whether the pin-test design is loaded (set, or recognised in the bitstream).
  bool PinTestLoaded(const VirtualProgrammer& vp) const;

  CommandSet Takes() const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  int PinLevel(const VirtualProgrammer& vp, int pin) const override;

 private:
  int vppLoads_ = 0;             // pins given VPP since the level was set
  std::set<int> weldedClosed_;   // welded switches that have closed once
  bool loading_ = false;         // a bitstream load has started
  std::size_t loadStart_ = 0;    // where its bytes begin in vp.bitstream
  mutable std::size_t scanned_ = 0;
  mutable bool recognised_ = false;
};

// The board fitted to this virtual programmer.
Board& BoardOf(VirtualProgrammer& vp);

}  // namespace sim
