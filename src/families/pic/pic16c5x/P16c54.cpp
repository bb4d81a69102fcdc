/*
 * The PIC16C54, 56 and 58 window: it names its bitstream and the ID label, fills the device table
 * from three chip rows after the Exit row, and only then loads the option file.
 */
#include "families/pic/pic16c5x/P16c54.h"

#include <QLabel>
#include <array>

BURNIX_FAMILY_WINDOW("P16C54", TP16c54x)

namespace {
// VPP 15, VCC 25, GND 16: chip pin 1 on socket pin 12.
const std::array<PicDeviceRow, 4> kRows = {{
    {"Exit", 15, 25, 16, 0},
    {"1: PIC16C54 (512)", 15, 25, 16, 1023, 0, 0x1FFFF800, 0},
    {"2: PIC16C56 (1K)", 15, 25, 16, 2047, 0, 0x1FFFF800, 0},
    {"3: PIC16C58 (2K)", 15, 25, 16, 4095, 0, 0x1FFFF800, 0},
}};
}  // namespace

TP16c54x::TP16c54x(QWidget* parent) : TPic16c5xFrame(parent) {
  setWindowTitle("P16c54x");
  Bitstream = "pic16c54dip18.bit";
  Label1->setText("User ID: ");
  InitDeviceTable();
  LoadOptionFile();
}

void TP16c54x::InitDeviceTable() { Devices.Fill(kRows); }
