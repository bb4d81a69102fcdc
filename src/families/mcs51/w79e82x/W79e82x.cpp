/*
 * Drives W79e82x chips on a DIP28 or DIP20 adapter through this window's own bitstream lines.
 * After power-up a serial entry code is shifted out. Port 1 values are then latched into the
 * address registers (low, high) and the mode register (read, program, erase); each later read
 * strobe or programmed byte moves the address on by itself. Every handler opens through OpenAccess
 * and switches supplies off with PinsOff. Reads and compares go in whole chunks, one reply each,
 * through WalkChunks: program flash from 0, data flash from DataFlashStart, and the two
 * configuration bytes at ConfigAddress. Run chains erase, blank, program, verify and config as
 * ticked.
 */
#include "families/mcs51/w79e82x/W79e82x.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/StoredInBuffer.h"
#include "families/mcs51/EntryCode.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"
#include "protocol/EntryCodes.h"

TW79e82x1* W79e82x1 = nullptr;

BURNIX_FAMILY_WINDOW("W79E82X", TW79e82x1)

namespace {

// Both packages sit on the same adapter pins: VCC 30, VPP 9, GND 10; the mask
// covers socket pins 6, 9, 10, 13 to 15 and 26 to 35. The 14- and 8-pin rows
// carry no pins at all.
using Row = TW79e82x1::DeviceRow;
// Row 0 is the Exit entry; rows 3 and 4 have VccPin 0, which StartSession refuses.
const std::array<Row, 5> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0},
    {"1: DIP28", 30, 9, 10, 0, 0xfe007320, 7},
    {"2: DIP20", 30, 9, 10, 0, 0xfe007320, 7},
    {"3: DIP14", 0, 0, 0, 0, 0, 0},
    {"4: DIP8", 0, 0, 0, 0, 0, 0},
}};

// The bitstream's control lines.
constexpr int LineData = 1;     // shift data; register select bit 0
constexpr int LineClock = 2;    // shift clock; register select bit 1
constexpr int LineLatch = 3;    // latches port 1 into the selected register, or steps the address
constexpr int LineProgram = 4;  // the programming (erase) pulse, low active
constexpr int LineRead = 5;     // output enable, low active
// This line is only ever driven low, at entry.
constexpr int LineSix = 6;
constexpr int LineSeven = 7;    // read strobe frame
constexpr int DataPort = 1;

// The values SetMode latches into the mode register.
constexpr std::uint8_t ModeRead = 0, ModeProgram = 1, ModeErase = 6;

void High(int line) { SetReg12Flag(line); }
void Low(int line) { SetReg12(line); }
void Pulse(int line) {
  High(line);
  Low(line);
}

const char* const ReadingText = "Reading...";
const char* const BlankingText = "Blank...";
const char* const VerifyingText = "Verify...";
const char* const ErasingText = "Erase...";
const char* const ProgrammingText = "Programming...";
const char* const DoneText = "OK";
const char* const BlankDoneText = "Blank OK";
const char* const NotBlankText = "Not a blank chip!";
const char* const VerifyErrorText = "%04x:Error! (File=%02x,Chip=%02x)";
const char* const DataVerifyErrorText = "Data verify error!";
const char* const ConfigText = "Config1=%02x,Config2=%02x";
// Shown by OpenAccess when Verify or Write finds no buffer window.
const char* const NoBufferText = "必须打开文件才能执行写操作！";

}  // namespace

