#include <cstring>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/ShowBadPin.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"
#include "tools/Counter.h"

namespace test {

void ResetAllGlobals() {
  ResetUsbCmdGlobals();
  ResetLinkGlobals();
  ResetEp3Globals();
  std::memset(DataBuffer, 0, sizeof DataBuffer);
  ResetShowBadPinGlobals();
  ResetProductionGlobals();
}

}  // namespace test
