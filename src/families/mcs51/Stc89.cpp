/*
 * Drives a family of parallel-mode 8051 flash parts: the mode is set on eight port-3 pins, the
 * address on the address pins and the data on the data port, and P3.1 to P3.3 strobe each write or
 * the erase. Each row gives the end of the application area, the ISP start and the last address.
 * ChipWalks splits the frame's chip walk into those two areas when a gap lies between them, and
 * NextAreaStart jumps over it. Reads run at ReadMv after EnterReadCode, and writes run at WriteMv
 * after EnterWriteMode. WriteClick first reads the signature through IDClick, whose success flag
 * idRead_ CheckSignature tests.
 */
#include "families/mcs51/Stc89.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still points at that window.
TStc89x* Stc89x = nullptr;

BURNIX_FAMILY_WINDOW("STC89", TStc89x)

namespace {

namespace stc89 {
using Row = TStc89x::Stc89Row;
// The names are longer than the 16 characters the rows used to hold; they are
// kept whole, as the device lists spell them.
const std::array<Row, 7> kRows = {{
    {"0: ", {0, 0, 0, 0}, 0, 0, 0},
    {"1: STC89C51RC (4K+4K)", {12, 0, 1, 1}, 0x1000, 0x2C00, 0x3BFF},
    {"2: STC89C52RC (8K+4K)", {12, 0, 1, 1}, 0x2000, 0x2C00, 0x3BFF},
    {"3: STC89C53RC (12K+4K)", {12, 0, 1, 1}, 0x2C00, 0x2C00, 0x3BFF},
    {"4: STC89C54RC+ (16K+4K)", {12, 0, 1, 1}, 0x4000, 0xEC00, 0xFBFF},
    {"5: STC89C58RC+ (32K+4K)", {12, 0, 1, 1}, 0x8000, 0xEC00, 0xFBFF},
    {"6: STC89C516RC+ (60K+4K)", {12, 0, 1, 1}, 0xEC00, 0xEC00, 0xFBFF},
}};
}  // namespace stc89

constexpr int ModeSelectPin = 10;  // P3.0: low reads the code, high leaves the mode
constexpr int StrobePin = 11;      // P3.1: low for a write or the erase
constexpr int ProgramPin = 12;     // P3.2: the program pulse
constexpr int ErasePin = 13;       // P3.3: the erase pulse

// Only set 0 has captions; the other sets are kept empty for parts that
// leave the boxes unnamed.
constexpr std::array<std::array<const char*, 8>, TStc89x::CaptionSets> kCaptionSets = {{
    {"Lock ", "SB ", "MOVCL ", "EN6T ", "HWBS ", "OSC 1/2 gain", "No Internal XRAM", "Power down stop wtd"},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
}};

// Bits 0, 1, 2 of option byte 1 and bits 0, 1, 4, 6, 7 of option byte 2, by box.
constexpr std::array<int, 8> kOptionBit = {0, 1, 2, 0, 1, 4, 6, 7};

// Takes ApEnd - 1. Example: row 2 (ApEnd 0x2000) shows the range 0000-1fff.
const char* const ApLabelText = " AP的地址:0000-%04x";
// Takes IspStart then IspEnd. Example: row 2 shows 2c00-3bff.
const char* const IspLabelText = "ISP的地址:%04x-%04x";

namespace stc89 {
const char* const OptionsReadText = "%02x,%02x";
// The two bytes read come first, then the two expected bytes.
const char* const SignatureText = "R=(%02x,%02x)  S=(%02x,%02x)";
}  // namespace stc89

}  // namespace

