/*
 * Drives the AT89S8253, whose buffer holds 12 KB of code followed by 2 KB of data EEPROM. Each
 * area is read, compared or written in its own mode. AdaptRow takes the supply level from "vcc=",
 * and StartLevels applies it. Every handler then checks contacts and calls EnterProgramMode, which
 * always returns 1, then VppOn. The lock and fuse check boxes reuse the frame's CheckBox1 to
 * CheckBox7 names, while the frame's Run boxes move to CheckEra and the related fields. The fuse
 * byte is written by ConfigClick and read back by Button2Click, and both use the ticked-means-0
 * convention of BitsFromBoxes.
 */
#include "families/mcs51/At89s8253.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TAt89s8253x* At89s8253x = nullptr;

BURNIX_FAMILY_WINDOW("AT89S8253", TAt89s8253x)

namespace {

namespace at89s8253 {
// The name is longer than a 16-character field would hold; it is kept whole,
// as the device lists spell the part.
const std::array<TAt89s8253x::Row8253, 2> kRows = {{
    {"Exit", {0, 0, 0, 0}, 0, {0, 0}},
    {"1: AT89S8253 12Kx8", {12, 19, 1, 1}, 0x2FFF, {19, 18}},
}};
}  // namespace at89s8253

const char* const DataVerifyErrorText = "%04x:Error! (file=%02x,chip=%02x)";  // address, buffer byte, chip byte
const char* const SignatureText = "Sig = %02x,%02x";
const char* const FuseText = "Fuse = %02x";
const char* const CompareText = "R=(%02x,%02x)  S=(%02x,%02x)";
const char* const ProtectedQuestion = "Error，\nContinue?";
const char* const BadTypeQuestion = "Bad type，continue?";

// Bits 0 .. n-1 from the boxes (ticked = 0), the bits above them 1.
std::uint8_t BitsFromBoxes(std::initializer_list<const QCheckBox*> boxes) {
  // Bits without a box stay 1. Ticking LB1 and LB3 but not LB2 gives 0xFF with bits 0 and 2
  // cleared, that is 0xFA.
  std::uint8_t value = 0xFF;
  int bit = 0;
  for (const QCheckBox* box : boxes) {
    if (box->isChecked()) value = static_cast<std::uint8_t>(value & ~(1 << bit));
    ++bit;
  }
  return value;
}

}  // namespace

