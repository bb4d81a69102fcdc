#pragma once
// A window's stream sent again to another box with some of its waits made
// shorter: the same bulk writes, with every command that is one of the pauses
// `pauses` sent as `shorter` instead. Both are one byte long, so every other
// command stays where it was in its packet; a one-byte command that takes no
// time (a reply request) drops the wait. Held against a chip model that keeps
// its data sheet's times, it shows what a wrong wait mapping would do to a
// real chip; with `shorter` among `pauses`, nothing changes.
//
// The source box must have kept its transfers and commands since the stream
// began (VirtualProgrammer::KeepHistory).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace test {

inline void Resend(const sim::VirtualProgrammer& from, sim::VirtualProgrammer& to,
                   const std::vector<std::uint8_t>& pauses, std::uint8_t shorter) {
  std::vector<std::vector<std::uint8_t>> writes;
  for (const sim::Transfer& t : from.transfers)
    if (t.write && !t.data.empty()) writes.push_back(t.data);
  for (const sim::Command& c : from.commands) {
    if (c.kind != sim::Command::Normal || c.bytes.size() != 1) continue;
    if (std::find(pauses.begin(), pauses.end(), c.op()) == pauses.end()) continue;
    if (c.write < 0 || static_cast<std::size_t>(c.write) >= writes.size()) continue;
    auto& data = writes[static_cast<std::size_t>(c.write)];
    if (static_cast<std::size_t>(c.offset) < data.size()) data[static_cast<std::size_t>(c.offset)] = shorter;
  }
  for (const auto& data : writes) to.BulkWrite(data.data(), static_cast<int>(data.size()));
}

}  // namespace test
