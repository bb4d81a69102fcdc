/*
 * Provides the shared window for parallel memory chips in the 40-pin socket. It builds the
 * buttons, the Run group and the three hex fields, starts a session for the selected row, and
 * implements Read, Blank, Verify and Program as block walks. A row's LastAddress, address mask and
 * pin masks drive buffer sizing, SetAddress and the contact check. Derived windows hook in through
 * ProgramByte, BeforeRead, ProgramSupplies, the per-block hooks and FamilyOptions. Each operation
 * opens an Operation guard and checks its span and the buffer before the chip is touched. It then
 * powers up, walks the blocks and drops the supplies. BufferStart, DeviceStart and DataLength come
 * from the edits, each aligned as it is left.
 */
#include "families/memory/parallel/ParallelMemoryFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "protocol/CommandBytes.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

namespace {

// Reverses bit order, so 0x01 becomes 0x80 and 0x0D becomes 0xB0. SetAddress uses this to put
// address bit 0 on bit 7 of port 1.
unsigned char Reversed(int v) {
  int r = 0;
  for (int k = 0; k < 8; ++k)
    if (v & (1 << k)) r |= 1 << (7 - k);
  return static_cast<unsigned char>(r);
}

// Fills a printf-style message with the address as unsigned and up to two further ints, in that
// order. Text beyond 159 characters is cut.
QString Format(const char* format, long long a, int b = 0, int c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(a), b, c);
  return QString::fromUtf8(text);
}

