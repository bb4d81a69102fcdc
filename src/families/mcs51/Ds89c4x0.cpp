/*
 * Builds two windows, one for the flash DS89C4x0 parts and one for the one-time DS87C520, on the
 * shared TDallas51 class. Its behaviour turns on the DallasVariant it is given: flash or not, the
 * EA/VPP level, and its texts and bitstreams. Every handler opens an Operation, checks contact,
 * and powers the chip up anew through EnterProgramMode. It then sets the mode pins with
 * SetModePins and either hands off to the frame's block walks or writes single control bytes. ID
 * bytes come from one power-up per byte on the flash parts and from a single 256-byte read on the
 * one-time part; CheckSignature compares them with the expected bytes.
 */
#include "families/mcs51/Ds89c4x0.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

// Each pointer is set by its window's constructor, and cleared by its destructor only while it
// still points at that window.
TDs89c4xx* Ds89c4xx = nullptr;
TDs87c520x* Ds87c520x = nullptr;

BURNIX_FAMILY_WINDOW("DS89C4X0", TDs89c4xx)
BURNIX_FAMILY_WINDOW("DS87C520", TDs87c520x)

namespace {

using Row = TMcs51Frame::DeviceRow;
// Row ends are last addresses: 0x3FFF spans 16 KB, 0x7FFF 32 KB and 0xFFFF 64 KB.
const std::array<Row, 5> kDs89Rows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1: DS89C420 16Kx", {12, 19, 1}, 0x3FFF, 0},
    {"2: DS89C430 16Kx", {12, 19, 1}, 0x3FFF, 0},
    {"3: DS89C440 32Kx", {12, 19, 1}, 0x7FFF, 0},
    {"4: DS89C450 64Kx", {12, 19, 1}, 0xFFFF, 0},
}};
const std::array<Row, 2> kDs87Rows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1: DS87C520 16Kx", {12, 19, 1}, 0x3FFF, 1},
}};

// The flash parts start EA/VPP at 5000 mV and the one-time part at 12500 mV, each with its own
// texts and bitstream names.
const DallasVariant kDs89{"DS89C4x0", true, 5000, "Programming...", "Error!", "Achived",
                          "vela3100.bit", "vela3100at51plcc44.bit"};
const DallasVariant kDs87{"DS87c520", false, 12500, "Programe...", "%04x:Error! (file=%02x,chip=%02x)", "Achieved!",
                          "p51dip40.bit", "p51plcc44.bit"};

const char* const IdText = "ID= %02x,%02x,%02x,  Watchdog=%02x";  // three ID bytes, the option byte
const char* const BadTypeText = "Bad type,Continue?";
const char* const NoChipText = "No chip，\nContinue?";
const char* const WrongTypeText = "Error type?";

namespace ds89c4x0 {
const char* const SignatureText = "R=(%02x,%02x,%02x)  S=(%02x,%02x,%02x)";
}  // namespace ds89c4x0

}  // namespace

TDallas51::TDallas51(const DallasVariant& variant, QWidget* parent) : TMcs51Frame(parent), Variant(variant) {
  setWindowTitle(variant.caption);
  // A8 to A13 sit on pins 21 to 26 and A14, A15 on pins 14 and 15, which covers the DS89C450's 64
  // KB.
  AddressPins = {21, 22, 23, 24, 25, 26, 14, 15};
  // Pins 27, 28, 16 and 17 carry P2.6, P2.7, P3.6 and P3.7. SetModePins fills the last two entries
  // with -1.
  ModePins = {27, 28, 16, 17, 0, 0};
  Dip40.bitstream = variant.dip40Bitstream;
  Plcc44.bitstream = variant.plcc44Bitstream;
  Texts.blankError = "Error!";
  Texts.verifyError = variant.verifyError;
  Texts.runDone = variant.runDone;
  if (!variant.flash) Msg->setText(QString::fromUtf8("提示信息"));
  Read1->setText("Read code");
  ID->setText("ID");
  // The flash parts' Read is hidden and does nothing; the one-time part has no erase.
  if (variant.flash) Read1->hide();
  else Erase->hide();
  // Only the flash parts get a working erase button.
  Erase->setEnabled(variant.flash);
  Config = new QPushButton("Option", this);
  Button2 = new QPushButton("Read OPT", this);
  auto* more = new QWidget(this);
  auto* moreLayout = new QVBoxLayout(more);
  moreLayout->setContentsMargins(0, 0, 0, 0);
  moreLayout->addWidget(Config);
  moreLayout->addWidget(Button2);
  AddOptionGroup(more);

  // The frame's Run boxes get the form's names. The option box is inserted at layout index 3, so
  // it follows the first three boxes.
  CheckEra = CheckBox1, CheckBla = CheckBox2, CheckWri = CheckBox3, CheckVer = CheckBox4, CheckSec = CheckBox5;
  CheckCon = new QCheckBox("Option", GroupBox1);
  CheckCon->setChecked(true);
  static_cast<QVBoxLayout*>(GroupBox1->layout())->insertWidget(3, CheckCon);
  if (!variant.flash) CheckEra->hide();
  // Item 2 is preselected. SetSecurityMode maps items 1 to 3 onto LockModes.
  ReplaceRadioGroup1("Security mode", {"1.No protect", "2.No MOVC", "3.and no read", "4.and no ext code"}, 2);
  GroupBox3 = new QGroupBox("Option", this);
  Watchdog = new QCheckBox("Enable Watchdog", GroupBox3);
  Watchdog->setObjectName("CheckBox4");
  (new QVBoxLayout(GroupBox3))->addWidget(Watchdog);
  AddOptionGroup(GroupBox3);

  connect(Config, &QPushButton::clicked, this, [this] { ConfigClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { IDClick(); });
}

// Variant.vppMv picks the start level: 5000 mV on the flash parts, 12500 mV on the one-time part.
void TDallas51::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVpp(Variant.vppMv);
  Ep3->SetVcc(5000);
}

