/*
 * Provides the window shared by parallel memory families: buttons, a Run group, hex edits for
 * buffer start, device start and length, and an empty ExtraRow where a family adds its own
 * controls. StartSession picks a device row, sets VCC, ground and VPP, loads the bitstream and
 * fills the edits; the edits then feed BufferStart, DeviceStart and DataLength, which Read, Blank,
 * Verify and Program use. Each of those walks the chip in BlockSize steps: SetAddress, a
 * ReadBlock1K request, then the block's reply. A failure leaves a message and sets OpAbort to 1,
 * which the Run sequence can see.
 */
#include "families/memory/ParallelMemoryFrame.h"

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
#include "link/Ep3.h"
#include "protocol/CommandBytes.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

namespace {

// Mirrors the low eight bits: bit k moves to bit 7-k, so 0x01 becomes 0x80 and 0x34 becomes 0x2C.
unsigned char Reversed(int v) {
  int r = 0;
  for (int k = 0; k < 8; ++k)
    if (v & (1 << k)) r |= 1 << (7 - k);
  return static_cast<unsigned char>(r);
}

// The first value is passed as unsigned and b and c always follow, so a format may use one, two or
// three of them; text longer than 159 bytes is cut off.
QString Format(const char* format, long long a, int b = 0, int c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(a), b, c);
  return QString::fromUtf8(text);
}

