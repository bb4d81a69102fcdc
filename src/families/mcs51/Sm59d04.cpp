/*
 * Drives the SM89D02G2/SM89D04G2 rows of kRows in parallel mode through the Ep3 pin link. Every
 * handler starts with EnterProgramMode, which powers the chip inside a reset and shifts the
 * eight-byte UnlockCode in. SetD04Mode then sets one of the header's pin modes. Reads, compares
 * and writes go through WalkAreas, which skips the gap between the application and ISP areas of
 * the chosen row. AdaptRow loads UnlockCode from a key file at start, and RunItems chains the
 * handlers for a Run pass, reading OpAbort between the steps.
 */
#include "families/mcs51/Sm59d04.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>
#include <fstream>
#include <sstream>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Paths.h"
#include "protocol/CommandBytes.h"
#include "protocol/Sm89Key.h"

TSm59d04x* Sm59d04x = nullptr;

BURNIX_FAMILY_WINDOW("SM59D04", TSm59d04x)

namespace {

namespace sm59d04 {
// Row 0 names no device: a start on it is refused.
const std::array<TSm59d04x::D04Row, 4> kRows = {{
    {"0: ", {0, 0, 0, 1}, 0, 0, 0},
    {"1: SM89D????", {12, 0, 1, 1}, 0x1000, 0x2C00, 0x3FFF},
    {"2:SM89D02G2", {12, 0, 1, 1}, 0x2000, 0x3000, 0x3FFF},
    {"3:SM89D04G2", {12, 0, 1, 1}, 0x3000, 0x3000, 0x3FFF},
}};
}  // namespace sm59d04

// Its conversions take the address, then the buffer or expected byte, then the chip byte, as
// CompareAreas passes them.
const char* const VerifyErrorText = "%04x:Error! (file=%02x,chip=%02x)";  // address, buffer byte, chip byte
const char* const OptionShownText = "%02x,%02x";                          // option bytes 0 and 1

// The key file's code: exactly 16 hexadecimal digits, blanks and line ends
// around them allowed.
bool ParseKey(const std::string& text, std::array<std::uint8_t, 8>& code) {
  // Whitespace is skipped and any other non-hex character rejects the whole text. Digits 2i and
  // 2i+1 form code[i], so the first digit pair becomes the first byte shifted out.
  std::string digits;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits.push_back(c);
  }
  // Exactly 16 digits are required: 15 or 17 both fail. code is written only after this check
  // passes.
  if (digits.size() != 16) return false;
  for (std::size_t i = 0; i < 8; ++i) code[i] = static_cast<std::uint8_t>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
  return true;
}

}  // namespace

TSm59d04x::TSm59d04x(QWidget* parent) : TMcs51Frame(parent) {
  Sm59d04x = this;
  setWindowTitle("SM59D04");
  ConnectedText = "";
  Texts.blankError = "Error!";
  Texts.verifyError = VerifyErrorText;
  Texts.runDone = "Complete";
  Erase->setEnabled(true);
  Read1->setText("Read code");
  ID->setText("Read Opt");
  Secrity->setText("Option");
  CheckBox5->setText("Option");
  OptionGroup = new QGroupBox("Option", this);
  auto* layout = new QVBoxLayout(OptionGroup);
  CheckBox01 = new QCheckBox("ext_isp_unlock", OptionGroup);
  CheckBox02 = new QCheckBox("Lock", OptionGroup);
  CheckBox03 = new QCheckBox("clk6t", OptionGroup);
  CheckBox04 = new QCheckBox("wdten", OptionGroup);
  CheckBox05 = new QCheckBox("clock_out_disable", OptionGroup);
  for (QCheckBox* box : {CheckBox01, CheckBox02, CheckBox03, CheckBox04, CheckBox05}) layout->addWidget(box);
  CheckBox01->setChecked(true);
  CheckBox02->setChecked(true);
  AddOptionGroup(OptionGroup);
  // Ten items with indexes 0–9, default 0; OptionByteB puts the chosen index into its low nibble.
  ReplaceRadioGroup1("ISP (512bytes/page)",
                     {"0 No ", "1 page", "2 page", "3 page", "4 page", "5 page", "6 page", "7 page", "8 page", " "}, 0);
  AddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  // The default code stays in place until AdaptRow finds a key file.
  UnlockCode = Sm89Key::StandIn;
  InitDeviceTable();
}

