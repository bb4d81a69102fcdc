/*
 * Brings every unit's program-wide state back to its start values before a test, so that no test
 * sees what an earlier one left behind; each unit supplies its own reset call.
 */
#include <QApplication>
#include <cstring>

#include "app/MainForm.h"
#include "app/MainFormFiles.h"
#include "app/Startup.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileCommands.h"
#include "buffer/FileWin.h"
#include "families/pld/LargePldFile.h"
#include "families/pld/PldFile.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/PowerTest.h"
#include "link/SelfWin.h"
#include "link/ShowBadPin.h"
#include "link/UsbCmd.h"
#include "platform/Modal.h"
#include "platform/ProgrammerBackend.h"
#include "families/logic/IcTest.h"
#include "support/Fixture.h"
#include "tools/Counter.h"

namespace test {

void ResetAllGlobals() {
  ResetUsbCmdGlobals();
  ResetLinkGlobals();
  ResetEp3Globals();
  ResetICTestGlobals();
  ResetPowerTestGlobals();
  ResetSelfWinGlobals();
  ResetPlaceGlobals();
  ResetStartupGlobals();
  ResetMainFormGlobals();
  ResetPldFileGlobals();
  ResetLargePldFileGlobals();
  ResetBufferWindowGlobals();
  // A modal dialog a test did not script would wait for a user forever.
  platform::SetModalHandler([](QDialog&) {
    // Returns 0 after recording the failure, so the program goes on as if the dialog had closed
    // with 0; a ModalScript built later in the test installs its own handler through the same
    // call.
    ADD_FAILURE() << "a modal dialog was shown that the test did not script";
    return 0;
  });
  // Zeroes the whole of DataBuffer, so a test that reads it without loading anything sees zero
  // bytes rather than the previous test's data.
  std::memset(DataBuffer, 0, sizeof DataBuffer);
  ResetShowBadPinGlobals();
  ResetProductionGlobals();
  ResetFileFormatGlobals();
  ResetMainFormFilesGlobals();
  ResetSelectionGlobals();
  ResetDeviceListGlobals();
  platform::ResetProgrammerBackend();
}

}  // namespace test
