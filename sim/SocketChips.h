#pragma once
// Chips a virtual programmer starts with in its socket, named by the user
// (BURNIX_SOCKET), so that the running program can work a chip on the virtual
// backend as on a real box.
#include <string>

#include "sim/VirtualProgrammer.h"

namespace sim {

// Places the named chip, all its legs touching: "29f256", "29f512",
// "29f010", "29f020", "29f040" (5 V JEDEC flash, 32-pin DIP, erased),
// "gal16v8", "gal20v8" (erased GAL in the GAL window's socket place).
// False, with nothing placed, for another name.
bool InsertSocketChip(VirtualProgrammer& vp, const std::string& name);

// The chip named by BURNIX_SOCKET, when it is set; an unknown name is
// reported on standard error.
void InsertSocketChipFromEnvironment(VirtualProgrammer& vp);

}  // namespace sim
