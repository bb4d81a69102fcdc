#pragma once
// A chip's internal write cycle (byte program, page write, erase), timed in
// the box's time (VirtualProgrammer::NowUs, the pauses sent). While it runs
// the chip answers reads with its polling pattern and ignores writes, so a
// window whose wait is too short reads wrong data or loses bytes, as on a
// real chip. A hold on the chip's ready pin (control 0x1D) ends when the
// cycle does, when the model reports the pin from Busy().
//
//   if (!cycle.Accepts(vp)) return;          // a write during the cycle is lost
//   cells[a] &= data;
//   cycle.Start(vp, programUs, data);        // busy for programUs
//   ...
//   if (cycle.Busy(vp)) return cycle.Poll(); // a read during the cycle
#include <cstdint>

#include "sim/VirtualProgrammer.h"

namespace sim {

class WriteCycle {
 public:
  // Starts a cycle of `us` microseconds now; `written` is the byte being
  // written (its bit 7 comes back inverted while the cycle runs). A cycle of
  // 0 us is over at once.
  void Start(VirtualProgrammer& vp, long long us, std::uint8_t written = 0xFF) {
    if (us <= 0) return;
    endsAt_ = vp.NowUs() + us;
    written_ = written;
    ++started;
    vp.WakeAt(endsAt_);
  }
  bool Busy(const VirtualProgrammer& vp) const { return vp.NowUs() < endsAt_; }
  long long EndsAt() const { return endsAt_; }
  // A write reaches the chip only when no cycle runs; one that does not is counted.
  bool Accepts(const VirtualProgrammer& vp) {
    if (!Busy(vp)) return true;
    ++ignoredWrites;
    return false;
  }
  // What a read returns during the cycle: DQ7 the complement of the byte
  // written (data polling), DQ6 toggling from read to read (toggle bit).
  std::uint8_t Poll() const {
    ++busyReads;
    toggle_ = !toggle_;
    return static_cast<std::uint8_t>((~written_ & 0x80) | (toggle_ ? 0x40 : 0x00));
  }

  int started = 0;            // cycles started
  int ignoredWrites = 0;      // writes that came while a cycle ran
  mutable int busyReads = 0;  // reads that came while a cycle ran

 private:
  long long endsAt_ = 0;
  std::uint8_t written_ = 0xFF;
  mutable bool toggle_ = false;
};

}  // namespace sim