TAt89s8253x::TAt89s8253x(QWidget* parent) : TMcs51Frame(parent) {
  At89s8253x = this;
  setWindowTitle("AT89S8253");
  AddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  ModePins = {13, 14, 15, 16, 17, 0};
  ConnectedText = "";
  Texts.blankError = "不空!";
  Texts.verifyError = "%04x:Error! (File=%02x,Chip=%02x)";
  Texts.runDone = "OK";
  Erase->setEnabled(true);
  ID->setText("Sig");
  RadioGroup1->hide();

  // The frame's Run boxes are saved under these names before CheckBox1 to CheckBox5 are replaced
  // below. Without this step the Run steps would point at the new lock and fuse boxes.
  CheckEra = CheckBox1;
  CheckBla = CheckBox2;
  CheckWri = CheckBox3;
  CheckVer = CheckBox4;
  CheckSec = CheckBox5;
  CheckWri->setText("Programme");
  CheckCon = new QCheckBox("Pro fuse", GroupBox1);
  CheckCon->setChecked(true);
  // Index 3 puts "Pro fuse" fourth in the run box. If the layout is not a QVBoxLayout, the box
  // stays parented to GroupBox1 but is not placed in the layout.
  if (auto* run = qobject_cast<QVBoxLayout*>(GroupBox1->layout())) run->insertWidget(3, CheckCon);

  LockGroup = new QGroupBox(QString::fromUtf8("加密方式"), this);
  auto* lockLayout = new QVBoxLayout(LockGroup);
  CheckBox1 = new QCheckBox("LB1 ", LockGroup);
  CheckBox2 = new QCheckBox("LB2 ", LockGroup);
  CheckBox3 = new QCheckBox("LB3 ", LockGroup);
  FuseGroup = new QGroupBox(QString::fromUtf8("fuse设置"), this);
  auto* fuseLayout = new QVBoxLayout(FuseGroup);
  CheckBox4 = new QCheckBox("SerialPrgEn", FuseGroup);
  CheckBox5 = new QCheckBox("x2 ClockEn", FuseGroup);
  CheckBox6 = new QCheckBox("UsrRowPrgEn", FuseGroup);
  CheckBox7 = new QCheckBox("External Clock En", FuseGroup);
  const std::array<QCheckBox*, 7> bitBoxes{CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7};
  for (std::size_t i = 0; i < bitBoxes.size(); ++i) {
    bitBoxes[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
    // All seven boxes start ticked, so the default lock byte is 0xF8 and the default fuse byte is
    // 0xF0.
    bitBoxes[i]->setChecked(true);
    (i < 3 ? lockLayout : fuseLayout)->addWidget(bitBoxes[i]);
  }
  Config = new QPushButton("Pro Fuse", this);
  Button2 = new QPushButton("Read fuse", this);
  Label1 = new QLabel("Code:0000h to 2fffh, Data:3000 to 37ff", this);
  for (QWidget* w : std::initializer_list<QWidget*>{Config, Button2, FuseGroup, LockGroup, Label1}) AddOptionGroup(w);
  connect(Config, &QPushButton::clicked, this, [this] { ConfigClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  InitDeviceTable();
}

TAt89s8253x::~TAt89s8253x() {
  if (At89s8253x == this) At89s8253x = nullptr;
}

void TAt89s8253x::InitDeviceTable() { Rows.Fill(at89s8253::kRows); }

std::vector<FormatText> TAt89s8253x::FormatTexts() const {
  std::vector<FormatText> texts = TMcs51Frame::FormatTexts();
  // The letter string gives the type and count of the format's arguments; "iii" stands for the
  // address, the file byte and the chip byte.
  texts.push_back({"dataVerifyError", DataVerifyErrorText, "iii"});
  texts.push_back({"signature", SignatureText, "ii"});
  texts.push_back({"fuse", FuseText, "i"});
  texts.push_back({"compare", CompareText, "iiii"});
  return texts;
}

// --- start --------------------------------------------------------------------------------------

bool TAt89s8253x::AdaptRow() {
  // The part runs from 2.7 V to 5.5 V; anything else is no level for it.
  return DeviceLevel("vcc=", 5000, 2700, 5500, vccMv_);
}

void TAt89s8253x::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  // Here VPP is set before Vcc. The level reaches the chip only when VppOn selects the pin.
  Ep3->SetVpp(12000);
  Ep3->SetVcc(vccMv_);
}

// --- hardware helpers ---------------------------------------------------------------------------

int TAt89s8253x::EnterProgramMode() {
  // The clock runs for 10 ms before anything else, so the reset pulse further down happens with a
  // live clock.
  Ep3->SelectClockPin(XtalPin);
  Ep3->Pause10ms();
  Ep3->SetBusMode(7);
  Ep3->SetPinControl(18, 1);
  Ep3->PinHigh(RstPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(EaVppPin);
  Ep3->PinLow(PsenPin);
  SetMode(ReadCode);
  // A power cycle, then a reset pulse with the clock running.
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->PinLow(RstPin);
  Ep3->Pause1ms();
  Ep3->PinHigh(RstPin);
  Ep3->Pause1ms();
  SetAddress(0);
  // Sends the queued pin and bus commands, so the chip is in read-code mode at address 0 once this
  // returns.
  UsbFlush();
  return 1;
}

void TAt89s8253x::VppOn() {
  // EA/VPP is socket pin 31 in the 40-pin socket but 33 on the 44-pin adapter.
  Ep3->SelectVppPin(SocketVppPin);
}

void TAt89s8253x::ProgramByte(std::uint8_t data) {
  // Only the byte and one PROG pulse are sent, with no wait. The chip's write time comes from the
  // caller, through ProgramPages' 10 ms pause or FinishWrite.
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  Ep3->PinHigh(ProgPin);
}

std::uint8_t TAt89s8253x::FuseByte() const { return BitsFromBoxes({CheckBox4, CheckBox5, CheckBox6, CheckBox7}); }

std::uint8_t TAt89s8253x::LockByte() const { return BitsFromBoxes({CheckBox1, CheckBox2, CheckBox3}); }

bool TAt89s8253x::ReadModeAtZero(const Mcs51Mode& mode) {
  SetAddress(0);
  SetMode(mode);
  // Always starts at address 0, so a value at chip offset n sits at UsbReply[n].
  return ReadChip256(UsbReply);
}

void TAt89s8253x::FinishWrite(Operation& op) {
  Ep3->Pause10ms();
  SuppliesOff();
  op.Done("OK");
}

// --- operations ---------------------------------------------------------------------------------

void TAt89s8253x::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Read...");
  EnterProgramMode();
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  const long long limit = WalkLimit();
  long long stored = -1;
  // For the single device row, code spans 0x0000..0x2FFF in ReadCode mode and data spans
  // 0x3000..0x37FF in ReadData mode.
  for (const auto& [mode, first, last] : {std::tuple{ReadCode, 0, CodeLast()},
                                          std::tuple{ReadData, CodeLast() + 1, RowLastAddress()}}) {
    SetMode(mode);
    BlockWalk walk = AreaWalk(first, last, limit);
    walk.visit = StoreToBuffer(walk);
    if (!WalkBlocks(walk)) return;
    // An area cut away by the walk limit comes back with last below first and adds nothing. If
    // both areas are empty, stored stays -1.
    if (walk.last >= walk.first) stored = std::max(stored, walk.last);
  }
  ShowProgress(RowLastAddress());
  SuppliesOff();
  SetMessage(Texts.readDone);
  ShowStoredInBuffer(stored);
  show();
}

void TAt89s8253x::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Blank...");
  EnterProgramMode();
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  SetMode(ReadCode);
  // The data EEPROM is left out: an erased chip's data bytes need not be FFh.
  if (!CompareWalk(AreaWalk(0, CodeLast(), WalkLimit()), true, Texts.blankError)) return;
  WalkPassed(Texts.blankDone);
}

void TAt89s8253x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  SetMessage("Verify...");
  EnterProgramMode();
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  SetMode(ReadCode);
  // The code comparison stops at WalkLimit(), just as the blank check does.
  if (!CompareWalk(AreaWalk(0, CodeLast(), WalkLimit()), false, Texts.verifyError)) return;
  SetMode(ReadData);
  // The whole data EEPROM, wherever the buffer window ends.
  if (!CompareWalk(AreaWalk(CodeLast() + 1, RowLastAddress(), RowLastAddress()), false, DataVerifyErrorText)) return;
  WalkPassed(Texts.verifyDone);
}

