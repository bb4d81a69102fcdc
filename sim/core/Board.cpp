#include "sim/core/Board.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "protocol/CommandBytes.h"

namespace sim {
namespace {

constexpr const char* kPinTestName = "testpin";

void Fit(VirtualProgrammer& vp) { vp.Equip(std::make_shared<Board>(vp.model)); }

[[maybe_unused]] const bool registered = VirtualProgrammer::RegisterInstaller(&Fit);
// The stand-in pin-test design carries the base design's commands too, so
// that what runs after start-up before any window loads its own works.
[[maybe_unused]] const bool declared = RegisterDesign(kPinTestName, [](Vocabulary& v) { v.Include(kBaseDesign); });

}  // namespace

Board::Board(int model) : boardId(model == 3900 ? "lh" : "l") {}

bool Board::Collapsed(const VirtualProgrammer& vp) const {
  if (vp.controls[Ctl::LoadPulse] == 1 && vp.VppMv() > maxLoadMv) return true;
  return vppLoads_ > maxVppPins;
}

bool Board::PinTestLoaded(const VirtualProgrammer& vp) const {
  if (pinTest) return true;
  if (!loading_) return false;
  if (!recognised_ && vp.bitstream.size() > scanned_) {
    // Look for the design's name in the bytes of the load, overlapping the
    // part already scanned so a name split across packets is found too.
    const std::size_t len = std::strlen(kPinTestName);
    const std::size_t from = std::max(loadStart_, scanned_ >= len ? scanned_ - len : loadStart_);
    const auto begin = vp.bitstream.begin() + static_cast<std::ptrdiff_t>(from);
    recognised_ = std::search(begin, vp.bitstream.end(), kPinTestName, kPinTestName + len) != vp.bitstream.end();
    scanned_ = vp.bitstream.size();
  }
  return recognised_;
}

CommandSet Board::Takes() const { return CommandSet().set(Cmd::WriteControl); }

void Board::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal || c.op() != Cmd::WriteControl) return;
  const int control = c.arg(0);
  const int value = c.arg(1);
  switch (control) {
    case Ctl::VppLevel: vppLoads_ = 0; break;
    case Ctl::VppPin:
      if (value != 0) {
        if (vp.VppMv() > 0) ++vppLoads_;
        if (vppWelded.count(value)) weldedClosed_.insert(value);
      }
      break;
    case Ctl::Status: {
      const bool collapsed = Collapsed(vp);
      const bool currentGood = !vp.faults.overCurrent && !collapsed;
      const bool holding = statusStuck || (vp.controls[Ctl::SupplyMonitor] == 1 && !collapsed);
      vp.SetReply({static_cast<std::uint8_t>(currentGood ? 1 : 0), static_cast<std::uint8_t>(holding ? 1 : 0)});
      break;
    }
    case Ctl::FpgaLoadStart:
      // A new design replaces whatever the FPGA held.
      pinTest = false;
      loading_ = true;
      loadStart_ = scanned_ = vp.bitstream.size();
      recognised_ = false;
      break;
    case Ctl::BoardId: vp.SetReply(std::vector<std::uint8_t>(boardId.begin(), boardId.end())); break;
    default: break;
  }
}

int Board::PinLevel(const VirtualProgrammer& vp, int pin) const {
  if (!PinTestLoaded(vp)) return -1;
  if (pin < 1 || pin > 48) return 0;
  if (stuckLow.count(pin)) return 0;
  if (vp.GndPin() == pin && !gndOpen.count(pin)) return 0;
  if (vp.VccPin() == pin && vp.VccMv() > 0 && !vccOpen.count(pin)) return 1;
  if (vp.VppMv() > 0) {
    if (vp.VppPin() == pin && !vppOpen.count(pin)) return 1;
    if (weldedClosed_.count(pin)) return 1;
    if (vp.HvPin() == pin && !hvOpen) return 1;
  }
  return vp.controls[Ctl::Supplies] == 1 ? 1 : 0;
}

Board& BoardOf(VirtualProgrammer& vp) {
  for (const auto& part : vp.equipment) {
    if (auto* board = dynamic_cast<Board*>(part.get())) return *board;
  }
  // A programmer built before the board was registered: fit one now.
  auto board = std::make_shared<Board>(vp.model);
  vp.Equip(board);
  return *board;
}

}  // namespace sim