// Accepts a raw 13 as well as Qt's Return and Enter keys.
bool IsEnter(int key) { return key == 13 || key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TParallelMemoryFrame::TParallelMemoryFrame(QWidget* parent) : TFamilyWindow(parent) {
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
  // The length edit starts at 000200 until StartSession overwrites it with the row's last address.
  Edit3 = new QLineEdit("000200", this);
  Edit4 = new QLineEdit(this);
  Edit4->setReadOnly(true);
  Label1 = new QLabel("Buffer start", this);
  Label2 = new QLabel("Device start", this);
  Label3 = new QLabel("Length", this);
  Label4 = new QLabel("MFG", this);
  // Empty horizontal row with zero margins; families add their own buttons to it, as the 29F
  // window does with Unprotect.
  ExtraRow = new QWidget(this);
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
  // The Run group spans four rows in column 1; labels and edits fill columns 2 and 3.
  grid->addWidget(GroupBox1, 0, 1, 4, 1);
  int r = 0;
  for (auto [label, edit] : {std::pair{Label1, Edit1}, {Label2, Edit2}, {Label3, Edit3}, {Label4, Edit4}}) {
    grid->addWidget(label, r, 2);
    grid->addWidget(edit, r++, 3);
  }
  grid->addWidget(Edit6, r++, 3);
  grid->addWidget(Edit7, r++, 2, 1, 2);
  // Message and the progress bar span all four columns below the last button row.
  grid->addWidget(Message, row, 0, 1, 4);
  grid->addWidget(RdBar, row + 1, 0, 1, 4);
  // A fixed-size dialog, whatever controls the family adds.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(ReadButton, &QPushButton::clicked, this, &TParallelMemoryFrame::ReadClick);
  connect(Blank, &QPushButton::clicked, this, &TParallelMemoryFrame::BlankClick);
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Verify, &QPushButton::clicked, this, &TParallelMemoryFrame::VerifyClick);
  connect(MFG, &QPushButton::clicked, this, [this] { MFGClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Edit1, &QLineEdit::editingFinished, this, &TParallelMemoryFrame::OnExit1);
  connect(Edit2, &QLineEdit::editingFinished, this, &TParallelMemoryFrame::OnExit2);
  connect(Edit3, &QLineEdit::editingFinished, this, &TParallelMemoryFrame::OnExit3);
}

std::uint64_t TParallelMemoryFrame::ContactMask() const {
  // The contact mask joins the row's two 32-bit halves: PinMaskHi 0x1 and PinMaskLo 0x80 give
  // 0x100000080.
  return (std::uint64_t{Record().PinMaskHi} << 32) | Record().PinMaskLo;
}

// A nonzero reply from the contact check counts as every masked pin in contact.
bool TParallelMemoryFrame::ContactCheck() { return Ep3->CheckPinContact(GndPin, 0, 0, ContactMask()) != 0; }

bool TParallelMemoryFrame::PowerChip() {
  Ep3->SelectVccPin(Record().VccPin);
  // VCC goes to the row's pin first; a zero current check makes the operation stop before any bus
  // traffic.
  return Ep3->CheckCurrent() != 0;
}

QString TParallelMemoryFrame::SessionCaption() const {
  // The title shows the address range in hex, as "0 to 7fff" for a last address of 0x7FFF.
  return QString("0 to %1").arg(static_cast<unsigned>(Record().LastAddress), 0, 16);
}

QString TParallelMemoryFrame::SessionDeviceText() const { return QString::fromStdString(DeviceTitle); }

// --- start ---------------------------------------------------------------------------

void TParallelMemoryFrame::StartSession() {
  if (!ProgrammerConnected()) return;
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  int vcc = 5000;
  // VCC defaults to 5000 mV and the device list's "vcc=" value must fall between 1800 and 6500 mV,
  // or the session does not start.
  if (!DeviceLevel("vcc=", 5000, 1800, 6500, vcc)) return;
  Ep3->ResetPinSetup();
  SetMessage("OK ");
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  show();
  LoadBitstream(Bitstream);
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVcc(vcc);
  // VCC and VPP levels are only set here; the pins that receive them are selected later by each
  // operation.
  Ep3->SetVpp(VppLevel);
  WriteBusMode = 15;
  ReadBusMode = 12;
  if (const QString caption = SessionCaption(); !caption.isEmpty()) setWindowTitle(caption);
  if (Edit7->isVisibleTo(this)) Edit7->setText(SessionDeviceText());
  if (FileWin) {
    FileWin->SetLastAddress(Record().LastAddress);
    FileWin->ShowBuffer();
  }
  show();
  raise();
  // The length field starts as the row's last address, not the byte count.
  DataLength = Record().LastAddress;
  ShowHexValue(Edit1, BufferStart);
  ShowHexValue(Edit2, DeviceStart);
  ShowHexValue(Edit3, DataLength);
  FamilyOptions();
}

// --- address and pins ----------------------------------------------------------------

void TParallelMemoryFrame::SetAddress(int address) {
  // The row's SizeMask is ORed into every address, so its bits stay set whatever address is asked
  // for.
  const std::uint32_t a = static_cast<std::uint32_t>(address) | Record().SizeMask;
  Ep3->WritePort(1, Reversed(static_cast<int>(a & 0xFF)));
  // Bits 8 and up go out one per entry of AddressPins: for 0x1234 the port gets Reversed(0x34) =
  // 0x2C and AddressPins[1] and [4] are driven to 1.
  for (std::size_t bit = 0; bit < AddressPins.size(); ++bit) SetPin(static_cast<int>((a >> (8 + bit)) & 1), AddressPins[bit]);
  // HighAfterAddress is a pin number; 0 means no pin is raised after the address.
  if (HighAfterAddress) Ep3->PinHigh(HighAfterAddress);
}

void TParallelMemoryFrame::ResetSocketPins() {
  if (UsesVppPin) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(0);
  // All pins go to 0, then to 0xFF, after both supplies are off.
  Ep3->SetAllPins(0xFF);
}

bool TParallelMemoryFrame::ReadChipBlock(unsigned char* dest) { return ReadBlock(dest, BlockSize); }

bool TParallelMemoryFrame::ChipSpan(int& first, int& last) {
  const int deviceLast = Record().LastAddress;
  // The start must lie within 0 to the row's last address; otherwise OpAbort is set and nothing
  // touches the chip.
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
  // Last is start plus length, cut to the chip: start 0x100, length 0x200, last address 0x7FFF
  // gives 0x100 to 0x300; start 0x7F00, length 0x200 gives 0x7F00 to 0x7FFF.
  last = static_cast<int>(std::min<long long>(static_cast<long long>(DeviceStart) + DataLength, deviceLast));
  return true;
}

// --- Read, Blank, Verify --------------------------------------------------------------

void TParallelMemoryFrame::ReadClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage(Texts.readStart);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  Ep3->SelectGndPin(GndPin);
  if (!PowerChip()) return;
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(0);
  Ep3->PinHigh(WePin);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  UsbFlush();
  const int last = Record().LastAddress;
  unsigned char block[BlockSize];
  int i = 0;
  // Read always starts at chip address 0 and buffer offset 0, ignoring the start edits; it stops
  // after the block that reaches DataLength or past the chip's last address.
  while (i <= last) {
    SetAddress(i);
    ShowProgress(i);
    UsbPut1(BaseBits::ReadBlock1K);
    UsbFlush();
    if (!ReadChipBlock(block)) return;
    // The last block of a device that ends at the buffer's end keeps inside it.
    const int fits = std::min(BlockSize, DataBufferSize - i);
    if (fits > 0) std::memcpy(DataBuffer + i, block, static_cast<std::size_t>(fits));
    if (i >= DataLength) break;
    i += BlockSize;
  }
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
  // The progress bar ends at the start of the last block read plus its block size minus one.
  ShowProgress(i - 1);
  if (FileWin) FileWin->ShowBuffer();
  SetMessage(Texts.readDone);
}

