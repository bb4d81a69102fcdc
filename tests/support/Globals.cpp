#include <cstring>

#include "buffer/DataBuffer.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"

namespace test {

void ResetAllGlobals() {
  ResetUsbCmdGlobals();
  ResetLinkGlobals();
  ResetEp3Globals();
  std::memset(DataBuffer, 0, sizeof DataBuffer);
  ResetSelectionGlobals();
  ResetDeviceListGlobals();
}

}  // namespace test