TStc89x::TStc89x(QWidget* parent) : TMcs51Frame(parent) {
  Stc89x = this;
  setWindowTitle("STC89C5xRC");
  ConnectedText = "";
  AddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  // ModePins lists the pins in the same order as the bits of each Mcs51Mode.
  ModePins = {17, 16, 15, 14, 13, 12, 11, 10};
  Texts.readDone = "OK";
  Texts.blankDone = "Blank OK";
  Texts.blankError = "Error!";
  Texts.verifyDone = "OK";
  Texts.verifyError = "%04x:Error! (Buffer=%02x,Chip=%02x)";
  Texts.runDone = "OK";
  Read1->hide();
  Erase->setEnabled(true);
  Secrity->setText("Option");
  ID->setText("Read Opt");
  CheckBox5->setText("Option");
  RadioGroup1->hide();

  GroupBox2 = new QGroupBox(this);
  auto* options = new QGridLayout(GroupBox2);
  for (std::size_t i = 0; i < OptionBoxes.size(); ++i) {
    OptionBoxes[i] = new QCheckBox(kCaptionSets[0][i], GroupBox2);
    // Gives the object names CheckBox01 to CheckBox08; the boxes fill grid rows 0 to 7, the ISP
    // list row 8 and the labels rows 9 and 10.
    OptionBoxes[i]->setObjectName(QString("CheckBox0%1").arg(i + 1));
    options->addWidget(OptionBoxes[i], static_cast<int>(i), 0, 1, 2);
  }
  // By default Lock, SB, MOVCL and box 6 are ticked, so their option bits are 0.
  for (std::size_t i : {0u, 1u, 2u, 6u}) OptionBoxes[i]->setChecked(true);
  ComboBox1 = new QComboBox(GroupBox2);
  ComboBox1->addItems({"0K", "1K", "2K", "4K"});
  // The ISP size defaults to "1K".
  ComboBox1->setCurrentIndex(1);
  options->addWidget(ComboBox1, 8, 0, 1, 2);
  Label1 = new QLabel(GroupBox2);
  Label2 = new QLabel(GroupBox2);
  options->addWidget(Label1, 9, 0, 1, 2);
  options->addWidget(Label2, 10, 0, 1, 2);
  AddOptionGroup(GroupBox2);
  InitDeviceTable();
}

TStc89x::~TStc89x() {
  if (Stc89x == this) Stc89x = nullptr;
}

void TStc89x::InitDeviceTable() { Rows.Fill(stc89::kRows); }

std::vector<FormatText> TStc89x::FormatTexts() const {
  std::vector<FormatText> texts = TMcs51Frame::FormatTexts();
  texts.push_back({"optionsRead", stc89::OptionsReadText, "ii"});
  texts.push_back({"apLabel", ApLabelText, "i"});
  texts.push_back({"ispLabel", IspLabelText, "ii"});
  texts.push_back({"signature", stc89::SignatureText, "iiii"});
  return texts;
}

const std::array<const char*, 8>& TStc89x::BuildOptionCaptions(int set) {
  // Any set outside 0..CaptionSets-1 falls back to set 0. Example: cfg=12 gives set 0's captions,
  // and sets 1 to 9 give empty captions.
  return kCaptionSets[static_cast<std::size_t>(set >= 0 && set < CaptionSets ? set : 0)];
}

// --- start -------------------------------------------------------------------------

void TStc89x::StartControls() {
  // Captions come from "cfg=". Example: row 4 shows AP 0000-3fff and ISP ec00-fbff.
  const auto& captions = BuildOptionCaptions(DevParam("cfg="));
  for (std::size_t i = 0; i < OptionBoxes.size(); ++i) OptionBoxes[i]->setText(QString::fromUtf8(captions[i]));
  const Stc89Row& row = ChosenRow();
  Label1->setText(QString::asprintf(ApLabelText, row.ApEnd - 1));
  Label2->setText(QString::asprintf(IspLabelText, row.IspStart, row.IspEnd));
  Erase->setEnabled(true);
  CheckBox1->setEnabled(true);
}

void TStc89x::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVpp(WriteMv);
  Ep3->SetVcc(WriteMv);
}

// --- hardware ------------------------------------------------------------------------

