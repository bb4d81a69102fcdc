#pragma once
// Chips a virtual programmer starts with in its socket, named by the user
// (BURNIX_SOCKET), so that the running program can work a chip on the virtual
// backend as on a real box. Each chip model adds its names where it is
// defined, one line per chip:
//
//   [[maybe_unused]] const bool placed =
//       sim::RegisterSocketChip("at89c51", [](sim::VirtualProgrammer& vp) { sim::Place(vp, MakeAt89c51()); });
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/VirtualProgrammer.h"

namespace sim {

// Puts a chip in the socket with every leg it has (its Contacts) touching.
void Place(VirtualProgrammer& vp, std::shared_ptr<SocketModel> chip);

// Names a chip that BURNIX_SOCKET can put in the socket (compared without
// regard to case); true, for static registration. A name taken already keeps
// its first chip and gives false.
bool RegisterSocketChip(const std::string& name, std::function<void(VirtualProgrammer&)> place);
// Every name registered, sorted.
std::vector<std::string> SocketChipNames();

// Places the named chip ("29f040", "7400", ...); false, with nothing placed,
// for a name nobody registered.
bool InsertSocketChip(VirtualProgrammer& vp, const std::string& name);

// The chip named by BURNIX_SOCKET, when it is set; an unknown name is
// reported on standard error with the names known. Returns the name placed,
// empty when the socket stays empty.
std::string InsertSocketChipFromEnvironment(VirtualProgrammer& vp);

}  // namespace sim
