/*
 * Builds the Xicor X28C window on the page-write base and keeps only its software-data-protection
 * switches. Read, Blank, Verify, Program and Sum only set a message and OpAbort. StartSession is a
 * lighter start that fills the table, sizes the buffer and shows the edits. SetAddress spreads an
 * address over ports 1, 3, 0 and 4, and WriteCycle pairs it with the data on port 2 and a
 * pin-strobed cycle. The Protect and Unprotect clicks power the chip through SdpStart and send the
 * JEDEC SDP cycles as such write cycles.
 */
#include "families/memory/parallel/pagewrite/Xicor28c.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TX28cx1* X28cx1 = nullptr;

BURNIX_FAMILY_WINDOW("X28C", TX28cx1)

const char* const TX28cx1::NotSupportedText =
    "%s is not supported in this window: it has no path for data between the chip and the buffer.";

namespace {

using F = TPageWriteFlashFrame;

namespace xicor28c {
// The X28C64B row is 28-pin (VccPin 34) with 64-byte pages; the other masks give 128, 256 or 512
// bytes.
const std::array<F::PageRecord, 9> kRows = {{
    F::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0, 0),
    F::Row({.Name = "X28C256 (32K)", .LastAddress = 0x7FFF, .VccPin = 34}, 127, 33),
    F::Row({.Name = "X28C257 (32K)", .LastAddress = 0x7FFF}, 127, 35),
    F::Row({.Name = "X28C512 (64K)", .LastAddress = 0xFFFF}, 127, 35),
    F::Row({.Name = "X28C010 (128K)", .LastAddress = 0x1FFFF}, 255, 35),
    F::Row({.Name = "X28C020 (256K)", .LastAddress = 0x3FFFF}, 255, 35),
    F::Row({.Name = "X28C040 (512K)", .LastAddress = 0x7FFFF}, 511, 35),
    F::Row({.Name = "X28C040A (512K)", .LastAddress = 0x7FFFF}, 511, 35),
    F::Row({.Name = "X28C64B (8K)", .LastAddress = 0x1FFF, .VccPin = 34}, 63, 33),
}};
}  // namespace xicor28c

// Copies address bit `from` into bit `bit` of port. It only sets bits, so the port keeps its
// starting bits. For example, address 0x1000 makes Move(p0, 12, 7, a) set bit 7 of p0.
void Move(int& port, int from, int bit, int address) {
  if (address & (1 << from)) port |= 1 << bit;
}

}  // namespace

TX28cx1::TX28cx1(QWidget* parent) : TPageWriteFlashFrame(parent, xicor28c::kRows) {
  X28cx1 = this;
  setWindowTitle("Xicor X28c");
  OwnBitstream.clear();
  Label1->setText("File start");
  Label3->setText("Data length");
  CheckBox5->setChecked(false);
  CheckBox1->setChecked(false);
  CheckBox2->setChecked(false);
  CheckBox6->setChecked(false);
  for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                     static_cast<QWidget*>(CheckBox6)})
    w->hide();
  Erase->setEnabled(false);
  Button2 = new QPushButton("Sum", ExtraRow);
  ExtraRow->layout()->addWidget(Button2);
  connect(Button2, &QPushButton::clicked, this, &TX28cx1::Button2Click);
  AddSpeed("Speed", {"Stand", "Mid", "Slow"});
}

TX28cx1::~TX28cx1() {
  if (X28cx1 == this) X28cx1 = nullptr;
}

std::vector<FormatText> TX28cx1::FormatTexts() const {
  auto texts = TPageWriteFlashFrame::FormatTexts();
  texts.push_back({"notSupported", NotSupportedText, "s"});  // the operation's name
  return texts;
}

void TX28cx1::RefuseDataOperation(const char* operation) {
  SetMessage(QString::asprintf(NotSupportedText, operation));
  // OpAbort is set as it is for failed steps, so the refusal counts as a failure.
  OpAbort = 1;
}

// It returns with nothing shown when no programmer answers or the row is refused. Otherwise it
// fixes the bus modes at 15 (write) and 12 (read), turns Vpp off, and sets the length to the row's
// last address, for example 0x7FFF for the X28C256.
void TX28cx1::StartSession() {
  Ep3->ResetPinSetup();
  if (!ProgrammerConnected()) return;
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  OpenStartBuffer();
  WriteBusMode = 15;
  ReadBusMode = 12;
  setWindowTitle(SessionCaption());
  SizeBufferToRow();
  show();
  raise();
  Ep3->SetVpp(0);
  Ep3->InitSocket();
  DataLength = Record().LastAddress;
  ShowHexValue(Edit1, BufferStart);
  ShowHexValue(Edit2, DeviceStart);
  ShowHexValue(Edit3, DataLength);
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
}

