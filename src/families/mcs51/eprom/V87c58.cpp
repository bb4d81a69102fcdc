/*
 * Drives the V87C54 and V87C58 OTP parts through the shared strobe frame. This class supplies the
 * rows, levels, read-mode pins, program-mode extras, guard and lock-bit pulse. Each read or blank
 * pass starts with BeforeFirstBlock, which reads and discards a strobe at FFh before ReadBlocks or
 * BlankBlocks. The guard is a contact check followed by a reset pulse. Lock bits are written from
 * bit 3 down, each with one PROG pulse at the programming level, and the first failure ends the
 * run.
 */
#include "families/mcs51/eprom/V87c58.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TV87c58x* V87c58x = nullptr;

BURNIX_FAMILY_WINDOW("V87C58", TV87c58x)

namespace {

// The programming level in millivolts. It is set in StartLevels, again on program-mode entry, and
// again before each lock-bit pulse.
constexpr int kProgramMv = 12700;

namespace v87c58 {
const std::array<TMcs51EpromFrame::EpromRow, 3> kRows = {{
    {"Exit", {0, 0, 0, 0}, {0, 0, 0}, 0, 0},
    {"1: 87C54", {13, 19, 0, 1}, {0, 0, 0}, 0x3fff, 1},
    {"2: 87C58", {13, 19, 0, 1}, {0, 0, 0}, 0x7fff, 1},
}};

const char* const SignatureShownText = "%02x,%02x";  // bytes at 30h and 31h
}  // namespace v87c58

}  // namespace

TV87c58x::TV87c58x(QWidget* parent) : TMcs51StrobeFrame("   ID", "Pronram", parent) {
  V87c58x = this;
  setWindowTitle("V87c54/8");
  Texts.runDone = "OK";
  // Lock bit 1 alone unless the user ticks more.
  CheckBox6->setChecked(false);
  CheckBox7->setChecked(false);
  InitDeviceTable();
}

TV87c58x::~TV87c58x() {
  if (V87c58x == this) V87c58x = nullptr;
}

void TV87c58x::InitDeviceTable() { Rows.Fill(v87c58::kRows); }

// GND is selected first. VPP is set to 4.5 V before VCC is set and raised to kProgramMv only after
// it.
void TV87c58x::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVpp(4500);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(kProgramMv);
}

// P2.7 is driven low with the others and high again at the end. P3.1 is driven high only for blank
// and verify; a plain read does not drive it here.
void TV87c58x::ReadModePins(bool blankOrVerify) {
  DrivePins({{P26, 0}, {P27, 0}, {P36, 1}, {P37, 1}});
  if (blankOrVerify) SetPin(1, P31);
  DrivePins({{P33, 0}, {P27, 1}});
}

// Always returns 1. The reset pulse is flushed at once rather than left in the queue.
int TV87c58x::GuardChip() {
  ResetPulse();
  UsbFlush();
  return 1;
}

// The && short-circuits: when the contact check fails, no reset pulse is sent and 0 is returned.
int TV87c58x::StrobeGuard() { return ContactCheck() && GuardChip() ? 1 : 0; }

void TV87c58x::ProgramModeExtras() {
  Ep3->SetVpp(kProgramMv);
  DrivePins({{P31, 1}, {P33, 0}});
}

bool TV87c58x::BeforeFirstBlock() {
  // The first strobe after power-up reads nothing worth keeping.
  SetAddress(0xFF);
  ReadStrobe();
  // The reply is read only to empty it; a false result ends the caller's pass before any block.
  return ReadReply64();
}

void TV87c58x::ReadRom() {
  Operation op(*this);
  if (!op || !StrobeGuard()) return;
  SetMessage("Read...");
  EnterProgramMode();
  Ep3->SetBusMode(7);
  if (!Ep3->CheckCurrent() || !BeforeFirstBlock() || !ReadBlocks()) return;
  UsbFlush();
}

void TV87c58x::BlankClick() {
  Operation op(*this);
  if (!op || !StrobeGuard() || !CheckSignature()) return;
  SetMessage("Blank...");
  Ep3->SetBusMode(7);
  EnterProgramMode(true);
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(7);
  if (!BeforeFirstBlock() || !BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
}

void TV87c58x::IDClick() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  Ep3->SetBusMode(7);
  IdleControlPins();
  // P2.7 is listed twice, low with the others and then high last; P3.3 is held low.
  DrivePins({{P26, 0}, {P27, 0}, {P36, 0}, {P37, 0}, {P33, 0}, {P27, 1}});
  // Strobes at FFh, 30h and 31h are queued in that order, so their bytes arrive as reply bytes 0,
  // 1 and 2.
  SetAddress(0xFF);
  ReadStrobe();
  SetAddress(0x30);
  ReadStrobe();
  NextAddress();
  ReadStrobe();
  if (!ReadReply64()) return;
  // The FFh sample settles the chip; the signature follows it.
  ReadIdBytes[0] = UsbReply[1];
  ReadIdBytes[1] = UsbReply[2];
  // Only two signature bytes are read, so the third slot is zeroed.
  ReadIdBytes[2] = 0;
  SetMessage(QString::asprintf(v87c58::SignatureShownText, ReadIdBytes[0], ReadIdBytes[1]));
  IdRead = true;
}

std::vector<FormatText> TV87c58x::FormatTexts() const {
  auto texts = TMcs51StrobeFrame::FormatTexts();
  texts.push_back({"SignatureShownText", v87c58::SignatureShownText, "ii"});
  return texts;
}

// VPP is set and routed before the current check, and a failed check returns false before PROG
// moves. One PROG low-high edge and a 100 ms pause follow, then VPP and VCC are both taken off the
// socket.
bool TV87c58x::LockBitPulse() {
  Ep3->SetVpp(kProgramMv);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return false;
  Ep3->PinLow(ProgPin);
  Ep3->PinHigh(ProgPin);
  Ep3->Pause100ms();
  UsbFlush();
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  return true;
}

void TV87c58x::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Security...");
  // GuardChip's result is not tested here; it is always 1.
  GuardChip();
  // The lock bits the user ticked, the third first; a bit that could not be
  // written ends the step with the current check's report.
  if ((CheckBox7->isChecked() && !ProgramLockBit(LockBit3)) || (CheckBox6->isChecked() && !ProgramLockBit(LockBit2)) ||
      (CheckBox5->isChecked() && !ProgramLockBit(LockBit1))) {
    SetMessage(OutOfCurrentText);
    return;
  }
  SetMessage("end");
}
