#pragma once
// How long a condition on the chip's pins has held, in the box's time
// (VirtualProgrammer::NowUs, the pauses sent): the width of a program strobe,
// the length of an erase pulse. A chip model follows the condition after
// every command and judges the pulse when it ends:
//
//   const long long width = strobe.Follow(vp, progLow && writeMode);
//   if (width >= 0) width < MinPulseUs ? ++shortPulses : Commit();
//
// Commands other than pauses take no time here, so only a data-sheet time
// that a window has to wait for explicitly can be held against it.
#include "sim/VirtualProgrammer.h"

namespace sim {

class HeldTime {
 public:
  // Takes the condition as it stands now; returns how long it held when it
  // has just ended, -1 otherwise.
  long long Follow(const VirtualProgrammer& vp, bool on) {
    long long ended = -1;
    if (on && !on_) since_ = vp.NowUs();
    if (!on && on_) ended = vp.NowUs() - since_;
    on_ = on;
    return ended;
  }
  bool On() const { return on_; }

 private:
  bool on_ = false;
  long long since_ = 0;
};

}  // namespace sim
