/*
 * Drives the P89C51RA2 to RD2 at 4.5 V. The status byte, boot vector, clock byte and security bits
 * are reached by address, 1000h apart, in the modes the header declares. EnterProgramMode selects
 * VPP itself, so every power-up includes it. ID and Read CFG read one byte per address through
 * ReadFirstByteAt and stop at the first failure. ConfigClick takes the two control bytes from the
 * frame, erases the control area and writes status, vector and, when ticked, the clock byte. The
 * security boxes are built into the control group here rather than in a group of their own.
 */
#include "families/mcs51/phi89/Phi89c51rx2xx.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TPhi89c51rx2xx1* Phi89c51rx2xx1 = nullptr;

BURNIX_FAMILY_WINDOW("P89C51RX2XX", TPhi89c51rx2xx1)

namespace {


// Three fields: the signature bytes read at 5000h, 6000h and 4000h.
const char* const MfgText = "MFG = %02x,%02x,%02x";

namespace phi89c51rx2xx {
// The fields are in Button2Click's read order: StatusAt, VectorAt, ClockAt and SecurityAt.
const char* const ReadBackText = "Status=%02x,Vect=%02x,Config=%02x,Lock=%02x";
}  // namespace phi89c51rx2xx

}  // namespace

TPhi89c51rx2xx1::TPhi89c51rx2xx1(QWidget* parent) : TPhi89Frame(parent) {
  Phi89c51rx2xx1 = this;
  StartVppMv = 4500;
  // These replace the frame's message and question texts for this window.
  NotConnectedText = QString::fromUtf8("通讯失败!");
  Texts.blankError = "Error!";
  Texts.verifyError = "%04x:Error at (file=%02x,device=%02x)";
  Texts.runDone = "Achieved";
  ProtectedQuestion = "Protected!,Continue?";
  WrongChipQuestion = "Typr Error!\nContinue?";
  Write->setText("Programe");
  CheckWri->setText("Programe");
  GroupBox1->setTitle("Run item");
  CheckCon = AddRunBox("Config", true);
  BuildControlGroup("12/6 Clk", "Read con", false);
  GroupBox3->setTitle("Config");
  // The security bits sit in the control group here, their button beside it.
  auto* grid = static_cast<QGridLayout*>(GroupBox3->layout());
  QCheckBox** bits[] = {&CheckBox1, &CheckBox2, &CheckBox3};
  const char* captions[] = {"No write again", "No read", "No ext code"};
  // The boxes are stored through pointers to the frame's CheckBox1 to CheckBox3 members, so code
  // reading those members sees these boxes. Each box starts ticked and takes a new bottom row
  // spanning two columns.
  for (int i = 0; i < 3; ++i) {
    *bits[i] = new QCheckBox(captions[i], GroupBox3);
    (*bits[i])->setChecked(true);
    grid->addWidget(*bits[i], grid->rowCount(), 0, 1, 2);
  }
  // The Secrity button moves into the option group, beside the control group that now holds the
  // bits.
  AddOptionGroup(Secrity);
  InitDeviceTable();
}

TPhi89c51rx2xx1::~TPhi89c51rx2xx1() {
  if (Phi89c51rx2xx1 == this) Phi89c51rx2xx1 = nullptr;
}

void TPhi89c51rx2xx1::InitDeviceTable() { FillRx2Rows(); }

// After VPP is selected, PSEN is held high for 100 us and then taken low, and the whole set-up is
// flushed at once.
void TPhi89c51rx2xx1::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetBusMode(7);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(XtalPin, 1);
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(SocketVccPin);
  SetAddress(0);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(P33);
  Ep3->PinLow(P27);
  Ep3->PinHigh(P36);
  SetModePins(ReadCode);
  Ep3->PinHigh(PsenPin);
  Ep3->PinHigh(RstPin);
  Ep3->PinHigh(EaVppPin);
  Ep3->SelectVppPin(SocketVppPin);
  Ep3->Pause100us();
  Ep3->PinLow(PsenPin);
  UsbFlush();
}

int TPhi89c51rx2xx1::GuardChip() {
  EnterProgramMode();
  Ep3->SelectVccPin(SocketVccPin);
  return XtalCheck();
}

// P3.3 is taken low around the 100 us PROG pulse and raised again afterwards.
void TPhi89c51rx2xx1::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(P33);
  Ep3->PinLow(ProgPin);
  Ep3->Pause100us();
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(P33);
}

bool TPhi89c51rx2xx1::ReadSetup(bool forVerify) {
  EnterProgramMode();
  if (!forVerify) Ep3->SetPinControl(14, 0);
  SetModePins(ReadCode);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(P27);
  Ep3->PinLow(P33);
  return Ep3->CheckCurrent() != 0;
}

// Read, Blank, Verify and ID end with VPP off as well as VCC: the operation
// takes both off on its way out.
void TPhi89c51rx2xx1::ReadRom() {
  // The current is checked right after power-up; P2.7 and P3.3 are lowered just before ReadBlocks.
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
  ReadBlocks();
}