int TStc89x::EnterProgramMode() {
  Ep3->SetVcc(ReadMv);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->SelectClockPin(0);
  Ep3->SetPinControl(18, 0);
  Ep3->SetPinControl(XtalPin, 0);
  Ep3->SetBusMode(7);
  Ep3->PinLow(XtalPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(EaVppPin);
  for (int pin : {10, 11, 12}) Ep3->PinHigh(pin);
  for (int pin : {13, 14}) Ep3->PinLow(pin);
  for (int pin : {15, 16, 17}) Ep3->PinHigh(pin);
  Ep3->PinHigh(RstPin);
  UsbFlush();
  Ep3->SetBusMode(7);
  return 1;
}

void TStc89x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  // P3.1 goes low before the program pulse and is raised again only after the pulse ends.
  Ep3->PinLow(StrobePin);
  Ep3->PinHigh(ProgramPin);
  Ep3->Pause50us();
  Ep3->PinLow(ProgramPin);
  Ep3->PinHigh(StrobePin);
}

void TStc89x::EnterWriteMode(const Mcs51Mode& mode) {
  EnterProgramMode();
  // EnterProgramMode left VCC at ReadMv; writes need WriteMv.
  Ep3->SetVcc(WriteMv);
  Ep3->SetBusMode(15);
  SetMode(mode);
  SetAddress(0);
  UsbFlush();
}

bool TStc89x::EnterReadCode() {
  EnterProgramMode();
  // A failed current check returns before read-code mode is selected.
  if (!Ep3->CheckCurrent()) return false;
  Ep3->PinLow(ModeSelectPin);
  SelectAuxSupplyPin(SocketVppPin);
  UsbFlush();
  return true;
}

std::vector<BlockWalk> TStc89x::ChipWalks() {
  const Stc89Row& row = ChosenRow();
  BlockWalk all = ChipWalk();
  // Rows 3 and 6 have ApEnd equal to IspStart, so no gap exists and one walk covers the whole
  // chip.
  if (row.ApEnd == row.IspStart) return {all};
  BlockWalk ap = all, isp = all;
  // Example: row 1 walks 0..0xFFF, then 0x2C00 up to the chip walk's last address.
  ap.last = std::min<long long>(all.last, row.ApEnd - 1);
  isp.first = row.IspStart;
  return {ap, isp};
}

int TStc89x::NextAreaStart(int address) const {
  const Stc89Row& row = ChosenRow();
  // Example: on row 1, address 0x1000 jumps to 0x2C00; every other address, and every address on
  // rows without a gap, is returned unchanged.
  return address == row.ApEnd ? row.IspStart : address;
}

std::uint8_t TStc89x::OptionByte1() const {
  unsigned ticked = 0;
  for (std::size_t i = 0; i < 3; ++i)
    if (OptionBoxes[i]->isChecked()) ticked |= 1u << kOptionBit[i];
  const QString isp = ComboBox1->currentText();
  // The ISP size goes into bits 4 and 5 as 0 to 3. Example: the defaults give ticked 0x07 and size
  // 1, so ~(0x07 | 0x10) = 0xE8.
  const unsigned size = isp == "1K" ? 1 : isp == "2K" ? 2 : isp == "4K" ? 3 : 0;
  return static_cast<std::uint8_t>(~(ticked | size << 4));
}

std::uint8_t TStc89x::OptionByte2() const {
  unsigned ticked = 0;
  // Boxes 3 to 7 set bits 0, 1, 4, 6 and 7. Example: the default (only box 6 ticked) gives ~0x40 =
  // 0xBF.
  for (std::size_t i = 3; i < OptionBoxes.size(); ++i)
    if (OptionBoxes[i]->isChecked()) ticked |= 1u << kOptionBit[i];
  return static_cast<std::uint8_t>(~ticked);
}

// --- handlers ------------------------------------------------------------------------

