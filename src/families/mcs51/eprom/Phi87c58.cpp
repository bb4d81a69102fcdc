/*
 * Drives the "87c5x" window for the 87C5x and 97C5x EPROM/OTP 8051s listed in kRows. Each handler
 * opens an Operation and checks contacts, then runs the same steps: EnterProgramMode powers the
 * socket, SetMode and SetAddress(0) pick the chip mode, UsbFlush sends the queue, VPP is selected
 * and CheckCurrent gates the block walk. IDClick fills ReadIdBytes for the shared CheckSignature.
 * The window also has a clock-mode configuration bit, read with "Read cfg" and burnt once with
 * "Config". SecrityClick burns up to three lock bits, each one through ProgramLockBit.
 */
#include "families/mcs51/eprom/Phi87c58.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor and cleared by the destructor only while it still points at that window.
TPhi875x* Phi875x = nullptr;

BURNIX_FAMILY_WINDOW("PHI8758", TPhi875x)

namespace {

using Row = TMcs51EpromFrame::EpromRow;
constexpr std::uint8_t U[4] = {13, 19, 0, 1};
// Row 0 is "Exit". LastAddress is inclusive, so 0x7fff means 32 KB. Flag 1 enables the "No ext
// code" box in StartControls, and the 97C5x rows have 0.
const std::array<Row, 18> kRows = {{
    {"Exit", {0, 0, 0, 0}, {0, 0, 0}, 0, 0},
    {"1: 8751", {U[0], U[1], U[2], U[3]}, {0x15, 0x92, 0x92}, 0xfff, 1},
    {"2: 87C51", {U[0], U[1], U[2], U[3]}, {0x15, 0x92, 0x92}, 0xfff, 1},
    {"3: 8752", {U[0], U[1], U[2], U[3]}, {0x15, 0x97, 0xC0}, 0x1fff, 1},
    {"4: 87C52", {U[0], U[1], U[2], U[3]}, {0x15, 0x97, 0xC0}, 0x1fff, 1},
    {"5: 87C54", {U[0], U[1], U[2], U[3]}, {0x15, 0xBB, 0xC1}, 0x3fff, 1},
    {"6: 87C58", {U[0], U[1], U[2], U[3]}, {0x15, 0xBD, 0xC2}, 0x7fff, 1},
    {"7: 87C51FA", {U[0], U[1], U[2], U[3]}, {0x15, 0xB1, 0xC0}, 0x1fff, 1},
    {"8: 87C51FB", {U[0], U[1], U[2], U[3]}, {0x15, 0xB2, 0xC1}, 0x3fff, 1},
    {"9: 87C51FC", {U[0], U[1], U[2], U[3]}, {0x15, 0xB3, 0xC2}, 0x7fff, 1},
    {"10: 87C51RA+", {U[0], U[1], U[2], U[3]}, {0x15, 0xCA, 0xC0}, 0x1fff, 1},
    {"11: 87C51RB+", {U[0], U[1], U[2], U[3]}, {0x15, 0xCB, 0xC1}, 0x3fff, 1},
    {"12: 87C51RC+", {U[0], U[1], U[2], U[3]}, {0x15, 0xCC, 0xC2}, 0x7fff, 1},
    {"13: 87C51RD+", {U[0], U[1], U[2], U[3]}, {0x15, 0xCD, 0xC3}, 0x7fff, 1},
    {"14: 97C51", {U[0], U[1], U[2], U[3]}, {0x15, 0x92, 0x92}, 0xfff, 0},
    {"15: 97C52", {U[0], U[1], U[2], U[3]}, {0x15, 0x97, 0xC0}, 0x1fff, 0},
    {"16: 97C54", {U[0], U[1], U[2], U[3]}, {0x15, 0xBB, 0xC1}, 0x3fff, 0},
    {"17: 97C58", {U[0], U[1], U[2], U[3]}, {0x15, 0xBD, 0xC2}, 0x7fff, 0},
}};

// For "6: 87C58" the title reads "51 MPU 0 to 7fff".
const char* const CaptionText = "51 MPU 0 to %x";        // the row's last address
const char* const SignatureShownText = "%02x,%02x,%02x";  // bytes at 30h, 31h, 60h
const char* const TwelveClockText = "12 Clock(%02x)";     // the configuration byte
const char* const SixClockText = "6 Clock(%02x)";

}  // namespace

