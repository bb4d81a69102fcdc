/*
 * Programs the W78E5x and W77 parts. Each row gives the APROM's last address and the row's last
 * address, with the LDROM following the APROM in the buffer. StartControls labels the eight config
 * boxes from the "cfg=" parameter and shows both ranges. Each handler calls GuardChip, sets VCC
 * (ReadMv to read, WriteMv to write), runs EnterProgramMode, chooses a mode with SetModePins and
 * the LDROM, strobe and ModePin15 lines, then hands over to the frame's ReadBlocks, BlankBlocks,
 * VerifyBlocks or ProgramBlocks. AfterBlockAddress raises LdromPin when a walk reaches the LDROM.
 * IDClick reads two signature bytes that CheckSignature compares with the expected pair. Config
 * writes one ConfigByte at FFFFh.
 */
#include "families/mcs51/W78e516.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/kit/BlockWalker.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TW78e516x* W78e516x = nullptr;

BURNIX_FAMILY_WINDOW("W78E516", TW78e516x)

namespace {

namespace w78e516 {
// Names are cut to the row's 16 characters.
const std::array<TW78e516x::W78Row, 9> kRows = {{
    {"0: W78E51C (4K)", {12, 0, 1, 1}, 0x0fff, 0x0fff},
    {"1: W78E52C (8K)", {12, 0, 1, 1}, 0x1fff, 0x1fff},
    {"2: W78E54C (16K+", {12, 0, 1, 1}, 0x3fff, 0x3fff},
    {"3: W78E58B  (32K", {12, 0, 1, 1}, 0x7fff, 0x8fff},
    {"4: W78LE58  (32K", {12, 0, 1, 1}, 0x7fff, 0x8fff},
    {"5: W78E516B (64K", {12, 0, 1, 1}, 0xffff, 0x10fff},
    {"6: W78LE516 (64K", {12, 0, 1, 1}, 0xffff, 0x10fff},
    {"7: W77LE516 (64K", {12, 0, 1, 1}, 0xffff, 0x10fff},
    {"8: W77E532 (128K", {12, 0, 1, 1}, 0x1ffff, 0x20fff},
}};
// Two signature bytes as IDClick shows them.
const char* const IdShownText = "%02x,%02x";
// The bytes read (R), then the bytes expected (S).
const char* const SignatureText = "R=(%02x,%02x)  S=(%02x,%02x)";
}  // namespace w78e516

// Takes the row's APROM last address.
const char* const ApromRangeText = "APROM Addr:00000-%05x";
// Takes the first and last LDROM address.
const char* const LdromRangeText = "LDROM Addr:%05x-%05x";
const char* const NoBufferText = "必须打开文件才能执行操作！";

}  // namespace

// "cfg=" picks one of ten caption sets, and only the first four have text. Each set's entry i
// labels config box i, which is bit i of ConfigByte.
const std::array<std::array<const char*, 8>, 10> TW78e516x::ConfigCaptionSets = {{
    {"Lock", "No MOVC", "Encryption", "-", "-", "-", "-", "Oscillator 1/2 gain"},
    {"Lock", "No MOVC", "Encryption", "-", "H/W Reboot=P2.6,P2.7", "H/W Reboot=P4.3", "-", "Oscillator 1/2 gain"},
    {"Lock", "No MOVC", "Encryption", "-", "H/W Reboot=P2.6,P2.7", "H/W Reboot=P4.3", "NVM", "-"},
    {"Lock", "No MOVC", "Encryption", "12/6 clock", "H/W Reboot=P2.6,P2.7", "H/W Reboot=P4.3", "-", "<25MHZ"},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
}};