// --- hardware helpers ----------------------------------------------------------------

void TDallas51::SetModePins(const Pins4& mode) { SetMode(Mcs51Mode{{mode.p26, mode.p27, mode.p36, mode.p37, -1, -1}}); }

// Every handler starts here, and IdByStrobes calls it once per ID byte. The steps are queued and
// flushed together at the end. The chip is left in the entry mode with RST high, PSEN low, EA and
// PROG high and the address at 0. Only the one-time part reselects ground.
void TDallas51::EnterProgramMode() {
  // Power off with every pin low for 100 ms: the chip starts each step from reset.
  Ep3->SelectVccPin(0);
  if (!Variant.flash) Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetAllPins(0);
  Ep3->SetPinControl(18, 1);
  Ep3->SelectClockPin(XtalPin);
  Ep3->Pause100ms();
  Ep3->SetBusMode(7);
  // The flash parts see RST low as VCC comes up.
  if (Variant.flash) Ep3->PinLow(RstPin);
  Ep3->SelectVccPin(SocketVccPin);
  SetModePins(EntryMode);
  Ep3->PinHigh(RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(EaVppPin);
  SetAddress(0);
  Ep3->PinHigh(ProgPin);
  if (Variant.flash) Ep3->PinHigh(EaVppPin);
  UsbFlush();
}

void TDallas51::PulseByte(std::uint8_t data, int pulses) {
  UsbPut2(Mcs51Bits::DataOut, data);
  for (int i = 0; i < pulses; ++i) {
    Ep3->PinLow(ProgPin);
    Ep3->Pause100us();
    Ep3->PinHigh(ProgPin);
  }
}

// The one-time part gets OtpBytePulses (5) pulses a byte. A flash part gets one pulse, followed by
// a low-high toggle of pin 28 (P2.7).
void TDallas51::ProgramByte(std::uint8_t data) {
  if (!Variant.flash) {
    PulseByte(data, OtpBytePulses);
    return;
  }
  PulseByte(data, 1);
  Ep3->PinLow(28);
  Ep3->PinHigh(28);
}

void TDallas51::WriteControlByte(std::uint8_t data) {
  if (Variant.flash)
    ProgramByte(data);
  else
    ProgramOptionByte(data);
}

void TDallas51::RaiseEa() {
  if (Variant.flash)
    Ep3->PinHigh(EaVppPin);
  else
    Ep3->SelectVppPin(SocketVppPin);
}

void TDallas51::LowerEa() {
  if (!Variant.flash) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

// Item 0, or any index outside 1 to 3, leaves the mode pins as they are. For example, item 2
// selects LockModes[1], which is 1,1,0,0.
void TDallas51::SetSecurityMode(int item) {
  if (item >= 1 && item <= 3) SetModePins(LockModes[item - 1]);
}

void TDallas51::ReadSample() {
  Ep3->PinLow(28);
  UsbPut1(Mcs51Bits::StrobeSample);
  Ep3->PinHigh(28);
}

// --- handlers ------------------------------------------------------------------------

void TDallas51::ReadRom() {
  // The flash parts' button is hidden and has no function.
  if (Variant.flash) return;
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage(QString::fromUtf8("读数据，请稍候..."));
  EnterProgramMode();
  SetModePins(ReadMode);
  Ep3->PinLow(13);
  Ep3->PinHigh(EaVppPin);
  Ep3->PinHigh(ProgPin);
  UsbFlush();
  // A failed current check ends the read before the bus returns to mode 7 and before any block is
  // read.
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(7);
  ReadBlocks();
}

bool TDallas51::EnterCompare(bool eaHigh) {
  EnterProgramMode();
  Ep3->SetBusMode(7);
  Ep3->SetPinControl(14, 0);
  SetModePins(ReadMode);
  Ep3->PinLow(13);
  Ep3->PinHigh(ProgPin);
  if (eaHigh) Ep3->PinHigh(EaVppPin);
  UsbFlush();
  return Ep3->CheckCurrent() != 0;
}

void TDallas51::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Blank...");
  // WalkPassed runs only when BlankBlocks reports every block blank.
  if (!EnterCompare(false)) return;
  if (BlankBlocks()) WalkPassed(Texts.blankDone);
}

void TDallas51::VerifyClick() {
  Operation op(*this);
  if (!op || !ContactCheck() || !NeedBufferWindow()) return;
  SetMessage("Verify...");
  if (!EnterCompare(true)) return;
  // Both parts compare every block up to the device's end (the buffer
  // window's end stops the walk), not one byte.
  if (VerifyBlocks()) WalkPassed(Texts.verifyDone);
}

void TDallas51::WriteClick() {
  Operation op(*this);
  // The signature is checked before power-up, so a refused ID ends the write with nothing
  // programmed.
  if (!op || !ContactCheck() || !NeedBufferWindow() || !CheckSignature()) return;
  SetMessage(Variant.programText);
  EnterProgramMode();
  Ep3->SetBusMode(15);
  SetModePins(ProgramMode);
  Ep3->PinHigh(13);
  UsbFlush();
  RaiseEa();
  // A failed current check ends the write before ProgramWholeBlocks sends any byte.
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  LowerEa();
  op.Done("OK");
}

void TDallas51::HoldErase(const Pins4& mode) {
  SetModePins(mode);
  Ep3->PinLow(ProgPin);
  RdBar->setMaximum(EraseSteps);
  // Each of the 10 steps waits 100 ms and flushes, so the bar advances with the hardware: about 1
  // s with PROG low per erase mode.
  for (int step = 1; step <= EraseSteps; ++step) {
    Ep3->Pause100ms();
    UsbFlush();
    RdBar->setValue(step);
    LetRepaint();
  }
  Ep3->PinHigh(ProgPin);
}

void TDallas51::EraseClick() {
  // The one-time part has no erase, so it returns before any Operation opens.
  if (!Variant.flash) return;
  Operation op(*this);
  if (!op || !ContactCheck() || !CheckSignature()) return;
  SetMessage("Erase code...");
  EnterProgramMode();
  Ep3->PinHigh(EaVppPin);
  if (!Ep3->CheckCurrent()) return;
  SetAddress(0);
  // The code area is erased first, then the option area, each with its own hold.
  HoldErase(EraseCodeMode);
  SetMessage("Erase Option...");
  HoldErase(EraseOptionMode);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

void TDallas51::ConfigClick() {
  // Unticked, the option is left as the chip has it.
  if (!Watchdog->isChecked()) {
    SetMessage("Disable Watchdog!");
    return;
  }
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  Ep3->SetBusMode(15);
  SetModePins(OptionMode);
  Ep3->PinHigh(13);
  RaiseEa();
  // WatchdogOn (F7h) is written at FCh. WriteControlByte gives one pulse on the flash parts and 25
  // on the one-time part.
  SetAddress(OptionAddress);
  WriteControlByte(WatchdogOn);
  LowerEa();
  op.Done("Enabled Watchdog");
}

void TDallas51::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  LetRepaint();
  EnterProgramMode();
  Ep3->SetBusMode(15);
  RaiseEa();
  // Item 0 writes FFh in the entry mode left by EnterProgramMode. Items 1 to 3 first switch to
  // their lock mode.
  SetSecurityMode(RadioGroup1->ItemIndex());
  Ep3->PinHigh(13);
  WriteControlByte(0xFF);
  SuppliesOff();
  op.Done("OK");
}

void TDallas51::IdByStrobes() {
  Operation op(*this);
  if (!op) return;
  // One byte per power-up, each sampled in the ID mode.
  for (int address : IdAddresses) {
    EnterProgramMode();
    SetAddress(address);
    SetModePins(EntryMode);
    ReadSample();
    Ep3->SelectVccPin(0);
  }
  // The four queued samples come back in one reply: bytes 0 to 2 are the ID from 30h, 31h and 60h,
  // and byte 3 is the option byte from FCh. A short read ends here unless FailShortRead returns
  // true.
  if (!UsbTryRead64(UsbReply) && !FailShortRead()) return;
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[i];
  OptionByte = UsbReply[3];
  SetMessage(QString::asprintf(IdText, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2], OptionByte));
}