TPhi875x::TPhi875x(QWidget* parent) : TMcs51EpromFrame(parent) {
  Phi875x = this;
  setWindowTitle("87c5x");
  ID->setText("  MFG");
  Texts.blankError = "不空!";
  Texts.verifyError = "%04x:Error at(File=%02x,Device=%02x)";
  // CheckBox8 goes into the Run items just above Button1, ticked. RadioGroup1 is replaced with
  // index 1 ("12 Clock") chosen, so ConfigClick burns nothing until the user picks 6 Clock.
  CheckBox8 = new QCheckBox("Config", GroupBox1);
  CheckBox8->setChecked(true);
  auto* runLayout = static_cast<QVBoxLayout*>(GroupBox1->layout());
  runLayout->insertWidget(runLayout->indexOf(Button1), CheckBox8);
  BuildSecurityGroup("Security mode", {"No write again", "No read", "No ext code"});
  ReplaceRadioGroup1("Config", {"6  Clock", "12 Clock"}, 1);
  Button3 = new QPushButton("Read cfg", this);
  Config = new QPushButton("Config", this);
  AddOptionGroup(Button3);
  AddOptionGroup(Config);
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Config, &QPushButton::clicked, this, [this] { ConfigClick(); });
  InitDeviceTable();
}

TPhi875x::~TPhi875x() {
  if (Phi875x == this) Phi875x = nullptr;
}

void TPhi875x::InitDeviceTable() { Rows.Fill(kRows); }

// The entry's "vcc=" in millivolts, default 5000 and limited to 2700..6500, lands in vcc_ for
// StartLevels. The result is Level's.
bool TPhi875x::AdaptRow() {
  ParamReader p(*this);
  return p.Level("vcc=", 5000, 2700, 6500, vcc_);
}

// The title, the third lock-bit box and the clock controls follow the chosen row and the entry's
// "clk=".
void TPhi875x::StartControls() {
  setWindowTitle(QString::asprintf(CaptionText, RowLastAddress()));
  // "No ext code" only on the parts that have the third lock bit this way.
  CheckBox7->setEnabled(EpromDevice().Flag == 1);
  // The 6-clock bit only where the entry says the part has one.
  const bool sixClockPart = TTypeDlg::DevParam("clk=") == 6;
  RadioGroup1->setVisible(sixClockPart);
  CheckBox8->setEnabled(sixClockPart);
}

void TPhi875x::StartLevels() {
  // VPP of 12.5 V, while VCC comes from the entry's "vcc=" as read by AdaptRow.
  Ep3->SetVpp(12500);
  Ep3->SetVcc(vcc_);
  Ep3->SelectGndPin(SocketGndPin);
}

void TPhi875x::EnterProgramMode() {
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(19, 1);
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->SelectClockPin(XtalPin);
  IdleControlPins();
  // P2.6 and P2.7 low with P3.6 and P3.7 high, queued with the power-up and sent by the flush.
  DrivePins({{P26, 0}, {P27, 0}, {P36, 1}, {P37, 1}});
  UsbFlush();
}

// A reset pulse only; it always returns 1, so callers ignore the result.
int TPhi875x::GuardChip() {
  ResetPulse();
  return 1;
}

// Read-code mode at address 0, sent at once; ReadRom, BlankClick and VerifyClick call it after
// EnterProgramMode.
void TPhi875x::ReadSetup() {
  Ep3->SetBusMode(7);
  IdleControlPins();
  SetMode(ReadCode);
  Ep3->SetBusMode(7);
  SetAddress(0);
  UsbFlush();
}

void TPhi875x::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  EnterProgramMode();
  SetMessage("Reading...");
  ReadSetup();
  if (!Ep3->CheckCurrent()) return;
  ReadBlocks();
}

void TPhi875x::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  if (!CheckSignature()) return;
  SetMessage("Blank...");
  EnterProgramMode();
  ReadSetup();
  // Cleared before the walk, after CheckSignature has had its say, so BlankBlocks starts
  // unaborted.
  OpAbort = 0;
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent() || !BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
}

void TPhi875x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  SetMessage("Verify...");
  GuardChip();
  EnterProgramMode();
  ReadSetup();
  if (!Ep3->CheckCurrent() || !VerifyBlocks()) return;
  WalkPassed(Texts.verifyDone);
}

void TPhi875x::IDClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  Ep3->SetBusMode(7);
  IdleControlPins();
  SetMode(ReadSignature);
  SetAddress(0);
  // The chip is read as 256 bytes in signature mode, and the three ID bytes sit at offsets 30h,
  // 31h and 60h. IdRead becomes true only at the end, so any early return leaves it false for
  // CheckSignature.
  if (!ReadChip256(UsbReply)) return;
  ReadIdBytes[0] = UsbReply[0x30];
  ReadIdBytes[1] = UsbReply[0x31];
  ReadIdBytes[2] = UsbReply[0x60];
  SuppliesOff();
  SetMessage(QString::asprintf(SignatureShownText, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2]));
  IdRead = true;
}

