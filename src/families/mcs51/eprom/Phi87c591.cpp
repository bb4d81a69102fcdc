/*
 * Drives the 87C591 OTP part through the shared strobe frame. This class supplies the device row,
 * the supply levels, the read-mode pins and the lock-bit pulse; verify, write and the run table
 * come from the frame. Each button handler opens an Operation and returns at its first failed
 * check. Read and blank check contacts, enter program mode and check supply current before their
 * block loops. The ID and security reads queue their strobes, collect one 64-byte reply and print
 * it with format texts that FormatTexts also publishes.
 */
#include "families/mcs51/eprom/Phi87c591.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

TPhi87c591x* Phi87c591x = nullptr;

BURNIX_FAMILY_WINDOW("PHI87591", TPhi87c591x)

namespace {

namespace phi87c591 {
const std::array<TMcs51EpromFrame::EpromRow, 2> kRows = {{
    {"Exit", {0, 0, 0, 0}, {0, 0, 0}, 0, 0},
    {"1: 87c591", {13, 19, 0, 1}, {0, 0, 0}, 0x3fff, 1},
}};

const char* const SignatureShownText = "%02x,%02x,%02x";  // bytes at 30h, 31h, 60h
}  // namespace phi87c591

const char* const SecurityShownText = "Secrity=%02x";     // the security byte

}  // namespace

// The "Read Secu" button is added to the option group and runs ReadIDClick.
TPhi87c591x::TPhi87c591x(QWidget* parent) : TMcs51StrobeFrame("    ID", "Program", parent) {
  Phi87c591x = this;
  setWindowTitle("P87c591");
  RstLevel = 0;
  ReadID = new QPushButton("Read Secu", this);
  AddOptionGroup(ReadID);
  connect(ReadID, &QPushButton::clicked, this, [this] { ReadIDClick(); });
  InitDeviceTable();
}

TPhi87c591x::~TPhi87c591x() {
  // The global is cleared only while it still points at this window, so a newer window's pointer
  // is kept.
  if (Phi87c591x == this) Phi87c591x = nullptr;
}

void TPhi87c591x::InitDeviceTable() { Rows.Fill(phi87c591::kRows); }

// Lock bit 3's box can be ticked only on rows whose Flag is 1. SecrityClick also tests isEnabled,
// so a ticked but disabled box does not write that bit.
void TPhi87c591x::StartControls() { CheckBox7->setEnabled(EpromDevice().Flag == 1); }

void TPhi87c591x::StartLevels() {
  Ep3->SetVpp(12500);
  Ep3->SetVcc(5000);
}

// The blank-or-verify flag is ignored: read, blank and verify all get P2.6 low and P2.7, P3.6 and
// P3.7 high.
void TPhi87c591x::ReadModePins(bool) { DrivePins({{P26, 0}, {P36, 1}, {P37, 1}, {P27, 1}}); }

// Returns 1 when CheckPinContact reports nonzero for the DIP40 mask against the socket's GND pin,
// else 0.
int TPhi87c591x::GuardChip() {
  // A refused contact check ends the operation: nothing is driven into a
  // socket without the chip.
  return Ep3->CheckPinContact(SocketGndPin, 0, 0, Dip40Mask()) != 0 ? 1 : 0;
}

void TPhi87c591x::ReadRom() {
  Operation op(*this);
  // GuardChip runs inside the Operation, so a failed contact check ends it before any bus mode or
  // supply is set.
  if (!op || !GuardChip()) return;
  SetMessage("Read...");
  Ep3->SetBusMode(7);
  EnterProgramMode();
  Ep3->SetBusMode(7);
  // Supply current is checked after program mode is entered and before the first block; a failed
  // check stops with nothing read.
  if (!Ep3->CheckCurrent()) return;
  if (!ReadBlocks()) return;
  UsbFlush();
}

void TPhi87c591x::BlankClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !CheckSignature()) return;
  SetMessage("Blank...");
  Ep3->SetBusMode(7);
  Ep3->SetPinControl(14, 0);
  EnterProgramMode();
  Ep3->SetBusMode(7);
  if (!Ep3->CheckCurrent() || !BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
}