void TStc89x::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Read code...");
  if (!EnterReadCode() || !ReadIntoBuffer()) return;
  // Raising P3.0 leaves read-code mode before the supplies go off.
  Ep3->PinHigh(ModeSelectPin);
  ShowProgress(RowLastAddress());
  SuppliesOff();
  op.Done(Texts.readDone);
  ShowStoredInBuffer(StoredLast);
  show();
}

void TStc89x::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Blank...");
  if (!EnterReadCode() || !BlankBlocks()) return;
  Ep3->PinLow(ModeSelectPin);
  WalkPassed(Texts.blankDone);
}

void TStc89x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  SetMessage("Verify...");
  if (!EnterReadCode() || !VerifyBlocks()) return;
  Ep3->PinHigh(ModeSelectPin);
  WalkPassed(Texts.verifyDone);
}

void TStc89x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  Ep3->SetVcc(WriteMv);
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(15);
  // Erase mode is entered with address 0xFFFF and 0xFF on the data port, then P3.3 high and P3.1
  // low are held for 200 ms.
  SetMode(ChipErase);
  SetAddress(0xFFFF);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  UsbFlush();
  Ep3->PinHigh(ErasePin);
  Ep3->PinLow(StrobePin);
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Ep3->PinLow(ErasePin);
  Ep3->PinHigh(StrobePin);
  UsbFlush();
  Ep3->SelectVccPin(0);
  op.Done("OK");
  // OpAbort is cleared only when the result was shown without failure.
  if (!op.WriteFailed()) OpAbort = 0;
}

void TStc89x::WriteClick() {
  Operation op(*this);
  // CheckSignature runs a full ID read first; a refused or unread chip ends the handler before any
  // write.
  if (!op || !NeedBufferWindow() || !ContactCheck() || !CheckSignature()) return;
  SetMessage("Programming...");
  EnterWriteMode(ProgramCode);
  if (!Ep3->CheckCurrent()) return;
  ProgramBlocks();
  SuppliesOff();
  op.Done("OK");
}

void TStc89x::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Option...");
  // Both bytes are computed before write mode is entered; the first goes to address 0, the second
  // to the next address.
  const std::uint8_t first = OptionByte1(), second = OptionByte2();
  EnterWriteMode(ProgramOptions);
  ProgramByte(first);
  NextAddress();
  ProgramByte(second);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

void TStc89x::IDClick() {
  // Cleared first, so every early return leaves it false for CheckSignature.
  idRead_ = false;
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("ID...");
  EnterProgramMode();
  SelectAuxSupplyPin(SocketVppPin);
  Ep3->SetBusMode(7);
  SetMode(ReadSignature);
  SetAddress(0);
  UsbFlush();
  // Only the first two reply bytes are kept as the read signature.
  if (!ReadChip256(UsbReply)) return;
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  Ep3->PinHigh(ModeSelectPin);
  UsbFlush();
  SuppliesOff();
  op.Done(QString::asprintf(stc89::OptionsReadText, ReadIdBytes[0], ReadIdBytes[1]));
  idRead_ = !op.WriteFailed();
}

int TStc89x::CheckSignature() {
  IDClick();
  // No bytes read (contacts, a short reply): nothing to compare, nothing programmed.
  if (!idRead_) return 0;
  SetMessage(
      QString::asprintf(stc89::SignatureText, ReadIdBytes[0], ReadIdBytes[1], ExpectedIdBytes[0], ExpectedIdBytes[1]));
  // An expected first byte of 0 means there is no signature to match, so any chip is accepted.
  if (ExpectedIdBytes[0] == 0 || (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]))
    return 1;
  // A first read byte of 0xFF gets the "Bad ID" prompt; any other mismatch gets "Bad type".
  if (Confirmed(ReadIdBytes[0] == 0xFF ? "Bad ID，\nContinue?" : "Bad type，Continue?")) return 1;
  // The user refused this chip: Run ends here and counts nothing.
  Refuse();
  return 0;
}
