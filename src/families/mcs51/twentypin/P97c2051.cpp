/*
 * Drives the 97C1051/97C2051 window. An RST pulse with P3.0 high resets the chip's address to 0,
 * and toggling pin 12 steps it, tracked by StepCounter. A byte is written with 25 pulses of 50 us
 * on pin 16 at 12.5 V VPP. Blank and Program first compare the signature and ask before going on.
 * Security programs both lock bits, then reads and drops 129 read steps. Run chains Blank,
 * Program, Verify and Security in one pass, with no repeat.
 */
#include "families/mcs51/twentypin/P97c2051.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <array>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP97c205x* P97c205x = nullptr;

BURNIX_FAMILY_WINDOW("P97C2051", TP97c205x)

namespace {

using Row = TMcs51Frame::DeviceRow;
// Rows end at 0x03FF and 0x07FF, so Program writes 1024 or 2048 bytes.
const std::array<Row, 3> kRows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1: 97C1051 (1k)", {0, 0, 0}, 0x03FF, 1},
    {"2: 97C2051 (2k)", {0, 0, 0}, 0x07FF, 1},
}};

namespace p97c2051 {
const char* const SignatureText = "%02x,%02x";
}  // namespace p97c2051

// Filled with the two bytes read, then the two expected.
const char* const CompareText = "R=(%02x,%02x)  S=(%02x,%02x)";  // read, then expected
const char* const NoBufferVerifyText = "必须打开文件才能执行操作！";
// Read steps that close Security.
constexpr int kSecurityReadSteps = 129;

}  // namespace

TP97c205x::TP97c205x(QWidget* parent) : TMcs51TwentyPin(parent) {
  P97c205x = this;
  setWindowTitle("P97c205x");
  NotConnectedText = QString::fromUtf8("Comunication failured!");
  ID->setText(QString());
  ID->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
  CancelBtn->show();
  Erase->hide();
  Write->setText("Program");
  GroupBox1->setTitle("Run Item");
  CheckBox1->setText("Blank");
  CheckBox2->setText("Program");
  CheckBox3->setText("Verify");
  CheckBox4->setText("Security");
  // Unticked and hidden; RunItems lists only CheckBox1 to CheckBox4.
  CheckBox5->setChecked(false);
  CheckBox5->hide();
  RadioGroup1->hide();
  Texts.readDone = "OK!";
  Texts.runDone = "All right";
  InitDeviceTable();
}

TP97c205x::~TP97c205x() {
  if (P97c205x == this) P97c205x = nullptr;
}

void TP97c205x::InitDeviceTable() { Devices.Fill(kRows); }

void TP97c205x::StartLevels() {
  // The commands need the base design and a supply level of their own; the
  // window's start gives both rather than take what another window left.
  ReadBusMode = 9;
  Ep3->SetVcc(5000);
}

void TP97c205x::EnterProgramMode() {
  // The counter restarts at 0 together with the chip's address, so NextAddress's toggling begins
  // again from the even state.
  StepCounter = 0;
  Ep3->SetBusMode(15);
  // The latches record 0xFF; the ports are driven low and then high.
  for (int port = 1; port <= 3; ++port) PortLatch[port] = 0xFF;
  for (int port = 1; port <= 3; ++port) Ep3->WritePort(port, 0);
  for (int port = 1; port <= 3; ++port) Ep3->WritePort(port, 0xFF);
  Ep3->SelectGndPin(GndPin);
  // The VCC pin is released and selected again, so the chip starts from power-off.
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(VccPin);
  Ep3->SelectClockPin(Xtal1Pin);
  Ep3->SetVpp(12500);
  // A RST pulse with P3.0 high puts the chip's address at 0.
  Ep3->PinHigh(12);
  Ep3->PinLow(RstVppPin);
  Ep3->Pause10ms();
  Ep3->PinHigh(RstVppPin);
  Ep3->PinLow(12);
  Ep3->Pause10ms();
  UsbFlush();
}

void TP97c205x::NextAddress() {
  // An even count drives pin 12 high and an odd count drives it low, so each call flips it. The
  // count wraps at 256, which keeps that alternation: 255 drives low, then 0 drives high.
  SetPin(StepCounter % 2 == 0 ? 1 : 0, 12);
  StepCounter = (StepCounter + 1) & 0xFF;
}

void TP97c205x::ReadSetUp() {
  Ep3->SetBusMode(ReadBusMode);
  DrivePins(0, {17, 18});
  DrivePins(1, {19, 21});
}

void TP97c205x::ReadStep(int) {
  UsbPut1(BaseBits::ReadStep);
  NextAddress();
}

void TP97c205x::ProgramByte(std::uint8_t data) {
  UsbPut2(BaseBits::BusByte, data);
  // 25 pulses of 50 us each, about 1.25 ms of low time per byte.
  for (int i = 0; i < 25; ++i) {
    Ep3->PinLow(16);
    Ep3->Pause50us();
    Ep3->PinHigh(16);
  }
}

bool TP97c205x::ReadSignature() {
  EnterProgramMode();
  Ep3->SetBusMode(ReadBusMode);
  // All four control pins low select the signature rather than the code.
  DrivePins(0, {17, 18, 19, 21});
  UsbPut1(BaseBits::ReadStep);
  NextAddress();
  UsbPut1(BaseBits::ReadStep);
  if (!ReadReply()) return false;
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  SetMessage(QString::asprintf(p97c2051::SignatureText, ReadIdBytes[0], ReadIdBytes[1]));
  Ep3->SelectVccPin(0);
  return true;
}

