#include "families/mcs51/Stc12c5x.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/StoredInBuffer.h"
#include "families/mcs51/EntryCode.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "protocol/EntryCodes.h"

// Set by the constructor; the destructor clears it only while it still points at that window.
TStc12c5x1* Stc12c5x1 = nullptr;

BURNIX_FAMILY_WINDOW("STC12CX", TStc12c5x1)

namespace {

using Row = TMcs51Frame::DeviceRow;

namespace stc12c5x {
// Row 0 is the "Exit" entry; the five device rows differ only in their size field, which runs from
// 0xFFF to 0x4FFF in steps of 0x1000.
const std::array<Row, 6> kRows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"STC12C1052", {12, 0, 0}, 0xFFF, 0},
    {"STC12C2052", {12, 0, 0}, 0x1FFF, 0},
    {"STC12C3052", {12, 0, 0}, 0x2FFF, 0},
    {"STC12C4052", {12, 0, 0}, 0x3FFF, 0},
    {"STC12C5052", {12, 0, 0}, 0x4FFF, 0},
}};
}  // namespace stc12c5x

// The packages by "pkg=": design, ground, VCC and the pins the chip takes.
struct Package {
  int pins;
  Mcs51Package setup;
};
// AdaptRow copies the setup whose pin count equals the accepted "pkg=" value (20, 28 or 32) into
// Dip40, so each package gets its own bitstream name.
const std::array<Package, 3> kPackages = {{
    {20, {"stc12c5xdip20.bit", 20, 30, 0, 0x3ffffc00, 0x0}},
    {28, {"stc12c5xdip28.bit", 20, 34, 0, 0xffffffc0, 0x3}},
    {32, {"stc12c5xPlcc32.bit", 20, 36, 0, 0xfffffff0, 0xf}},
}};

constexpr int LineByte = 7;      // latches port 1 into the chip
constexpr int LineHigh = 5;      // the byte is the address high byte
constexpr int LineLow = 2;       // the byte is the address low byte
constexpr int LineCommand = 6;   // the byte is a command byte
// EnterProgramMode pulses this line low then high; ReadRom and Button2Click leave it low when they
// finish.
constexpr int LineReset = 9;
constexpr int DataPort = 1;
// BeginRead sends this as a command byte right after the address, and each later capture pulse
// then returns the next byte.
constexpr std::uint8_t ReadCommand = 0xF0;
// WriteByteAt sends these six bytes in this order as command bytes after every data byte.
constexpr std::array<std::uint8_t, 6> ProgramCommands{0x88, 0x89, 0xC9, 0x89, 0x81, 0x00};

// Every line change in this file goes through these two wrappers.
void High(int line) { SetReg12Flag(line); }
void Low(int line) { SetReg12(line); }

// Takes the four option bytes in chip order OR0, OR1, OR2, OR3; FormatTexts also publishes it
// under "optionsRead" with one "i" per byte.
const char* const OptionsReadText = "%02x,%02x,%02x,%02x";
// Row g, column bit captions box g*8+bit; the rows are OR0, OR2 and OR3, matching the titles of
// GroupBox3, GroupBox4 and GroupBox5.
const std::array<std::array<const char*, 8>, 3> kOptionCaptions = {{
    {"Lock", "SB", "-", "HWBS", "ISPAS0", "ISPAS1", "ENLVR", "LVFWP"},
    {"-", "ENROSC", "-", "-", "-", "HWBS2", "OSCDN", "-"},
    {"HWPS0", "HWPS1", "HWPS2", "HWWIDL", "-", "HWENW", "-", "-"},
}};

}  // namespace

