#pragma once
// What the firmware-hub window tests share: a chip wired from the window's
// chosen row (contact mask, VCC pin, first address), and the command texts
// of one stretch of the trace.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "families/memory/parallel/firmwarehub/FirmwareHubFrame.h"
#include "sim/memory/FirmwareHub.h"
#include "sim/SocketChips.h"

namespace test {

inline std::shared_ptr<sim::FirmwareHub> InsertHub(sim::VirtualProgrammer& vp, const TParallelMemoryFrame& w,
                                                   sim::FirmwareHub::CommandSet set, std::uint8_t mfr,
                                                   std::uint8_t device) {
  const auto& row = w.Record();
  const std::uint64_t legs = (std::uint64_t{row.PinMaskHi} << 32) | row.PinMaskLo;
  auto chip = std::make_shared<sim::FirmwareHub>(set, row.LastAddress + 1, legs, mfr, device);
  chip->vccPin = row.VccPin;
  chip->gndPin = w.GndPin;
  sim::Place(vp, chip);
  return chip;
}

// Whether `part` stands in `all` as one unbroken run.
inline bool HasRun(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

inline int CountOf(const std::vector<std::string>& all, const std::string& text) {
  return static_cast<int>(std::count(all.begin(), all.end(), text));
}

}  // namespace test