void TParallelMemoryFrame::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage(Texts.blankStart);
  Ep3->SelectGndPin(GndPin);
  if (!PowerChip()) return;
  Ep3->SetBusMode(ReadBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  OpAbort = 0;
  const int last = Record().LastAddress;
  int d = 0;
  // Like Read, Blank walks from address 0 up to the block that covers DataLength.
  while (d <= last) {
    SetAddress(d);
    ShowProgress(d);
    UsbPut1(BaseBits::ReadBlock1K);
    UsbFlush();
    if (!ReadChipBlock(UsbReply)) return;
    // The final block may run past the chip; only bytes up to the last address are checked.
    const int inDevice = std::min(BlockSize, last - d + 1);
    for (int k = 0; k < inDevice; ++k) {
      // A blank byte reads as 0xFF; the first other byte ends the walk with its address and value
      // in the message.
      if (UsbReply[k] == 0xFF) continue;
      SetMessage(Format(Texts.blankError, d + k, UsbReply[k]));
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return;
    }
    if (d >= DataLength) break;
    d += BlockSize;
  }
  SetMessage(Texts.blankDone);
  ShowProgress(last);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

void TParallelMemoryFrame::VerifyClick() {
  Operation op(*this);
  if (!op) return;
  int first = 0;
  int lastByte = 0;
  // The buffer must hold the whole span, BufferStart up to BufferStart plus the span's byte count.
  if (!ChipSpan(first, lastByte) || !CheckBufferRange(BufferStart, static_cast<long long>(lastByte) - first + 1)) return;
  if (!ContactCheck()) return;
  SetMessage(Texts.verifyStart);
  Ep3->SelectGndPin(GndPin);
  if (!PowerChip()) return;
  const int last = Record().LastAddress;
  const long long end = static_cast<long long>(DeviceStart) + DataLength;
  int a = DeviceStart;
  int o = BufferStart;
  int d = 0;
  Ep3->SetBusMode(ReadBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  SetAddress(DeviceStart);
  OpAbort = 0;
  // The chip ends at its last address: addresses past it would wrap to 0.
  while (d <= last && a <= last) {
    SetAddress(a);
    ShowProgress(d);
    UsbPut1(BaseBits::ReadBlock1K);
    UsbFlush();
    if (!ReadChipBlock(UsbReply)) return;
    for (int k = 0; k < BlockSize; ++k) {
      const int address = a + k;
      // Only bytes inside the span from ChipSpan are compared; the rest of a block is read but
      // ignored.
      if (address < first || address > lastByte) continue;
      const unsigned char want = DataBuffer[o + k];
      if (UsbReply[k] == want) continue;
      // The message carries the buffer offset, the buffer's byte and the chip's byte.
      SetMessage(Format(Texts.verifyError, o + k, want, UsbReply[k]));
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return;
    }
    a += BlockSize;
    o += BlockSize;
    if (a >= end) break;
    d += BlockSize;
  }
  SetMessage(Texts.verifyDone);
  ShowProgress(o - 1);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

// --- Program -------------------------------------------------------------------------

void TParallelMemoryFrame::WriteClick() {
  Operation op(*this);
  if (!op) return;
  int first = 0;
  int lastByte = 0;
  if (!ChipSpan(first, lastByte)) return;
  // Both starts are rounded down to a 256-byte boundary: DeviceStart 0x1234 gives a0 0x1200 and
  // BufferStart 0x0050 gives o0 0; chip byte 0x1234 then comes from buffer offset 0x34.
  const int a0 = DeviceStart & ~0xFF;
  const int o0 = BufferStart & ~0xFF;
  // The buffer check starts where the first written byte is taken from, o0 plus the start's offset
  // into its 256-byte block.
  if (!CheckBufferRange(static_cast<long long>(o0) + (first - a0), static_cast<long long>(lastByte) - first + 1)) return;
  if (!ContactCheck()) return;
  SetMessage(Texts.programStart);
  if (!PowerChip()) return;
  const int last = Record().LastAddress;
  const long long end = static_cast<long long>(DeviceStart) + DataLength;
  int a = a0;
  int o = o0;
  int n = 0;
  OpAbort = 0;
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinHigh(OePin);
  // A family hook run once CE is low and OE high, before the first byte.
  ProgramSupplies();
  // The loop ends on whichever comes first: n reaching DataLength, a passing the chip's last
  // address, or a reaching DeviceStart plus DataLength.
  while (n < DataLength) {
    if (a > last) break;
    SetAddress(a);
    ShowProgress(o);
    // Whole blocks go out, but only the requested bytes of the chip are written.
    for (int k = 0; k < BlockSize; ++k) {
      const int address = a + k;
      if (address < first || address > lastByte) continue;
      ProgramByte(address, DataBuffer[o + k]);
    }
    // One flush per block sends that block's queued program commands together.
    UsbFlush();
    a += BlockSize;
    o += BlockSize;
    if (a >= end) break;
    n += BlockSize;
  }
  ShowProgress(o - 1);
  SetMessage(Texts.programDone);
  if (UsesVppPin) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  // After both supplies are off, OE and CE are left low.
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
}

// --- ID, Run, edits ----------------------------------------------------------------------

void TParallelMemoryFrame::MFGClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  if (!TypeDlg) return;
  TypeDlg->MFRClick();
  // The ID comes from the device dialog's own MFR read; its first edit is copied into the
  // read-only MFG field.
  Edit4->setText(TypeDlg->Edit1->text());
}

std::vector<RunStep> TParallelMemoryFrame::RunItems() {
  // Run executes the checked steps in this order: erase, blank, program, verify.
  return {{CheckBox1, [this] { EraseClick(); }},
          {CheckBox2, [this] { BlankClick(); }},
          {CheckBox3, [this] { WriteClick(); }},
          {CheckBox4, [this] { VerifyClick(); }}};
}

RunForm TParallelMemoryFrame::RunStyle() const {
  RunForm form;
  form.autoRun = true;
  form.successText = QString::fromUtf8(Texts.runDone);
  return form;
}

void TParallelMemoryFrame::Button1Click() { RunSteps(RunItems(), RunStyle()); }

// Leaving an edit parses its hex text into the matching field.
void TParallelMemoryFrame::OnExit1() { TakeHexEdit(Edit1, BufferStart); }
void TParallelMemoryFrame::OnExit2() { TakeHexEdit(Edit2, DeviceStart); }
void TParallelMemoryFrame::OnExit3() { TakeHexEdit(Edit3, DataLength); }

// Enter in an edit commits it as leaving it would.
void TParallelMemoryFrame::OnKeyDown1(int key) {
  if (IsEnter(key)) OnExit1();
}
void TParallelMemoryFrame::OnKeyDown2(int key) {
  if (IsEnter(key)) OnExit2();
}
void TParallelMemoryFrame::OnKeyDown3(int key) {
  if (IsEnter(key)) OnExit3();
}