TW78e516x::TW78e516x(QWidget* parent) : TMcs51Frame(parent) {
  W78e516x = this;
  setWindowTitle("for 516b,58b,le58");
  // Nine address pins.
  AddressPins = {21, 22, 23, 24, 25, 26, 27, 28, 17};
  ModePins = {10, 11, 12, 13, 0, 0};
  ConnectedText = "";
  Texts.blankError = "No blank";
  Texts.verifyError = "%04x:Bad! (File=%02x,Device=%02x)";
  Texts.runDone = "OK";
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  Erase->setEnabled(true);
  Write->setText("Program");
  Secrity->setText("Config");
  GroupBox1->setTitle("Run Item");
  CheckBox3->setText("Program");
  CheckBox5->setText("Write Config");
  RadioGroup1->hide();
  Label1 = new QLabel("Load Block", this);
  Label2 = new QLabel("Label2", this);
  GroupBox2 = new QGroupBox("Config(Chedcked = 0)", this);
  auto* layout = new QVBoxLayout(GroupBox2);
  for (std::size_t i = 0; i < ConfigBoxes.size(); ++i) {
    ConfigBoxes[i] = new QCheckBox(GroupBox2);
    // The boxes are named CheckBox01 to CheckBox08.
    ConfigBoxes[i]->setObjectName(QString("CheckBox0%1").arg(i + 1));
    // The first three start ticked; with caption set 0 these are Lock, No MOVC and Encryption, and
    // the config byte is 0xF8.
    ConfigBoxes[i]->setChecked(i < 3);
    layout->addWidget(ConfigBoxes[i]);
  }
  CheckBox01 = ConfigBoxes[0], CheckBox02 = ConfigBoxes[1], CheckBox03 = ConfigBoxes[2];
  CheckBox04 = ConfigBoxes[3], CheckBox05 = ConfigBoxes[4], CheckBox06 = ConfigBoxes[5];
  CheckBox07 = ConfigBoxes[6], CheckBox08 = ConfigBoxes[7];
  AddOptionGroup(Label1);
  AddOptionGroup(Label2);
  AddOptionGroup(GroupBox2);
  InitDeviceTable();
}

TW78e516x::~TW78e516x() {
  if (W78e516x == this) W78e516x = nullptr;
}

void TW78e516x::InitDeviceTable() { Rows.Fill(w78e516::kRows, 0); }

QString TW78e516x::DeviceLabel() const { return QString::fromStdString(DeviceTitle); }

void TW78e516x::StartControls() {
  int set = TTypeDlg::DevParam("cfg=");
  // A value outside 0 to 9 falls back to set 0.
  if (set < 0 || set >= static_cast<int>(ConfigCaptionSets.size())) set = 0;
  for (std::size_t i = 0; i < ConfigBoxes.size(); ++i)
    ConfigBoxes[i]->setText(QString::fromUtf8(ConfigCaptionSets[static_cast<std::size_t>(set)][i]));
  const W78Row& row = ChosenRow();
  // A part without LDROM shows a range that starts above its end.
  Label1->setText(QString::asprintf(ApromRangeText, row.ApromLastAddress));
  // Row 5 shows "APROM Addr:00000-0ffff" and "LDROM Addr:10000-10fff".
  Label2->setText(QString::asprintf(LdromRangeText, row.ApromLastAddress + 1, row.LastAddress));
}

void TW78e516x::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  // VPP is preset to WriteMv; Program only switches it to the socket later.
  Ep3->SetVpp(WriteMv);
}

// --- hardware helpers ----------------------------------------------------------------

int TW78e516x::GuardChip() {
  // The chip gets VCC at whatever level was last set.
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SelectVccPin(SocketVccPin);
  // Run refuses through beforeRun when this returns 0.
  return Ep3->LegacyCheck(19, 18);
}

void TW78e516x::EnterProgramMode() {
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->SelectClockPin(0);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(XtalPin, 1);
  Ep3->SetBusMode(7);
  for (int pin : {PsenPin, ProgPin, EaVppPin}) Ep3->PinLow(pin);
  for (int pin : {28, 27, LdromPin, 17}) Ep3->PinHigh(pin);
  // RstPin is pulsed high for 1 ms, followed by another 1 ms wait, and the strobe is left high.
  Ep3->PinHigh(RstPin);
  Ep3->Pause1ms();
  Ep3->PinLow(RstPin);
  Ep3->Pause1ms();
  Ep3->PinHigh(StrobePin);
  UsbFlush();
  Ep3->SetBusMode(7);
}

