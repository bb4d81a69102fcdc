/*
 * Drives the parallel programming of the Winbond rows in kRows through the Ep3 pin link. Each
 * handler opens an Operation, checks contacts, runs GuardChip and EnterProgramMode, checks the
 * supply current, and then either runs a block walk or sends its own pin sequence. Reads use
 * ReadStrobe samples gathered 64 to a reply through ChipWalk, and writes push each byte through
 * ProgramByte. StartControls enables the config boxes and seed edits by the chosen row's
 * DeviceType. ConfigByte and SecrityClick then read those enabled states, so the row must be
 * chosen before the config is written.
 */
#include "families/mcs51/Pw7851.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor and cleared by the destructor only while it still points at that window,
// so destroying an older window never clears a newer one's pointer.
TPW785x* PW785x = nullptr;

BURNIX_FAMILY_WINDOW("W7851", TPW785x)

namespace {

namespace pw7851 {
// Names are cut to the row's 16 characters. Row 10 (the W78E516B) ends below
// FFFFh as row 5 does, so that the configuration byte stays out of the code.
const std::array<TPW785x::PwRow, 13> kRows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1: W78E51  (4K)", {12, 0, 1}, 1, 0x0fff},
    {"2: W78E52  (8K)", {12, 0, 1}, 1, 0x1fff},
    {"3: W78E54  (16K)", {12, 0, 1}, 1, 0x3fff},
    {"4: W78E58  (32K)", {12, 0, 1}, 1, 0x7fff},
    {"5: W78E516  (64K", {12, 0, 1}, 1, 0xfffe},
    {"6: W78E51B  (4K)", {12, 0, 1}, 'B', 0x0fff},
    {"7: W78E52B  (8K)", {12, 0, 1}, 'B', 0x1fff},
    {"8: W78E54B  (16K", {12, 0, 1}, 'B', 0x3fff},
    {"9: W78E58B  (32K", {12, 0, 1}, 'B', 0x7fff},
    {"10: W78E516B  (6", {12, 0, 1}, 'B', 0xfffe},
    {"11: W77E54  (16K", {12, 0, 1}, '7', 0x3fff},
    {"12: W77E58  (32K", {12, 0, 1}, '7', 0x7fff},
}};
// Takes the two read ID bytes first, then the two expected ones, in the order CheckSignature
// passes them; its four conversions match the "iiii" kind string in FormatTexts.
const char* const SignatureText = "R=(%02x,%02x)  S=(%02x,%02x)";
}  // namespace pw7851

// Strobes per reply: ChipWalk hands this count to ChipWalkOf and to Reply64Read, which runs the
// strobe lambda that many times; each ReadStrobe queues one sample.
constexpr int kStrobes = 64;
const char* const IdShownText = "%02x,%02x";
const char* const ConfigShownText = "%02x,%02x,%02x";  // configuration byte, the two seed values whole

}  // namespace

TPW785x::TPW785x(QWidget* parent) : TMcs51Frame(parent) {
  PW785x = this;
  setWindowTitle("PW785x");
  AddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  NotConnectedText = QString::fromUtf8("连接错误!");
  Texts.blankError = "Not a blank chip!";
  Texts.blankDone = "OK";
  Texts.verifyError = "%04x:Error! (file=%02x,chip=%02x)";
  Texts.runDone = "OK";
  Erase->setEnabled(true);
  CheckBox5->setText("Config");
  RadioGroup1->hide();
  GroupBox2 = new QGroupBox("Config", this);
  auto* grid = new QGridLayout(GroupBox2);
  CheckBox6 = new QCheckBox("Lock", GroupBox2);
  CheckBox7 = new QCheckBox("No MOVC", GroupBox2);
  CheckBox8 = new QCheckBox("Encryption", GroupBox2);
  CheckBox9 = new QCheckBox("Full osc", GroupBox2);
  int row = 0;
  // Every config box starts ticked, so ConfigByte clears bits 0 and 1 by default; each box spans
  // both grid columns.
  for (QCheckBox* box : {CheckBox6, CheckBox7, CheckBox8, CheckBox9}) {
    box->setChecked(true);
    grid->addWidget(box, row++, 0, 1, 2);
  }
  // Encryption and Full osc stay disabled until StartControls sees a 'B' or '7' row, and
  // ConfigByte ignores them while they are disabled.
  CheckBox8->setEnabled(false);
  CheckBox9->setEnabled(false);
  Label3 = new QLabel(QString::fromUtf8("Seed："), GroupBox2);
  Label1 = new QLabel("Seed_0", GroupBox2);
  Label2 = new QLabel("Seed_1", GroupBox2);
  Edit1 = new QLineEdit("ff", GroupBox2);
  Edit2 = new QLineEdit("ff", GroupBox2);
  grid->addWidget(Label3, row++, 0, 1, 2);
  grid->addWidget(Label1, row, 0);
  grid->addWidget(Edit1, row++, 1);
  grid->addWidget(Label2, row, 0);
  grid->addWidget(Edit2, row++, 1);
  // The frame's Secrity button moves into the group, below the seed edits.
  Secrity->setParent(GroupBox2);
  grid->addWidget(Secrity, row, 0, 1, 2);
  AddOptionGroup(GroupBox2);
  InitDeviceTable();
}

