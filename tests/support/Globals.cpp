#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileCommands.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"

namespace test {

void ResetAllGlobals() {
  ResetUsbCmdGlobals();
  ResetLinkGlobals();
  std::memset(DataBuffer, 0, sizeof DataBuffer);
  ResetFileFormatGlobals();
}

}  // namespace test