void TW78e516x::SetModePins(bool level13, bool level12, bool level11, bool level10) {
  // The arguments come highest pin first but the mode lists pin 10 first: SetModePins(true, false,
  // true, true) puts pins 10, 11 and 13 high and pin 12 low.
  SetMode(Mcs51Mode{{level10, level11, level12, level13}});
}

void TW78e516x::ReadMode() {
  SetModePins(false, false, false, false);
  // LdromPin low starts the walk in the APROM.
  for (int pin : {LdromPin, StrobePin, ModePin15}) Ep3->PinLow(pin);
  UsbFlush();
}

void TW78e516x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  // The strobe goes low for 50 µs after the data is queued.
  Ep3->PinLow(StrobePin);
  Ep3->Pause50us();
  Ep3->PinHigh(StrobePin);
}

std::uint8_t TW78e516x::ConfigByte() const {
  std::uint8_t b = 0;
  for (std::size_t i = 0; i < ConfigBoxes.size(); ++i)
    if (ConfigBoxes[i]->isChecked()) b |= static_cast<std::uint8_t>(1u << i);
  return static_cast<std::uint8_t>(~b);
}

BlockWalk TW78e516x::ChipWalk() {
  BlockWalk walk = TMcs51Frame::ChipWalk();
  // With apromOnly_ set, the walk stops at the APROM's end: for row 5, min(0x10fff, 0xffff) =
  // 0xffff.
  if (apromOnly_) walk.last = std::min<long long>(walk.last, ChosenRow().ApromLastAddress);
  return walk;
}

void TW78e516x::AfterBlockAddress(int address) {
  // The LDROM follows the APROM in the buffer; pin 16 stays high from there on.
  if (address == ChosenRow().ApromLastAddress + 1) Ep3->PinHigh(LdromPin);
}

// --- handlers ------------------------------------------------------------------------------

void TW78e516x::ReadRom() {
  Operation op(*this);
  if (!op) return;
  GuardChip();
  Ep3->SetVcc(ReadMv);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetMessage("Read code...");
  ReadMode();
  ReadBlocks(false);
}

void TW78e516x::EraseClick() {
  Operation op(*this);
  if (!op) return;
  GuardChip();
  SetMessage("Erase...");
  Ep3->SetVcc(WriteMv);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(15);
  // Pins 11 and 12 high, 10 and 13 low, with the strobe held low for two 10 ms waits.
  SetModePins(false, true, true, false);
  Ep3->PinHigh(ModePin15);
  Ep3->PinLow(StrobePin);
  Ep3->PinHigh(LdromPin);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  UsbFlush();
  Ep3->SelectVccPin(0);
  // A finished erase clears OpAbort.
  OpAbort = 0;
  op.Done("OK");
}

void TW78e516x::BlankClick() {
  Operation op(*this);
  if (!op) return;
  GuardChip();
  IDClick();
  // Two bytes of 0xFF ask the user before going on; a refusal sets OpAbort.
  if (ReadIdBytes[0] == 0xFF && ReadIdBytes[1] == 0xFF && !Confirmed("Read ID bad\nContinue?")) {
    OpAbort = 1;
    return;
  }
  Ep3->SetVcc(ReadMv);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetMessage("Blank...");
  ReadMode();
  // A nonzero "bla=" limits the blank check to the APROM for this walk only.
  apromOnly_ = TTypeDlg::DevParam("bla=") != 0;
  const bool blank = BlankBlocks();
  apromOnly_ = false;
  if (blank) WalkPassed(Texts.blankDone);
}

void TW78e516x::VerifyClick() {
  Operation op(*this);
  if (!op) return;
  GuardChip();
  if (!NeedBufferWindow(NoBufferText)) return;
  SetMessage("Verify...");
  Ep3->SetVcc(ReadMv);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  ReadMode();
  if (VerifyBlocks()) WalkPassed(Texts.verifyDone);
}

