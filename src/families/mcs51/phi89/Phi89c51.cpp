/*
 * Drives the P89C51Uxx parts and the rows the frame adds, over the Ep3 link. Each action opens an
 * Operation, checks the contacts and runs GuardChip. It then powers the chip into program mode
 * with EnterProgramMode and sets the mode pins and VPP. After that it hands off to the frame's
 * ReadBlocks or ProgramWholeBlocks, or runs its own pulse loop. kRows fills the frame's device
 * table, and StartControls turns the control-byte controls on only from row 5. RunItems maps each
 * ticked run box to its handler in table order, so Init runs before Erase.
 */
#include "families/mcs51/phi89/Phi89c51.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Points at the live window; the constructor sets it and the destructor clears it only while it
// still points at that same window.
TPhi89c5x* Phi89c5x = nullptr;

BURNIX_FAMILY_WINDOW("PHI89C51", TPhi89c5x)

namespace {

// The table keeps the first 16 characters of a name; rows 5 to 12 are the frame's.
constexpr TPhi89Frame::PhiRow kRows[] = {
    {"Exit", {0, 0, 0, 0}, 0, 0, 0},
    TPhi89Frame::Device("1: P89C51Uxx 4Kx", 0x0fff),
    TPhi89Frame::Device("2: P89C52Uxx 8Kx", 0x1fff),
    TPhi89Frame::Device("3: P89C54Uxx 16K", 0x3fff),
    TPhi89Frame::Device("4: P89C58Uxx 32K", 0x7fff),
};

// Rows 1 to 4 (the Uxx parts) have no control bytes.
constexpr int FirstRowWithControlBytes = 5;

const char* const EraseStepText = "Erase... %d秒";                  // the pass, 0 to 2
const char* const ReadBackText = "Lock=%02x,Stat=%02x,Vect=%02x";  // reply bytes 0 to 2

}  // namespace

TPhi89c5x::TPhi89c5x(QWidget* parent) : TPhi89Frame(parent) {
  Phi89c5x = this;
  // 12000 mV, the 12 V these parts take on EA/VPP.
  StartVppMv = 12000;
  setWindowTitle("Philip P89C51Uxx,P89c51Rx+");
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  CancelBtn->show();
  // The button is wired to InitClick below; the "initial" run box calls the same handler first in
  // a run.
  Init = new QPushButton(QString::fromUtf8("初始化"), this);
  AddOptionGroup(Init);
  // Added ticked, but StartControls sets both its tick and its enabling again for every selected
  // row.
  CheckCon = AddRunBox("Config", true);
  initial = AddRunBox("初始化", false);
  BuildSecurityGroup("Security", {"1:No program", "2:Security", "3:No ext code"});
  BuildControlGroup(nullptr, "Read CFG", true);
  connect(Init, &QPushButton::clicked, this, [this] { InitClick(); });
  // Runs last, after all the groups it may touch exist.
  InitDeviceTable();
}

TPhi89c5x::~TPhi89c5x() {
  if (Phi89c5x == this) Phi89c5x = nullptr;
}

void TPhi89c5x::InitDeviceTable() { FillRows(kRows, true); }

// Example: row 3 (P89C54Uxx) gives 3 < 5, so Config and CheckCon are disabled and unticked; row 5
// enables and ticks both.
void TPhi89c5x::StartControls() {
  TPhi89Frame::StartControls();
  // The choice is set again at every selection.
  const bool controlBytes = CurrentRow() >= FirstRowWithControlBytes;
  Config->setEnabled(controlBytes);
  CheckCon->setEnabled(controlBytes);
  CheckCon->setChecked(controlBytes);
}

// Socket ground and VCC are selected before the oscillator check, and its result is returned to
// the caller.
int TPhi89c5x::GuardChip() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SelectVccPin(SocketVccPin);
  return XtalCheck();
}

// VCC selection drops to 0 and all pins go low, so the part starts from a known state. The clock
// is started and given 100 ms before VCC returns. RST is high, PSEN low, EA/VPP high and PROG high
// at address 0, with P3.3 high and P2.7 low. UsbFlush sends everything queued so far.
void TPhi89c5x::EnterProgramMode() {
  Ep3->SelectVccPin(0);
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetAllPins(0);
  Ep3->SetPinControl(18, 1);
  Ep3->SelectClockPin(XtalPin);
  Ep3->Pause100ms();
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
}

