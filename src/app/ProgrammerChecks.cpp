/*
 * Creates the self-test window at most once and sets the hooks through which the runner and the
 * power indication reach the tests.
 */
#include "app/ProgrammerChecks.h"

#include "app/MainForm.h"
#include "app/Run.h"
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
