// The production windows take their places in the start-up order: the
// settings window, then (after the placement window) the auto-run dialog and
// the bad-pin window; the programmer link reads the settings from then on.
#include "app/Startup.h"
#include "link/ShowBadPin.h"
#include "tools/AutoPro1.h"
#include "tools/Counter.h"
#include "tools/Setting1.h"

namespace {

const bool registered = [] {
  RegisterStartupWindow(StepSetting, "TSetting1", [] {
    if (!Setting1) Setting1 = new TSetting1;
    ConnectProductionPanel();
  });
  RegisterStartupWindow(StepAutoPro, "TAutoPro1", [] {
    if (!AutoPro1) AutoPro1 = new TAutoPro1;
  });
  RegisterStartupWindow(StepShowBadPin, "TShowBadPin", [] { BadPinWindow(); });
  return true;
}();

}  // namespace