// The data goes on the port and PROG is held low for two PauseStrobe commands. Nothing is flushed
// here, so the bytes stay queued until the caller's next UsbFlush.
void TPhi89c5x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  UsbPut1(Cmd::PauseStrobe);
  UsbPut1(Cmd::PauseStrobe);
  Ep3->PinHigh(ProgPin);
}

// Each pulse holds PROG low for 50 us and is flushed on its own.
void TPhi89c5x::LockPulse() {
  Ep3->PinLow(ProgPin);
  Ep3->Pause50us();
  Ep3->PinHigh(ProgPin);
  UsbFlush();
}

// Only Verify raises SocketVppPin; Blank leaves it alone. The result is true when CheckCurrent
// returns nonzero.
bool TPhi89c5x::ReadSetup(bool forVerify) {
  EnterProgramMode();
  Ep3->SetBusMode(7);
  Ep3->SetPinControl(14, 0);
  SetModePins(ReadCode);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(P27);
  Ep3->PinLow(P33);
  if (forVerify) Ep3->PinHigh(SocketVppPin);
  UsbFlush();
  return Ep3->CheckCurrent() != 0;
}

// Any nonzero current check lets the read go on; bus mode 7 is set just before ReadBlocks takes
// over.
void TPhi89c5x::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Read...");
  EnterProgramMode();
  SetModePins(ReadCode);
  Ep3->PinHigh(SocketVppPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(P27);
  Ep3->PinLow(P33);
  UsbFlush();
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(7);
  ReadBlocks();
}

// VPP is selected before the current check, so the check runs with the programming supply on.
void TPhi89c5x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Erase...");
  EnterProgramMode();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetAddress(0);
  // Three passes, each one setting ChipErase and giving one ErasePulse, flushed so the per-pass
  // message and pulse go out in step.
  for (int pass = 0; pass < 3; ++pass) {
    SetMessage(QString::asprintf(EraseStepText, pass));
    SetModePins(ChipErase);
    ErasePulse();
    UsbFlush();
  }
  SuppliesOff();
  op.Done("OK");
}

// Returns before anything is programmed when no buffer window is open or the signature does not
// match. Bus mode 15 drives the data port for ProgramByte.
void TPhi89c5x::WriteClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  if (!NeedBufferWindow() || !CheckSignature()) return;
  SetMessage("Programing...");
  EnterProgramMode();
  Ep3->SetBusMode(15);
  SetModePins(ProgramCode);
  UsbFlush();
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SuppliesOff();
  op.Done("OK");
}

// The signature is read from offsets 0, 1 and 2 of its block, in that order.
void TPhi89c5x::IDClick() { SignatureBlockSequence({0, 1, 2}); }

// The bit number from ForTickedSecurityBits becomes the address, and each ticked bit gets its own
// mode set-up and 50 us LockPulse.
void TPhi89c5x::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Security...");
  EnterProgramMode();
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  ForTickedSecurityBits([this](int bit) {
    SetModePins(ProgramSecurityBit);
    SetAddress(bit);
    LockPulse();
  });
  SuppliesOff();
  op.Done("OK");
}

void TPhi89c5x::ConfigClick() { ConfigSequence(); }

// One ErasePulse in Initialise mode at address 0, with VPP selected and the current checked first.
void TPhi89c5x::InitClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("初始化...");
  EnterProgramMode();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetAddress(0);
  SetModePins(Initialise);
  ErasePulse();
  SuppliesOff();
  op.Done("OK");
}

// Fills the three fields of ReadBackText from the reply.
void TPhi89c5x::Button2Click() { ReadBackSequence(ReadBackText); }

// The order here is the order of a run: initialise, erase, blank, write, config, verify, security.
RunTable TPhi89c5x::RunItems() {
  return PhiRun({{initial, [this] { InitClick(); }},
                 {CheckEra, [this] { EraseClick(); }},
                 {CheckBla, [this] { BlankClick(); }},
                 {CheckWri, [this] { WriteClick(); }},
                 {CheckCon, [this] { ConfigClick(); }},
                 {CheckVer, [this] { VerifyClick(); }},
                 {CheckSec, [this] { SecrityClick(); }}});
}

// Each added entry gives the format's name, its text and one "i" per conversion: one for
// EraseStepText and three for ReadBackText.
std::vector<FormatText> TPhi89c5x::FormatTexts() const {
  std::vector<FormatText> texts = TPhi89Frame::FormatTexts();
  texts.push_back({"EraseStepText", EraseStepText, "i"});
  texts.push_back({"ReadBackText", ReadBackText, "iii"});
  return texts;
}
