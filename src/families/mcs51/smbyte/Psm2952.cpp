/*
 * Drives four byte-programmed 8051 parts from 4 KB to 16 KB. EnterProgramMode powers the chip with
 * the clock on XTAL1 and pins 10 to 15 high, and each write, erase pulse or security step lowers
 * pin 15 and ALE/PROG together with a function pin. The constructor sets the frame's flags and an
 * "Erase" choice of 1, 2 or 4 pulses, and RunItems makes Run a single guarded pass.
 */
#include "families/mcs51/smbyte/Psm2952.h"

#include <QCheckBox>
#include <QPushButton>
#include <array>

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TSm2952* Sm2952 = nullptr;

BURNIX_FAMILY_WINDOW("PSM2952", TSm2952)

namespace {

namespace psm2952 {
const std::array<TSmByteFrame::SmRow, 5> kRows = {{
    {"Exit", {0, 0, 0, 0}, 0, 0},
    TSmByteFrame::Device("1: SM2951  4K", 0x0FFF),
    TSmByteFrame::Device("2: SM2952  8K", 0x1FFF),
    TSmByteFrame::Device("3: SM2953  8K", 0x1FFF),
    TSmByteFrame::Device("4: SM2954  16K", 0x3FFF),
}};
}  // namespace psm2952

}  // namespace

TSm2952::TSm2952(QWidget* parent) : TSmByteFrame(parent) {
  Sm2952 = this;
  setWindowTitle("PSM2952");
  CancelBtn->show();
  BlankPinsAfterCheck = true;
  VppOffAfter = {false, false, false};
  // Item 1, "0.4 Sec", starts chosen, which gives two erase pulses.
  ReplaceRadioGroup1("Erase", {"0.2 Sec", "0.4 Sec", "0.8 Sec"}, 1);
  InitDeviceTable();
}

TSm2952::~TSm2952() {
  if (Sm2952 == this) Sm2952 = nullptr;
}

void TSm2952::InitDeviceTable() { Rows.Fill(psm2952::kRows); }

// Each item doubles the time of the one before.
int TSm2952::ErasePulses() const { return ChosenCount({1, 2, 4}, 1); }

// Here EA goes high before VCC is on, and ALE/PROG is pulsed high then left low.
void TSm2952::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  ReleaseForEntry();
  Ep3->SetPinControl(XtalPin, 1);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetBusMode(7);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(ProgPin);
  Ep3->PinLow(PsenPin);
  SetPins({15, 10, 11, 12, 13, 14}, 1);
  SetPins({16, StrobePin}, 0);
  Ep3->PinHigh(EaVppPin);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->PinLow(RstPin);
  Ep3->PinHigh(RstPin);
  UsbFlush();
}

// Pins 15 and 13 go low with ALE/PROG for 100 µs around the byte already on the data port.
void TSm2952::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  SetPins({15, 13, ProgPin}, 0);
  Ep3->Pause100us();
  SetPins({13, ProgPin, 15}, 1);
}

// Pin 10 drops and rises at once, then pin 15 and ALE/PROG stay low for 200 ms, and the pulse ends
// with 100 ms more: "0.8 Sec" runs four such pulses.
void TSm2952::ErasePulse() {
  SetPins({15, 10, ProgPin}, 0);
  Ep3->PinHigh(10);
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(15);
  Ep3->Pause100ms();
  UsbFlush();
}

// The access kind is ignored; every read gets the same pins.
void TSm2952::ReadPins(Access) {
  Ep3->PinHigh(15);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(ProgPin);
  Ep3->PinLow(PsenPin);
}

void TSm2952::WriteClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !NeedBufferWindow()) return;
  SetMessage("Programing...");
  EnterProgramMode();
  SetPins({15, PsenPin, ProgPin, 13, 14}, 1);
  Ep3->SetBusMode(15);
  SetAddress(0);
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SuppliesOff();
  SetMessage("OK");
}

void TSm2952::EraseClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  EraseSetUp();
  // Pins 13 and 15 go high and VPP goes on after EraseSetUp, before the current check.
  SetPins({13, 15}, 1);
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  for (int pulse = 0; pulse < ErasePulses(); ++pulse) ErasePulse();
  SuppliesOff();
  SetMessage("OK");
}

void TSm2952::SecrityClick() {
  // No guard: the security step runs on what the steps before it found.
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  EnterProgramMode();
  SecuritySetUp(0x00);
  SetPins({14, ProgPin, 15, 10}, 1);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  // The security pulse has no pause: PSEN goes high, pins 15, 14 and ALE/PROG go low, then
  // straight back high.
  Ep3->PinHigh(PsenPin);
  SetPins({15, 14, ProgPin}, 0);
  SetPins({14, 15, ProgPin}, 1);
  Ep3->PinLow(PsenPin);
  SuppliesOff();
  SetMessage("OK");
}

RunTable TSm2952::RunItems() {
  RunTable table = TSmByteFrame::RunItems();
  // One pass, auto-run or not; with Program ticked and no file Run stops
  // after the guard, before the first step.
  table.opener = PassOpener::None;
  table.repeat = false;
  // NeedBufferWindow runs only when CheckBox3 is ticked.
  table.beforeRun = [this] { return GuardChip() && (!CheckBox3->isChecked() || NeedBufferWindow()); };
  return table;
}