// A single frame ErasePulse in ChipErase mode at address 0 follows the current check.
void TPhi89c51rx2xx1::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Erase...");
  EnterProgramMode();
  SetAddress(0);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetModePins(ChipErase);
  ErasePulse();
  SuppliesOff();
  op.Done("END");
}

// Here P3.3 is high while programming, unlike the sibling windows. Pin 18 control is set again
// after bus mode 15, and the queue is flushed both before and after the blocks.
void TPhi89c51rx2xx1::WriteClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  // Like its siblings: nothing is programmed from a buffer no file window shows.
  if (!NeedBufferWindow() || !CheckSignature()) return;
  SetMessage("Programming...");
  EnterProgramMode();
  Ep3->PinHigh(P27);
  Ep3->PinHigh(P33);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetModePins(ProgramCode);
  Ep3->SetBusMode(15);
  Ep3->SetPinControl(18, 1);
  UsbFlush();
  ProgramWholeBlocks();
  UsbFlush();
  SuppliesOff();
  op.Done("OK");
}

// Each pass reads one byte at SignatureAt[i] into ReadIdBytes[i], and the first failed read ends
// ID without showing a result.
void TPhi89c51rx2xx1::IDClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  EnterProgramMode();
  SetModePins(ReadSignatureAndControl);
  Ep3->PinLow(P33);
  Ep3->PinLow(P27);
  for (int i = 0; i < 3; ++i)
    if (!ReadFirstByteAt(SignatureAt[i], ReadIdBytes[i])) return;
  EndSignatureRead(MfgText);
}

// Addresses run from SecurityAt in 1000h steps. Example: bit 2 gives 0x3000 + 2 × 0x1000 = 0x5000,
// where 0xFF is programmed.
void TPhi89c51rx2xx1::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Security...");
  EnterProgramMode();
  Ep3->SelectVppPin(SocketVppPin);
  Ep3->PinHigh(P27);
  Ep3->PinHigh(P33);
  SetModePins(ProgramControl);
  ForTickedSecurityBits([this](int bit) {
    SetAddress(SecurityAt + bit * 0x1000);
    ProgramByte(0xFF);
  });
  SuppliesOff();
  op.Done("OK");
}

// TakeControlBytes runs before ContactCheck, so bad input stops the action before the chip is
// touched. EraseControl and one ErasePulse clear the area first. Then status goes to 0000h and the
// vector to 1000h, and 0xFF goes to 2000h only when CheckBox4 is ticked.
void TPhi89c51rx2xx1::ConfigClick() {
  Operation op(*this);
  std::uint8_t status = 0, vector = 0;
  if (!op || !TakeControlBytes(status, vector) || !ContactCheck()) return;
  GuardChip();
  SetMessage("Config...");
  EnterProgramMode();
  Ep3->SetBusMode(15);
  Ep3->SetPinControl(18, 1);
  Ep3->SelectVppPin(SocketVppPin);
  Ep3->PinHigh(P27);
  Ep3->PinHigh(P33);
  SetModePins(EraseControl);
  ErasePulse();
  SetModePins(ProgramControl);
  SetAddress(StatusAt);
  ProgramByte(status);
  SetAddress(VectorAt);
  ProgramByte(vector);
  UsbFlush();
  if (CheckBox4->isChecked()) {
    SetAddress(ClockAt);
    ProgramByte(0xFF);
  }
  SuppliesOff();
  op.Done("OK");
}

// This path skips GuardChip. The four reads follow the order of the "at" array, and the message
// shows them as status, vector, clock and security.
void TPhi89c51rx2xx1::Button2Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  SetModePins(ReadSignatureAndControl);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(P27);
  Ep3->PinLow(P33);
  std::uint8_t bytes[4] = {};
  const int at[4] = {StatusAt, VectorAt, ClockAt, SecurityAt};
  for (int i = 0; i < 4; ++i)
    if (!ReadFirstByteAt(at[i], bytes[i])) return;
  SuppliesOff();
  SetMessage(QString::asprintf(phi89c51rx2xx::ReadBackText, bytes[0], bytes[1], bytes[2], bytes[3]));
}

// Unlike the other 4.5 V windows, no beforeRun check is set here.
RunTable TPhi89c51rx2xx1::RunItems() {
  return PhiRun({{CheckEra, [this] { EraseClick(); }},
                 {CheckBla, [this] { BlankClick(); }},
                 {CheckWri, [this] { WriteClick(); }},
                 {CheckCon, [this] { ConfigClick(); }},
                 {CheckVer, [this] { VerifyClick(); }},
                 {CheckSec, [this] { SecrityClick(); }}});
}

std::vector<FormatText> TPhi89c51rx2xx1::FormatTexts() const {
  std::vector<FormatText> texts = TPhi89Frame::FormatTexts();
  texts.push_back({"MfgText", MfgText, "iii"});
  texts.push_back({"ReadBackText", phi89c51rx2xx::ReadBackText, "iiii"});
  return texts;
}