TPW785x::~TPW785x() {
  if (PW785x == this) PW785x = nullptr;
}

void TPW785x::InitDeviceTable() { Rows.Fill(pw7851::kRows); }

// First disables all seven type-dependent controls, then enables them by DeviceType: 'B' and '7'
// get Encryption and Full osc, and only '7' (rows 11 and 12) gets the seed edits and labels; rows
// of type 1 and the Exit row keep all seven disabled.
void TPW785x::StartControls() {
  const char type = ChosenRow().DeviceType;
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox8, CheckBox9, Edit1, Edit2, Label1, Label2, Label3})
    w->setEnabled(false);
  if (type == 'B' || type == '7') {
    CheckBox8->setEnabled(true);
    CheckBox9->setEnabled(true);
  }
  if (type == '7')
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Label1, Label2, Label3}) w->setEnabled(true);
}

void TPW785x::StartLevels() {
  // EA/VPP holds the 12.5 V programming level; EraseClick raises it to EraseMv only around the
  // erase pulse and sets it back afterwards.
  Ep3->SetVcc(5000);
  Ep3->SetVpp(ProgramMv);
}

// --- hardware helpers ------------------------------------------------------------------

int TPW785x::GuardChip() {
  Ep3->SelectGndPin(20);
  Ep3->SelectVccPin(SocketVccPin);
  return Ep3->LegacyCheck(19, 18);
}

void TPW785x::EnterProgramMode() {
  Ep3->SelectGndPin(20);
  // A power cycle with every pin low, then every pin high.
  Ep3->SetAllPins(0);
  Ep3->Pause100ms();
  Ep3->SetAllPins(0xFF);
  Ep3->SetPinControl(40, 1);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->SelectClockPin(0);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(XtalPin, 0);
  Ep3->SetBusMode(7);
  Ep3->PinLow(XtalPin);
  Ep3->SetVpp(ProgramMv);
  Ep3->PinHigh(PsenPin);
  Ep3->PinLow(ProgPin);
  Ep3->PinHigh(EaVppPin);
  // All mode pins start low; IDClick then raises pin 10, and the write and config paths raise 16
  // and 17.
  for (int pin : {10, 11, 12, 13, 16, 17}) Ep3->PinLow(pin);
  Ep3->SetBusMode(7);
  Ep3->Pause100ms();
  UsbFlush();
}

void TPW785x::ReadStrobe() {
  Ep3->PinHigh(13);
  Ep3->PinLow(17);
  Ep3->PinLow(13);
  // The sample is queued while pin 17 is low, between pin 13 falling and pin 17 rising again.
  UsbPut1(Mcs51Bits::StrobeSample);
  Ep3->PinHigh(17);
}

// The byte goes on the bus first; pin 16 is then held low for three 100 µs waits, about 300 µs per
// byte.
void TPW785x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(StrobePin);
  for (int i = 0; i < 3; ++i) Ep3->Pause100us();
  Ep3->PinHigh(StrobePin);
}

