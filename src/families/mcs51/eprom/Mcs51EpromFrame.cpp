/*
 * Implements the parts that the 8051 EPROM windows share and the byte-by-byte strobe windows built
 * on them. The base constructor hides Erase, renames the Run boxes and fixes the address and mode
 * pin lists, and BuildSecurityGroup moves CheckBox5 into a group with two new boxes.
 * CheckSignature runs the window's IDClick, compares ReadIdBytes with ExpectedIdBytes and asks the
 * user on a mismatch. The strobe frame powers up in StrobeProgramMode and reads 64 strobed samples
 * to a reply. StrobeWrite, StrobeVerify, StrobeLockBit and StrobeRunItems are fixed sequences that
 * call the subclass's ReadModePins, StrobeGuard, ProgramModeExtras, BeforeFirstBlock,
 * LockBitDataStep and LockBitPulse.
 */
#include "families/mcs51/eprom/Mcs51EpromFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TMcs51EpromFrame::TMcs51EpromFrame(QWidget* parent) : TMcs51Frame(parent) {
  Erase->hide();
  CheckBox1->setText("Blank");
  CheckBox2->setText("Programe");
  CheckBox3->setText("Verify");
  CheckBox4->setText("Security");
  // Eight entries in address order: A8..A13 on P2.0..P2.5 (pins 21..26), then A14 and A15 on P3.4
  // and P3.5 (pins 14, 15).
  AddressPins = {21, 22, 23, 24, 25, 26, 14, 15};
  // Same order as the six levels of an Mcs51Mode, so LockBit2 {1,1,0,0,1,1} drives P3.6 and P3.7
  // low and the other four pins high.
  ModePins = {P26, P27, P36, P37, P31, P33};
}

// Each caption goes to CheckBox5, CheckBox6, CheckBox7 in turn, and each box starts ticked and
// visible. CheckBox6 and CheckBox7 stay null until this runs, so a derived constructor must call
// it before anything reads them.
void TMcs51EpromFrame::BuildSecurityGroup(const char* title, std::initializer_list<const char*> captions) {
  GroupBox2 = new QGroupBox(QString::fromUtf8(title), this);
  auto* layout = new QVBoxLayout(GroupBox2);
  // CheckBox5 leaves the Run items for the security choices.
  CheckBox5->setParent(GroupBox2);
  CheckBox6 = new QCheckBox(GroupBox2);
  CheckBox7 = new QCheckBox(GroupBox2);
  QCheckBox* boxes[] = {CheckBox5, CheckBox6, CheckBox7};
  int i = 0;
  for (const char* caption : captions) {
    boxes[i]->setText(QString::fromUtf8(caption));
    boxes[i]->setChecked(true);
    boxes[i]->show();
    layout->addWidget(boxes[i++]);
  }
  AddOptionGroup(GroupBox2);
}

QString TMcs51EpromFrame::DeviceLabel() const { return QString::fromStdString(SelectedDeviceName); }

// The || short-circuits: a full 64-byte read returns true and skips FailShortRead; a short one
// returns FailShortRead's result.
bool TMcs51StrobeFrame::ReadReply64() { return UsbTryRead64(UsbReply) || FailShortRead(); }

void TMcs51StrobeFrame::ReadStrobe() {
  Ep3->PinLow(P27);
  UsbPut1(Mcs51Bits::StrobeSample);
  Ep3->PinHigh(P27);
}

void TMcs51EpromFrame::ProgPulse() {
  Ep3->PinLow(ProgPin);
  Ep3->Pause100us();
  Ep3->PinHigh(ProgPin);
}

// The data byte is queued first, then the pulse train follows; with the default of 5 pulses that
// is 500 us of PROG low per byte.
void TMcs51EpromFrame::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  for (int i = 0; i < PulsesPerByte(); ++i) ProgPulse();
}

void TMcs51EpromFrame::DrivePins(std::initializer_list<std::pair<int, int>> levels) {
  for (const auto& [pin, level] : levels) SetPin(level, pin);
}

std::vector<FormatText> TMcs51EpromFrame::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  texts.push_back({"SignatureText", SignatureText, "iiii"});
  return texts;
}

int TMcs51EpromFrame::CheckSignature() {
  // Cleared first so that a true left over from an earlier read cannot pass a read that failed
  // this time.
  IdRead = false;
  IDClick();
  // The chip could not be read (contact check refused, short reply): nothing to ask about.
  if (!IdRead) return 0;
  SetMessage(QString::asprintf(SignatureText, ReadIdBytes[0], ReadIdBytes[1], ExpectedIdBytes[0], ExpectedIdBytes[1]));
  // An entry whose expected first byte is 0 accepts any chip without a question.
  if (ExpectedIdBytes[0] == 0) return 1;
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return 1;
  // A first byte of 0xFF picks the blank-chip question: a read (FF,FF) against an expected (15,92)
  // asks BlankChipQuestion, while (15,97) against (15,92) asks WrongChipQuestion.
  if (Confirmed(ReadIdBytes[0] == 0xFF ? BlankChipQuestion : WrongChipQuestion)) return 1;
  // A refusal, not a failure: Run goes on to its next step but counts no chip.
  Refuse();
  return 0;
}

