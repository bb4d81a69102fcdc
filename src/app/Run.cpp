/*
 * The runner's constructor does the start-up power check and self-test, through the main form and
 * the hooks set by InstallProgrammerChecks.
 */
#include "app/Run.h"

#include <QGroupBox>

#include "app/MainForm.h"

TRuning* Runing = nullptr;
std::function<void()> RuningSelfTest;
std::function<void()> RuningCloseSelfWin;

TRuning::TRuning(int model, QWidget* parent) : QWidget(parent) {
  setObjectName("Runing");
  setWindowTitle("Runing");
  // Other models skip everything below, including closing the self-test window.
  if (model != 3400 && model != 3500 && model != 3900) return;
  if (MainForm) {
    MainForm->PowerIndication->setVisible(true);
    MainForm->PowerIndicationClick();
    // The self-test runs only at power level 5 or higher.
    if (MainForm->LastPowerLevel >= 5 && RuningSelfTest) RuningSelfTest();
  }
  if (RuningCloseSelfWin) RuningCloseSelfWin();
}
