#pragma once
// Start-up: the long-lived windows are created once, in a fixed order.
#include <functional>
#include <string>
#include <vector>

// The places in the start-up order. Windows that are not part of the shell
// register themselves at their place.
enum StartupStep : int {
  StepSplash = 0,        // TPicture1, shown
  StepMainForm = 10,     // TMainForm
  StepEp3 = 20,          // TEp3: identifies the programmer
  StepSelfWin = 30,      // TSelfWin
  StepHideSplash = 40,
  StepRuning = 50,       // TRuning: power indication and self-test
  StepFillDialog = 60,   // TInputHexDlg
  StepFileFormat = 70,   // file-format dialog
  StepTypeDlg = 80,      // TTypeDlg: finishes start-up (buffer window, state file, lists)
  StepSetting = 90,      // TSetting1
  StepPlace = 100,       // TPlace1
  StepAutoPro = 110,     // TAutoPro1
  StepShowBadPin = 120,  // TShowBadPin
};

// Adds a window to the start-up order; steps of the same place run in the
// order they were registered.
void RegisterStartupWindow(int step, const std::string& name, std::function<void()> create);

// The names of the start-up steps in the order they ran ("TPicture1",
// "TMainForm", ..., "hide TPicture1", ...).
extern std::vector<std::string> StartupOrder;

// Creates the long-lived windows in their order.
void RunStartup();
// The entry: start-up, then the event loop until the main window closes.
int WinMain();

void ResetStartupGlobals();
