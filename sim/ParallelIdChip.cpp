/*
 * Answers each port read-back (0x03) with one byte: in ID mode the code that pins 15 and 16
 * select, otherwise 0xFF.
 */
#include "sim/ParallelIdChip.h"

namespace sim {

void ParallelIdChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal || c.op() != 0x03) return;
  const bool idMode = vp.VppPin() == 30 && vp.VppMv() >= 12000 && vp.VccPin() == 36 && vp.GndPin() == 20;
  if (!idMode) {
    vp.AppendReply(0xFF);
    return;
  }
  const bool a0 = vp.driven[16] == 1;
  const bool a1 = vp.driven[15] == 1;
  vp.AppendReply(a1 ? 0x00 : (a0 ? device_ : mfr_));
}

}  // namespace sim
