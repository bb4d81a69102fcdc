/*
 * Drives the IS89C51A/52A and the 3.3 V LV parts through a command latch. A command byte is taken
 * in with CommandPin high and a LatchPin pulse, and data then moves by PROG pulses or the frame's
 * block walks. Every handler except the ID read first passes GuardChip. GuardChip checks contact,
 * reads the signature through SignateClick, accepts only D5h 52h, and sets VPP from the third
 * byte. Lock bits come from three checkboxes in place of the radio group, and the Speed box sets
 * how long each program pulse lasts.
 */
#include "families/mcs51/Is89c52a.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

TIS89c52ax* IS89c52ax = nullptr;

BURNIX_FAMILY_WINDOW("IS89C52", TIS89c52ax)

namespace {

namespace is89c52a {
// The fields are name, last address, the two pin-mask words used by ContactMask, and VCC in mV.
// For example, IS89C52A ends at 0x1FFF (8 KB) and runs at 5000 mV.
const std::array<TIS89c52ax::IsRow, 5> kRows = {{
    {"Exit", 0, 0, 0, 0},
    {"IS89C51A", 0x0FFF, 0xFFFFFFFF, 0xFF, 5000},
    {"IS89C52A", 0x1FFF, 0xFFFFFFFF, 0xFF, 5000},
    {"IS89LV51A 3.3v", 0x0FFF, 0xFFFFFFFF, 0xFF, 3300},
    {"IS89LV52A 3.3v", 0x1FFF, 0xFFFFFFFF, 0xFF, 3300},
}};
}  // namespace is89c52a

// The design of the 40-pin socket goes in first whatever the package.
const char* const kFirstBitstream = "p51dip40.bit";
const char* const kTypeErrorText = "Type error!";
const char* const SignatureShownText = "ID = %02x,%02x,%02x";  // bytes at 30h, 31h, 32h

}  // namespace

TIS89c52ax::TIS89c52ax(QWidget* parent) : TMcs51Frame(parent) {
  IS89c52ax = this;
  setWindowTitle("IS89c52ax");
  Dip40.bitstream = "p51dip40.bit";
  Plcc44.bitstream = "p51plcc44.bit";
  AddressPins = {21, 22, 23, 24, 25};
  NotConnectedText = "No find VELA programmer!";
  Texts.blankError = "Blank error!";
  Texts.verifyError = "Error!!!";
  Erase->setEnabled(true);
  Write->setText("Program");
  CheckBox3->setText("Program");
  CancelBtn->show();
  Signate = ID;
  Signate->setText("ID");
  RadioGroup1->hide();
  // The three LB boxes replace the hidden radio group, and SecrityClick reads them directly.
  SecurityGroup = new QGroupBox("Security(Cheokd=0)", this);
  auto* layout = new QVBoxLayout(SecurityGroup);
  LB1 = new QCheckBox("LB1", SecurityGroup);
  LB2 = new QCheckBox("LB2", SecurityGroup);
  LB3 = new QCheckBox("LB3", SecurityGroup);
  for (QCheckBox* box : {LB1, LB2, LB3}) layout->addWidget(box);
  AddOptionGroup(SecurityGroup);
  Speed = new QComboBox(this);
  Speed->addItems({"Quick", "Slow"});
  Speed->setCurrentIndex(0);
  AddOptionGroup(Speed);
  InitDeviceTable();
}

TIS89c52ax::~TIS89c52ax() {
  if (IS89c52ax == this) IS89c52ax = nullptr;
}

void TIS89c52ax::InitDeviceTable() { Rows.Fill(is89c52a::kRows); }

std::uint64_t TIS89c52ax::ContactMask() const { return PinMask(ChosenRow().PinMaskLo, ChosenRow().PinMaskHi); }

// Accepts every row, after loading the 40-pin design.
bool TIS89c52ax::AdaptRow() {
  LoadBitstream(kFirstBitstream);
  return true;
}

QString TIS89c52ax::DeviceLabel() const { return QString::fromUtf8(ChosenRow().Name); }

// VCC comes from the chosen row. VPP starts at 0, and GuardChip raises it to 12 V only when the
// third signature byte is AAh.
void TIS89c52ax::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(ChosenRow().VccLevel);
  Ep3->SetVpp(0);
}

