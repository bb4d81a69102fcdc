#include "families/pic/pic16c5x/P16c57.h"

#include <QLabel>

#include "link/AutoRunLink.h"
#include "link/Ep3.h"
#include <array>

BURNIX_FAMILY_WINDOW("P16C57", TP16c57x)

namespace {
namespace p16c57 {
// VPP 34, VCC 8, GND 10: chip pin 1 on socket pin 7; pins 9 and 11 are not
// in the contact mask.
const std::array<PicDeviceRow, 3> kRows = {{
    {"Exit"},
    {"4: PIC16C55 (512)", 34, 8, 10, 1023, 0, 0xFFFFFAC0, 0x3},
    {"5: PIC16C57 (2k)", 34, 8, 10, 4095, 0, 0xFFFFFAC0, 0x3},
}};
}  // namespace p16c57
}  // namespace

TP16c57x::TP16c57x(QWidget* parent) : TPic16c5xFrame(parent) {
  setWindowTitle("P16c57x");
  Bitstream = "pic16c57dip28.bit";
  ProgramPulseWaits = 1;
  WaitAfterProgramVpp = false;
  WaitBeforeReadCheck = true;
  StartSelectsGnd = true;
  AutoRunLoop = true;
  Label1->setText("ID: ");
  InitDeviceTable();
  LoadOptionFile();
}

bool TP16c57x::PassPrelude() {
  return !AutoRunTicked() || Ep3->WaitAutoRun(Row().GndPin, 0, 0, 0x1FFFF800) != 0;
}

void TP16c57x::InitDeviceTable() { Devices.Fill(p16c57::kRows); }
