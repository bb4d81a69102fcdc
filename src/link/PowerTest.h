#pragma once
// The USB power test: how many load steps the host's USB port sustains.
// Started by the connection window's "USB Power" button (TEp3::Button2Click)
// and by the main window's power indicator.

// Load steps passed by the last table test (0 to 10); -1 until the first.
extern int PowerLevel;
// clock() value of the last accepted start of the test, valid once
// PowerTestPressed is set (false = never started, or the guard was lifted).
extern int PowerTestLastTick;
extern bool PowerTestPressed;
// VPP load steps of the table test in mV, ended by 0.
extern const int PowerTestVppLevels[11];
// Socket pins loaded one by one by the confirm test (the 10-step limit never
// reaches the last one), ended by 0.
extern const int PowerTestPins[12];

// One run of the power test for the main window's power indication, which
// may always test at once (the 3-second guard is lifted). Returns PowerLevel.
int PowerTestNow();

void ResetPowerTestGlobals();
