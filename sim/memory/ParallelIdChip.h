#pragma once
// A 32-pin JEDEC flash at the bottom of the 40-pin socket, erased, that
// answers the given identification codes: the chip the code detection of the
// device-selection dialog is tried on.
#include <cstdint>

#include "sim/memory/ParallelMemory.h"

namespace sim {

class ParallelIdChip : public JedecFlash {
 public:
  ParallelIdChip(std::uint8_t mfr, std::uint8_t device) : JedecFlash(Jedec32PinMap(), 0x80000) {
    mfrCode = mfr;
    deviceCode = device;
  }
};

}  // namespace sim