void TAt89s8253x::WriteClick() {
  Operation op(*this);
  // The signature is checked first, and a refusal there stops the write before any programming
  // voltage is applied.
  if (!op || !NeedBufferWindow() || !ContactCheck() || !CheckSignature()) return;
  SetMessage("Programming...");
  EnterProgramMode();
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(15);
  UsbFlush();
  SetMode(WriteCode);
  // For the device row this is 0x3000 / 64 = 192 code pages and 0x800 / 32 = 64 data pages, each
  // followed by a 10 ms wait. A failure on the code pages skips the data.
  if (!ProgramPages(0, CodeLast(), CodePage, TEp3::Pause10ms)) return;
  SetMode(WriteData);
  if (!ProgramPages(CodeLast() + 1, RowLastAddress(), DataPage, TEp3::Pause10ms)) return;
  UsbFlush();
  ShowProgress(RowLastAddress());
  SuppliesOff();
  op.Done("OK");
}

void TAt89s8253x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  SetAddress(0);
  VppOn();
  if (!Ep3->CheckCurrent()) return;
  SetMode(ChipErase);
  // In the ChipErase mode one PROG strobe starts the erase, and the byte 0xFF only fills the data
  // lines. FinishWrite then waits the 10 ms that the erase takes.
  ProgramByte(0xFF);
  FinishWrite(op);
}