void TP97c205x::IDClick() {
  Operation op(*this);
  if (op) ReadSignature();
}

int TP97c205x::CheckSignature() {
  if (!ReadSignature()) return 0;
  SetMessage(QString::asprintf(CompareText, ReadIdBytes[0], ReadIdBytes[1], ExpectedIdBytes[0], ExpectedIdBytes[1]));
  // An expected first byte of 0 means no signature is checked.
  if (ExpectedIdBytes[0] == 0) return 1;
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return 1;
  // A first byte of 0xFF is taken as an empty socket; anything else that does not match is a wrong
  // type.
  if (Confirmed(ReadIdBytes[0] == 0xFF ? "No device placed!\nContinue?" : "Type error!\nContinue?")) return 1;
  // A refusal: the operation ends, and so does a Run pass, with no chip counted.
  Refuse();
  return 0;
}

void TP97c205x::ReadRom() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Read...");
  EnterProgramMode();
  Ep3->SetBusMode(9);
  if (!Ep3->CheckCurrent()) return;
  DrivePins(0, {17, 18});
  DrivePins(1, {19, 21});
  UsbFlush();
  ReadBlocks();
}

void TP97c205x::BlankClick() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  EnterProgramMode();
  ReadSetUp();
  if (!Ep3->CheckCurrent()) return;
  OpAbort = 0;
  if (!BlankBlocks()) return;
  SetMessage(Texts.blankDone);
  // On success the progress bar is set to the row's end.
  ShowProgress(RowLastAddress());
}

void TP97c205x::VerifyClick() {
  Operation op(*this);
  // With no buffer window open, the custom message is shown instead of the default.
  if (!op || !NeedBufferWindow(NoBufferVerifyText)) return;
  SetMessage("Verify...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  ReadSetUp();
  UsbFlush();
  if (VerifyBlocks()) WalkPassed(Texts.verifyDone);
}

void TP97c205x::WriteClick() {
  Operation op(*this);
  if (!op || !CheckSignature() || !NeedBufferWindow()) return;
  SetMessage("Programing...");
  EnterProgramMode();
  Ep3->PinLow(17);
  DrivePins(1, {18, 19, 21});
  Ep3->SetVpp(12500);
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  const int last = RowLastAddress();
  for (int i = 0; i <= last; ++i) {
    ProgramByte(DataBuffer[i]);
    NextAddress();
    // Progress and a flush every 256 bytes. Both rows end on an address whose low byte is 0xFF, so
    // the last byte is always flushed here: 4 flushes for 1 KB, 8 for 2 KB.
    if ((i & 0xFF) == 0xFF) {
      ShowProgress(i);
      UsbFlush();
    }
  }
  // VPP comes off before Done reports the result.
  Ep3->SelectVppPin(0);
  op.Done("OK");
  if (op.WriteFailed()) return;
  OpAbort = 0;
  ShowProgress(last);
  SuppliesOff();
}

void TP97c205x::ProgramLockBit(int lockBit) {
  EnterProgramMode();
  Ep3->SetBusMode(15);
  // Lock bit 1 leaves port 2 at 0xFF; lock bit 2 clears bits 2 and 3, giving 0xF3.
  PortLatch[2] = lockBit == 1 ? 0xFF : 0xF3;
  Ep3->WritePort(3, PortLatch[3]);
  Ep3->WritePort(2, PortLatch[2]);
  VppOn();
  Ep3->WritePort(1, PortLatch[1]);
  // 25 pulses on pin 16, with no pause between them.
  for (int i = 0; i < 25; ++i) {
    Ep3->PinLow(16);
    Ep3->PinHigh(16);
  }
  Ep3->SelectVppPin(0);
  Ep3->SetBusMode(ReadBusMode);
}

void TP97c205x::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  // Always both lock bits; this window has no radio choice.
  ProgramLockBit(1);
  ProgramLockBit(2);
  EnterProgramMode();
  ReadSetUp();
  // The closing read steps are fetched, a reply at a time, and dropped: left
  // in the programmer they would open the next operation's first reply.
  if (!DiscardReadSteps(kSecurityReadSteps, [] { UsbPut1(BaseBits::ReadStep); })) return;
  op.Done(QString::fromUtf8("加密成功!"));
  Ep3->SelectVccPin(0);
}

RunTable TP97c205x::RunItems() {
  RunTable table;
  table.steps = {{CheckBox1, [this] { BlankClick(); }},
                 {CheckBox2, [this] { WriteClick(); }},
                 {CheckBox3, [this] { VerifyClick(); }},
                 {CheckBox4, [this] { SecrityClick(); }}};
  // One pass: no opener, no repeat, and the buffer window is needed only when Program is ticked.
  table.opener = PassOpener::None;
  table.repeat = false;
  table.needsBufferWindow = CheckBox2;
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}

std::vector<FormatText> TP97c205x::FormatTexts() const {
  auto texts = TMcs51TwentyPin::FormatTexts();
  texts.push_back({"SignatureText", p97c2051::SignatureText, "ii"});
  texts.push_back({"CompareText", CompareText, "iiii"});
  return texts;
}