void TW78e516x::WriteClick() {
  Operation op(*this);
  if (!op) return;
  GuardChip();
  // Without the buffer window there is no image to program: refused as Verify is.
  if (!NeedBufferWindow(NoBufferText) || !CheckSignature()) return;
  SetMessage("Prograsmming...");
  Ep3->SetVcc(WriteMv);
  EnterProgramMode();
  Ep3->SetBusMode(15);
  // Only pin 10 high: the same mode SecrityClick uses, but with LdromPin low and the address
  // starting at 0.
  SetModePins(false, false, false, true);
  Ep3->PinLow(LdromPin);
  Ep3->PinHigh(StrobePin);
  Ep3->PinHigh(ModePin15);
  SetAddress(0);
  UsbFlush();
  // VPP reaches the socket only after the setup has been flushed and before the current check.
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  ProgramBlocks();
  SuppliesOff();
  op.Done("OK");
}

void TW78e516x::IDClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("ID...");
  Ep3->SetVcc(ReadMv);
  EnterProgramMode();
  Ep3->SetBusMode(7);
  // Each signature byte answers first in its own mode, whatever the address.
  SetModePins(true, false, true, true);
  Ep3->PinLow(ModePin15);
  Ep3->PinLow(StrobePin);
  UsbFlush();
  // Only the first byte of each 256-byte read is kept.
  if (!ReadChip256(UsbReply)) return;
  ReadIdBytes[0] = UsbReply[0];
  Ep3->PinHigh(StrobePin);
  // The second byte's mode: pins 12 and 13 high, 10 and 11 low; the strobe is raised and dropped
  // again around the mode change.
  SetModePins(true, true, false, false);
  Ep3->PinLow(StrobePin);
  UsbFlush();
  if (!ReadChip256(UsbReply)) return;
  ReadIdBytes[1] = UsbReply[0];
  Ep3->PinHigh(StrobePin);
  Ep3->SelectVccPin(0);
  SetMessage(QString::asprintf(w78e516::IdShownText, ReadIdBytes[0], ReadIdBytes[1]));
}

int TW78e516x::CheckSignature() {
  if (!SignatureCame()) return 0;
  SetMessage(QString::asprintf(w78e516::SignatureText, ReadIdBytes[0], ReadIdBytes[1], ExpectedIdBytes[0],
                               ExpectedIdBytes[1]));
  // An expected first byte of 0 accepts any chip.
  if (ExpectedIdBytes[0] == 0 || (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]))
    return 1;
  // A first byte of 0xFF picks the prompt about protection or an empty socket.
  if (Confirmed(ReadIdBytes[0] == 0xFF ? "Protected or no devoice on socket!\nContinue?" : "Type error!\nContinue?"))
    return 1;
  // A refusal: nothing was programmed, so Run counts no chip.
  Refuse();
  return 0;
}

void TW78e516x::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  GuardChip();
  SetMessage(QString::fromUtf8("写Config"));
  const std::uint8_t value = ConfigByte();
  Ep3->SetVcc(WriteMv);
  EnterProgramMode();
  Ep3->SetBusMode(15);
  SetModePins(false, false, false, true);
  // The same mode as Program, but with LdromPin high; the single byte goes to address FFFFh.
  for (int pin : {LdromPin, StrobePin, ModePin15}) Ep3->PinHigh(pin);
  SetAddress(0xFFFF);
  UsbFlush();
  ProgramByte(value);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

RunTable TW78e516x::RunItems() {
  RunTable table = TMcs51Frame::RunItems();
  // Run goes ahead only when GuardChip returns nonzero.
  table.beforeRun = [this] { return GuardChip() != 0; };
  return table;
}

std::vector<FormatText> TW78e516x::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  // Each spec string holds one letter per integer its format takes.
  texts.push_back({"ApromRangeText", ApromRangeText, "i"});
  texts.push_back({"LdromRangeText", LdromRangeText, "ii"});
  texts.push_back({"IdShownText", w78e516::IdShownText, "ii"});
  texts.push_back({"SignatureText", w78e516::SignatureText, "iiii"});
  return texts;
}
