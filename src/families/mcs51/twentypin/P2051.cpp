/*
 * Drives the 20-pin AT89Cx051 window. Each operation powers up through EnterProgramMode, where RST
 * rising puts the chip's address at 0, and each XTAL1 pulse then steps it by one. Reads queue a
 * read step and a pulse per byte. Program sends the byte, holds pin 16 low for 100 us, waits 2 ms
 * and steps. Erase holds pin 16 low for 30 ms with VPP on. Security programs lock bit 1, and lock
 * bit 2 when the second item is chosen, each in its own power-up.
 */
#include "families/mcs51/twentypin/P2051.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP2051x* P2051x = nullptr;

BURNIX_FAMILY_WINDOW("P2051", TP2051x)

namespace {

const char* const SignatureText = "%02x,%02x";  // the bytes at 000h and 001h

}  // namespace

TP2051x::TP2051x(QWidget* parent) : TMcs51TwentyPin(parent) {
  P2051x = this;
  setWindowTitle("P205x");
  NotConnectedText = QString::fromUtf8("Comunication failured!");
  Write->setText("Program");
  CheckBox4->setText("Vrtify");
  GroupBox1->setTitle("Run Item");
  // Item 1, "2:Security", is chosen at start; SecrityClick reads it to add lock bit 2.
  ReplaceRadioGroup1("Sec Mode", {"1:No Write", "2:Security"}, 1);
  Texts.runDone = "Achieved!";
  InitDeviceTable();
}

TP2051x::~TP2051x() {
  if (P2051x == this) P2051x = nullptr;
}

void TP2051x::InitDeviceTable() { Fill89cx051Rows(); }

// Only sets the levels; the VCC pin is selected later, in EnterProgramMode.
void TP2051x::StartLevels() {
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12000);
}

bool TP2051x::CheckSocket() { return ContactCheck(); }

int TP2051x::EnterProgramMode() {
  // Returns 0 on a failed contact check, so every caller's !EnterProgramMode() ends the handler.
  if (!CheckSocket()) return 0;
  Ep3->SetBusMode(15);
  Ep3->SelectClockPin(0);
  Ep3->SetBusMode(9);
  Ep3->SetPinControl(14, 1);
  Ep3->SetPinControl(15, 0);
  // RST and XTAL1 are held low while VCC comes on and during the 10 ms settle, so the RST rise
  // that follows starts the count from 0.
  Ep3->PinLow(RstVppPin);
  Ep3->PinLow(Xtal1Pin);
  Ep3->PinHigh(16);
  UsbFlush();
  Ep3->SelectVccPin(VccPin);
  Ep3->Pause10ms();
  // RST rising puts the chip's address counter at 0.
  Ep3->PinHigh(RstVppPin);
  Ep3->PinHigh(16);
  UsbFlush();
  return 1;
}

void TP2051x::ReadSetUp() {
  Ep3->SetBusMode(9);
  DrivePins(0, {17, 18});
  DrivePins(1, {19, 21});
}

// The address is ignored: the chip advances on the XTAL1 pulse, so bytes must be read in order
// from 0.
void TP2051x::ReadStep(int) {
  UsbPut1(BaseBits::ReadStep);
  PulseXtal1();
}

void TP2051x::ReadRom() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Read...");
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  ReadSetUp();
  ReadBlocks();
}

void TP2051x::BlankClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Blank...");
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  ReadSetUp();
  UsbFlush();
  OpAbort = 0;
  if (BlankBlocks()) WalkPassed(Texts.blankDone);
}

void TP2051x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Verify...");
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  ReadSetUp();
  UsbFlush();
  OpAbort = 0;
  if (VerifyBlocks()) WalkPassed(Texts.verifyDone);
}

// A 100 us low pulse on P3.2 writes the byte, then 2 ms of waiting. Only after that does the XTAL1
// pulse move to the next address.
void TP2051x::ProgramByte(std::uint8_t data) {
  UsbPut2(BaseBits::BusByte, data);
  Ep3->PinLow(16);
  Ep3->Pause100us();
  Ep3->PinHigh(16);
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  PulseXtal1();
}

