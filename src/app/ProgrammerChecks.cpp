#include "app/ProgrammerChecks.h"

#include "app/MainForm.h"
#include "app/Run.h"
#include "app/Startup.h"
#include "link/Place.h"
#include "link/PowerTest.h"
#include "link/SelfWin.h"

void InstallProgrammerChecks() {
  if (!SelfWin) SelfWin = new TSelfWin;
  if (MainForm) MainForm->PowerTest = PowerTestNow;
  // At start-up a failing self-test ends the program.
  RuningSelfTest = [] {
    if (SelfWin) SelfWin->RunSelfTest(1);
  };
  RuningCloseSelfWin = [] {
    if (SelfWin) SelfWin->close();
  };
}

namespace {

[[maybe_unused]] const bool registered = [] {
  RegisterStartupWindow(StepSelfWin, "TSelfWin", InstallProgrammerChecks);
  RegisterStartupWindow(StepPlace, "TPlace1", [] {
    if (!Place1) Place1 = new TPlace1;
  });
  return true;
}();

}  // namespace