// Enters program mode anew and ends with SuppliesOff, so every call is a complete power cycle; the
// caller must set the address first. The byte gets four 300 µs pulses on pin 16, and the
// read-strobe pattern after them queues no sample.
void TPW785x::ProgramConfigByte(std::uint8_t value) {
  EnterProgramMode();
  Ep3->SetBusMode(15);
  Ep3->PinHigh(17);
  Ep3->PinHigh(StrobePin);
  UsbPut2(Mcs51Bits::DataOut, value);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  for (int i = 0; i < 4; ++i) {
    Ep3->PinLow(StrobePin);
    for (int k = 0; k < 3; ++k) Ep3->Pause100us();
    Ep3->PinHigh(StrobePin);
  }
  Ep3->PinHigh(13);
  Ep3->PinLow(17);
  Ep3->PinLow(13);
  Ep3->PinHigh(17);
  UsbFlush();
  SuppliesOff();
}

// Starts from FFh and clears one bit per setting: bit 0 for Lock, bit 1 for No MOVC, bit 2 for
// Encryption, and bit 7 for an unticked Full osc. On a type-1 row with Lock and No MOVC ticked:
// FFh & FEh & FDh = FCh. On a 'B' row with all four ticked, FBh is also applied, giving F8h;
// unticking Full osc there gives 78h.
std::uint8_t TPW785x::ConfigByte() const {
  std::uint8_t b = 0xFF;
  if (CheckBox6->isChecked()) b &= 0xFE;
  if (CheckBox7->isChecked()) b &= 0xFD;
  if (CheckBox8->isChecked() && CheckBox8->isEnabled()) b &= 0xFB;
  if (CheckBox9->isEnabled() && !CheckBox9->isChecked()) b &= 0x7F;
  return b;
}

BlockWalk TPW785x::ChipWalk() {
  // Each strobe advances the address, so one 64-byte reply covers 64 consecutive addresses.
  return ChipWalkOf(kStrobes, Reply64Read(
                                  *this,
                                  [this] {
                                    ReadStrobe();
                                    NextAddress();
                                  },
                                  kStrobes));
}

// --- handlers ------------------------------------------------------------------------------

void TPW785x::ReadRom() {
  Operation op(*this);
  // A refused Operation or a failed contact check ends the handler before any pin is driven.
  if (!op || !ContactCheck()) return;
  GuardChip();
  EnterProgramMode();
  // A failed current check stops before reading, with the chip still powered in program mode.
  if (!Ep3->CheckCurrent()) return;
  SetMessage("Read...");
  UsbFlush();
  ReadBlocks(false);
}

void TPW785x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Erase...");
  EnterProgramMode();
  // The erase level is set before SelectVppPin switches EA/VPP onto the socket, so the pin never
  // sees a lower level first.
  Ep3->SetVpp(EraseMv);
  Ep3->SetBusMode(15);
  for (int pin : {StrobePin, 10, 17}) Ep3->PinHigh(pin);
  SetAddress(0);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) {
    // The programming level again for the next operation.
    Ep3->SetVpp(ProgramMv);
    return;
  }
  // The erase pulse is pin 16 low for 100 ms, against about 300 µs per byte when programming.
  Ep3->PinLow(StrobePin);
  Ep3->Pause100ms();
  Ep3->PinHigh(StrobePin);
  Ep3->Pause100ms();
  UsbFlush();
  SuppliesOff();
  Ep3->SetVpp(ProgramMv);
  OpAbort = 0;
  op.Done("OK");
}

void TPW785x::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  // The ID is read first. If both ID bytes are FFh, the user must confirm before the blank check,
  // and a refusal sets OpAbort.
  IDClick();
  if (ReadIdBytes[0] == 0xFF && ReadIdBytes[1] == 0xFF &&
      !Confirmed("可能已经加了密，检查结果会不准确。\n继续吗?")) {
    OpAbort = 1;
    return;
  }
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetMessage(QString::fromUtf8("检查空..."));
  Ep3->SetBusMode(7);
  UsbFlush();
  // The flush before the walk sends the queued mode change, and the flush after it sends whatever
  // the walk queued, even when the walk fails.
  const bool blank = BlankBlocks();
  UsbFlush();
  if (!blank) return;
  SuppliesOff();
  UsbFlush();
  WalkPassed(Texts.blankDone);
  UsbFlush();
}

