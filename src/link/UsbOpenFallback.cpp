// Stand-ins for the driver check and the USB open while the transport serves
// the virtual programmer directly: the driver counts as present and the
// programmer as open, so the identification decides. They are weak, so the
// transport's own definitions replace them wherever those are linked in.
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"

__attribute__((weak)) int CheckUsbDriver() { return 0; }

__attribute__((weak)) void InstallUsbDriver() { platform::FatalExit("Exit,and then run Burnix!", 1); }

__attribute__((weak)) int OpenProgrammerUsb() { return 1; }
