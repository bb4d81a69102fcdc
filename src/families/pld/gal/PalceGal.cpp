/*
 * Drives the PALCE16V8H with the GAL window's operations but its own pin protocol. EnterMode and
 * WriteChipRow are replaced: a 6-bit row address and then the row's fuses are clocked in on pins
 * 12 and 11, and the row is programmed while pin 18 is low. ProgramArray and OpenMapOperation are
 * inherited and reach the chip through these hooks. The contact and supply checks always pass and
 * row reads do nothing, so the constructor disables the read-based controls.
 */
#include "families/pld/gal/PalceGal.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TPalceGALx* PalceGALx = nullptr;

BURNIX_FAMILY_WINDOW("PALCEGAL", TPalceGALx)

namespace {

namespace palcegal {
// The single device has a type field of 0, which would match neither GAL branch; WritePalceRow
// ignores the type.
const std::array<PldDeviceRow, 2> kRows = {{
    {"0:   ", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: PALCE16V8H 10V", 10000, 13, 30, 34, 64, 0, 0, 0},
}};
}  // namespace palcegal

// Address and fuses on pin 12, each bit clocked on pin 11.
void ClockBit(bool one) {
  if (one) Ep3->PinHigh(12);
  else Ep3->PinLow(12);
  Ep3->PinHigh(11);
  Ep3->PinLow(11);
}

}  // namespace

TPalceGALx::TPalceGALx(QWidget* parent) : TGALx(parent) {
  setWindowTitle("PALCEGAL");
  OwnBitstream.clear();
  InitDeviceTable();
  // No row read: these would judge whatever the row buffer held.
  for (QWidget* w : {static_cast<QWidget*>(Read1), static_cast<QWidget*>(Blank), static_cast<QWidget*>(Verify),
                     static_cast<QWidget*>(CheckBox2), static_cast<QWidget*>(CheckBox4)})
    w->setEnabled(false);
  CheckBox2->setChecked(false);
  CheckBox4->setChecked(false);
  if (!PalceGALx) PalceGALx = this;
}

TPalceGALx::~TPalceGALx() {
  if (PalceGALx == this) PalceGALx = nullptr;
}

void TPalceGALx::InitDeviceTable() { Devices.Fill(palcegal::kRows); }

void TPalceGALx::StartSession() {
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  SetMessage("OK ");
  Ep3->SelectGndPin(20);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(Row().VppMv);
  // Buffer windows that are open are closed before the fuse window is opened.
  if (FileWin) CloseBufferWindows();
  OpenFuseWindow();
  Edit7->setText(QString::fromStdString(DeviceTitle));
  ShowFuseWindow();
  show();
  InitDeviceTable();
}

void TPalceGALx::EnterPalceMode() {
  // All pins start low, where the GAL start drives them all high; VCC and then VPP are switched
  // with no pause between them.
  Ep3->SetAllPins(0);
  Ep3->SelectGndPin(20);
  Ep3->SetVpp(Row().VppMv);
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
}

void TPalceGALx::WritePalceRow(int row, int count) {
  Ep3->SetPinControl(12, 0);
  Ep3->PinLow(18);
  Ep3->PinLow(15);
  Ep3->PinHigh(14);
  // The address is sent MSB first. Row 63 clocks six ones, and row 61 clocks 1,1,1,1,0,1. Pin 14
  // high frames the address phase and pin 15 high the fuse phase.
  for (int k = 5; k >= 0; --k) ClockBit((row >> k) & 1);
  Ep3->PinLow(14);
  Ep3->PinHigh(15);
  for (int i = 0; i < count; ++i) ClockBit(RowBuffer[i] & 1);
  // The program pulse: the row is written while pin 18 stays low.
  for (int k = 0; k < 4; ++k) TEp3::Pause10ms();
  Ep3->PinHigh(18);
  UsbFlush();
}

void TPalceGALx::EraseClick() {
  Operation op(*this);
  if (!op) return;
  // Makes a single erase write with no configuration check afterwards, unlike the GAL erase loop.
  EnterMode();
  SetMessage("Erase...");
  RowBuffer[0] = '1';
  WritePalceRow(EraseRow, 1);
  TEp3::Pause100ms();
  TEp3::Pause100ms();
  ReleasePins();
  SetMessage("OK");
}

void TPalceGALx::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  EnterMode();
  RowBuffer[0] = '0';
  WritePalceRow(SecurityRow, 1);
  ReleasePins();
  SetMessage(QString::fromUtf8("终止"));
  ReleasePins();
}

void TPalceGALx::Button1Click() {
  RunItems({{CheckBox1, [this] { EraseClick(); }},
            {CheckBox3, [this] { WriteClick(); }},
            {CheckBox5, [this] { SecrityClick(); }}},
           "Achieved!");
}