TStc12c5x1::TStc12c5x1(QWidget* parent) : TMcs51Frame(parent) {
  Stc12c5x1 = this;
  setWindowTitle("STC12C5x");
  Secrity->setText("Option");
  ID->hide();
  RadioGroup1->hide();
  GroupBox1->setTitle("RunItem");
  CheckBox5->setText("Option");
  Button2 = new QPushButton("Read Opt", this);
  Texts.readDone = "OK";
  Texts.blankDone = "OK!";
  Texts.blankError = "Not blank chip!";
  Texts.verifyDone = "正确!";
  // VerifyClick fills this with the failing address, then the buffer byte, then the chip byte.
  Texts.verifyError = "%04x:Error! (Buffer=%02x,Chip=%02x)";
  Texts.runDone = "Complete";

  // The "Checked=0" rule is the one OptionFromBoxes and Button2Click apply: a ticked box is a
  // cleared bit.
  GroupBox2 = new QGroupBox("Option (Checked=0)", this);
  auto* optionLayout = new QHBoxLayout(GroupBox2);
  GroupBox3 = new QGroupBox("OR0", GroupBox2);
  GroupBox4 = new QGroupBox("OR2", GroupBox2);
  GroupBox5 = new QGroupBox("OR3", GroupBox2);
  const std::array<QGroupBox*, 3> groups{GroupBox3, GroupBox4, GroupBox5};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    auto* column = new QVBoxLayout(groups[g]);
    for (std::size_t bit = 0; bit < 8; ++bit) {
      const char* caption = kOptionCaptions[g][bit];
      auto* box = new QCheckBox(caption, groups[g]);
      // Example: g=1, bit=5 names the box CheckBox19, stores it at OptionBoxes[13] and captions it
      // "HWBS2".
      box->setObjectName(QString("CheckBox%1").arg(6 + g * 8 + bit));
      // The "-" bits are the chip's own: only Read Opt ticks them.
      box->setEnabled(std::string(caption) != "-");
      column->addWidget(box);
      OptionBoxes[g * 8 + bit] = box;
    }
    optionLayout->addWidget(groups[g]);
  }
  auto* or1 = new QWidget(GroupBox2);
  auto* or1Layout = new QVBoxLayout(or1);
  Label1 = new QLabel("OR1 (IAP Memory):", or1);
  // Starts at "ff" to match Or1's initial 0xFF.
  Edit1 = new QLineEdit("ff", or1);
  or1Layout->addWidget(Label1);
  or1Layout->addWidget(Edit1);
  or1Layout->addStretch();
  optionLayout->addWidget(or1);
  AddOptionGroup(Button2);
  AddOptionGroup(GroupBox2);
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  InitDeviceTable();
}

TStc12c5x1::~TStc12c5x1() {
  if (Stc12c5x1 == this) Stc12c5x1 = nullptr;
}

void TStc12c5x1::InitDeviceTable() { Devices.Fill(stc12c5x::kRows); }

std::vector<FormatText> TStc12c5x1::FormatTexts() const {
  std::vector<FormatText> texts = TMcs51Frame::FormatTexts();
  // Adds the option read-back format to the frame's list of format texts.
  texts.push_back({"optionsRead", OptionsReadText, "iiii"});
  return texts;
}

// --- start --------------------------------------------------------------------------------------

bool TStc12c5x1::AdaptRow() {
  ParamReader params(*this);
  int pins = 0;
  // Any other package has no pins here: refused, where the program used to end.
  if (!params.Mode("pkg=", {20, 28, 32}, pins)) return false;
  // Mode accepted only 20, 28 or 32, so exactly one entry matches here.
  for (const Package& p : kPackages)
    if (p.pins == pins) Dip40 = p.setup;
  TestsPackage = false;
  if (DevParam("len=") > 0) {
    // The size replaces the row's; it must fit the buffer and stay below the option bytes.
    int len = 0;
    if (!params.Level("len=", 0, 1, OptionAddress, len)) return false;
    // Example: len=0x2000 makes the selected row's LastAddress 0x1FFF; nothing is changed unless
    // the selected index is a filled row.
    if (Devices.IsDevice(SelectedDeviceIndex)) Devices.At(SelectedDeviceIndex).LastAddress = len - 1;
  }
  // Takes the configured entry code under the family's name, falling back to the default code.
  EntryCode = ConfiguredEntryCode(EntryCodes::Stc12c5xName, EntryCodes::Stc12c5xDefault);
  return true;
}

// Only the levels are set here: 5 V on VCC and 0 on VPP; EnterProgramMode later switches VCC onto
// the socket pin.
void TStc12c5x1::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(0);
}

// --- primitives ---------------------------------------------------------------------------------

void TStc12c5x1::SendByte(std::uint8_t b) {
  // The caller must first raise the line that marks the byte's kind; the high-then-low pulse on
  // LineByte latches the port.
  Ep3->WritePort(DataPort, b);
  High(LineByte);
  Low(LineByte);
}

// The high byte goes first, then the low byte. Example: 0x1234 sends 0x12 with LineHigh raised,
// then 0x34 with LineLow raised.
void TStc12c5x1::SetAddress(int address) {
  High(LineHigh);
  SendByte(static_cast<std::uint8_t>((address >> 8) & 0xFF));
  Low(LineHigh);
  High(LineLow);
  SendByte(static_cast<std::uint8_t>(address & 0xFF));
  Low(LineLow);
}

// Ends with UsbFlush, so the queued steps reach the device before the first capture; each capture
// pulse after this reads the next byte upward from the address.
void TStc12c5x1::BeginRead(int address) {
  High(8);
  Low(LineCommand);
  Low(10);
  Ep3->Pause1ms();
  Low(8);
  SetAddress(address);
  High(LineCommand);
  SendByte(ReadCommand);
  Low(LineCommand);
  High(8);
  Low(1);
  Ep3->Pause100us();
  Ep3->Pause100us();
  High(0);
  UsbFlush();
}