// Builds the form: seven action buttons in column 0 with the Run items and the configuration boxes
// beside them, then the data-flash box, title line, message and progress bar.
TW79e82x1::TW79e82x1(QWidget* parent) : TFamilyWindow(parent) {
  W79e82x1 = this;
  setWindowTitle("W79e82x");
  NotConnectedText = "No programmer connected!";
  AddressFormat = "%04x";
  CancelBtn->hide();
  Msg->clear();
  Edit6->clear();
  Edit7->clear();

  Read1 = new QPushButton("Read", this);
  Blank = new QPushButton("Blank", this);
  Erase = new QPushButton("Erase", this);
  Write = new QPushButton("Programe", this);
  Verify = new QPushButton("Verify", this);
  Config = new QPushButton("Config", this);
  ReadCfg = new QPushButton("Read cfg", this);

  GroupBox1 = new QGroupBox("Run item", this);
  CheckEra = new QCheckBox("Erase", GroupBox1);
  EnBlank = new QCheckBox("Blank", GroupBox1);
  CheckWri = new QCheckBox("Programe", GroupBox1);
  EnVerify = new QCheckBox("Verify", GroupBox1);
  CheckCon = new QCheckBox("Config", GroupBox1);
  Button1 = new QPushButton("Run", GroupBox1);
  auto* runLayout = new QVBoxLayout(GroupBox1);
  // All five Run steps start ticked.
  for (QCheckBox* box : {CheckEra, EnBlank, CheckWri, EnVerify, CheckCon}) {
    box->setChecked(true);
    runLayout->addWidget(box);
  }
  runLayout->addWidget(Button1);

  // A ticked box stands for a 0 bit in the configuration bytes.
  GroupBox2 = new QGroupBox("Config(Checked=0)", this);
  CheckBox1 = new QCheckBox("FOSC0", GroupBox2);
  CheckBox2 = new QCheckBox("FOSC1 ", GroupBox2);
  CheckBox3 = new QCheckBox("-", GroupBox2);
  CheckBox4 = new QCheckBox("-", GroupBox2);
  CheckBox5 = new QCheckBox("BOV (0=3.8v/1=2.5v)", GroupBox2);
  CheckBox6 = new QCheckBox("PRHI ", GroupBox2);
  CheckBox7 = new QCheckBox("RPD  ", GroupBox2);
  CheckBox8 = new QCheckBox("WDTE ", GroupBox2);
  CheckBox9 = new QCheckBox("C6 Data Security", GroupBox2);
  CheckBox10 = new QCheckBox("C7 Code security", GroupBox2);
  // Boxes 3 and 4 stay disabled, so their bits are always written as 1 and reading never changes
  // the boxes.
  CheckBox3->setEnabled(false);
  CheckBox4->setEnabled(false);
  // With these defaults Config1 comes out as 0xFC (bits 0 and 1 cleared) and Config2 as 0x3F (bits
  // 6 and 7 cleared).
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox9, CheckBox10}) box->setChecked(true);
  auto* configLayout = new QVBoxLayout(GroupBox2);
  // Config1's eight boxes in bit order, bit 0 first.
  for (QCheckBox* box : Config1Boxes()) configLayout->addWidget(box);
  configLayout->addWidget(CheckBox9);
  configLayout->addWidget(CheckBox10);

  EnEE = new QCheckBox("Enable data", this);
  EnEE->setChecked(true);
  Label1 = new QLabel(QString::fromUtf8("(Addr：fc00h)"), this);

  auto* grid = new QGridLayout(this);
  int row = 0;
  // row ends at 7, the button count, so both group boxes span all seven button rows.
  for (QPushButton* b : {Read1, Blank, Erase, Write, Verify, Config, ReadCfg}) grid->addWidget(b, row++, 0);
  grid->addWidget(GroupBox1, 0, 1, row, 1);
  grid->addWidget(GroupBox2, 0, 2, row, 1);
  grid->addWidget(EnEE, row, 0);
  grid->addWidget(Label1, row++, 1);
  grid->addWidget(Edit7, row++, 0, 1, 3);
  grid->addWidget(Edit6, row, 0);
  grid->addWidget(Msg, row++, 1, 1, 2);
  grid->addWidget(RdBar, row, 0, 1, 3);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(Read1, &QPushButton::clicked, this, [this] { ReadRom(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(Config, &QPushButton::clicked, this, [this] { ConfigClick(); });
  connect(ReadCfg, &QPushButton::clicked, this, [this] { ReadConfigClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  InitDeviceTable();
}

TW79e82x1::~TW79e82x1() {
  if (W79e82x1 == this) W79e82x1 = nullptr;
}

void TW79e82x1::InitDeviceTable() { Devices.Fill(kRows); }

std::array<QCheckBox*, 8> TW79e82x1::Config1Boxes() const {
  // The index is the Config1 bit number: CheckBox1 is bit 0, CheckBox8 bit 7.
  return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8};
}

// The mask comes from the selected row, so it is zero for the 14- and 8-pin rows.
std::uint64_t TW79e82x1::ContactMask() const { return PinMask(Row().MaskLo, Row().MaskHi); }

std::vector<FormatText> TW79e82x1::FormatTexts() const {
  return {{"verifyError", VerifyErrorText, "iii"}, {"config", ConfigText, "ii"}};
}

// --- start --------------------------------------------------------------------------------------

void TW79e82x1::StartSession() {
  if (!ProgrammerConnected()) return;
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  if (Row().VccPin == 0) {
    // The package has no pins on this adapter: no supply, no VPP, and a
    // contact check over an empty mask would pass anything.
    RefuseStart(QString("%1: no socket pins for this package!").arg(Row().Name));
    return;
  }
  // No default for the supply or the size: 0 mV and a last address of -1
  // would work nothing; more than 256 data bytes would run into the
  // configuration bytes at 0xFD00.
  ParamReader params(*this);
  int vcc = 0, len = 0, ee = 0;
  // Bounds as given: vcc 2400 to 5500 mV, len (program flash bytes) 1 to DataFlashStart, ee (data
  // flash bytes) 0 to ConfigAddress − DataFlashStart; a false return ends the start.
  if (!params.Level("vcc=", 0, 2400, 5500, vcc) || !params.Level("len=", 0, 1, DataFlashStart, len) ||
      !params.Level("ee=", 0, 0, ConfigAddress - DataFlashStart, ee))
    return;
  EntryCode = ConfiguredEntryCode(EntryCodes::W79e82xName, EntryCodes::W79e82xDefault);

  OwnBitstream = "w79e82x.bit";
  LoadBitstream(OwnBitstream);
  Edit7->setText(QString::fromStdString(DeviceTitle));
  if (CurrentRow() == 1) ShowPlaceDiagram(4, 28, 0, 0);
  if (CurrentRow() == 2) ShowPlaceDiagram(6, 20, 0, 0);
  SetMessage("OK ");
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  show();
  raise();
  VccLevel = vcc;
  // len becomes the row's last address: len 4096 gives 0x0FFF.
  Devices.At(CurrentRow()).LastAddress = len - 1;
  // A DataSize of 0 skips the data-flash parts of Read, Verify and Write.
  DataSize = ee;
  GndPin = Row().GndPin;
  VccPin = Row().VccPin;
  if (FileWin) {
    // Program flash, data flash and nothing beyond: the window covers both.
    FileWin->SetLastAddress(0xFFFF);
    FileWin->ShowBuffer();
  }
  // The levels go out only after VccLevel and the pins have been taken from the row above.
  StartLevels();
}

void TW79e82x1::StartLevels() {
  Ep3->SetVpp(VppLevel);
  // The VPP level is set, but VPP goes to pin 0, as PinsOff leaves it, until EnterProgramMode
  // selects the row's VPP pin.
  Ep3->SelectVppPin(0);
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVcc(VccLevel);
}

// --- line primitives ----------------------------------------------------------------------------

void TW79e82x1::ShiftOutByte(std::uint8_t b) {
  // MSB first: each bit is set on LineData and clocked by a LineClock pulse, so 0xA5 sends
  // 1,0,1,0,0,1,0,1.
  for (int bit = 7; bit >= 0; --bit) {
    if (b & (1u << bit))
      High(LineData);
    else
      Low(LineData);
    Pulse(LineClock);
  }
}

void TW79e82x1::WriteRegister(std::uint8_t v) {
  // Port 1 carries the value; the latch pulse stores it in the register that LineData and
  // LineClock select.
  Ep3->WritePort(DataPort, v);
  Pulse(LineLatch);
}

void TW79e82x1::SetAddress(int address) {
  // Select 00 latches the low byte and 01 (LineData high) the high byte: 0x1234 latches 0x34, then
  // 0x12.
  Low(LineData);
  Low(LineClock);
  WriteRegister(static_cast<std::uint8_t>(address & 0xFF));
  High(LineData);
  WriteRegister(static_cast<std::uint8_t>((address >> 8) & 0xFF));
}

void TW79e82x1::SetMode(std::uint8_t mode) {
  // Select 10 (LineClock high) picks the mode register; LineData is left high afterwards.
  Low(LineData);
  High(LineClock);
  WriteRegister(mode);
  High(LineData);
}

void TW79e82x1::ReadStrobe() {
  // LineSeven brackets the frame; the capture is queued while LineRead and LineProgram are low,
  // and the latch pulse then moves to the next address.
  High(LineSeven);
  Low(LineProgram);
  Low(LineRead);
  UsbPut1(SerialBits::Capture);
  High(LineRead);
  High(LineProgram);
  Pulse(LineLatch);
  Low(LineSeven);
}

void TW79e82x1::ProgramByte(std::uint8_t v) {
  // The byte is on port 1 before the 50 µs pulse on LineProgram, with LineLatch low; the latch
  // pulse afterwards moves the address on.
  Ep3->WritePort(DataPort, v);
  Low(LineLatch);
  Low(LineProgram);
  Ep3->Pause50us();
  High(LineProgram);
  Pulse(LineLatch);
}

void TW79e82x1::EnterProgramMode() {
  // VCC goes off first and the lines are set with program and read high; then VCC, VPP and the
  // entry code bytes follow, and the flush sends it all before any access.
  Ep3->SelectVccPin(0);
  for (int line : {LineSeven, LineSix, LineData, LineClock, LineLatch}) Low(line);
  High(LineProgram);
  High(LineRead);
  Ep3->SelectVccPin(VccPin);
  Ep3->SelectVppPin(Row().VppPin);
  for (std::uint8_t b : EntryCode) ShiftOutByte(b);
  UsbFlush();
}

void TW79e82x1::PinsOff() {
  // VPP is switched off before VCC.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

std::uint8_t TW79e82x1::Config1FromBoxes() const {
  unsigned ticked = 0;
  const auto boxes = Config1Boxes();
  for (std::size_t bit = 0; bit < boxes.size(); ++bit)
    if (boxes[bit]->isEnabled() && boxes[bit]->isChecked()) ticked |= 1u << bit;
  return static_cast<std::uint8_t>(~ticked);
}

std::uint8_t TW79e82x1::Config2FromBoxes() const {
  unsigned ticked = 0;
  // Only bits 6 and 7 follow the boxes; the other six bits are always 1, so both ticked gives
  // 0x3F.
  if (CheckBox9->isChecked()) ticked |= 0x40;
  if (CheckBox10->isChecked()) ticked |= 0x80;
  return static_cast<std::uint8_t>(~ticked);
}

// --- walks --------------------------------------------------------------------------------------

bool TW79e82x1::WalkChunks(int first, int last, const std::function<bool(int, const unsigned char*)>& visit) {
  // Walks first to last in whole chunks and passes each chunk and its start address to visit; it
  // returns false as soon as a fetch comes back short or visit declines.
  BlockWalk walk;
  // Whole chunks: the last one may reach past `last`.
  walk.region.start = first;
  // The size rounds up to whole chunks: for 64-byte chunks, first 0 and last 100 give (100 + 64) /
  // 64 × 64 = 128, so the walk ends at 127.
  walk.region.size = (last - first + ChunkSize) / ChunkSize * ChunkSize;
  // The offset equals the start, so a chunk's address is also its buffer index.
  walk.region.bufferOffset = first;
  walk.first = first;
  walk.last = walk.region.Last();
  walk.blockWords = ChunkSize;
  walk.before = [this](long long a) { ShowProgress(a); };
  walk.fetch = [this](unsigned char* dest, int) {
    // One strobe per byte, then one flush and one reply per chunk; the strobes move the address,
    // so SetAddress is needed only before the walk.
    for (int i = 0; i < ChunkSize; ++i) ReadStrobe();
    UsbFlush();
    if (!UsbTryRead64(dest)) return FailShortRead();
    return true;
  };
  walk.visit = [&visit](long long a, const unsigned char* data, int) { return visit(static_cast<int>(a), data); };
  return WalkBlocks(walk);
}

bool TW79e82x1::CompareChunks(int first, int last, int end, const std::function<int(int)>& want,
                              const std::function<QString(int, int, int)>& text) {
  // Each byte below end is checked against want. An end inside the last chunk stops at a region's
  // last byte; last + ChunkSize checks every byte read. The first mismatch shows text(address,
  // expected, got), sets OpAbort, moves the bar there, switches the pins off and ends the walk.
  return WalkChunks(first, last, [&](int a, const unsigned char* data) {
    for (int i = 0; i < ChunkSize && a + i < end; ++i) {
      const int expected = want(a + i);
      if (data[i] == expected) continue;
      SetMessage(text(a + i, expected, data[i]));
      OpAbort = 1;
      ShowProgress(a + i);
      PinsOff();
      return false;
    }
    return true;
  });
}

// --- handlers -----------------------------------------------------------------------------------

bool TW79e82x1::OpenAccess(Operation& op, const char* text, bool needsBuffer, bool checkCurrent) {
  // Order: the operation gate, the buffer window when needed, contacts, message, entry, then the
  // power-up check only when asked.
  if (!op) return false;
  if (needsBuffer && !FileWin) {
    platform::ShowBox(NoBufferText);
    OpAbort = 1;
    return false;
  }
  if (!ContactCheck()) return false;
  if (text) SetMessage(text);
  EnterProgramMode();
  // With checkCurrent false (Erase and both configuration handlers) this returns true right after
  // entry.
  return !checkCurrent || op.PowerUp([] {});
}

void TW79e82x1::ReadRom() {
  Operation op(*this);
  if (!OpenAccess(op, ReadingText, false, true)) return;
  // The whole program flash, wherever a loaded file ends: a saved read holds
  // the chip, not the file's fill past its last record.
  const int last = Row().LastAddress;
  // Each chunk is copied whole to its address, so the buffer is filled to the chunk's end even
  // past last.
  const auto store = [](int a, const unsigned char* data) {
    std::copy_n(data, ChunkSize, DataBuffer + a);
    return true;
  };
  SetAddress(0);
  SetMode(ModeRead);
  if (!WalkChunks(0, last, store)) return;
  // What the walks stored: whole chunks, up to the data flash when it was read.
  int stored = last | (ChunkSize - 1);
  if (EnEE->isChecked() && DataSize > 0) {
    // The chip has no cells between its program flash and its data flash:
    // they read as erased ones, not as whatever the buffer held there.
    std::fill(DataBuffer + stored + 1, DataBuffer + DataFlashStart, 0xFF);
    SetAddress(DataFlashStart);
    SetMode(ModeRead);
    if (!WalkChunks(DataFlashStart, DataFlashStart + DataSize - 1, store)) return;
    stored = (DataFlashStart + DataSize - 1) | (ChunkSize - 1);
  }
  ShowProgress(last);
  PinsOff();
  op.Done(DoneText);
  // The layout's end (FFFFh) lies past the configuration bytes, which never
  // enter the buffer: the window ends where the read did.
  ShowWholeReadInBuffer(stored);
  show();
}

void TW79e82x1::BlankClick() {
  Operation op(*this);
  if (!OpenAccess(op, BlankingText, false, true)) return;
  // The chip is blank or not whatever file the buffer holds.
  const int last = Row().LastAddress;
  SetAddress(0);
  SetMode(ModeRead);
  // end = last + ChunkSize checks every byte of every chunk read, including any past last.
  const bool blank = CompareChunks(0, last, last + ChunkSize, [](int) { return 0xFF; },
                                   [](int, int, int) { return QString(NotBlankText); });
  if (!blank) return;
  PinsOff();
  OpAbort = 0;
  op.Done(BlankDoneText);
  ShowProgress(last);
}

void TW79e82x1::VerifyClick() {
  Operation op(*this);
  if (!OpenAccess(op, VerifyingText, true, true)) return;
  const int last = Row().LastAddress;
  // bound is the lesser of the row's last address and the window's; the last chunk is compared
  // whole, up to its own end past bound.
  const int bound = std::min(last, FileWin->LastAddress);
  const auto buffer = [](int a) { return static_cast<int>(DataBuffer[a]); };
  SetAddress(0);
  SetMode(ModeRead);
  // The program flash in whole chunks, the data flash up to its last byte.
  const bool same = CompareChunks(0, bound, bound + ChunkSize, buffer, [](int a, int want, int got) {
    char text[96];
    std::snprintf(text, sizeof text, VerifyErrorText, a, want, got);
    return QString::fromUtf8(text);
  });
  if (!same) return;
  if (EnEE->isChecked() && DataSize > 0) {
    const int end = DataFlashStart + DataSize;
    SetAddress(DataFlashStart);
    SetMode(ModeRead);
    // The data flash is compared only up to its last byte, and a mismatch message carries no
    // address.
    if (!CompareChunks(DataFlashStart, end - 1, end, buffer, [](int, int, int) { return QString(DataVerifyErrorText); }))
      return;
  }
  PinsOff();
  OpAbort = 0;
  op.Done(DoneText);
  ShowProgress(last);
}

void TW79e82x1::EraseClick() {
  Operation op(*this);
  // There is no current check here: in erase mode, 0xFF on port 1 with LineLatch low and a 100 ms
  // low pulse on LineProgram.
  if (!OpenAccess(op, ErasingText, false, false)) return;
  SetAddress(0);
  SetMode(ModeErase);
  Ep3->WritePort(DataPort, 0xFF);
  Low(LineLatch);
  Low(LineProgram);
  Ep3->Pause100ms();
  High(LineProgram);
  PinsOff();
  op.Done(DoneText);
}

void TW79e82x1::WriteClick() {
  Operation op(*this);
  if (!OpenAccess(op, ProgrammingText, true, true)) return;
  const int last = Row().LastAddress;
  SetAddress(0);
  SetMode(ModeProgram);
  // Addresses 0 to the row's last are written whatever the file's end; every 16 bytes the handler
  // shows progress, flushes and stops if a write failed.
  for (int i = 0; i <= last; ++i) {
    if (i % 16 == 0) {
      ShowProgress(i);
      UsbFlush();
      if (op.WriteFailed()) return;
    }
    ProgramByte(DataBuffer[i]);
  }
  if (EnEE->isChecked() && DataSize > 0) {
    SetAddress(DataFlashStart);
    SetMode(ModeProgram);
    // The data flash goes without the 16-byte progress and write-failure checks.
    for (int i = DataFlashStart; i < DataFlashStart + DataSize; ++i) ProgramByte(DataBuffer[i]);
  }
  ShowProgress(last);
  PinsOff();
  op.Done(DoneText);
}

void TW79e82x1::ReadConfigClick() {
  Operation op(*this);
  if (!OpenAccess(op, nullptr, false, false)) return;
  SetAddress(ConfigAddress);
  SetMode(ModeRead);
  // Two strobes read ConfigAddress and the next address into the first two reply bytes, Config1
  // then Config2.
  ReadStrobe();
  ReadStrobe();
  UsbFlush();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  PinsOff();
  const std::uint8_t config1 = UsbReply[0], config2 = UsbReply[1];
  char text[64];
  std::snprintf(text, sizeof text, ConfigText, config1, config2);
  op.Done(QString::fromUtf8(text));
  // The boxes follow the read only when WriteFailed reports false after Done.
  if (op.WriteFailed()) return;
  const auto boxes = Config1Boxes();
  for (std::size_t bit = 0; bit < boxes.size(); ++bit)
    if (boxes[bit]->isEnabled()) boxes[bit]->setChecked((config1 & (1u << bit)) == 0);
  CheckBox9->setChecked((config2 & 0x40) == 0);
  CheckBox10->setChecked((config2 & 0x80) == 0);
}

void TW79e82x1::ConfigClick() {
  // Both bytes are taken from the boxes before the operation opens.
  const std::uint8_t config1 = Config1FromBoxes();
  const std::uint8_t config2 = Config2FromBoxes();
  Operation op(*this);
  if (!OpenAccess(op, nullptr, false, false)) return;
  SetAddress(ConfigAddress);
  SetMode(ModeProgram);
  // Config2 goes to the address after Config1, because the programmed byte moves the address on.
  ProgramByte(config1);
  ProgramByte(config2);
  PinsOff();
  op.Done(DoneText);
}

void TW79e82x1::Button1Click() {
  RunTable table;
  // The steps run in this order, each only when its box is ticked.
  table.steps = {{CheckEra, [this] { EraseClick(); }},
                 {EnBlank, [this] { BlankClick(); }},
                 {CheckWri, [this] { WriteClick(); }},
                 {EnVerify, [this] { VerifyClick(); }},
                 {CheckCon, [this] { ConfigClick(); }}};
  table.opener = PassOpener::WaitBeforeEachPass;
  table.successText = DoneText;
  Run(table);
}
