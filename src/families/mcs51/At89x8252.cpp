/*
 * Drives the AT89LS8252 and AT89LS53 programming window on the MCS-51 frame. The constructor
 * publishes itself in At89x8252x, sets its texts and security choices, and loads the device table.
 * Each button handler opens an Operation, checks socket contact, and powers the chip through
 * EnterProgramMode with VPP at 12 V. It then sets the mode pins and checks the supply current
 * before handing the walk to the frame's block routines. Lock bits are written one data byte at a
 * time through ProgramLockBit.
 */
#include "families/mcs51/At89x8252.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor, and cleared by the destructor only while it still points at that window,
// so destroying an older window never clears a newer one.
TAt89x8252x* At89x8252x = nullptr;

BURNIX_FAMILY_WINDOW("AT89X8252", TAt89x8252x)

namespace {

namespace at89x8252 {
// Row 0 is the exit entry. The fourth field is the last address, so 0x27ff spans 0x0000 to 0x27ff,
// 10240 bytes.
const std::array<TMcs51Frame::DeviceRow, 4> kRows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1: AT89LS8252", {12, 19, 1}, 0x27ff, 0},
    {"2: AT89LS8252", {12, 19, 1}, 0x1fff, 0},
    {"3: AT89LS53", {12, 19, 1}, 0x2fff, 0},
}};
}  // namespace at89x8252

}  // namespace

TAt89x8252x::TAt89x8252x(QWidget* parent) : TMcs51Frame(parent) {
  At89x8252x = this;
  setWindowTitle("AT89x8252/89x53");
  AddressPins = {21, 22, 23, 24, 25, 26};
  Texts.blankError = "Not blank!";
  Texts.verifyError = "%04x:Error of (file=%02x,device=%02x)";
  Texts.runDone = "Achieved";
  CancelBtn->show();
  // Item 1 is preselected. SecrityClick turns the chosen index into how many lock bytes it writes.
  SetChoices(RadioGroup1, "Security mode", {"1 No ext MOVC  ", "2 + No read ", "3 + No ext code "}, 1);
  InitDeviceTable();
}

TAt89x8252x::~TAt89x8252x() {
  if (At89x8252x == this) At89x8252x = nullptr;
}

void TAt89x8252x::InitDeviceTable() { Devices.Fill(at89x8252::kRows); }

// Always returns 1. Ground and the levels are set before the VCC pin is selected, and the clock
// starts last.
int TAt89x8252x::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12000);
  Ep3->SetBusMode(15);
  Ep3->SelectVccPin(SocketVccPin);
  ClockChip();
  return 1;
}

int TAt89x8252x::GuardChip() {
  ResetPulse();
  return 1;
}

// Shared by read, blank, verify and ID. It is false when the current check after VPP reaches the
// socket fails, and every caller then stops with nothing read.
bool TAt89x8252x::ReadSetup(const Mcs51Mode& mode) {
  SetBusWithXtal(7);
  IdleControlPins();
  SetMode(mode);
  Ep3->SelectVppPin(SocketVppPin);
  return Ep3->CheckCurrent() != 0;
}

void TAt89x8252x::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  EnterProgramMode();
  Ep3->SetVpp(12000);
  SetMessage("Reading...");
  if (!ReadSetup(ReadCode)) return;
  ReadBlocks();
}

void TAt89x8252x::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  // The ID read runs first and shows the maker bytes. The chip is then brought up again for the
  // blank walk.
  IDClick();
  SetMessage("Blank...");
  EnterProgramMode();
  Ep3->SetVpp(12000);
  if (!ReadSetup(ReadCode) || !BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
  SuppliesOff();
}

void TAt89x8252x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  GuardChip();
  SetMessage("Verify...");
  EnterProgramMode();
  Ep3->SetVpp(12000);
  if (!ReadSetup(ReadCode) || !VerifyBlocks()) return;
  WalkPassed(Texts.verifyDone);
}

void TAt89x8252x::IDClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("MFG...");
  GuardChip();
  EnterProgramMode();
  Ep3->SetVpp(12000);
  // Both the signature mode and the read at 30h must succeed. Otherwise the handler returns before
  // the power-down steps, and no ID is shown.
  if (!ReadSetup(ReadSignature) || !ReadSignatureAt30h()) return;
  Ep3->SetVpp(4500);
  Ep3->SelectVppPin(0);
  Ep3->SetAllPins(0xff);
  Ep3->SelectVccPin(0);
  SetMessage(QString::asprintf("MFG = %02x,%02x,%02x", ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2]));
}

void TAt89x8252x::ProgramByte(std::uint8_t data) { StrobeFlashByte(data, 2, TEp3::Pause1ms); }

void TAt89x8252x::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck() || !CheckSignature()) return;
  SetMessage("Programming...");
  EnterProgramMode();
  Ep3->SetVpp(12000);
  // Like ReadSetup, but with bus mode 15, the program mode, pin 14 driven and the address counter
  // at 0, all before VPP reaches the socket.
  SetBusWithXtal(15);
  IdleControlPins();
  SetMode(ProgramCode);
  Ep3->SetPinControl(14, 1);
  SetAddress(0);
  Ep3->SelectVppPin(SocketVppPin);
  // A failed current check ends the write before any byte is sent.
  if (!Ep3->CheckCurrent()) return;
  ProgramBlocks();
  Ep3->SetVpp(4500);
  SuppliesOff();
  SetMessage("OK");
}

void TAt89x8252x::EraseClick() {
  Operation op(*this);
  if (!op || !ErasableRow() || !ContactCheck()) return;
  EnterProgramMode();
  Ep3->SetVpp(12000);
  SetMessage("Erase...");
  SetBusWithXtal(15);
  SetMode(ChipErase);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  // The erase is PROG held low for 10 ms, then 100 ms before the supplies drop.
  Ep3->PinLow(ProgPin);
  Ep3->Pause10ms();
  Ep3->PinHigh(ProgPin);
  Ep3->Pause100ms();
  SuppliesOff();
  OpAbort = 0;
  SetMessage("OK");
}

// The byte goes out 100 us before the lock mode is set and VPP is applied. PROG is held low for 20
// ms and VPP is removed 2 ms later, so each call is one complete lock write.
bool TAt89x8252x::ProgramLockBit(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->Pause100us();
  SetMode(WriteLockBits);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return false;
  Ep3->PinLow(ProgPin);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  Ep3->PinHigh(ProgPin);
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  Ep3->SelectVppPin(0);
  return true;
}

void TAt89x8252x::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Security...");
  EnterProgramMode();
  Ep3->SetVpp(12000);
  SetBusWithXtal(15);
  SetAddress(0);
  Ep3->PinHigh(27);
  Ep3->PinHigh(13);
  static constexpr std::uint8_t kSingle[] = {0x7F};
  static constexpr std::uint8_t kBytes[] = {0x80, 0x40, 0x20};
  // Item 0 writes 7Fh alone, item 1 writes 80h then 40h, and item 2 writes 80h, 40h and 20h. Any
  // other index writes nothing and still reports OK.
  const int mode = RadioGroup1->ItemIndex();
  const std::uint8_t* bytes = mode == 0 ? kSingle : kBytes;
  const int count = mode == 0 ? 1 : mode == 1 ? 2 : mode == 2 ? 3 : 0;
  for (int i = 0; i < count; ++i) {
    // A lock byte that could not be written fails the step.
    if (!ProgramLockBit(bytes[i])) {
      SetMessage(OutOfCurrentText);
      return;
    }
  }
  SetMessage("OK");
  OpAbort = 0;
  SuppliesOff();
}