// LineCommand stays low while the address and data byte go out, then goes high for the six command
// bytes. Nothing is flushed here: WriteClick flushes every 256 bytes.
void TStc12c5x1::WriteByteAt(int address, std::uint8_t value) {
  Low(8);
  Low(LineCommand);
  SetAddress(address);
  SendByte(value);
  High(LineCommand);
  for (std::uint8_t command : ProgramCommands) SendByte(command);
  High(8);
}

int TStc12c5x1::EnterProgramMode() {
  if (!ContactCheck()) return 0;
  Low(0);
  Ep3->WritePort(DataPort, 0);
  High(1);
  Low(2);
  High(3);
  Low(4);
  Low(5);
  High(6);
  Low(7);
  Low(8);
  Ep3->SelectVccPin(SocketVccPin);
  Low(LineReset);
  High(LineReset);
  High(10);
  Ep3->Pause10ms();
  for (std::uint8_t b : EntryCode) SendByte(b);
  return 1;
}

void TStc12c5x1::PrepareWrites() {
  Low(10);
  High(8);
  Low(LineCommand);
  Ep3->Pause10ms();
}

// Example: group 0 with only Lock and SB ticked gives ticked = 0x03 and returns 0xFC.
std::uint8_t TStc12c5x1::OptionFromBoxes(int group) const {
  unsigned ticked = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (OptionBoxes[static_cast<std::size_t>(group * 8 + bit)]->isChecked()) ticked |= 1u << bit;
  return static_cast<std::uint8_t>(~ticked);
}

// --- walks --------------------------------------------------------------------------------------

bool TStc12c5x1::WalkChunks(const std::function<bool(int, const unsigned char*)>& visit) {
  const int last = RowLastAddress();
  BlockWalk walk;
  // Rounds up to whole 64-byte chunks that cover 0..last. Example: last=0xFFF gives 4096, and
  // last=0x1000 gives 4160.
  walk.region.size = (last + ChunkSize) / ChunkSize * ChunkSize;
  walk.first = 0;
  walk.last = walk.region.Last();
  walk.blockWords = ChunkSize;
  walk.before = [this](long long a) { ShowProgress(a); };
  // The capture step queues a capture and a LineByte pulse; it relies on BeginRead(0) having set
  // the read address.
  walk.fetch = Reply64Read(
      *this,
      [] {
        UsbPut1(SerialBits::Capture);
        High(LineByte);
        Low(LineByte);
      },
      ChunkSize);
  // The block address is narrowed to int, and the length is dropped because every chunk is
  // ChunkSize bytes.
  walk.visit = [&visit](long long a, const unsigned char* data, int) { return visit(static_cast<int>(a), data); };
  return WalkBlocks(walk);
}

// --- handlers -----------------------------------------------------------------------------------

void TStc12c5x1::ReadRom() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Read...");
  if (!EnterProgramMode() || !op.PowerUp([] {})) return;
  BeginRead(0);
  const bool read = WalkChunks([](int a, const unsigned char* data) {
    // The last chunk is copied whole, so DataBuffer bytes past the row's last address, up to the
    // next multiple of 64, are overwritten too.
    std::copy_n(data, ChunkSize, DataBuffer + a);
    return true;
  });
  if (!read) return;
  const int last = RowLastAddress();
  ShowProgress(last);
  // VCC goes off and reset is left low once the walk has finished.
  Ep3->SelectVccPin(0);
  Low(LineReset);
  op.Done(Texts.readDone);
  ShowStoredInBuffer(last);
  show();
}

void TStc12c5x1::BlankClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Blank...");
  if (!EnterProgramMode()) return;
  BeginRead(0);
  OpAbort = 0;
  const bool blank = WalkChunks([this](int, const unsigned char* data) {
    for (int i = 0; i < ChunkSize; ++i) {
      // A blank chip reads 0xFF everywhere; the first other byte cuts VPP and VCC and stops the
      // walk.
      if (data[i] == 0xFF) continue;
      SetMessage(Texts.blankError);
      OpAbort = 1;
      Ep3->SelectVppPin(0);
      Ep3->SelectVccPin(0);
      return false;
    }
    return true;
  });
  if (!blank) return;
  SuppliesOff();
  ShowProgress(RowLastAddress());
  op.Done(Texts.blankDone);
}

