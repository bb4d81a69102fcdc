/*
 * Drives the AT89/AT87 window on top of TMcs51Frame: the device table, the speed option and the
 * click handlers. Each handler runs under an Operation guard and returns early at the first failed
 * step. Most first reset the chip, enter program mode, set mode and address, flush the queued USB
 * commands and check the supply current before driving pins. Blank, ID, write, erase and security
 * switch the supplies off when they complete.
 */
#include "families/mcs51/At89c51.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still points at this window.
TAt89c5x* At89c5x = nullptr;

BURNIX_FAMILY_WINDOW("P89C51", TAt89c5x)

namespace {

using Row = TMcs51Frame::DeviceRow;
// Row 0 is the "Exit" entry with all zeros; the last column is 1 exactly on the two OTP rows.
const std::array<Row, 10> kRows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1: AT89C51", {12, 19, 1}, 0xfff, 0},
    {"2: AT89LV51", {12, 19, 1}, 0xfff, 0},
    {"3: AT89C52", {12, 19, 1}, 0x1fff, 0},
    {"4: AT89LV52", {12, 19, 1}, 0x1fff, 0},
    {"5: AT89C55", {12, 19, 1}, 0x4fff, 0},
    {"6: AT80F51", {12, 19, 1}, 0xfff, 0},
    {"7: AT80F52", {12, 19, 1}, 0x1fff, 0},
    {"8: AT87F51(OTP)", {12, 19, 1}, 0xfff, 1},
    {"9: AT87F52(OTP)", {12, 19, 1}, 0x1fff, 1},
}};

}  // namespace

TAt89c5x::TAt89c5x(QWidget* parent) : TMcs51Frame(parent) {
  At89c5x = this;
  setWindowTitle("AT89,AT87...");
  AddressPins = {21, 22, 23, 24, 25, 26, 10};
  // Default index 2 selects the third mode, so SecrityClick writes three lock bits unless it is
  // changed.
  SetChoices(RadioGroup1, "Security mode", {"1 Mo ext MOVC   ", "2 + No read ", "3 + No ext code "}, 2);
  RadioGroup2 = new TRadioGroup("Speed", 2, this);
  // Index 0 or 1 becomes 2 or 3 ms of PROG low in ProgramByte.
  SetChoices(RadioGroup2, "Speed", {"  Nomal (2ms)", " Slower(3ms)"}, 0);
  AddOptionGroup(RadioGroup2);
  InitDeviceTable();
}

TAt89c5x::~TAt89c5x() {
  if (At89c5x == this) At89c5x = nullptr;
}

void TAt89c5x::InitDeviceTable() { Devices.Fill(kRows); }

int TAt89c5x::EnterProgramMode() {
  // A failed contact check returns 0 before any pin or supply is set.
  if (!ContactCheck()) return 0;
  Ep3->SetBusMode(15);
  Ep3->SetPinControl(14, 1);
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SelectVccPin(SocketVccPin);
  ClockChip();
  return 1;
}

int TAt89c5x::GuardChip() {
  if (!EnterProgramMode()) return 0;
  // A reset pulse with the clock stopped.
  Ep3->SelectClockPin(0);
  Ep3->PinHigh(RstPin);
  Ep3->PinLow(RstPin);
  return 1;
}

// Flushing before CheckCurrent makes the check see the chip in the mode and address just queued;
// false when that check fails.
bool TAt89c5x::ReadSetup(const Mcs51Mode& mode) {
  IdleControlPins();
  SetMode(mode);
  SetAddress(0);
  UsbFlush();
  return Ep3->CheckCurrent() != 0;
}

void TAt89c5x::ReadRom() {
  Operation op(*this);
  if (!op || !EnterProgramMode()) return;
  SetMessage("Read...");
  if (!ReadSetup(ReadCode)) return;
  ReadBlocks();
}

