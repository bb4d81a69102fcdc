#pragma once
// What the link reads of the production settings ("Auto run", "Detect pin
// status") and how it opens the auto-run wait. The settings window and the
// auto-run dialog live above the link; they install an implementation at
// start-up. With none installed the link behaves as the settings' defaults
// (auto run off, pin detection on) and never waits.
#include <cstdint>

class AutoRunPanel {
 public:
  virtual ~AutoRunPanel() = default;
  virtual bool AutoRunTicked() const = 0;
  virtual bool DetectPinStatusTicked() const = 0;
  // Shows the chip-swap wait modally: 1 when the next chip is in place,
  // 0 when the user left it with Exit.
  virtual int WaitForNextChip(int gndPin, int arg2, int arg3, std::uint64_t mask) = 0;
};

// Installs the panel (not owned); nullptr restores the defaults.
void SetAutoRunPanel(AutoRunPanel* panel);
AutoRunPanel* GetAutoRunPanel();

bool AutoRunTicked();
bool DetectPinStatusTicked();
