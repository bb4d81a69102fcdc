/*
 * The SM8951 window builds a six-row table of parts, each with its last address and its number of
 * erase pulses. Write, erase and security each enter program mode and set the pins of their mode.
 * Each then puts 12 V on EA/VPP, checks the current and only then pulses. Reads come from the
 * shared frame, and VPP stays on after a read or a verify.
 */
#include "families/mcs51/smbyte/sm8951/Sm8951.h"

#include <QPushButton>
#include <array>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TSm8951x* Sm8951x = nullptr;

BURNIX_FAMILY_WINDOW("SM8951", TSm8951x)

namespace {

// Rows 3 and 4 cover the 16 KB and 32 KB their names and erase pulses give.
const std::array<TSmByteFrame::SmRow, 6> kRows = {{
    {"Exit", {0, 0, 0, 0}, 0, 0},
    TSmByteFrame::Device("1: SM8951A 4K", 0x0FFF, 8),
    TSmByteFrame::Device("2: SM8952A 8K", 0x1FFF, 8),
    TSmByteFrame::Device("3: SM8954C 16K", 0x3FFF, 16),
    TSmByteFrame::Device("4: SM8958C  32", 0x7FFF, 32),
    TSmByteFrame::Device("5: SM89516C 64K", 0xFFFF, 64),
}};

// SetModePins puts bit 0 on pin 10, bit 1 on pin 11 and bit 2 on pin 12: Security (3) drives 10
// and 11 high and 12 low.
enum Mode { Read = 0, ErasePulse = 1, Program = 2, Security = 3 };

}  // namespace

TSm8951x::TSm8951x(QWidget* parent) : TSm8951Frame(parent) {
  Sm8951x = this;
  setWindowTitle("SM8951");
  Verify->setText("Veritf");
  CancelBtn->show();
  ModeBitPins = {10, 11, 12};
  // EnterProgramMode drives each of these high after the release steps.
  EntryHighPins = {ProgPin, PsenPin, 15, 10, 11, 12, 13, 14};
  // Read and verify that pass take off only VCC; blank checks still take VPP off first.
  VppOffAfter.read = false;
  VppOffAfter.verify = false;
  InitDeviceTable();
}

TSm8951x::~TSm8951x() {
  if (Sm8951x == this) Sm8951x = nullptr;
}

void TSm8951x::InitDeviceTable() { Rows.Fill(kRows); }

void TSm8951x::CompareFailedSupplies(bool blank) {
  if (!blank) Ep3->SelectVccPin(0);
}

void TSm8951x::ReadPins(Access) {
  Ep3->PinHigh(15);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(ProgPin);
  Ep3->PinLow(PsenPin);
  SetModePins(Read);
}

void TSm8951x::WriteClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !NeedBufferWindow()) return;
  SetMessage("Programing...");
  EnterProgramMode();
  Ep3->PinLow(15);
  SetPins({PsenPin, ProgPin, 13, 14}, 1);
  Ep3->SetBusMode(15);
  SetAddress(0);
  SetModePins(Program);
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SetModePins(Read);
  SuppliesOff();
  SetMessage("OK");
}

void TSm8951x::EraseClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  EraseSetUp();
  SetPins({13, 14, 15, PsenPin}, 1);
  Ep3->PinLow(ProgPin);
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  SetPins({13, 15}, 0);
  // Example: the SM8954C row gives 16 pulses of 6 ms, about 96 ms of erase; each pulse is flushed
  // on its own with mode 0 between pulses.
  for (int pulse = 0; pulse < ChosenRow().ErasePulses; ++pulse) {
    SetModePins(ErasePulse);
    for (int ms = 0; ms < 6; ++ms) Ep3->Pause1ms();
    SetModePins(Read);
    UsbFlush();
  }
  SetPins({13, 15}, 1);
  SuppliesOff();
  SetMessage("OK");
}

void TSm8951x::SecrityClick() {
  // No guard: the security step runs on what the steps before it found.
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  EnterProgramMode();
  SecuritySetUp(0xFF);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetPins({PsenPin, 13, 14}, 1);
  SetPins({ProgPin, 15}, 0);
  SetModePins(Security);
  // Three 100 us waits make a 300 us security pulse in mode 3.
  for (int i = 0; i < 3; ++i) Ep3->Pause100us();
  SetModePins(Read);
  SetPins({ProgPin, 15}, 1);
  SuppliesOff();
  SetMessage("OK");
}
