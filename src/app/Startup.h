#pragma once
// Start-up: the long-lived windows are created once, in a fixed order, all
// listed in RunStartup. Only the family windows register themselves (with the
// dispatcher), and they are built on first use, not here.
#include <string>
#include <vector>

// The names of the start-up steps in the order they ran ("TPicture1",
// "TMainForm", ..., "hide TPicture1", ...).
extern std::vector<std::string> StartupOrder;

// Creates the long-lived windows in their order.
void RunStartup();
// The entry: start-up, then the event loop until the main window closes.
int WinMain();

void ResetStartupGlobals();