void TPhi875x::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck() || !CheckSignature()) return;
  SetMessage("Programming...");
  Ep3->SetBusMode(15);
  EnterProgramMode();
  IdleControlPins();
  SetMode(ProgramCode);
  SetAddress(0);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SuppliesOff();
  SetMessage("OK");
}

// Data FF, then the lock-bit mode at address 0. VPP comes on and, after the current check and a 10
// ms wait, 25 PROG pulses of 100 us, 2.5 ms in all. False means the current check failed.
bool TPhi875x::ProgramLockBit(const Mcs51Mode& lockBit) {
  EnterProgramMode();
  Ep3->SelectVccPin(SocketVccPin);
  IdleControlPins();
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  UsbFlush();
  SetMode(lockBit);
  SetAddress(0);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return false;
  Ep3->Pause10ms();
  for (int i = 0; i < 25; ++i) ProgPulse();
  UsbFlush();
  SuppliesOff();
  return true;
}

void TPhi875x::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  LetRepaint();
  GuardChip();
  // A box the row disables is no choice, whatever its tick: the third lock
  // bit is burnt only where the user can see it offered.
  const bool noExtCode = ExpectedIdBytes[0] == 0x15 && CheckBox7->isEnabled() && CheckBox7->isChecked();
  // A lock bit that could not be written ends the step: the current check
  // has reported, switched the supplies off and set OpAbort.
  if ((noExtCode && !ProgramLockBit(LockBit3)) || (CheckBox6->isChecked() && !ProgramLockBit(LockBit2)) ||
      (CheckBox5->isChecked() && !ProgramLockBit(LockBit1))) {
    SetMessage(OutOfCurrentText);
    return;
  }
  SetMessage("OK");
}

// The button only clears Msg when the part has no clock bit (radio hidden). Otherwise it reads 256
// bytes in config mode and shows byte 0: bit 4 set means 12 clock, so 0xFF shows "12 Clock(ff)"
// and 0xEF shows "6 Clock(ef)".
void TPhi875x::Button3Click() {
  if (RadioGroup1->isHidden()) {
    Msg->clear();
    return;
  }
  Operation op(*this);
  if (!op || !Ep3->CheckPinContact(SocketGndPin, 0, 0, Dip40Mask())) return;
  EnterProgramMode();
  Ep3->SetBusMode(7);
  IdleControlPins();
  SetMode(ReadConfig);
  SetAddress(0);
  if (!ReadChip256(UsbReply)) return;
  const std::uint8_t b = UsbReply[0];
  SetMessage(QString::asprintf(b & 0x10 ? TwelveClockText : SixClockText, b));
  SuppliesOff();
}

void TPhi875x::ConfigClick() {
  // The bit can be programmed once and only on the parts that have it: a
  // choice the row hides (left from another device) burns nothing.
  if (RadioGroup1->isHidden() || !RadioGroup1->isEnabled() || RadioGroup1->ItemIndex() != 0) {
    Msg->clear();
    return;
  }
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  Ep3->SelectVccPin(SocketVccPin);
  IdleControlPins();
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  UsbFlush();
  SetMode(WriteSixClock);
  SetAddress(0);
  UsbFlush();
  // Unlike ProgramLockBit, no current check guards the five pulses here.
  Ep3->SelectVppPin(SocketVppPin);
  Ep3->Pause10ms();
  for (int i = 0; i < 5; ++i) ProgPulse();
  UsbFlush();
  SuppliesOff();
  SetMessage("Config 6 Clock OK");
}

// Each added text gives its name, its default and one letter for each integer argument it takes.
std::vector<FormatText> TPhi875x::FormatTexts() const {
  auto texts = TMcs51EpromFrame::FormatTexts();
  texts.insert(texts.end(), {{"CaptionText", CaptionText, "i"},
                             {"SignatureShownText", SignatureShownText, "iii"},
                             {"TwelveClockText", TwelveClockText, "i"},
                             {"SixClockText", SixClockText, "i"}});
  return texts;
}

// Config runs between Verify and Security. There is no beforeRun guard, so each step does its own
// contact check.
RunTable TPhi875x::RunItems() {
  RunTable table;
  table.steps = {{CheckBox1, [this] { BlankClick(); }},
                 {CheckBox2, [this] { WriteClick(); }},
                 {CheckBox3, [this] { VerifyClick(); }},
                 {CheckBox8, [this] { ConfigClick(); }},
                 {CheckBox4, [this] { SecrityClick(); }}};
  table.opener = PassOpener::WaitBeforeEachPass;
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}