// Accepts a raw carriage return (13) as well as Qt's two Enter key codes.
bool IsEnter(int key) { return key == 13 || key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TParallelMemoryFrame::TParallelMemoryFrame(QWidget* parent) : TFamilyWindow(parent) {
  // The base bitstream; a derived window may set its own before a session starts.
  OwnBitstream = "vela3100.bit";
  ReadButton = new QPushButton("Read", this);
  Blank = new QPushButton("Blank", this);
  Erase = new QPushButton("Erase", this);
  Write = new QPushButton("Program", this);
  Verify = new QPushButton("Verify", this);
  MFG = new QPushButton("Read MFG", this);
  GroupBox1 = new QGroupBox("Run item", this);
  CheckBox1 = new QCheckBox("Erase", GroupBox1);
  CheckBox2 = new QCheckBox("Blank", GroupBox1);
  CheckBox3 = new QCheckBox("Program", GroupBox1);
  CheckBox4 = new QCheckBox("Verify", GroupBox1);
  Button1 = new QPushButton("Run", GroupBox1);
  Edit1 = new QLineEdit("000000", this);
  Edit2 = new QLineEdit("000000", this);
  // The 0x200 length holds only until a session sets DataLength to the row's last address.
  Edit3 = new QLineEdit("000200", this);
  Edit4 = new QLineEdit(this);
  Edit4->setReadOnly(true);
  Label1 = new QLabel("Buffer start", this);
  Label2 = new QLabel("Device start", this);
  Label3 = new QLabel("Length", this);
  Label4 = new QLabel("MFG", this);
  ExtraRow = new QWidget(this);
  // The layout is owned by ExtraRow; derived windows add their buttons through ExtraRow->layout().
  new QHBoxLayout(ExtraRow);
  ExtraRow->layout()->setContentsMargins(0, 0, 0, 0);

  auto* runLayout = new QVBoxLayout(GroupBox1);
  for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                     static_cast<QWidget*>(CheckBox3), static_cast<QWidget*>(CheckBox4),
                     static_cast<QWidget*>(Button1)})
    runLayout->addWidget(w);

  auto* grid = new QGridLayout(this);
  int row = 0;
  for (QPushButton* b : {ReadButton, Blank, Erase, Write, Verify, MFG}) grid->addWidget(b, row++, 0);
  grid->addWidget(ExtraRow, row++, 0);
  grid->addWidget(CancelBtn, row++, 0);
  // The Run group spans grid rows 0 to 3 in column 1.
  grid->addWidget(GroupBox1, 0, 1, 4, 1);
  int r = 0;
  for (auto [label, edit] : {std::pair{Label1, Edit1}, {Label2, Edit2}, {Label3, Edit3}, {Label4, Edit4}}) {
    grid->addWidget(label, r, 2);
    grid->addWidget(edit, r++, 3);
  }
  // Edit6 and Edit7 sit under the four labelled fields. Message and the progress bar take
  // full-width rows below the buttons.
  grid->addWidget(Edit6, r++, 3);
  grid->addWidget(Edit7, r++, 2, 1, 2);
  grid->addWidget(Message, row, 0, 1, 4);
  grid->addWidget(RdBar, row + 1, 0, 1, 4);
  // A fixed-size dialog, whatever controls the family adds.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // The lambdas call the virtual methods, so a derived window's overrides receive the clicks.
  connect(ReadButton, &QPushButton::clicked, this, [this] { ReadClick(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(MFG, &QPushButton::clicked, this, [this] { MFGClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Edit1, &QLineEdit::editingFinished, this, &TParallelMemoryFrame::OnExit1);
  connect(Edit2, &QLineEdit::editingFinished, this, &TParallelMemoryFrame::OnExit2);
  connect(Edit3, &QLineEdit::editingFinished, this, &TParallelMemoryFrame::OnExit3);
}

// Example: PinMaskHi 0x0D and PinMaskLo 0xFFFFFFE0 give 0x0000000DFFFFFFE0.
std::uint64_t TParallelMemoryFrame::ContactMask() const {
  return (std::uint64_t{Record().PinMaskHi} << 32) | Record().PinMaskLo;
}

void TParallelMemoryFrame::PowerUpChip() { Ep3->SelectVccPin(Record().VccPin); }

// Puts back the GND pin and the VCC and VPP levels held in the fields.
void TParallelMemoryFrame::AfterBitstreamReload() {
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(VppLevel);
}

MemoryRegion TParallelMemoryFrame::ChipRegion() const {
  MemoryRegion r;
  // A row with LastAddress 0x7FFFF gives a size of 0x80000.
  r.size = static_cast<long long>(Record().LastAddress) + 1;
  return r;
}

bool TParallelMemoryFrame::ContactCheckBefore(ChipOp op) {
  // Operations not flagged in ContactCheckedOps pass without a contact check.
  if (!(ContactCheckedOps & static_cast<unsigned>(op))) return true;
  return ContactCheck();
}

bool TParallelMemoryFrame::VccFromEntryAtLeast(int floor, int& vcc) {
  // Entries below the floor get the default of 5000. Otherwise DeviceLevel reads "vcc=" with 5000
  // as its default, bounded by the floor and 6500.
  if (TTypeDlg::DevParam("vcc=") < floor) {
    vcc = 5000;
    return true;
  }
  return DeviceLevel("vcc=", 5000, floor, 6500, vcc);
}

std::optional<QString> TParallelMemoryFrame::RowRefusal() const {
  const long long size = static_cast<long long>(Record().LastAddress) + 1;
  // The message counts the lines from A7 upward: with 11 address pins it names A0 to A18.
  if (PinsReach(AddressPins.size(), size)) return std::nullopt;
  return QString("%1: this window drives address lines A0 to A%2 only; a chip of %3 KB needs more, "
                 "its upper part would read and program the lower. Not supported!")
      .arg(QString::fromUtf8(Record().Name).trimmed())
      .arg(7 + AddressPins.size())
      .arg(size / 1024);
}

QString TParallelMemoryFrame::SessionCaption() const {
  // The title shows the range in hex, for example "0 to 7ffff".
  return QString("0 to %1").arg(static_cast<unsigned>(Record().LastAddress), 0, 16);
}

QString TParallelMemoryFrame::SessionDeviceText() const { return QString::fromStdString(DeviceTitle); }

// --- start ---------------------------------------------------------------------------

void TParallelMemoryFrame::StartSession() {
  // The table, the row, the refusal and the VCC level are all settled before any pin or supply is
  // set, so a refused row leaves the socket as it was.
  if (!ProgrammerConnected()) return;
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  if (const auto refusal = RowRefusal()) {
    RefuseStart(*refusal);
    return;
  }
  int vcc = 5000;
  if (!StartVccLevel(vcc)) return;
  // The level is kept in VccLevel so that AfterBitstreamReload can apply it again.
  VccLevel = vcc;
  Ep3->ResetPinSetup();
  OpenStartBuffer();
  LoadBitstream(OwnBitstream);
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVcc(vcc);
  Ep3->SetVpp(VppLevel);
  WriteBusMode = 15;
  ReadBusMode = 12;
  // An empty caption, as the AMD window returns, leaves the title unchanged.
  if (const QString caption = SessionCaption(); !caption.isEmpty()) setWindowTitle(caption);
  // Windows that hide Edit7 skip the device text.
  if (Edit7->isVisibleTo(this)) Edit7->setText(SessionDeviceText());
  SizeBufferToRow();
  show();
  raise();
  // The span defaults to the whole chip. FamilyOptions runs last, so it sees the accepted row and
  // can adjust the controls built above.
  DataLength = Record().LastAddress;
  ShowHexValue(Edit1, BufferStart);
  ShowHexValue(Edit2, DeviceStart);
  ShowHexValue(Edit3, DataLength);
  FamilyOptions();
}

void TParallelMemoryFrame::OpenStartBuffer() {
  SetMessage("OK ");
  // The main form's new file is used when there is one; otherwise the window opens its own buffer
  // window.
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  show();
}

void TParallelMemoryFrame::SizeBufferToRow() {
  if (!FileWin) return;
  FileWin->SetLastAddress(Record().LastAddress);
  FileWin->ShowBuffer();
}

// --- address and pins ----------------------------------------------------------------

void TParallelMemoryFrame::SetAddress(int address) {
  // The row's address mask is ORed in to set the unused upper pins. Example with a zero mask: for
  // 0x12345, port 1 gets Reversed(0x45) = 0xA2. Bits 8 up (0x123) then go pin by pin:
  // AddressPins[0], [1], [5] and [8] go high and the rest go low.
  const std::uint32_t a = static_cast<std::uint32_t>(address) | Record().AddressMask();
  Ep3->WritePort(1, Reversed(static_cast<int>(a & 0xFF)));
  for (std::size_t bit = 0; bit < AddressPins.size(); ++bit) SetPin(static_cast<int>((a >> (8 + bit)) & 1), AddressPins[bit]);
  // A window may name one pin to drive high after every address, such as WE#.
  if (HighAfterAddress) Ep3->PinHigh(HighAfterAddress);
}

void TParallelMemoryFrame::QueueBlockRead() { UsbPut1(BaseBits::ReadBlock1K); }

void TParallelMemoryFrame::ResetSocketPins() {
  if (UsesVppPin) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(0);
  Ep3->SetAllPins(0xFF);
}

bool TParallelMemoryFrame::ReadChipBlock(unsigned char* dest) { return ReadBlock(dest, BlockSize); }

void TParallelMemoryFrame::CopyBlockToBuffer(long long a, const unsigned char* block) {
  // Only what fits in the buffer is copied. With a 0x800-byte buffer and a 0x400-byte block at
  // 0x600, 0x200 bytes are copied; a block wholly past the end copies nothing.
  const long long fits = std::min<long long>(BlockSize, DataBufferSize - a);
  if (fits > 0) std::memcpy(DataBuffer + a, block, static_cast<std::size_t>(fits));
}

bool TParallelMemoryFrame::ReadBlockIntoBuffer(long long a) {
  SetAddress(static_cast<int>(a));
  ShowProgress(a);
  QueueBlockRead();
  UsbFlush();
  unsigned char block[BlockSize];
  if (!ReadChipBlock(block)) return false;
  CopyBlockToBuffer(a, block);
  return true;
}

bool TParallelMemoryFrame::ChipSpan(int& first, int& last) {
  const int deviceLast = Record().LastAddress;
  // The span is inclusive and clamped to the device. DeviceStart 0x7F000 with DataLength 0x2000 on
  // a 0x7FFFF chip gives 0x7F000 to 0x7FFFF, and DeviceStart 0 with DataLength 0x200 gives 0 to
  // 0x200.
  if (DeviceStart < 0 || DeviceStart > deviceLast) {
    SetMessage(QString("Device start %1 is beyond the device (0 to %2)!")
                   .arg(static_cast<unsigned>(DeviceStart), 0, 16)
                   .arg(deviceLast, 0, 16));
    OpAbort = 1;
    return false;
  }
  if (DataLength < 0) {
    SetMessage(QString("Length %1 is negative!").arg(static_cast<unsigned>(DataLength), 0, 16));
    OpAbort = 1;
    return false;
  }
  first = DeviceStart;
  last = static_cast<int>(std::min<long long>(static_cast<long long>(DeviceStart) + DataLength, deviceLast));
  return true;
}

// --- Read, Blank, Verify --------------------------------------------------------------

namespace {

// The last block start of Read and Blank: they read from chip address 0 and
// stop after the block that starts at or above DataLength.
long long ReadSpanLast(int dataLength, int lastAddress) {
  // Rounds DataLength up to a 1024 boundary and adds one more block. DataLength 0x7FF on a 32 KB
  // chip gives min(0x7FFF, 0x800 + 1023) = 0xBFF, so blocks 0, 0x400 and 0x800 are read. A
  // negative length reads just the first block.
  const long long lastBlock = dataLength < 0 ? 0 : (static_cast<long long>(dataLength) + 1023) / 1024 * 1024;
  return std::min<long long>(lastAddress, lastBlock + 1023);
}

}  // namespace

void TParallelMemoryFrame::ReadClick() {
  Operation op(*this);
  if (!op || !ContactCheckBefore(ChipOp::Read)) return;
  SetMessage(Texts.readStart);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  Ep3->SelectGndPin(GndPin);
  if (!op.PowerUp()) return;
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(0);
  Ep3->PinHigh(WePin);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  // The hook runs after the read pins are set and before the first flush.
  BeforeRead();
  UsbFlush();
  BlockWalk walk{ChipRegion(), 0, ReadSpanLast(DataLength, Record().LastAddress), BlockSize};
  walk.checkBuffer = false;  // whole blocks are read; what reaches past the buffer is dropped
  long long lastBlock = 0;
  walk.before = [&](long long a) {
    SetAddress(static_cast<int>(a));
    ShowProgress(a);
    lastBlock = a;
  };
  walk.fetch = [this](unsigned char* dest, int) {
    QueueBlockRead();
    UsbFlush();
    return ReadChipBlock(dest);
  };
  walk.visit = [](long long a, const unsigned char* data, int) {
    CopyBlockToBuffer(a, data);
    return true;
  };
  if (!WalkBlocks(walk)) return;
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
  // When the walk stopped on a block at or beyond DataLength, the last stored byte is that block's
  // start minus one (0x800 gives 0x7FF). When the chip's end came first, it is the end of that
  // block.
  const long long stored = lastBlock >= DataLength ? lastBlock - 1 : lastBlock + BlockSize - 1;
  ShowProgress(stored);
  ShowStoredInBuffer(stored);
  op.Done(Texts.readDone);
}

void TParallelMemoryFrame::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheckBefore(ChipOp::Blank)) return;
  SetMessage(Texts.blankStart);
  Ep3->SelectGndPin(GndPin);
  if (!op.PowerUp()) return;
  Ep3->SetBusMode(ReadBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  BeforeRead();
  OpAbort = 0;
  const int last = Record().LastAddress;
  BlockWalk walk{ChipRegion(), 0, ReadSpanLast(DataLength, last), BlockSize};
  walk.checkBuffer = false;
  walk.before = [this](long long d) {
    SetAddress(static_cast<int>(d));
    ShowProgress(d);
  };
  walk.fetch = [this](unsigned char* dest, int) {
    QueueBlockRead();
    UsbFlush();
    return ReadChipBlock(dest);
  };
  // The first byte that is not erased ends the walk with blankError, filled with its chip address
  // and the value read.
  walk.visit = CheckErased(*this, walk, [this](long long address, long long, unsigned, unsigned got) {
    return Format(Texts.blankError, address, static_cast<int>(got));
  });
  if (!WalkBlocks(walk)) return;
  op.Done(Texts.blankDone);
  // Progress is shown at the device's last address, whatever the read span was.
  ShowProgress(last);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

void TParallelMemoryFrame::VerifyClick() {
  Operation op(*this);
  if (!op) return;
  int first = 0;
  int lastByte = 0;
  // The buffer must hold lastByte - first + 1 bytes from BufferStart; this is checked before the
  // contact check and power-up.
  if (!ChipSpan(first, lastByte) || !CheckBufferRange(BufferStart, static_cast<long long>(lastByte) - first + 1)) return;
  if (!ContactCheckBefore(ChipOp::Verify)) return;
  SetMessage(Texts.verifyStart);
  Ep3->SelectGndPin(GndPin);
  if (!op.PowerUp()) return;
  Ep3->SetBusMode(ReadBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  SetAddress(DeviceStart);
  BeforeRead();
  OpAbort = 0;
  // Chip address a pairs with buffer offset BufferStart + (a - DeviceStart).
  MemoryRegion region = ChipRegion();
  region.bufferOffset = ChipToBuffer(0);
  BlockWalk walk{region, first, lastByte, BlockSize};
  walk.checkBuffer = false;  // checked above, before the chip was touched
  long long lastBlock = first;
  walk.before = [&](long long a) {
    SetAddress(static_cast<int>(a));
    ShowProgress(a - DeviceStart);
    lastBlock = a;
  };
  walk.fetch = [this](unsigned char* dest, int) {
    QueueBlockRead();
    UsbFlush();
    return ReadChipBlock(dest);
  };
  // A mismatch reports the buffer offset, the expected byte and the byte read.
  walk.visit = CompareWithBuffer(*this, walk, [this](long long, long long offset, unsigned want, unsigned got) {
    return Format(Texts.verifyError, offset, static_cast<int>(want), static_cast<int>(got));
  });
  if (!WalkBlocks(walk)) return;
  op.Done(Texts.verifyDone);
  // Progress ends at the buffer offset just before the end of the last block walked.
  ShowProgress(ChipToBuffer(lastBlock + BlockSize) - 1);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

// --- Program -------------------------------------------------------------------------

void TParallelMemoryFrame::ProgramBlock(int blockAddress, int first, int last) {
  (void)blockAddress;
  // Each address in the span is programmed with one ProgramByte, taking its byte from the buffer
  // at ChipToBuffer(address).
  for (int address = first; address <= last; ++address)
    ProgramByte(address, DataBuffer[ChipToBuffer(address)]);
}

void TParallelMemoryFrame::WriteClick() {
  Operation op(*this);
  if (!op) return;
  int first = 0;
  int lastByte = 0;
  if (!ChipSpan(first, lastByte)) return;
  // The buffer range starts where the first chip byte maps into the buffer.
  if (!CheckBufferRange(ChipToBuffer(first), static_cast<long long>(lastByte) - first + 1)) return;
  if (!ContactCheckBefore(ChipOp::Program)) return;
  SetMessage(Texts.programStart);
  if (!op.PowerUp()) return;
  OpAbort = 0;
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinHigh(OePin);
  // The hook runs with CE# low and OE# high, before the first block.
  ProgramSupplies();
  // Blocks start on a 256-byte boundary at or below DeviceStart; only the
  // requested bytes of each are written.
  BlockWalk walk{ChipRegion(), first, lastByte, BlockSize};
  walk.alignWords = 256;
  walk.checkBuffer = false;  // checked above
  long long lastBlock = first;
  walk.before = [&](long long a) {
    BeforeProgramBlock(static_cast<int>(a));
    SetAddress(static_cast<int>(a));
    ShowProgress(ChipToBuffer(a));
    lastBlock = a;
  };
  walk.visit = [&](long long a, const unsigned char*, int) {
    // Each block is clipped to the requested span. With 0x400-byte blocks, first 0x130 and
    // lastByte 0x5FF, the block at 0x100 programs 0x130 to 0x4FF and the block at 0x500 programs
    // 0x500 to 0x5FF.
    const int blockFirst = static_cast<int>(std::max<long long>(a, first));
    const int blockLast = static_cast<int>(std::min<long long>(a + BlockSize - 1, lastByte));
    ProgramBlock(static_cast<int>(a), blockFirst, blockLast);
    UsbFlush();
    // The flush sends the queued writes before AfterProgramBlock runs, and its result decides
    // whether the walk goes on.
    return AfterProgramBlock(static_cast<int>(a), blockFirst, blockLast);
  };
  if (!WalkBlocks(walk)) return;
  ShowProgress(ChipToBuffer(lastBlock + BlockSize) - 1);
  op.Done(Texts.programDone);
  // VPP is deselected only by windows that use the VPP pin.
  if (UsesVppPin) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
}

bool TParallelMemoryFrame::ReadBackBlock(int blockAddress, int first, int last, const char* errorText) {
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(blockAddress);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  QueueBlockRead();
  UsbFlush();
  if (!ReadChipBlock(UsbReply)) return false;
  for (int a = first; a <= last; ++a) {
    // UsbReply holds the block from blockAddress, so chip address a is found at index a -
    // blockAddress.
    const int chip = UsbReply[a - blockAddress];
    const int want = DataBuffer[ChipToBuffer(a)];
    if (chip == want) continue;
    // On the first mismatch, VCC is dropped and OpAbort set. CE# is driven high only when the
    // whole range matched.
    SetMessage(Format(errorText, ChipToBuffer(a), want, chip));
    Ep3->SelectVccPin(0);
    OpAbort = 1;
    return false;
  }
  Ep3->PinHigh(CePin);
  return true;
}

// --- ID, Run, edits ----------------------------------------------------------------------

void TParallelMemoryFrame::MFGClick() {
  Operation op(*this);
  if (!op || !ContactCheckBefore(ChipOp::Id)) return;
  // The ID read is handed to the type dialog, and its Edit1 text is copied into the MFG field;
  // without the dialog nothing happens.
  if (!TypeDlg) return;
  TypeDlg->MFRClick();
  Edit4->setText(TypeDlg->Edit1->text());
}

RunTable TParallelMemoryFrame::RunItems() {
  RunTable run;
  run.steps = {{CheckBox1, [this] { EraseClick(); }},
               {CheckBox2, [this] { BlankClick(); }},
               {CheckBox3, [this] { WriteClick(); }},
               {CheckBox4, [this] { VerifyClick(); }}};
  // The base Run waits before each pass.
  run.opener = PassOpener::WaitBeforeEachPass;
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}

RunTable TParallelMemoryFrame::SinglePassRunItems() {
  // The same four steps, run once with no opener.
  RunTable run = TParallelMemoryFrame::RunItems();
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  return run;
}

void TParallelMemoryFrame::Button1Click() { Run(RunItems()); }

void TParallelMemoryFrame::PowerDownSocket() {
  // Nothing is sent when the programmer is not connected.
  if (!Ep3 || !Ep3->Connected) return;
  Ep3->PowerOff();
  Ep3->SetVpp(0);
  Ep3->SelectVppPin(0);
  Ep3->SetAllPins(0);
  UsbFlush();
}

namespace {
void TakeAligned(TParallelMemoryFrame& w, QLineEdit* edit, int& field, int which,
                 const std::function<int(int, int)>& align) {
  // Text that does not parse leaves the field and the edit unchanged. Otherwise the value is
  // aligned for field 1 (buffer start), 2 (device start) or 3 (length) and written back into the
  // edit.
  if (!w.TakeHexEdit(edit, field)) return;
  field = align(which, field);
  w.ShowHexValue(edit, field);
}
}  // namespace

void TParallelMemoryFrame::OnExit1() {
  TakeAligned(*this, Edit1, BufferStart, 1, [this](int f, int v) { return AlignEditValue(f, v); });
}
void TParallelMemoryFrame::OnExit2() {
  TakeAligned(*this, Edit2, DeviceStart, 2, [this](int f, int v) { return AlignEditValue(f, v); });
}
void TParallelMemoryFrame::OnExit3() {
  TakeAligned(*this, Edit3, DataLength, 3, [this](int f, int v) { return AlignEditValue(f, v); });
}

void TParallelMemoryFrame::OnKeyDown1(int key) {
  // Enter applies the value just as leaving the edit does.
  if (IsEnter(key)) OnExit1();
}
void TParallelMemoryFrame::OnKeyDown2(int key) {
  if (IsEnter(key)) OnExit2();
}
void TParallelMemoryFrame::OnKeyDown3(int key) {
  if (IsEnter(key)) OnExit3();
}
