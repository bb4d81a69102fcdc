#pragma once
// The good-chip counter and the production windows' start-up.
class QLineEdit;

// After a pass of Run: unless OpAbort is set, beeps, adds one to the counter
// edit (a text that is no number counts as 0) and stamps the next serial
// number and the date as the settings window enables.
void CountGoodChip(QLineEdit* counter);

// Connects the programmer link to the settings window and the auto-run
// dialog ("Auto run", "Detect pin status", the chip-swap wait).
void ConnectProductionPanel();
// Creates the settings window, the auto-run dialog and the bad-pin window
// (those not made yet) and connects the link to them.
void CreateProductionWindows();
void ResetProductionGlobals();
