/*
 * Sets up the window for the AT90S4414/8515/4434/8535 group. FillAt90s8515Rows supplies rows that
 * the AT90S8535 window shares, with the reset, VCC and GND pins at 0. The constructor sets the
 * line knobs before it fills the table. StartPackage hands placement to UseAt90s8515Place.
 * EnterProgramMode runs the contact check, selects the pins, sets 5 V and stops with 0 on a failed
 * placement check.
 */
#include "families/avr/lines/At90s8515.h"

#include <array>

#include "devicelist/Selection.h"
#include "link/Ep3.h"

TAt90s8515x* At90s8515x = nullptr;

BURNIX_FAMILY_WINDOW("AT90S8515", TAt90s8515x)

void FillAt90s8515Rows(DeviceTable<TAvrFrame::DeviceRow, 8>& devices) {
  using Row = TAvrFrame::DeviceRow;
  devices.Fill(std::array<Row, 5>{{
      {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
      {"1: AT90S4414", 12000, 0, 0, 0, 0xFFF, 0xFF, {}, 0, 0},
      {"2: AT90S8515", 12000, 0, 0, 0, 0x1FFF, 0x1FF, {}, 0, 0},
      {"3: AT90S4434", 12000, 0, 0, 0, 0xFFF, 0xFF, {}, 0, 0},
      {"4: AT90S8535", 12000, 0, 0, 0, 0x1FFF, 0x1FF, {}, 0, 0},
  }});
}

TAt90s8515x::TAt90s8515x(QWidget* parent) : TAvrLineFrame(parent) {
  At90s8515x = this;
  setWindowTitle("AT90s8515");
  SetFuseBoxes("Fuse(Cheohed=0)", {{"RCEN", 0}, {"SPI", 5}});
  BusReadStep = false;
  FlushInReadWord = true;
  // Fuse reads here keep BS1 high, so the reply carries the lock bits in bits 7 and 6 along with
  // the fuses.
  FuseReadBs1High = true;
  InitDeviceTable();
}

TAt90s8515x::~TAt90s8515x() {
  if (At90s8515x == this) At90s8515x = nullptr;
}

void TAt90s8515x::InitDeviceTable() { FillAt90s8515Rows(Devices); }

void TAt90s8515x::StartPackage() { UseAt90s8515Place(); }

int TAt90s8515x::EnterProgramMode() {
  if (!ContactCheck()) return 0;
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SetVcc(5000);
  if (!PlacementCheck("Error of device placed!")) return 0;
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVccPin(Row().VccPin);
  ResetLinesAndRaiseVpp();
  return 1;
}