void TStc12c5x1::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Verify...");
  if (!EnterProgramMode()) return;
  BeginRead(0);
  // Holds the last address of the last chunk that matched, and is shown once the whole walk has
  // passed.
  int end = 0;
  const bool same = WalkChunks([this, &end](int a, const unsigned char* data) {
    for (int i = 0; i < ChunkSize; ++i) {
      if (data[i] == DataBuffer[a + i]) continue;
      char text[96];
      // Example: a mismatch at 0x0105 reports "0105:Error! (Buffer=..,Chip=..)", and the progress
      // stops at that address.
      std::snprintf(text, sizeof text, Texts.verifyError, a + i, DataBuffer[a + i], data[i]);
      SetMessage(QString::fromUtf8(text));
      OpAbort = 1;
      ShowProgress(a + i);
      Ep3->SelectVccPin(0);
      return false;
    }
    end = a + ChunkSize - 1;
    return true;
  });
  if (!same) return;
  SuppliesOff();
  OpAbort = 0;
  op.Done(Texts.verifyDone);
  ShowProgress(end);
}

void TStc12c5x1::EraseClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Erase...");
  if (!EnterProgramMode()) return;
  High(8);
  Low(LineCommand);
  Low(10);
  Ep3->Pause1ms();
  Low(8);
  // Only the address high byte is sent, as 0xFF, before the command bytes.
  High(LineHigh);
  SendByte(0xFF);
  Low(LineHigh);
  High(LineCommand);
  SendByte(0x86);
  SendByte(0x87);
  // Waits 200 ms (20 × 10 ms) between the two pairs of command bytes.
  for (int i = 0; i < 20; ++i) Ep3->Pause10ms();
  SendByte(0x83);
  SendByte(0x00);
  Low(LineCommand);
  High(8);
  Ep3->Pause50us();
  High(LineCommand);
  Low(8);
  Low(LineByte);
  High(LineByte);
  Low(LineCommand);
  High(8);
  UsbFlush();
  Ep3->SelectVccPin(0);
  OpAbort = 0;
  op.Done("OK");
}

void TStc12c5x1::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Programming...");
  if (!EnterProgramMode()) return;
  PrepareWrites();
  OpAbort = 0;
  const int last = RowLastAddress();
  for (int i = 0; i <= last; ++i) {
    // Every 256 bytes (i = 0, 0x100, 0x200, ...) the progress is updated, the queued writes are
    // flushed and a failure or abort can stop the loop.
    if ((i & 0xFF) == 0) {
      ShowProgress(i);
      UsbFlush();
      if (op.WriteFailed()) return;
    }
    WriteByteAt(i, DataBuffer[i]);
  }
  ShowProgress(last);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

void TStc12c5x1::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  // OR1 is written as typed: text that holds no hex number writes nothing.
  if (!TakeHexEdit(Edit1, Or1)) {
    OpAbort = 1;
    return;
  }
  if (!EnterProgramMode()) return;
  PrepareWrites();
  // The option bytes go in the order OR0, OR2, OR3, with OR1 last, at OptionAddress + 1.
  WriteByteAt(OptionAddress, OptionFromBoxes(0));
  WriteByteAt(OptionAddress + 2, OptionFromBoxes(1));
  WriteByteAt(OptionAddress + 3, OptionFromBoxes(2));
  WriteByteAt(OptionAddress + 1, static_cast<std::uint8_t>(Or1 & 0xFF));
  Ep3->SelectVccPin(0);
  op.Done("Config OK");
}

void TStc12c5x1::Button2Click() {
  Operation op(*this);
  if (!op) return;
  if (!EnterProgramMode()) return;
  BeginRead(OptionAddress);
  // Four capture pulses, one per option byte, come back in a single 64-byte reply whose first four
  // bytes are OR0..OR3.
  for (int i = 0; i < 4; ++i) {
    UsbPut1(SerialBits::Capture);
    High(LineByte);
    Low(LineByte);
  }
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  Low(LineReset);
  Ep3->SelectVccPin(0);
  const std::uint8_t or0 = UsbReply[0], or1 = UsbReply[1], or2 = UsbReply[2], or3 = UsbReply[3];
  char text[64];
  std::snprintf(text, sizeof text, OptionsReadText, or0, or1, or2, or3);
  op.Done(QString::fromUtf8(text));
  // The edit and boxes are refreshed only when the result was shown without failure.
  if (op.WriteFailed()) return;
  Or1 = or1;
  Edit1->setText(QString::asprintf("%02x", or1));
  const std::array<std::uint8_t, 3> bytes{or0, or2, or3};
  for (std::size_t g = 0; g < bytes.size(); ++g)
    for (int bit = 0; bit < 8; ++bit) OptionBoxes[g * 8 + static_cast<std::size_t>(bit)]->setChecked((bytes[g] & (1u << bit)) == 0);
}