void TDallas51::IdByBlock() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("ID...");
  EnterProgramMode();
  SetModePins(EntryMode);
  SetAddress(0);
  Ep3->PinLow(13);
  UsbFlush();
  if (!ReadChip256(UsbReply)) return;
  // One 256-byte read from address 0 holds all four bytes: the ID sits at offsets 30h, 31h and
  // 60h, and the option byte at FCh.
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[IdAddresses[i]];
  OptionByte = UsbReply[OptionAddress];
  SetMessage(QString::asprintf(IdText, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2], OptionByte));
  SuppliesOff();
}

void TDallas51::IDClick() {
  if (Variant.flash)
    IdByStrobes();
  else
    IdByBlock();
}

int TDallas51::CheckSignature() {
  if (!SignatureCame()) return 0;
  SetMessage(QString::asprintf(ds89c4x0::SignatureText, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2],
                               ExpectedIdBytes[0], ExpectedIdBytes[1], ExpectedIdBytes[2]));
  // A zero expected byte 0 skips the comparison and accepts the chip.
  if (ExpectedIdBytes[0] == 0) return 1;
  // The flash parts leave byte 0 out of the comparison.
  const bool match = ReadIdBytes[1] == ExpectedIdBytes[1] && ReadIdBytes[2] == ExpectedIdBytes[2] &&
                     (Variant.flash || ReadIdBytes[0] == ExpectedIdBytes[0]);
  if (match) return 1;
  // The flash parts always ask the bad-type question. On the one-time part a read byte 0 of FFh
  // asks the no-chip question; for example, a read of FF,xx,xx against a different expected ID
  // asks "No chip".
  const char* question = Variant.flash ? BadTypeText : ReadIdBytes[0] == 0xFF ? NoChipText : WrongTypeText;
  // A yes goes on despite the mismatch.
  if (Confirmed(question)) return 1;
  // A refusal: nothing is erased or programmed, so Run counts no chip.
  Refuse();
  return 0;
}

