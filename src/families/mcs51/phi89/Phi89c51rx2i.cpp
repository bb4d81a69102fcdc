/*
 * Drives the P89C51RA2 to RD2 at 4.5 V over the Ep3 link. EnterProgramMode sets VPP to 4500 mV and
 * VCC to 5000 mV at every power-up. GuardChip powers the chip itself, and RunItems makes it the
 * run's beforeRun check. Erase repeats a one-second ErasePulse four times, and security bits are
 * written as 0xFF bytes. ConfigClick passes ConfigSequence an extra step that sets the one-time
 * clock bit.
 */
#include "families/mcs51/phi89/Phi89c51rx2i.h"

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

TPhi89c51rx2* Phi89c51rx2 = nullptr;

BURNIX_FAMILY_WINDOW("PHI89RX2", TPhi89c51rx2)

namespace {


namespace phi89c51rx2i {
// Four fields, filled from the first four reply bytes.
const char* const ReadBackText = "Lock=%02x,Stat=%02x,Vect=%02x,Clock=%02x";  // reply bytes 0 to 3
}  // namespace phi89c51rx2i

}  // namespace

TPhi89c51rx2::TPhi89c51rx2(QWidget* parent) : TPhi89Frame(parent) {
  Phi89c51rx2 = this;
  // 4500 mV, the level EnterProgramMode also sets directly.
  StartVppMv = 4500;
  setWindowTitle("Philip P89C51Rx2Hxx,P89c66x");
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  CancelBtn->show();
  CheckCon = AddRunBox("Config", true);
  BuildSecurityGroup("Security", {"No program", "Security", "No ext mode"});
  // The first caption names the clock option whose tick, CheckBox4, ConfigClick reads.
  BuildControlGroup("12/6 Clk(OTP)", "Read CFG", false);
  InitDeviceTable();
}

TPhi89c51rx2::~TPhi89c51rx2() {
  if (Phi89c51rx2 == this) Phi89c51rx2 = nullptr;
}

void TPhi89c51rx2::InitDeviceTable() { FillRx2Rows(); }

// The levels are set before any pin is selected. VCC selection is cleared and then made again, so
// every call restarts the part. Unlike the 12 V window, P3.6 is also driven high.
void TPhi89c51rx2::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVpp(4500);
  Ep3->SetVcc(5000);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(XtalPin, 1);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetBusMode(7);
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(SocketVccPin);
  SetModePins(ReadCode);
  Ep3->PinHigh(RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(EaVppPin);
  SetAddress(0);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(P33);
  Ep3->PinLow(P27);
  Ep3->PinHigh(P36);
  UsbFlush();
}

// Powers the chip through EnterProgramMode before the oscillator check, so it can be called with
// nothing else set up.
int TPhi89c51rx2::GuardChip() {
  EnterProgramMode();
  Ep3->SelectVccPin(SocketVccPin);
  return XtalCheck();
}

// One 100 us PROG low per byte, left queued for the caller's flush.
void TPhi89c51rx2::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  Ep3->Pause100us();
  Ep3->PinHigh(ProgPin);
}

// PROG is low for 50 × 10 ms = 500 ms and then high for another 500 ms. Each half is flushed, and
// P3.3 is raised at the end.
void TPhi89c51rx2::ErasePulse() {
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  Ep3->PinLow(ProgPin);
  for (int i = 0; i < 50; ++i) Ep3->Pause10ms();
  UsbFlush();
  Ep3->PinHigh(ProgPin);
  for (int i = 0; i < 50; ++i) Ep3->Pause10ms();
  UsbFlush();
  Ep3->PinHigh(P33);
}

// The current is checked straight after power-up; VPP is selected only afterwards, just before
// ReadBlocks.
void TPhi89c51rx2::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Read...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetModePins(ReadCode);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(P27);
  Ep3->PinLow(P33);
  Ep3->SelectVppPin(SocketVppPin);
  Ep3->SetBusMode(7);
  ReadBlocks();
}