void TPW785x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  GuardChip();
  SetMessage("Verify...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(7);
  UsbFlush();
  const bool same = VerifyBlocks();
  UsbFlush();
  if (!same) return;
  SuppliesOff();
  UsbFlush();
  WalkPassed(Texts.verifyDone);
  UsbFlush();
}

void TPW785x::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  GuardChip();
  if (!CheckSignature()) return;
  SetMessage("Programming...");
  EnterProgramMode();
  Ep3->SetBusMode(15);
  Ep3->SetPinControl(18, 1);
  Ep3->PinHigh(17);
  Ep3->PinHigh(StrobePin);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  Ep3->Pause100ms();
  SetAddress(0);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  ProgramBlocks();
  SuppliesOff();
  op.Done("OK");
}

void TPW785x::IDClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  Ep3->PinHigh(10);
  // Pin 10 high with pins 11–13, 16 and 17 low selects the ID read; the two strobes sample
  // addresses 0 and 1, which become the reply's first two bytes.
  for (int pin : {11, 12, 13, 16, 17}) Ep3->PinLow(pin);
  SetAddress(0);
  for (int i = 0; i < 2; ++i) {
    ReadStrobe();
    NextAddress();
  }
  // A short reply goes on only when FailShortRead allows it.
  if (!UsbTryRead64(UsbReply) && !FailShortRead()) return;
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  SuppliesOff();
  SetMessage(QString::asprintf(IdShownText, ReadIdBytes[0], ReadIdBytes[1]));
}

int TPW785x::CheckSignature() {
  if (!SignatureCame()) return 0;
  SetMessage(
      QString::asprintf(pw7851::SignatureText, ReadIdBytes[0], ReadIdBytes[1], ExpectedIdBytes[0], ExpectedIdBytes[1]));
  // An expected first byte of 0 lets any chip pass; otherwise both read bytes must equal the
  // expected ones.
  if (ExpectedIdBytes[0] == 0 || (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]))
    return 1;
  // A read first byte of FFh gets its own prompt, different from a plain mismatch; in either case
  // the user may go on.
  if (Confirmed(ReadIdBytes[0] == 0xFF ? "???\n continue?" : "Bad type,continue?")) return 1;
  // A refusal: nothing was programmed, so Run counts no chip.
  Refuse();
  return 0;
}

void TPW785x::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  // Seeds that are no hexadecimal number are refused before anything is written.
  if (Edit1->isEnabled() && !(TakeHexEdit(Edit1, seed0_) && TakeHexEdit(Edit2, seed1_))) {
    OpAbort = 1;
    return;
  }
  GuardChip();
  Ep3->SelectGndPin(0);
  SetMessage("Write config...");
  // The byte is taken from the boxes before any write, so it reflects their enabled state on the
  // chosen row.
  const std::uint8_t config = ConfigByte();
  SetAddress(0xFFFF);
  ProgramConfigByte(config);
  // Edit1 is enabled only on '7' rows; the seeds then go to FFFEh and FFFDh, and only their low
  // bytes are written. For example, a seed of 1FFh writes FFh, while the message still shows 1ff.
  if (Edit1->isEnabled()) {
    SetAddress(0xFFFE);
    ProgramConfigByte(static_cast<std::uint8_t>(seed0_ & 0xFF));
    SetAddress(0xFFFD);
    ProgramConfigByte(static_cast<std::uint8_t>(seed1_ & 0xFF));
  }
  Ep3->SelectVppPin(0);
  // The message shows both seeds even when Edit1 was disabled and no seed was written.
  op.Done(QString::asprintf(ConfigShownText, config, seed0_, seed1_));
}


std::vector<FormatText> TPW785x::FormatTexts() const {
  // Appends this window's texts to the frame's list; each kind string holds one 'i' per conversion
  // in its format.
  auto texts = TMcs51Frame::FormatTexts();
  texts.push_back({"IdShownText", IdShownText, "ii"});
  texts.push_back({"SignatureText", pw7851::SignatureText, "iiii"});
  texts.push_back({"ConfigShownText", ConfigShownText, "iii"});
  return texts;
}