void TAt89s8253x::IDClick() {
  Operation op(*this);
  // The flag is cleared before any check, so a handler stopped by a busy operation or failed
  // contacts leaves CheckSignature with nothing to compare.
  signatureRead_ = false;
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  VppOn();
  if (!ReadModeAtZero(ReadSignature)) return;
  // The two signature bytes sit at offsets 0x30 and 0x31 of the 256-byte reply read from address
  // 0.
  ReadIdBytes[0] = UsbReply[0x30];
  ReadIdBytes[1] = UsbReply[0x31];
  signatureRead_ = true;
  SuppliesOff();
  SetMessage(QString::asprintf(SignatureText, ReadIdBytes[0], ReadIdBytes[1]));
}

int TAt89s8253x::CheckSignature() {
  IDClick();
  // A signature that never reached us is no answer to compare.
  if (!signatureRead_) return 0;
  SetMessage(QString::asprintf(CompareText, ReadIdBytes[0], ReadIdBytes[1], ExpectedIdBytes[0], ExpectedIdBytes[1]));
  // An expected first byte of 0 means there is nothing to match, so any chip is accepted.
  if (ExpectedIdBytes[0] == 0) return 1;
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return 1;
  // A first byte of 0xFF asks the protected-chip question, and any other mismatch asks the
  // wrong-type question. Either way, a yes accepts the chip.
  if (Confirmed(ReadIdBytes[0] == 0xFF ? ProtectedQuestion : BadTypeQuestion)) return 1;
  // The user refused this chip: the Run pass ends here and counts nothing.
  Refuse();
  return 0;
}

void TAt89s8253x::ConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  Ep3->SetBusMode(15);
  VppOn();
  SetMode(WriteFuse);
  // The four fuse boxes make up bits 0..3, and bits 4..7 are sent as 1.
  ProgramByte(FuseByte());
  FinishWrite(op);
}

void TAt89s8253x::Button2Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  VppOn();
  if (!ReadModeAtZero(ReadFuse)) return;
  SuppliesOff();
  const std::uint8_t fuse = UsbReply[0];
  SetMessage(QString::asprintf(FuseText, fuse));
  int bit = 0;
  // This is the inverse of FuseByte: a 0 bit ticks its box. For example, fuse 0xF5 ticks CheckBox5
  // and CheckBox7 and clears CheckBox4 and CheckBox6.
  for (QCheckBox* box : {CheckBox4, CheckBox5, CheckBox6, CheckBox7}) box->setChecked((fuse & (1 << bit++)) == 0);
}

void TAt89s8253x::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Security...");
  EnterProgramMode();
  VppOn();
  SetMode(WriteLockBits);
  Ep3->SetBusMode(15);
  // Lock bits 0..2 come from LB1 to LB3 and the upper five bits are 1. The 10 ms write time comes
  // from FinishWrite.
  ProgramByte(LockByte());
  FinishWrite(op);
}

RunTable TAt89s8253x::RunItems() {
  RunTable table = TMcs51Frame::RunItems();
  // Run calls these in the order erase, blank, program, fuse, verify, security, each only when its
  // box is ticked.
  table.steps = {{CheckEra, [this] { EraseClick(); }},  {CheckBla, [this] { BlankClick(); }},
                 {CheckWri, [this] { WriteClick(); }},  {CheckCon, [this] { ConfigClick(); }},
                 {CheckVer, [this] { VerifyClick(); }}, {CheckSec, [this] { SecrityClick(); }}};
  return table;
}