TSm59d04x::~TSm59d04x() {
  if (Sm59d04x == this) Sm59d04x = nullptr;
}

void TSm59d04x::InitDeviceTable() { Rows.Fill(sm59d04::kRows); }

bool TSm59d04x::AdaptRow() {
  // UnlockCode is reset first, so an earlier key does not outlive its file. A missing file still
  // starts with the default code, while an unreadable code refuses the start and restores the
  // default.
  UnlockCode = Sm89Key::StandIn;
  const std::string path = AppDir + Sm89Key::FileName;
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::stringstream text;
  text << in.rdbuf();
  if (ParseKey(text.str(), UnlockCode)) return true;
  UnlockCode = Sm89Key::StandIn;
  RefuseStart(QString::fromStdString(path + ": the unlock code must be 16 hexadecimal digits"));
  return false;
}

void TSm59d04x::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  // The start level on EA/VPP is 5 V.
  Ep3->SetVpp(5000);
}

void TSm59d04x::StartControls() {
  Erase->setEnabled(true);
  CheckBox1->setEnabled(true);
}

void TSm59d04x::ShiftKeyByte(std::uint8_t b) {
  for (int bit = 7; bit >= 0; --bit) {
    // Each bit is set on the data pin before the clock goes low and then high, so the chip takes
    // it on the rising edge.
    SetPin(b & (1 << bit), KeyDataPin);
    Ep3->PinLow(KeyClockPin);
    Ep3->PinHigh(KeyClockPin);
  }
  Ep3->PinHigh(KeyDataPin);
  Ep3->PinLow(KeyClockPin);
  Ep3->PinHigh(KeyClockPin);
  Ep3->Pause100us();
  Ep3->Pause30us();
}

// VCC goes off with EA and P1.1 low and RST high. VCC then comes back, EA rises after 10 ms, and
// RST falls 20 ms later. Only after that are the seven key bytes, a pause, the data line high and
// the eighth byte shifted in.
int TSm59d04x::EnterProgramMode() {
  Ep3->SetVcc(5000);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetPinControl(18, 0);
  for (int pin : {10, 11, 12, 13}) Ep3->PinHigh(pin);
  Ep3->PinLow(ProgPin);
  Ep3->SetBusMode(7);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(EaVppPin);
  Ep3->PinLow(P11Pin);
  Ep3->PinHigh(RstPin);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->Pause10ms();
  Ep3->PinHigh(EaVppPin);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  Ep3->PinLow(RstPin);
  for (int i = 0; i < 7; ++i) ShiftKeyByte(UnlockCode[static_cast<std::size_t>(i)]);
  Ep3->Pause100us();
  Ep3->PinHigh(KeyDataPin);
  ShiftKeyByte(UnlockCode[7]);
  return 1;
}

void TSm59d04x::SetD04Mode(const D04Mode& mode, bool addressBetween) {
  // Pins in the order the levels array follows.
  static constexpr int kPins[10] = {29, 30, 10, 11, 12, 13, 14, 15, 16, 17};
  Ep3->SetBusMode(mode.bus);
  for (int i = 0; i < 10; ++i) {
    // With addressBetween set, the address bus is zeroed after pins 29, 30 and 10–13 are set and
    // before pins 14–17 are set.
    if (addressBetween && kPins[i] == 14) SetAddress(0);
    if (mode.levels[static_cast<std::size_t>(i)] >= 0) SetPin(mode.levels[static_cast<std::size_t>(i)], kPins[i]);
  }
}

std::uint8_t TSm59d04x::OptionByteA() const {
  // Both boxes ticked gives ticked = A0h and a byte of 5Fh; neither ticked gives FFh.
  const int ticked = (CheckBox01->isChecked() ? 0x20 : 0) | (CheckBox02->isChecked() ? 0x80 : 0);
  return static_cast<std::uint8_t>(~ticked);
}

std::uint8_t TSm59d04x::OptionByteB() const {
  const int ticked = (CheckBox03->isChecked() ? 0x20 : 0) | (CheckBox04->isChecked() ? 0x40 : 0) |
                     (CheckBox05->isChecked() ? 0x80 : 0);
  // The item index goes in as a byte: no item chosen (-1) sets every bit.
  return static_cast<std::uint8_t>((~ticked & 0xF0) | static_cast<std::uint8_t>(RadioGroup1->ItemIndex()));
}

