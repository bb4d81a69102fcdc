/*
 * Drives AT89S51/52/53 through the frame's parallel-mode helpers. Each handler first calls
 * GuardChip, a reset pulse that always succeeds, then EnterProgramMode, which checks the contacts
 * and powers the chip at 5 V with VPP at 0 V. VPP rises to 12 V only inside write, erase and
 * security, which return it to 0 V at their end. Run uses GuardChip as its before-run step, and
 * the Speed group sets the programming strobe count.
 */
#include "families/mcs51/At89s5x.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TAt89s5x1* At89s5x1 = nullptr;

BURNIX_FAMILY_WINDOW("AT89S5X", TAt89s5x1)

namespace {

namespace at89s5x {
// Row 0 "Exit" has no last address. The other rows end at 0xfff, 0x1fff and 0x2fff, that is 4, 8
// and 12 KB of code.
const std::array<TMcs51Frame::DeviceRow, 4> kRows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1: AT89S51", {12, 19, 1}, 0xfff, 0},
    {"2: AT89S52", {12, 19, 1}, 0x1fff, 0},
    {"3: AT89S53", {12, 19, 1}, 0x2fff, 0},
}};
}  // namespace at89s5x

}  // namespace

TAt89s5x1::TAt89s5x1(QWidget* parent) : TMcs51Frame(parent) {
  At89s5x1 = this;
  setWindowTitle("At89s5x1");
  Dip40.bitstream = "p51dip40.bit";
  Plcc44.bitstream = "p51plcc44.bit";
  AddressPins = {21, 22, 23, 24, 25, 26, 14, 15};
  NotConnectedText = "Comunication failured!";
  Texts.blankError = "Blank error!";
  Texts.verifyError = "Error!!!";
  Write->setText("Program");
  CheckBox3->setText("Program");
  GroupBox1->setTitle("Run Item");
  Edit6->setText("Addr");
  Msg->setText("Info");
  Edit7->setText("Model");
  Erase->setEnabled(true);
  CancelBtn->show();
  SetChoices(RadioGroup1, "Secu Mode", {"1 No move   ", "2 And No read", "3 And No mode "}, 1);
  Speed = new TRadioGroup("Speed", 2, this);
  SetChoices(Speed, "Speed", {" OK", " Slow "}, 0);
  AddOptionGroup(Speed);
  InitDeviceTable();
}

TAt89s5x1::~TAt89s5x1() {
  if (At89s5x1 == this) At89s5x1 = nullptr;
}

void TAt89s5x1::InitDeviceTable() { Devices.Fill(at89s5x::kRows); }

void TAt89s5x1::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(0);
}

// Vcc and VPP are set again here, so each handler starts from 5 V and 0 V whatever ran before. The
// 100 ms pause lets the levels settle before Vcc reaches the socket.
int TAt89s5x1::EnterProgramMode() {
  if (!ContactCheck()) return 0;
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(0);
  Ep3->Pause100ms();
  Ep3->SelectVccPin(SocketVccPin);
  ClockChip();
  return 1;
}

// Always returns 1, so neither the handlers nor Run's beforeRun step can be stopped by it.
int TAt89s5x1::GuardChip() {
  ResetPulse();
  UsbFlush();
  return 1;
}

void TAt89s5x1::ReadRom() {
  Operation op(*this);
  if (!op) return;
  GuardChip();
  if (!EnterProgramMode()) return;
  SetMessage("Read...");
  EnterReadMode(at89flash::ReadCode);
  if (!Ep3->CheckCurrent()) return;
  ReadBlocks();
}

void TAt89s5x1::BlankClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Blank...");
  GuardChip();
  if (!EnterProgramMode()) return;
  EnterReadMode(at89flash::ReadCode);
  if (!BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
}

void TAt89s5x1::VerifyClick() {
  VerifyFlash([this] { return EnterProgramMode() != 0; });
}

void TAt89s5x1::IDClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("ID...");
  GuardChip();
  if (!EnterProgramMode()) return;
  Ep3->SetBusMode(7);
  SetMode(at89flash::ReadSignature);
  if (!ReadSignaturePages()) return;
  Ep3->SelectVccPin(0);
  SetMessage(QString::asprintf("ID= %02x,%02x,%02x", ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2]));
}

