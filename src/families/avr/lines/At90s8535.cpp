/*
 * Uses the same four-row table as the AT90S8515 window but sets up its own package. StartPackage
 * picks the picture and bitstream from the device title. It then writes the reset, VCC and GND
 * pins and the contact masks into the current row. EnterProgramMode reads those pins, so
 * StartPackage has to run first.
 */
#include "families/avr/lines/At90s8535.h"

#include <QPushButton>

#include "devicelist/Selection.h"
#include "families/avr/lines/At90s8515.h"
#include "link/Ep3.h"
#include "link/Place.h"

TAt90s8535x* At90s8535x = nullptr;

BURNIX_FAMILY_WINDOW("AT90S8535", TAt90s8535x)

TAt90s8535x::TAt90s8535x(QWidget* parent) : TAvrLineFrame(parent) {
  At90s8535x = this;
  setWindowTitle("AT90s8535");
  SetFuseBoxes("Fuse(Cheoked=0)", {{"RCEN", 0}, {"SPI", 5}});
  SetLockChoices("Secu Mode", {"Security ", "No Write"});
  SetSpeedItems("Quick", {"Quick", "Slow"});
  Button1->setText("Run");
  Texts.verifyDone = "OK!";
  BusReadStep = true;
  FlushInReadWord = false;
  FuseReadBs1High = true;
  InitDeviceTable();
}

TAt90s8535x::~TAt90s8535x() {
  if (At90s8535x == this) At90s8535x = nullptr;
}

void TAt90s8535x::InitDeviceTable() { FillAt90s8515Rows(Devices); }

void TAt90s8535x::StartPackage() {
  // A title containing "*P44" or "*Q44" selects the 44-pin set: reset 8, VCC 42, GND 10 and zero
  // masks. Any other title means the 40-pin DIP: reset 29, VCC 30, GND 31, masks 0xffffffff and
  // 0xff.
  const bool p44 = DeviceTitle.find("*P44") != std::string::npos;
  const bool q44 = DeviceTitle.find("*Q44") != std::string::npos;
  ShowPlacePicture(p44 ? "p44.bmp" : q44 ? "qfp44.bmp" : "at90s8535dip48.bmp");
  const bool plcc = p44 || q44;
  OwnBitstream = plcc ? "at90s8535plcc44.bit" : "at90s8535dip40.bit";
  LoadBitstream(OwnBitstream);
  // The row is changed in place, so these pins stay in Devices until the table is filled again.
  DeviceRow& row = Devices.At(CurrentRow());
  row.ResetPin = plcc ? 8 : 29;
  row.VccPin = plcc ? 42 : 30;
  row.GndPin = plcc ? 10 : 31;
  row.PinMaskLo = plcc ? 0 : 0xffffffff;
  row.PinMaskHi = plcc ? 0 : 0xff;
}

int TAt90s8535x::EnterProgramMode() {
  if (!ContactCheck()) return 0;
  // Runs no placement check and makes no SetVcc call; GND and VCC are simply selected twice.
  for (int i = 0; i < 2; ++i) {
    Ep3->SelectGndPin(Row().GndPin);
    Ep3->SelectVccPin(Row().VccPin);
  }
  ResetLinesAndRaiseVpp();
  return 1;
}
