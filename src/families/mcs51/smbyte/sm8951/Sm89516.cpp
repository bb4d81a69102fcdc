#include "families/mcs51/smbyte/sm8951/Sm89516.h"

#include <QPushButton>
#include <array>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TSm89516x* Sm89516x = nullptr;

BURNIX_FAMILY_WINDOW("SM89516", TSm89516x)

namespace {

namespace sm89516 {
// The "noname" rows are reached only through an entry a user adds.
const std::array<TSmByteFrame::SmRow, 7> kRows = {{
    {"Exit", {0, 0, 0, 0}, 0, 0},
    TSmByteFrame::Device("1: noname  4K", 0x0FFF),
    TSmByteFrame::Device("2: noname  8K", 0x1FFF),
    TSmByteFrame::Device("3: noname  8K", 0x1FFF),
    TSmByteFrame::Device("4: noname  16K", 0x3FFF),
    TSmByteFrame::Device("5: SM8958   32K", 0x7FFF),
    TSmByteFrame::Device("6: SM89516  64K", 0xFFFF),
}};
}  // namespace sm89516

// P3.1 and P3.2 high: the mode of every operation; 0 between them.
constexpr int WorkMode = 3, IdleMode = 0;

}  // namespace

TSm89516x::TSm89516x(QWidget* parent) : TSm8951Frame(parent) {
  Sm89516x = this;
  setWindowTitle("SM89516");
  ModeBitPins = {11, 12};
  EntryHighPins = {ProgPin, PsenPin, 10, 11, 12, 13, 14, 15};
  InitDeviceTable();
}

TSm89516x::~TSm89516x() {
  if (Sm89516x == this) Sm89516x = nullptr;
}

void TSm89516x::InitDeviceTable() { Rows.Fill(sm89516::kRows); }

void TSm89516x::EntryPower() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(WriteMv);
}

void TSm89516x::ReadPowerUp() {
  // The power-up sets 5 V again before VCC reaches the chip: the read level
  // is never on the pin.
  Ep3->SetVcc(ReadMv);
  EnterProgramMode();
}

void TSm89516x::ReadPins(Access) {
  Ep3->PinHigh(13);
  SetPins({ProgPin, PsenPin}, 0);
  SetModePins(WorkMode);
}

void TSm89516x::WriteClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !NeedBufferWindow()) return;
  SetMessage("Programing...");
  Ep3->SetVcc(WriteMv);
  EnterProgramMode();
  Ep3->PinLow(13);
  SetPins({PsenPin, ProgPin, 14}, 1);
  Ep3->PinLow(15);
  Ep3->PinHigh(10);
  Ep3->SetBusMode(15);
  SetAddress(0);
  SetModePins(WorkMode);
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SetModePins(IdleMode);
  SuppliesOff();
  SetMessage("OK");
}

void TSm89516x::EraseClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Erase...");
  Ep3->SetVcc(WriteMv);
  EnterProgramMode();
  EraseSetUp();
  VppOn();
  SetModePins(WorkMode);
  if (!Ep3->CheckCurrent()) return;
  SetPins({10, 15, ProgPin}, 0);
  for (int step = 1; step <= EraseSteps; ++step) {
    Ep3->Pause100ms();
    UsbFlush();
    SetMessage(QString("Erase: %1").arg(step));
  }
  SetPins({ProgPin, 15, 10}, 1);
  SetModePins(IdleMode);
  UsbFlush();
  SuppliesOff();
  SetMessage("OK");
}

void TSm89516x::SecrityClick() {
  // No guard: the security step runs on what the steps before it found.
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  Ep3->SetVcc(WriteMv);
  EnterProgramMode();
  SecuritySetUp(0xFF);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetModePins(WorkMode);
  SetPins({14, 15, ProgPin}, 0);
  for (int i = 0; i < 3; ++i) Ep3->Pause100us();
  SetPins({ProgPin, 14, 15}, 1);
  SetModePins(IdleMode);
  SuppliesOff();
  SetMessage("OK");
}