bool TSm59d04x::WalkAreas(int step, const std::function<bool(int)>& visit) const {
  const D04Row& row = ChosenRow();
  for (int a = 0; a < row.IspEnd; a += step) {
    // The jump happens only when a equals ApEnd exactly, so ApEnd must be a multiple of step. In
    // row 1 with 64-byte steps, the walk visits 0 up to 0FC0h, jumps from 1000h to 2C00h, and
    // stops after 3FC0h; in row 3, ApEnd equals IspStart, so the walk runs on without a gap.
    if (a == row.ApEnd) a = row.IspStart;
    if (!visit(a)) return false;
  }
  return true;
}

void TSm59d04x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  // The byte is on the bus before pin 11 rises, and pin 11 stays high for 50 µs.
  Ep3->PinHigh(ByteStrobePin);
  Ep3->Pause50us();
  Ep3->PinLow(ByteStrobePin);
}

void TSm59d04x::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  Ep3->SetVcc(5000);
  if (!Ep3->CheckCurrent()) return;
  SetMessage("Reading...");
  SetD04Mode(ReadCode, true);
  // The buffer must cover 0 up to IspEnd. The gap addresses are never read, so the buffer keeps
  // whatever it held there.
  if (!CheckBufferRange(0, RowLastAddress() + 1)) return;
  const bool read = WalkAreas(BlockSize, [this](int a) {
    SetAddress(a);
    return ReadChip256(DataBuffer + a);
  });
  if (!read) return;
  ShowProgress(RowLastAddress());
  Ep3->SelectVccPin(0);
  SetMessage("OK");
  ShowStoredInBuffer(RowLastAddress());
  show();
}

bool TSm59d04x::CompareAreas(bool blank) {
  bool failed = false;
  WalkAreas(BlockSize, [this, blank, &failed](int a) {
    // The blank check passes at the first block beyond the buffer window's end.
    if (blank && FileWin && a > FileWin->LastAddress) return false;
    ShowProgress(a);
    SetAddress(a);
    if (!ReadChip256(UsbReply)) {
      failed = true;
      return false;
    }
    for (int i = 0; i < BlockSize; ++i) {
      const std::uint8_t want = blank ? 0xFF : DataBuffer[a + i];
      if (UsbReply[i] == want) continue;
      char text[96];
      // The message names the first differing address, for example a + i = 2C05h, with the
      // expected and the read byte.
      std::snprintf(text, sizeof text, blank ? Texts.blankError : Texts.verifyError, a + i, want, UsbReply[i]);
      SetMessage(QString::fromUtf8(text));
      OpAbort = 1;
      ShowProgress(a + i);
      Ep3->SelectVccPin(0);
      failed = true;
      return false;
    }
    return true;
  });
  return !failed;
}

void TSm59d04x::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  Ep3->SetVcc(5000);
  if (!Ep3->CheckCurrent()) return;
  SetMessage("Blank...");
  SetD04Mode(ReadCode, true);
  UsbFlush();
  if (!CompareAreas(true)) return;
  Ep3->PinLow(10);
  Ep3->SelectVccPin(0);
  SetMessage(Texts.blankDone);
  OpAbort = 0;
  ShowProgress(RowLastAddress());
  Ep3->SelectVccPin(0);
}

void TSm59d04x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  SetMessage("Verify...");
  EnterProgramMode();
  Ep3->SetVcc(5000);
  if (!Ep3->CheckCurrent()) return;
  SetD04Mode(ReadCode, true);
  UsbFlush();
  if (!CompareAreas(false)) return;
  Ep3->PinHigh(10);
  Ep3->SelectVccPin(0);
  SetMessage(Texts.verifyDone);
  OpAbort = 0;
  ShowProgress(RowLastAddress());
}

void TSm59d04x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  Ep3->SetVcc(5000);
  SetD04Mode(EraseMode, false);
  // The erase runs at address FFFFh with data FFh, and pin 17 stays high for 100 ms; no current
  // check is made.
  SetAddress(0xFFFF);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  Ep3->Pause100us();
  Ep3->PinHigh(PageStrobePin);
  Ep3->Pause100ms();
  Ep3->PinLow(PageStrobePin);
  Ep3->PinLow(PsenPin);
  Ep3->SelectVccPin(0);
  OpAbort = 0;
  op.Done("OK");
}

