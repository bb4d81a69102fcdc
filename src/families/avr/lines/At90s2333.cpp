/*
 * Sets up the window for the 28-pin AT90S2333, AT90S4433 and ATmega8 rows. The constructor fills
 * the fuse, lock and speed controls, sets the TAvrLineFrame knobs, then fills the device table.
 * StartPackage loads the bitstream, and EnterProgramMode powers the chip and raises VPP. The
 * instance stores itself in the global At90s2333x, and the destructor clears that global only if
 * it still points at this instance.
 */
#include "families/avr/lines/At90s2333.h"

#include <QPushButton>
#include <array>

#include "link/Ep3.h"

TAt90s2333x* At90s2333x = nullptr;

BURNIX_FAMILY_WINDOW("AT90S2333", TAt90s2333x)

namespace {

using Row = TAvrFrame::DeviceRow;
// The chip in socket pins 7 to 34: RESET 7, VCC 13, GND 14.
const std::array<Row, 4> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
    {"1: AT90S2333", 12000, 7, 13, 14, 0x7FF, 0x7F, {}, 0xffffffc0, 0x3},
    {"2: AT90S4433", 12000, 7, 13, 14, 0xFFF, 0xFF, {}, 0xffffffc0, 0x3},
    {"3: ATmega8", 12000, 7, 13, 14, 0x1FFF, 0x1FF, {}, 0, 0},
}};

}  // namespace

TAt90s2333x::TAt90s2333x(QWidget* parent) : TAvrLineFrame(parent) {
  At90s2333x = this;
  setWindowTitle("AT90s2333");
  SetFuseBoxes("Fuse(Checked=0)", {{"CKSEL0", 0}, {"CKSEL1", 1}, {"CKSEL2", 2}, {"BODEN", 3}, {"BODLEVER", 4}, {"SPIEN", 5}});
  SetLockChoices("Secu Mode", {"Security ", "No Write"});
  SetSpeedItems("Quick", {"Quick", "Slow"});
  ReadFuse->setText("Read Fuse ");
  Button1->setText("Run");
  Texts.verifyDone = "OK!";
  Texts.eraseDone = "OK";
  EraseMessageFirst = true;
  // Two 0x1B bytes are queued after the erase pulse in place of the default single 0x1C.
  EraseWaits = {0x1B, 0x1B};
  RunRepeats = false;
  BusReadStep = true;
  FlushInReadWord = true;
  FuseReadBs1High = false;
  InitDeviceTable();
}

TAt90s2333x::~TAt90s2333x() {
  if (At90s2333x == this) At90s2333x = nullptr;
}

void TAt90s2333x::InitDeviceTable() { Devices.Fill(kRows); }

void TAt90s2333x::StartPackage() {
  OwnBitstream = "atmega8dip28.bit";
  LoadBitstream(OwnBitstream);
}

int TAt90s2333x::EnterProgramMode() {
  // A failed contact or placement check returns 0 at once. Otherwise GND and VCC are selected
  // again, the lines are reset, VPP is raised, and the result is 1.
  if (!ContactCheck()) return 0;
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(5000);
  Ep3->SelectVccPin(Row().VccPin);
  if (!PlacementCheck("No device placed!")) return 0;
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVccPin(Row().VccPin);
  ResetLinesAndRaiseVpp();
  return 1;
}