void TPhi89c51rx2::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Erase...");
  EnterProgramMode();
  SetAddress(0);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetModePins(ChipErase);
  // Four ErasePulse calls at about one second each come to about 4 s of erase.
  for (int i = 0; i < 4; ++i) ErasePulse();
  SuppliesOff();
  op.Done("END");
}

bool TPhi89c51rx2::ReadSetup(bool) {
  EnterProgramMode();
  Ep3->SetBusMode(7);
  Ep3->SetPinControl(14, 0);
  SetModePins(ReadCode);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(P27);
  Ep3->PinLow(P33);
  SelectAuxSupplyPin(SocketVppPin);
  return Ep3->CheckCurrent() != 0;
}

// IdleControlPins, address 0 and the 1000 delay come before VPP. After the current check, P2.7 and
// P3.3 are set again following the ProgramCode mode pins, then flushed before the blocks are
// written.
void TPhi89c51rx2::WriteClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  if (!NeedBufferWindow(NoFileText) || !CheckSignature()) return;
  SetMessage("Programing...");
  EnterProgramMode();
  Ep3->SetBusMode(15);
  IdleControlPins();
  SetAddress(0);
  Ep3->LegacyDelay(1000);
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetModePins(ProgramCode);
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  UsbFlush();
  ProgramWholeBlocks();
  SuppliesOff();
  op.Done("OK");
}

// Unlike the other actions, a zero from GuardChip stops ID here. A failed ReadReply also returns,
// and otherwise the first three reply bytes become the ID.
void TPhi89c51rx2::IDClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("ID...");
  if (!GuardChip()) return;
  EnterProgramMode();
  Ep3->SetBusMode(7);
  SetModePins(ReadSignature);
  SetAddress(0);
  Ep3->PinLow(P33);
  Ep3->PinLow(P27);
  Ep3->SelectVppPin(SocketVppPin);
  if (!ReadReply()) return;
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[i];
  EndSignatureRead(IdText);
}

// There is no current check here. Each ticked bit number becomes the address, and 0xFF is
// programmed there with the 100 us pulse.
void TPhi89c51rx2::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Security...");
  Ep3->SetBusMode(7);
  EnterProgramMode();
  Ep3->SelectVppPin(SocketVppPin);
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  SetModePins(ProgramSecurityBit);
  ForTickedSecurityBits([this](int bit) {
    SetAddress(bit);
    ProgramByte(0xFF);
  });
  SuppliesOff();
  op.Done("OK");
}

// The step runs inside ConfigSequence. With CheckBox4 ticked it writes 0x80 at address 1 in
// ProgramClockBit mode; otherwise it does nothing.
void TPhi89c51rx2::ConfigClick() {
  ConfigSequence([this] {
    if (!CheckBox4->isChecked()) return;
    SetModePins(ProgramClockBit);
    SetAddress(1);
    ProgramByte(0x80);
  });
}

void TPhi89c51rx2::Button2Click() { ReadBackSequence(phi89c51rx2i::ReadBackText); }

RunTable TPhi89c51rx2::RunItems() {
  RunTable table = PhiRun({{CheckEra, [this] { EraseClick(); }},
                           {CheckBla, [this] { BlankClick(); }},
                           {CheckWri, [this] { WriteClick(); }},
                           {CheckCon, [this] { ConfigClick(); }},
                           {CheckVer, [this] { VerifyClick(); }},
                           {CheckSec, [this] { SecrityClick(); }}});
  // A run goes ahead only when GuardChip returns nonzero.
  table.beforeRun = [this] { return GuardChip() != 0; };
  return table;
}

// Adds one "i" for each of ReadBackText's four fields.
std::vector<FormatText> TPhi89c51rx2::FormatTexts() const {
  std::vector<FormatText> texts = TPhi89Frame::FormatTexts();
  texts.push_back({"ReadBackText", phi89c51rx2i::ReadBackText, "iiii"});
  return texts;
}