void TSm59d04x::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  SetMessage("Programming...");
  EnterProgramMode();
  Ep3->SetVcc(5000);
  SetD04Mode(ProgramCode, false);
  SetAddress(0);
  UsbFlush();
  if (!Ep3->CheckCurrent()) return;
  if (!CheckBufferRange(0, RowLastAddress() + 1)) return;
  // UsbWriteFailures is read here once, so each page's flush is compared against the count from
  // before the write started.
  const unsigned failures = UsbWriteFailures;
  const bool written = WalkAreas(PageBytes, [this, failures](int a) {
    ShowProgress(a);
    SetAddress(a);
    // Each 64-byte page opens with pin 14 high and, 100 µs later, pin 17 high; each byte is
    // strobed with the address advancing, and both pins fall after the last byte.
    Ep3->PinHigh(PageFramePin);
    Ep3->Pause100us();
    Ep3->PinHigh(PageStrobePin);
    for (int i = 0; i < PageBytes; ++i) {
      ProgramByte(DataBuffer[a + i]);
      NextAddress();
    }
    Ep3->PinLow(PageFramePin);
    Ep3->PinLow(PageStrobePin);
    UsbFlush();
    // The stream did not arrive: the rest would not either.
    return UsbWriteFailures == failures;
  });
  if (!written) return;
  ShowProgress(RowLastAddress());
  SuppliesOff();
  op.Done("OK");
}

void TSm59d04x::SecrityClick() {
  // The option write checks no contacts and no current.
  Operation op(*this);
  if (!op) return;
  // Both option bytes are taken from the boxes before the chip is entered. Byte A goes to option
  // address 0 and byte B to address 1, with 1 ms between them.
  const std::uint8_t bytes[2] = {OptionByteA(), OptionByteB()};
  EnterProgramMode();
  Ep3->SetVcc(5000);
  SetD04Mode(WriteOptions, false);
  for (int address = 0; address < 2; ++address) {
    if (address == 1) Ep3->Pause1ms();
    SetAddress(address);
    Ep3->PinHigh(PageFramePin);
    Ep3->Pause100us();
    Ep3->PinHigh(PageStrobePin);
    ProgramByte(bytes[address]);
    Ep3->PinLow(PageFramePin);
    Ep3->PinLow(PageStrobePin);
  }
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

void TSm59d04x::IDClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("ID...");
  EnterProgramMode();
  Ep3->SetVcc(5000);
  SetD04Mode(ReadOptions, true);
  SetAddress(0);
  UsbFlush();
  // The ReadOptions mode reads the option area; only the first two reply bytes are shown.
  if (!ReadChip256(UsbReply)) return;
  for (int pin : {10, 11, 12, 13}) Ep3->PinLow(pin);
  UsbFlush();
  Ep3->SelectVccPin(0);
  SetMessage(QString::asprintf(OptionShownText, UsbReply[0], UsbReply[1]));
}

RunTable TSm59d04x::RunItems() {
  // Evaluated when its step is reached, so it sees the OpAbort left by the step before.
  const auto clear = [] { return OpAbort == 0; };
  RunTable table;
  // A failed blank check (or an erase its contact check refused) gets one
  // more blank check at once; one that passes lets the pass go on.
  table.steps = {{CheckBox1, [this] { EraseClick(); }, false},
                 {CheckBox2, [this] { BlankClick(); }, false, clear},
                 {CheckBox2, [this] { BlankClick(); }, true, [] { return OpAbort == 1; }},
                 {CheckBox3, [this] { WriteClick(); }, true, clear},
                 {CheckBox4, [this] { VerifyClick(); }, true, clear},
                 {CheckBox5, [this] { SecrityClick(); }, true, clear}};
  // The run waits before each pass, and its success text comes from Texts.runDone.
  table.opener = PassOpener::WaitBeforeEachPass;
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}

std::vector<FormatText> TSm59d04x::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  // The "ii" kind string matches the two conversions in OptionShownText.
  texts.push_back({"OptionShownText", OptionShownText, "ii"});
  return texts;
}