void TP2051x::WriteClick() {
  Operation op(*this);
  // Without the buffer window there is nothing of the user's to program.
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Programing...");
  if (!EnterProgramMode()) return;
  Ep3->SetBusMode(15);
  Ep3->SetPinControl(13, 1);
  Ep3->PinHigh(16);
  Ep3->PinLow(17);
  DrivePins(1, {18, 19, 21});
  UsbFlush();
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  OpAbort = 0;
  // The loop is inclusive: with last 0x7FF, 2048 bytes are written. It flushes after each byte, so
  // the progress bar follows the chip.
  const int last = RowLastAddress();
  for (int i = 0; i <= last; ++i) {
    ProgramByte(DataBuffer[i]);
    ShowProgress(i);
    UsbFlush();
  }
  // RST/VPP drops before the supplies go off.
  Ep3->PinLow(RstVppPin);
  UsbFlush();
  SuppliesOff();
  op.Done("OK");
}

void TP2051x::EraseClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Erase...");
  if (!EnterProgramMode()) return;
  // Erase mode: P3.2 and P3.3 high, the other three control pins low.
  DrivePins(1, {16, 17});
  DrivePins(0, {18, 19, 21});
  UsbFlush();
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  Ep3->PinLow(16);
  // Three 10 ms pauses give a 30 ms erase pulse.
  for (int i = 0; i < 3; ++i) Ep3->Pause10ms();
  Ep3->PinHigh(16);
  UsbFlush();
  SuppliesOff();
  op.Done("OK");
  if (!op.WriteFailed()) OpAbort = 0;
}

bool TP2051x::ProgramLockBit(int lockBit) {
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return false;
  Ep3->SetBusMode(15);
  DrivePins(1, {16, 17, 18});
  // Pins 16 to 18 go high for both lock bits; P3.5 and P3.7 are high for lock bit 1 and low for
  // lock bit 2.
  DrivePins(lockBit == 1 ? 1 : 0, {19, 21});
  VppOn();
  Ep3->PinLow(16);
  Ep3->Pause100us();
  Ep3->PinHigh(16);
  // Waits 100 ms after the pulse before the flush and power-off.
  Ep3->Pause100ms();
  UsbFlush();
  SuppliesOff();
  return true;
}

void TP2051x::SecrityClick() {
  Operation op(*this);
  if (!op || !CheckSocket()) return;
  // A lock bit that did not run ends Security with the message of the check
  // that stopped it; lock bit 2 alone is no protection the user chose.
  if (!ProgramLockBit(1)) return;
  // ItemIndex 1 is "2:Security"; "1:No Write" programs lock bit 1 alone.
  if (RadioGroup1->ItemIndex() == 1 && !ProgramLockBit(2)) return;
  op.Done("OK");
}

void TP2051x::IDClick() {
  Operation op(*this);
  if (!op || !EnterProgramMode()) return;
  Ep3->SetBusMode(9);
  DrivePins(0, {17, 18, 19, 21});
  // The first read step fetches byte 0, the pulse moves to address 1, and the second fetches byte
  // 1; ReadReply brings both back.
  UsbPut1(BaseBits::ReadStep);
  PulseXtal1();
  UsbPut1(BaseBits::ReadStep);
  if (!ReadReply()) return;
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  // Only two signature bytes are read; the third is set to 0xFF.
  ReadIdBytes[2] = 0xFF;
  SuppliesOff();
  SetMessage(QString::asprintf(SignatureText, ReadIdBytes[0], ReadIdBytes[1]));
}

RunTable TP2051x::RunItems() {
  RunTable table = TMcs51TwentyPin::RunItems();
  // Each Run pass starts with the contact check.
  table.beforeRun = [this] { return CheckSocket(); };
  // Run needs the buffer window only when the Program item is ticked.
  table.needsBufferWindow = CheckBox3;
  return table;
}

std::vector<FormatText> TP2051x::FormatTexts() const {
  auto texts = TMcs51TwentyPin::FormatTexts();
  texts.push_back({"SignatureText", SignatureText, "ii"});
  return texts;
}