void TX28cx1::SetAddress(int address) {
  // Bits set in the row's AddressMask are driven high whatever address is asked for.
  const int a = static_cast<int>(static_cast<std::uint32_t>(address) | Record().AddressMask());
  int p1 = 0;
  // Port 1 carries A0 to A7 in reverse order: address 0x01 gives p1 = 0x80, and 0x03 gives 0xC0.
  for (int k = 0; k < 8; ++k)
    if (a & (1 << k)) p1 |= 1 << (7 - k);
  // These are the fixed starting bits; 28-pin rows add 0x10 on port 0 and 0x80 on port 3.
  int p0 = 0x0F, p3 = 0x01, p4 = 0x02;
  if (TwentyEightPins()) {
    p0 = 0x1F;
    p3 = 0x81;
  }
  Move(p3, 8, 5, a);
  Move(p3, 9, 4, a);
  Move(p3, 10, 1, a);
  Move(p3, 11, 3, a);
  // A12 goes out on two ports (bit 7 of port 0 and bit 5 of port 4), as A14 does on 28-pin chips
  // and A15 on 32-pin ones.
  Move(p0, 12, 7, a);
  Move(p4, 12, 5, a);
  Move(p3, 13, 6, a);
  // 28-pin chips stop at A14, while 32-pin ones go up to A18. For example, address 0x40000 sets
  // bit 4 of port 0.
  if (TwentyEightPins()) {
    Move(p0, 14, 6, a);
    Move(p4, 14, 4, a);
  } else {
    Move(p3, 14, 7, a);
    Move(p0, 15, 6, a);
    Move(p4, 15, 4, a);
    Move(p0, 16, 5, a);
    Move(p4, 17, 0, a);
    Move(p0, 18, 4, a);
  }
  Port0 = p0, Port1 = p1, Port3 = p3, Port4 = p4;
  Ep3->WritePort(1, p1);
  Ep3->WritePort(3, p3);
  Ep3->WritePort(0, p0);
  Ep3->WritePort(4, p4);
}

void TX28cx1::WriteCycle(int address, std::uint8_t data) {
  Ep3->WritePort(2, data);
  SetAddress(address);
  PinStrobedCycle();
}

// It returns false without touching the pins when the operation could not start or the power-up
// failed. On success it leaves OE# and CE# low on the read bus.
bool TX28cx1::SdpStart(Operation& op) {
  if (!op) return false;
  const bool powered = op.PowerUp([this] {
    Ep3->SelectVccPin(Record().VccPin);
    Ep3->SelectGndPin(GndPin);
  });
  if (!powered) return false;
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  Ep3->SetBusMode(ReadBusMode);
  return true;
}

void TX28cx1::UnprotectClick() {
  Operation op(*this);
  if (!SdpStart(op)) return;
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  // Cycles marked At5555 go to 0x5555 and every other cycle goes to 0x2AAA.
  for (const jedec::Cycle& c : jedec::SdpOffCycles) WriteCycle(c.command == jedec::At5555 ? 0x5555 : 0x2AAA, c.data);
  UsbFlush();
  Ep3->SelectVccPin(0);
  op.Done(QString::fromUtf8("已解除保护!"));
}

void TX28cx1::ProtectClick() {
  Operation op(*this);
  if (!SdpStart(op)) return;
  Ep3->PinHigh(OePin);
  Ep3->SetBusMode(WriteBusMode);
  Ep3->SetPinControl(7, 0);
  Ep3->SetPinControl(8, 0);
  SetAddress(0);
  for (const jedec::Cycle& c : jedec::SdpOnCycles) WriteCycle(c.command == jedec::At5555 ? 0x5555 : 0x2AAA, c.data);
  // After the cycles, address 0, OE# low and CE# high are set before VCC is deselected.
  SetAddress(0);
  Ep3->PinLow(OePin);
  Ep3->PinHigh(CePin);
  UsbFlush();
  Ep3->SelectVccPin(0);
  op.Done(QString::fromUtf8("已加保护!"));
}