RunTable TDallas51::RunItems() {
  RunTable table = TMcs51Frame::RunItems();
  // Run order is erase, blank, write, option, verify, security, each step paired with its
  // checkbox.
  table.steps = {{CheckEra, [this] { EraseClick(); }},  {CheckBla, [this] { BlankClick(); }},
                 {CheckWri, [this] { WriteClick(); }},  {CheckCon, [this] { ConfigClick(); }},
                 {CheckVer, [this] { VerifyClick(); }}, {CheckSec, [this] { SecrityClick(); }}};
  return table;
}

// Adds the ID format, with four integer arguments, and the signature format, with six, to the
// frame's list.
std::vector<FormatText> TDallas51::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  texts.push_back({"IdText", IdText, "iiii"});
  texts.push_back({"SignatureText", ds89c4x0::SignatureText, "iiiiii"});
  return texts;
}

// --- the two windows -----------------------------------------------------------------

TDs89c4xx::TDs89c4xx(QWidget* parent) : TDallas51(kDs89, parent) {
  Ds89c4xx = this;
  InitDeviceTable();
}

TDs89c4xx::~TDs89c4xx() {
  if (Ds89c4xx == this) Ds89c4xx = nullptr;
}

void TDs89c4xx::InitDeviceTable() { Devices.Fill(kDs89Rows); }

void TDs89c4xx::StartSession() {
  // With no link the model counts as 0, and the session starts normally.
  const int model = Ep3 ? Ep3->ProgrammerModel : 0;
  if (model == 3200 || model == 3300) {
    // These models cannot work the part: no row is accepted, so no button sends anything.
    platform::Dialogs().MessageDlg(ModelRefusedText, platform::DlgType::Information, platform::mbOK);
    RefuseStart(ModelRefusedText);
    return;
  }
  TDallas51::StartSession();
}

TDs87c520x::TDs87c520x(QWidget* parent) : TDallas51(kDs87, parent) {
  Ds87c520x = this;
  InitDeviceTable();
}

TDs87c520x::~TDs87c520x() {
  if (Ds87c520x == this) Ds87c520x = nullptr;
}

void TDs87c520x::InitDeviceTable() { Devices.Fill(kDs87Rows); }
