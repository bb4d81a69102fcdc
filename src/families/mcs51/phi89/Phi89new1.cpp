/*
 * Drives the P89C51BP to P89C58BP rows from kRows and the rows the frame adds. EnterProgramMode
 * ends by selecting VPP, so every power-up, GuardChip's included, comes with it. The erase is a
 * single 200 ms PROG low inside EraseClick, since ErasePulse is empty. ID reads the signature at
 * offsets 5, 6 and 4 of its block. RunItems puts GuardChip before a run and leaves Config out.
 */
#include "families/mcs51/phi89/Phi89new1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TPhi89new* Phi89new = nullptr;

BURNIX_FAMILY_WINDOW("PHI89NEW", TPhi89new)

namespace {

namespace phi89new1 {
// The table keeps the first 16 characters of a name; rows 5 to 12 are the frame's.
constexpr TPhi89Frame::PhiRow kRows[] = {
    {"Exit", {0, 0, 0, 0}, 0, 0, 0},
    TPhi89Frame::Device("1: P89C51BP  4Kx", 0x0fff),
    TPhi89Frame::Device("2: P89C52BP  8Kx", 0x1fff),
    TPhi89Frame::Device("3: P89C54BP 16Kx", 0x3fff),
    TPhi89Frame::Device("4: P89C58BP 32Kx", 0x7fff),
};
}  // namespace phi89new1

// The signature's three bytes in the signature block, in the order shown.
constexpr int SignatureOffsets[3] = {5, 6, 4};

}  // namespace

TPhi89new::TPhi89new(QWidget* parent) : TPhi89Frame(parent) {
  Phi89new = this;
  setWindowTitle("Philip P89C58/54/52/51Bx Da020720");
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  CancelBtn->show();
  // Security starts unticked in the run list, so a run writes no lock bits unless the user ticks
  // it.
  CheckSec->setChecked(false);
  Secrity->setText("Sec");
  BuildSecurityGroup("Sec", {"1.No program", "2:Security", "3:No ext code"});
  InitDeviceTable();
}

TPhi89new::~TPhi89new() {
  if (Phi89new == this) Phi89new = nullptr;
}

void TPhi89new::InitDeviceTable() { FillRows(phi89new1::kRows, true); }

// VCC selection is cleared first, then levels and pins are set to a known state before VCC
// returns. VPP is selected after the flush, so that command stays queued until the next UsbFlush.
void TPhi89new::EnterProgramMode() {
  Ep3->SelectVccPin(0);
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVpp(4500);
  Ep3->SetVcc(5000);
  Ep3->SetAllPins(0);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(XtalPin, 1);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetBusMode(7);
  Ep3->SelectVccPin(SocketVccPin);
  SetModePins(ReadCode);
  Ep3->PinHigh(RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(EaVppPin);
  SetAddress(0);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(P33);
  Ep3->PinLow(P27);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
}

// Clock selection drops to 0 after power-up, before XtalCheck.
int TPhi89new::GuardChip() {
  EnterProgramMode();
  Ep3->SelectClockPin(0);
  return XtalCheck();
}

// The PROG pulse here lasts one PauseStrobe, with P3.3 held low around it.
void TPhi89new::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(P33);
  Ep3->PinLow(ProgPin);
  UsbPut1(Cmd::PauseStrobe);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(P33);
}

// P2.7 and PROG keep the levels EnterProgramMode gave them; only P3.3 is lowered before
// ReadBlocks.
void TPhi89new::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Read...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetModePins(ReadCode);
  Ep3->PinLow(P33);
  Ep3->SetBusMode(7);
  ReadBlocks();
}

void TPhi89new::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Erase...");
  Ep3->SetBusMode(15);
  EnterProgramMode();
  SetAddress(0);
  SetModePins(ChipErase);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  // PROG is low for two 100 ms pauses, 200 ms in all, with P2.7 high and P3.3 low, and then P3.3
  // is raised again.
  Ep3->PinLow(ProgPin);
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(P33);
  SuppliesOff();
  op.Done("END");
}

bool TPhi89new::ReadSetup(bool forVerify) {
  EnterProgramMode();
  Ep3->SetBusMode(7);
  if (forVerify) Ep3->SetPinControl(14, 0);
  SetModePins(ReadCode);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(P27);
  Ep3->PinLow(P33);
  SelectAuxSupplyPin(SocketVppPin);
  return Ep3->CheckCurrent() != 0;
}

// P2.7 high, P3.3 low and address 0 are set before ProgramCode and VPP. The current check comes
// last before the blocks are written.
void TPhi89new::WriteClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  if (!NeedBufferWindow(NoFileText) || !CheckSignature()) return;
  SetMessage("Programing...");
  EnterProgramMode();
  Ep3->SetBusMode(15);
  SetAddress(0);
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  SetModePins(ProgramCode);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SuppliesOff();
  op.Done("OK");
}

void TPhi89new::IDClick() { SignatureBlockSequence(SignatureOffsets); }

void TPhi89new::SecrityClick() {
  // This window writes the security bits without a contact check.
  Operation op(*this);
  if (!op) return;
  GuardChip();
  SetMessage("Security...");
  EnterProgramMode();
  Ep3->SetBusMode(15);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  SetModePins(ProgramSecurityBit);
  // Each ticked bit number becomes the address, and 0xFF is written with the one-strobe
  // ProgramByte.
  ForTickedSecurityBits([this](int bit) {
    SetAddress(bit);
    ProgramByte(0xFF);
  });
  SuppliesOff();
  op.Done("OK");
}

RunTable TPhi89new::RunItems() {
  RunTable table = PhiRun({{CheckEra, [this] { EraseClick(); }},
                           {CheckBla, [this] { BlankClick(); }},
                           {CheckWri, [this] { WriteClick(); }},
                           {CheckVer, [this] { VerifyClick(); }},
                           {CheckSec, [this] { SecrityClick(); }}});
  // A run goes ahead only when GuardChip returns nonzero.
  table.beforeRun = [this] { return GuardChip() != 0; };
  return table;
}
