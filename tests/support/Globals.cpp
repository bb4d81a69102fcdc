#include <cstring>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/PowerTest.h"
#include "link/SelfWin.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"

namespace test {

void ResetAllGlobals() {
  ResetUsbCmdGlobals();
  ResetLinkGlobals();
  ResetEp3Globals();
  ResetPowerTestGlobals();
  ResetSelfWinGlobals();
  ResetPlaceGlobals();
  std::memset(DataBuffer, 0, sizeof DataBuffer);
}

}  // namespace test
