#pragma once
// The SM8951 and SM89516 windows: 12 V on EA/VPP for writes, a byte written
// by a pulse of ALE/PROG whose length the user picks ("Defer"), the chip's
// mode on bits of P3.0 to P3.2. They differ in the pins of their modes and
// power-up, in the erase and in the VCC level of their reads.
#include <vector>

#include "families/mcs51/smbyte/SmByteFrame.h"

class TSm8951Frame : public TSmByteFrame {
  Q_OBJECT
 public:
  explicit TSm8951Frame(QWidget* parent = nullptr);

  // Ground (and the window's VCC level), the clock on XTAL1, the entry pins
  // high, P3.6 and P3.7 low, EA high, VCC on and a reset pulse, then 10 ms
  // (sent).
  void EnterProgramMode();
  // Bit i of mode on ModeBitPins[i]: a set bit high, a clear one low (queued).
  void SetModePins(int mode);
  // The byte out, ALE/PROG low for the chosen wait, high again (queued).
  void ProgramByte(std::uint8_t data) override;

 protected:
  void ReadPowerUp() override { EnterProgramMode(); }

  // What each window states.
  std::vector<int> ModeBitPins;
  std::vector<int> EntryHighPins;
  // The first step of EnterProgramMode.
  virtual void EntryPower();
};