void TPhi87c591x::IDClick() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  Ep3->SetBusMode(7);
  Ep3->PinLow(RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(EaVppPin);
  // RST and PSEN are low and PROG and EA/VPP high, then P2.7 high with P2.6, P3.6 and P3.7 low
  // gives the pin pattern for the signature strobes.
  DrivePins({{P27, 1}, {P26, 0}, {P36, 0}, {P37, 0}});
  // Three strobes are queued, at 30h, at 31h through NextAddress, and at 60h. Their bytes arrive
  // together as the first three bytes of one 64-byte reply.
  SetAddress(0x30);
  ReadStrobe();
  NextAddress();
  ReadStrobe();
  SetAddress(0x60);
  ReadStrobe();
  if (!ReadReply64()) return;
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[i];
  SetMessage(QString::asprintf(phi87c591::SignatureShownText, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2]));
  IdRead = true;
}

void TPhi87c591x::LockBitDataStep() { UsbPut2(Mcs51Bits::DataOut, 0xFF); }

// VPP is routed to the socket only for the 25 PROG pulses and is taken off after the flush. The
// result is always true, so this step never stops a lock-bit write by itself.
bool TPhi87c591x::LockBitPulse() {
  Ep3->SelectVppPin(SocketVppPin);
  for (int i = 0; i < 25; ++i) ProgPulse();
  UsbFlush();
  Ep3->SelectVppPin(0);
  return true;
}

void TPhi87c591x::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  if (!GuardChip()) return;
  // Lock bit 3 is tried only when the expected first signature byte is 15h. With its box disabled
  // or unticked a warning is shown, and bits 2 and 1 are still written after it.
  if (ExpectedIdBytes[0] == 0x15) {
    if (CheckBox7->isEnabled() && CheckBox7->isChecked())
      ProgramLockBit(LockBit3);
    else
      platform::Dialogs().MessageDlg("Warning of security!", platform::DlgType::Warning, platform::mbOK);
  }
  if (CheckBox6->isChecked()) ProgramLockBit(LockBit2);
  if (CheckBox5->isChecked()) ProgramLockBit(LockBit1);
  SetMessage("OK");
}

// second is multiplied by 4, which drops its top two bits, and bit-reversed into s, so its bits 0
// to 5 land in s bits 5 down to 0. s bits 7 and 6 then take first's bits 6 and 7, crossed.
// Example: first 80h, second 05h gives shifted 14h, reversed 28h, plus 40h = 68h.
std::uint8_t TPhi87c591x::SecurityByte(std::uint8_t first, std::uint8_t second) {
  const std::uint8_t shifted = static_cast<std::uint8_t>(second * 4);
  std::uint8_t s = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (shifted & (1 << bit)) s |= static_cast<std::uint8_t>(0x80 >> bit);
  if (first & 0x80) s |= 0x40;
  if (first & 0x40) s |= 0x80;
  return s;
}

void TPhi87c591x::ReadIDClick() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  Ep3->SetBusMode(7);
  SetAddress(0xFFFF);
  Ep3->PinLow(RstPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(EaVppPin);
  DrivePins({{P26, 0}, {P27, 0}, {P36, 0}, {P37, 1}});
  // VCC reaches the socket only after RST, PROG, EA/VPP and the P2/P3 pattern are set, with
  // address FFFFh already latched.
  Ep3->SelectVccPin(SocketVccPin);
  DrivePins({{P31, 1}, {P33, 0}});
  Ep3->PinLow(PsenPin);
  SetAddress(0);
  ReadStrobe();
  // Two 64-byte replies are read. SecurityByte takes the first two bytes left in UsbReply, and the
  // supplies go off before the result is shown.
  if (!ReadReply64() || !ReadReply64()) return;
  const std::uint8_t s = SecurityByte(UsbReply[0], UsbReply[1]);
  SuppliesOff();
  SetMessage(QString::asprintf(SecurityShownText, s));
}

std::vector<FormatText> TPhi87c591x::FormatTexts() const {
  auto texts = TMcs51StrobeFrame::FormatTexts();
  // Each type string has one letter per printed value: three for the signature, one for the
  // security byte.
  texts.insert(texts.end(), {{"SignatureShownText", phi87c591::SignatureShownText, "iii"},
                             {"SecurityShownText", SecurityShownText, "i"}});
  return texts;
}