// Each of the 64 steps of a reply queues one strobe and steps the address, so one reply covers 64
// consecutive bytes.
BlockWalk TMcs51StrobeFrame::ChipWalk() {
  constexpr int kStrobes = 64;
  return ChipWalkOf(kStrobes, Reply64Read(
                                  *this,
                                  [this] {
                                    ReadStrobe();
                                    NextAddress();
                                  },
                                  kStrobes));
}

// --- the strobe-read windows ----------------------------------------------------------

namespace {
const char* const NoBufferForVerifyText = "必须打开文件才能执行操作！";
}  // namespace

// Blank, Program and Verify stay ticked while Security is unticked. RadioGroup1 is hidden, and the
// security captions fill CheckBox5..CheckBox7.
TMcs51StrobeFrame::TMcs51StrobeFrame(const char* idCaption, const char* programCaption, QWidget* parent)
    : TMcs51EpromFrame(parent) {
  NotConnectedText = "Comunication failured!";
  Texts.blankDone = "OK";
  Texts.blankError = "Blank error!";
  Texts.verifyError = "Error!!!";
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  CancelBtn->show();
  Write->setText("Program");
  ID->setText(idCaption);
  GroupBox1->setTitle("Run Item");
  CheckBox2->setText(programCaption);
  CheckBox4->setChecked(false);
  RadioGroup1->hide();
  BlankChipQuestion = "No device placed!\nContinue?";
  WrongChipQuestion = "Type error!\nContinue?";
  BuildSecurityGroup("Sec Mode", {"No program", "Security", "No ext code"});
}

void TMcs51StrobeFrame::StrobeProgramMode(bool blankOrVerify) {
  // Deselecting VCC before selecting the socket pin gives the fresh VCC. All levels are queued and
  // go out together at the UsbFlush at the end.
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(19, 1);
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->SelectClockPin(XtalPin);
  SetPin(RstLevel, RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(EaVppPin);
  ReadModePins(blankOrVerify);
  UsbFlush();
}

void TMcs51StrobeFrame::StrobeWrite() {
  Operation op(*this);
  // The checks run in order: open operation, a loaded buffer, the window's guard, then the
  // signature. The first failure returns before any pin is driven.
  if (!op || !NeedBufferWindow() || !StrobeGuard() || !CheckSignature()) return;
  SetMessage("Programing...");
  Ep3->WritePort(3, 0x34);
  Ep3->SetBusMode(15);
  StrobeProgramMode();
  ProgramModeExtras();
  DrivePins({{P26, 0}, {P27, 1}, {P36, 1}, {P37, 1}});
  UsbFlush();
  // VPP is switched on only after the mode pins are flushed. A failed current check returns at
  // once, before any block is programmed.
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SuppliesOff();
  UsbFlush();
  SetMessage("OK");
}

void TMcs51StrobeFrame::StrobeVerify() {
  Operation op(*this);
  // Without a loaded buffer the message is NoBufferForVerifyText rather than the default.
  if (!op || !NeedBufferWindow(NoBufferForVerifyText)) return;
  SetMessage("Verify...");
  if (!StrobeGuard()) return;
  Ep3->SetBusMode(7);
  Ep3->SetPinControl(14, 0);
  StrobeProgramMode(true);
  Ep3->SetBusMode(7);
  // A failed BeforeFirstBlock reply ends the verify before VerifyBlocks runs.
  if (!Ep3->CheckCurrent() || !BeforeFirstBlock()) return;
  if (VerifyBlocks()) WalkPassed(Texts.verifyDone);
}

// After the shared power-up it sets VCC, RST, PSEN, PROG and EA/VPP again. The window's data step
// then runs before the lock-bit mode, with address 0, and the subclass's pulse decides the result.
bool TMcs51StrobeFrame::StrobeLockBit(const Mcs51Mode& lockBit) {
  StrobeProgramMode();
  Ep3->SelectVccPin(SocketVccPin);
  SetPin(RstLevel, RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(EaVppPin);
  LockBitDataStep();
  SetMode(lockBit);
  SetAddress(0);
  UsbFlush();
  return LockBitPulse();
}

RunTable TMcs51StrobeFrame::StrobeRunItems() {
  RunTable table;
  table.steps = {{CheckBox1, [this] { BlankClick(); }},
                 {CheckBox2, [this] { WriteClick(); }},
                 {CheckBox3, [this] { VerifyClick(); }},
                 {CheckBox4, [this] { SecrityClick(); }}};
  table.opener = PassOpener::WaitBeforeEachPass;
  // The guard runs once before the passes, and a 0 from it stops Run.
  table.beforeRun = [this] { return StrobeGuard() != 0; };
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}
