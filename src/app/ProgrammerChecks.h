#pragma once
// The programmer's own checks in the start-up order: the self-test window and
// the placement window are created at their places, and the start-up runner
// and the main window's power indication reach the USB power test and the
// self-test.

// Creates the self-test window and connects the runner and the power
// indication to the tests (start-up does this right after identification).
void InstallProgrammerChecks();
