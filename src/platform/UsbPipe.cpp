/*
 * Hands a bulk transfer to the active virtual programmer, writing on pipe 0x02 and reading on
 * 0x82; otherwise it returns 0.
 */
#include "platform/UsbPipe.h"

#include "sim/VirtualProgrammer.h"

namespace platform {

int BulkTransfer(unsigned pipe, unsigned char* buffer, unsigned count, unsigned /*timeoutMs*/) {
  sim::VirtualProgrammer* vp = sim::Active();
  if (!vp) return 0;
  if (pipe == 0x02) return vp->BulkWrite(buffer, static_cast<int>(count));
  if (pipe == 0x82) return vp->BulkRead(buffer, static_cast<int>(count));
  return 0;
}

}  // namespace platform