// The count is 1 for " OK" (index 0) and 2 for " Slow " (index 1).
void TAt89s5x1::ProgramByte(std::uint8_t data) { StrobeFlashByte(data, Speed->ItemIndex() + 1, TEp3::Pause100us); }

void TAt89s5x1::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  GuardChip();
  SetMessage("Programing...");
  if (!EnterProgramMode()) return;
  // The 12 V level is set and given 10 ms before the bus and mode are set up. It reaches the
  // socket only at SelectVppPin below.
  Ep3->SetVpp(12000);
  Ep3->Pause10ms();
  SetBusWithXtal(15);
  Ep3->SetPinControl(10, 1);
  IdleControlPins();
  SetMode(at89flash::ProgramCode);
  Ep3->SelectVppPin(SocketVppPin);
  UsbFlush();
  // 12 V on EA/VPP: a chip that draws too much must not be programmed on.
  if (!Ep3->CheckCurrent()) return;
  ProgramBlocks();
  // VPP is returned to 0 V so that later reads see the level that StartLevels sets.
  Ep3->SetVpp(0);
  SuppliesOff();
  SetMessage("OK");
}

void TAt89s5x1::EraseClick() {
  Operation op(*this);
  if (!op || !ErasableRow()) return;
  SetMessage("Erase...");
  if (!EnterProgramMode()) return;
  Ep3->SetVpp(12000);
  Ep3->SetVcc(5000);
  // The 300 ms wait gives the 12 V and 5 V levels time before Vcc is reapplied and the erase mode
  // is set.
  for (int i = 0; i < 3; ++i) Ep3->Pause100ms();
  UsbFlush();
  Ep3->SelectVccPin(SocketVccPin);
  SetMode(at89flash::ChipErase);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  // The current check comes after VPP reaches the socket and before the first erase pulse.
  if (!Ep3->CheckCurrent()) return;
  Ep3->PinLow(ProgPin);
  Ep3->PinHigh(ProgPin);
  for (int i = 0; i < 4; ++i) Ep3->Pause100ms();
  UsbFlush();
  // A power cycle between the two erase pulses.
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->PinLow(ProgPin);
  Ep3->PinHigh(ProgPin);
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  UsbFlush();
  Ep3->SetVpp(0);
  SuppliesOff();
  // Success is reported without any read-back of the chip.
  OpAbort = 0;
  SetMessage("OK");
}

bool TAt89s5x1::ProgramLockBit(int lockBit) {
  SetLockBitPins(lockBit);
  Ep3->SelectVppPin(SocketVppPin);
  // On failure the method returns with VPP still on the socket, and the caller stops at once.
  if (!Ep3->CheckCurrent()) return false;
  Ep3->Pause10ms();
  Ep3->PinLow(ProgPin);
  Ep3->Pause100us();
  Ep3->PinHigh(ProgPin);
  Ep3->Pause10ms();
  Ep3->SelectVppPin(0);
  return true;
}

void TAt89s5x1::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  GuardChip();
  SetMessage("Security...");
  if (!EnterProgramMode()) return;
  Ep3->SetVpp(12000);
  Ep3->SetVcc(5000);
  Ep3->SetBusMode(15);
  SetAddress(0);
  Ep3->PinHigh(27);
  Ep3->PinHigh(13);
  // Index 0 programs lock bit 0 only, index 2 programs bits 0, 1 and 2. A negative index programs
  // nothing and sets neither message.
  const int mode = RadioGroup1->ItemIndex();
  for (int i = 0; i <= mode && i < 3; ++i) {
    if (!ProgramLockBit(i)) {
      SetMessage(OutOfCurrentText);
      return;
    }
  }
  Ep3->SetVcc(5000);
  if (mode == 0) {
    SetMessage("Note:No security!");
  } else if (mode > 0) {
    OpAbort = 0;
    SetMessage("end");
  }
  Ep3->SelectVccPin(0);
  Ep3->SetVpp(0);
}

// The frame's Run table is kept, with GuardChip added to reset the chip before each pass.
void TAt89s5x1::Button1Click() {
  RunTable table = RunItems();
  table.beforeRun = [this] { return GuardChip() != 0; };
  Run(table);
}