void TAt89c5x::BlankClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !EnterProgramMode()) return;
  IDClick();
  // Two 0xFF ID bytes read as a protected chip; declining sets OpAbort and stops before the blank
  // check.
  if (ReadIdBytes[0] == 0xFF && ReadIdBytes[1] == 0xFF && !Confirmed("Protected\nContinue?")) {
    OpAbort = 1;
    return;
  }
  SetMessage("Blank...");
  // The ID read may have switched the supplies off, so program mode is entered again.
  if (!EnterProgramMode() || !ReadSetup(ReadCode) || !BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
  SuppliesOff();
}

void TAt89c5x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !GuardChip() || !EnterProgramMode()) return;
  SetMessage("Verify...");
  if (!ReadSetup(ReadCode) || !VerifyBlocks()) return;
  WalkPassed(Texts.verifyDone);
}

void TAt89c5x::IDClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("MFG...");
  if (!GuardChip() || !EnterProgramMode()) return;
  SetBusWithXtal(7);
  IdleControlPins();
  SetMode(ReadSignature);
  if (!ReadSignatureAt30h()) return;
  SuppliesOff();
  SetMessage(QString::asprintf("MFG = %02x,%02x,%02x", ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2]));
}

void TAt89c5x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  // One Pause1ms per pass: normal speed waits 2 ms, slower 3 ms.
  for (int i = 0; i < RadioGroup2->ItemIndex() + 2; ++i) Ep3->Pause1ms();
  // P2.7 pulsed high while ALE/PROG is low: the program mode for the strobe.
  Ep3->PinHigh(28);
  Ep3->PinLow(28);
  Ep3->PinHigh(ProgPin);
}

void TAt89c5x::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !GuardChip() || !CheckSignature()) return;
  SetMessage("Programming...");
  if (!EnterProgramMode()) return;
  SetBusWithXtal(15);
  Ep3->SetPinControl(14, 1);
  IdleControlPins();
  SetMode(ReadCode);
  SetAddress(0);
  UsbFlush();
  // VPP goes on only after mode and address are flushed, and programming starts only if the
  // current check then passes.
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  ProgramBlocks();
  SuppliesOff();
  SetMessage("OK");
}

void TAt89c5x::EraseClick() {
  Operation op(*this);
  if (!op || !ErasableRow() || !GuardChip() || !EnterProgramMode()) return;
  SetMessage("Erase...");
  SetBusWithXtal(15);
  SetMode(ChipErase);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  // PROG stays low for two 10 ms pauses, 20 ms in all.
  Ep3->PinLow(ProgPin);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  Ep3->PinHigh(ProgPin);
  UsbFlush();
  SuppliesOff();
  OpAbort = 0;
  SetMessage("OK");
}

// Returns false, before any PROG pulse, when the current check after VPP fails; otherwise it
// pulses PROG low for 10 ms and switches VPP off again.
bool TAt89c5x::ProgramLockBit(int lockBit) {
  SetLockBitPins(lockBit);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return false;
  Ep3->Pause1ms();
  Ep3->PinLow(ProgPin);
  Ep3->Pause10ms();
  Ep3->PinHigh(ProgPin);
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  Ep3->SelectVppPin(0);
  UsbFlush();
  return true;
}

void TAt89c5x::SecrityClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Security...");
  if (!EnterProgramMode()) return;
  SetBusWithXtal(15);
  if (!Ep3->CheckCurrent()) return;
  SetAddress(0);
  Ep3->PinLow(28);
  Ep3->PinHigh(27);
  Ep3->PinHigh(13);
  UsbFlush();
  // Mode index 0 writes lock bit 0 only, and index 2 writes bits 0, 1 and 2; the i < 3 bound caps
  // the count at three.
  const int count = RadioGroup1->ItemIndex() + 1;
  for (int i = 0; i < count && i < 3; ++i) {
    // A lock bit that could not be written ends the step as a failure; the
    // current check has switched the supplies off and set OpAbort.
    if (!ProgramLockBit(i)) {
      SetMessage(OutOfCurrentText);
      return;
    }
  }
  SetMessage("end");
  SuppliesOff();
}
