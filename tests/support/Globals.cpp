#include <cstring>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "tools/ICTest.h"
#include "support/Fixture.h"

namespace test {

void ResetAllGlobals() {
  ResetUsbCmdGlobals();
  ResetLinkGlobals();
  ResetEp3Globals();
  ResetICTestGlobals();
  std::memset(DataBuffer, 0, sizeof DataBuffer);
}

}  // namespace test