// Every handler calls this first. RST, PROG, EA and pins 16 and 17 go high and PSEN low, then
// after 10 ms the latch idles high and CommandPin goes low.
void TIS89c52ax::EnterProgramMode() {
  Ep3->SelectVccPin(0);
  SetBusWithXtal(15);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SelectVppPin(0);
  Ep3->PinHigh(RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(EaVppPin);
  Ep3->PinHigh(16);
  Ep3->PinHigh(17);
  Ep3->Pause10ms();
  Ep3->PinHigh(LatchPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(CommandPin);
  // VCC last: the chip wakes with its pins already set.
  Ep3->SelectVccPin(SocketVccPin);
  UsbFlush();
}

// With read true, CommandPin drops back and the bus is set to mode 7 at address 0, ready for
// reading. A write leaves CommandPin high for the data that follows.
void TIS89c52ax::LatchCommand(std::uint8_t command, bool read) {
  Ep3->PinHigh(CommandPin);
  UsbPut2(Mcs51Bits::DataOut, command);
  Ep3->PinLow(LatchPin);
  Ep3->PinHigh(LatchPin);
  if (!read) return;
  Ep3->PinLow(CommandPin);
  Ep3->SetBusMode(7);
  SetAddress(0);
}

// Each byte carries its own latched program command. PROG is then held low for 300 us, or 500 us
// when Speed shows "Slow".
void TIS89c52ax::ProgramByte(std::uint8_t data) {
  LatchCommand(ProgramCommand, false);
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  const int waits = Speed->currentText() == "Slow" ? 5 : 3;
  for (int i = 0; i < waits; ++i) Ep3->Pause100us();
  Ep3->PinHigh(ProgPin);
}

// The lock command is latched, then the Confirm byte goes out with a 1 ms PROG pulse.
void TIS89c52ax::ProgramLockBit(std::uint8_t command) {
  UsbPut2(Mcs51Bits::DataOut, command);
  Ep3->PinLow(LatchPin);
  Ep3->PinHigh(LatchPin);
  UsbPut2(Mcs51Bits::DataOut, Confirm);
  Ep3->PinLow(ProgPin);
  Ep3->Pause1ms();
  Ep3->PinHigh(ProgPin);
}

int TIS89c52ax::GuardChip() {
  if (!ContactCheck()) return 0;
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->LegacyCheck(19, 18);
  SignateClick();
  // For example, signature D5,52,AA gives 12 V and D5,52,00 gives 0 V. Any other first pair, or a
  // failed read, sets OpAbort and returns 0.
  if (signatureRead_ && ExpectedIdBytes[0] == 0xD5 && ExpectedIdBytes[1] == 0x52) {
    Ep3->SetVpp(ExpectedIdBytes[2] == 0xAA ? 12000 : 0);
    return 1;
  }
  // Not the part: the operation and Run end here, with nothing to answer.
  if (signatureRead_) platform::ShowBox(kTypeErrorText);
  OpAbort = 1;
  return 0;
}

// ExpectedIdBytes is filled from reply bytes 30h to 32h. signatureRead_ becomes true only after a
// full read, so every early return leaves it false.
void TIS89c52ax::SignateClick() {
  Operation op(*this);
  signatureRead_ = false;
  if (!op) return;
  SetMessage("Read ID...");
  EnterProgramMode();
  LatchCommand(SignatureCommand, true);
  if (!ReadChip256(UsbReply)) return;
  Ep3->SelectVccPin(0);
  for (int i = 0; i < 3; ++i) ExpectedIdBytes[i] = UsbReply[0x30 + i];
  signatureRead_ = true;
  SetMessage(QString::asprintf(SignatureShownText, ExpectedIdBytes[0], ExpectedIdBytes[1], ExpectedIdBytes[2]));
}

void TIS89c52ax::ReadRom() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Read...");
  EnterProgramMode();
  LatchCommand(ReadCommand, true);
  ReadBlocks();
}

void TIS89c52ax::EraseClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  EnterProgramMode();
  SetMessage("Erase...");
  // The erase command is followed by VPP and Confirm with PROG low for 300 ms. After 1 ms VPP is
  // removed and AfterEraseCommand is latched, and the chip is returned to the read state at
  // address 0.
  LatchCommand(EraseCommand, false);
  Ep3->SelectVppPin(SocketVppPin);
  UsbPut2(Mcs51Bits::DataOut, Confirm);
  Ep3->PinLow(ProgPin);
  for (int i = 0; i < 3; ++i) Ep3->Pause100ms();
  Ep3->PinHigh(ProgPin);
  Ep3->Pause1ms();
  Ep3->SelectVppPin(0);
  UsbPut2(Mcs51Bits::DataOut, AfterEraseCommand);
  Ep3->PinLow(LatchPin);
  Ep3->PinHigh(LatchPin);
  Ep3->PinLow(CommandPin);
  Ep3->SetBusMode(7);
  SetAddress(0);
  SuppliesOff();
  SetMessage("OK");
}

void TIS89c52ax::BlankClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Blank...");
  EnterProgramMode();
  LatchCommand(ReadCommand, true);
  if (!BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
}

void TIS89c52ax::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !GuardChip()) return;
  EnterProgramMode();
  SetMessage("Verify...");
  EnterProgramMode();
  LatchCommand(ReadCommand, true);
  if (!VerifyBlocks()) return;
  WalkPassed(Texts.verifyDone);
}

void TIS89c52ax::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !GuardChip()) return;
  SetMessage("Programing...");
  EnterProgramMode();
  SetAddress(0);
  Ep3->PinHigh(SocketVppPin);
  Ep3->PinHigh(CommandPin);
  Ep3->SelectVppPin(SocketVppPin);
  // A failed current check ends the write before ProgramWholeBlocks sends any byte.
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SuppliesOff();
  SetMessage("OK");
}

void TIS89c52ax::SecrityClick() {
  Operation op(*this);
  // The guard sets the programming voltage the chip's signature asks for:
  // lock bits are never programmed at whatever level was left.
  if (!op || !GuardChip()) return;
  SetMessage("Security...");
  EnterProgramMode();
  Ep3->SelectVppPin(SocketVppPin);
  Ep3->PinHigh(CommandPin);
  // Each ticked box sends its LockCommands entry through ProgramLockBit; for example, LB1 and LB3
  // ticked send entries 0 and 2. With none ticked, only the power steps run.
  const QCheckBox* boxes[] = {LB1, LB2, LB3};
  for (int i = 0; i < 3; ++i)
    if (boxes[i]->isChecked()) ProgramLockBit(LockCommands[i]);
  SuppliesOff();
  SetMessage("OK");
}

// Adds the ID format, with three integer arguments, to the frame's list.
std::vector<FormatText> TIS89c52ax::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  texts.push_back({"SignatureShownText", SignatureShownText, "iii"});
  return texts;
}

RunTable TIS89c52ax::RunItems() {
  RunTable table = TMcs51Frame::RunItems();
  // A Run is gated on GuardChip, so a failed contact check or a wrong signature stops it before
  // its steps.
  table.beforeRun = [this] { return GuardChip() != 0; };
  return table;
}
