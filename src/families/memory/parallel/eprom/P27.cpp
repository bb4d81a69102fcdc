/*
 * Sets up the P27 window for 21 UV EPROM rows, each with a VPP level in mV and a pulse time, and
 * programs them a byte at a time. StartSession loads the bitstream, sets DataLength to the whole
 * device, and raises VPP to the row's level before VCC. WriteClick sends rows 1 to kLast2716Row to
 * Program2716, which pulses CE high around PulseDelay and flushes each byte. Every other row goes
 * to the frame's block path with PulseDelay as its pulse. PulseDelay reads both the Speed group
 * and the row, so the row must be selected first.
 */
#include "families/memory/parallel/eprom/P27.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// The open P27 window. The destructor clears it only while it still points at that window.
TP27x* P27x = nullptr;

BURNIX_FAMILY_WINDOW("P27", TP27x)

namespace {

using Row = TEpromFrame::EpromRecord;

// Rows by size: the masks, supply pin and VPP/PGM pins of each package.
Row Eprom(const char* name, int last, int vcc, int vpp, int pgm, int pulse, int mv, std::uint32_t lo, std::uint32_t hi) {
  Row r = TEpromFrame::MakeRow(name, last, vcc, vpp, pgm, lo, hi);
  // PulseTime only picks PulseDelay's unit: 1 gives 100 us units, while 10 to 100 give 1 ms units.
  r.PulseTime = pulse;
  r.VppLevel = mv;
  return r;
}

// Row 0 is the placeholder with no pins or masks. Rows 1 to 3 are the 2716 rows that kLast2716Row
// bounds, so inserting a row before row 4 moves that bound too.
const std::array<Row, 22> kRows = {{
    Eprom("???", 0, 0, 0, 0, 0, 0, 0, 0),
    Eprom("2716    12.7v", 0x7FF, 32, 29, 26, 100, 12500, 0xFFFFFF00, 0),
    Eprom("2716    21v", 0x7FF, 32, 29, 26, 100, 21000, 0xFFFFFF00, 0),
    Eprom("2716    25v", 0x7FF, 32, 29, 26, 100, 25000, 0xFFFFFF00, 0),
    Eprom("2732    12.7v", 0xFFF, 32, 28, 26, 100, 12500, 0xFFFFFF00, 0),
    Eprom("2732    21v", 0xFFF, 32, 28, 26, 100, 21000, 0xFFFFFF00, 0),
    Eprom("2732    25v", 0xFFF, 32, 28, 26, 100, 25000, 0xFFFFFF00, 0),
    Eprom("2764    12.7v", 0x1FFF, 34, 7, 33, 50, 12700, 0x7FFFFF80, 3),
    Eprom("2764    21v", 0x1FFF, 34, 7, 33, 50, 21000, 0x7FFFFF80, 3),
    Eprom("2764    25v", 0x1FFF, 34, 7, 33, 50, 25000, 0x7FFFFF80, 3),
    Eprom("27128   12.7v", 0x3FFF, 34, 7, 33, 50, 12700, 0xFFFFFF80, 3),
    Eprom("27128   21v", 0x3FFF, 34, 7, 33, 50, 21000, 0xFFFFFF80, 3),
    Eprom("27128   25v", 0x3FFF, 34, 7, 33, 50, 25000, 0xFFFFFF80, 3),
    Eprom("27c256   12.7v", 0x7FFF, 34, 7, 26, 20, 12700, 0xFFFFFF80, 3),
    Eprom("27c512   12.7v", 0xFFFF, 34, 28, 26, 10, 12700, 0xFFFFFF80, 3),
    Eprom("27c513   12.7v", 0xFFFF, 34, 28, 26, 10, 12700, 0xFFFFFF80, 3),
    Eprom("27010   12.7v", 0x1FFFF, 36, 5, 35, 1, 12700, 0xFFFFFFE0, 0x0D),
    Eprom("27020   12.7v", 0x3FFFF, 36, 5, 35, 1, 12700, 0xFFFFFFE0, 0x0F),
    Eprom("27040   12.7v", 0x7FFFF, 36, 5, 26, 1, 12700, 0xFFFFFFE0, 0x0F),
    Eprom("27080   12.7v", 0xFFFFF, 36, 28, 26, 1, 12700, 0xFFFFFFE0, 0x0F),
    // The ST27256 row has no pin mask: no contact check.
    Eprom("ST27256   12.7v", 0x7FFF, 34, 7, 26, 100, 12700, 0, 0),
    Eprom("ST27512   12.7v", 0xFFFF, 34, 28, 26, 100, 12700, 0xFFFFFF80, 3),
}};

constexpr int kLast2716Row = 3;

}  // namespace

TP27x::TP27x(QWidget* parent) : TEpromFrame(parent, kRows) {
  P27x = this;
  setWindowTitle("P27");
  AddressPins.assign(P27AddressPins.begin(), P27AddressPins.end());
  ReadWithSettle = true;
  Texts.readStart = "Read...";
  Texts.runDone = "All right";
  Erase->hide();
  CheckBox1->hide();
  CheckBox1->setChecked(false);
  for (QCheckBox* box : {CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
  MFG->setText("Read ID");
  Label1->setText("File Buffer ID");
  Label2->setText("Stats Addr");
  Label3->setText("Data Length");
  // The index (0 to 4) plus one is the number of pulse units PulseDelay queues per byte.
  RadioGroup1 = new TFileFormatRadioGroup("Speed", {"High", "Speed", "Mid", "Slow", "Slowness"}, ExtraRow);
  RadioGroup1->SetItemIndex(0);
  ExtraRow->layout()->addWidget(RadioGroup1);
}

TP27x::~TP27x() {
  if (P27x == this) P27x = nullptr;
}

void TP27x::StartSession() {
  if (!BeginStart(true)) return;
  Ep3->InitSocket();
  // The length is a byte count, as Edit3 shows it: Program and Verify cover
  // the whole device after a start.
  DataLength = Row().LastAddress + 1;
  ShowHexValue(Edit3, DataLength);
  Ep3->SelectGndPin(GndPin);
  // The level comes from the row, for example 21000 mV for "2716 21v", and VPP is set before VCC.
  VppLevel = Row().VppLevel;
  Ep3->SetVpp(VppLevel);
  Ep3->SetVcc(VccLevel);
}

void TP27x::PulseDelay() {
  // No selection (index -1) still gives one unit. "Mid" (index 2) on a 27c256, whose PulseTime is
  // 20, gives three 1 ms pauses.
  const int count = std::max(0, RadioGroup1->ItemIndex()) + 1;
  const std::uint8_t unit = Row().PulseTime < 10 ? Cmd::Pause100us : Cmd::Pause1ms;
  // These are only queued; the caller's flush sends them.
  for (int i = 0; i < count; ++i) UsbPut1(unit);
}

void TP27x::WriteClick() {
  if (CurrentRow() >= 1 && CurrentRow() <= kLast2716Row) {
    Program2716();
    return;
  }
  BlockProgram how;
  how.settleFirst = true;
  how.pulse = [this] { PulseDelay(); };
  ProgramBlocks(how);
}

void TP27x::Program2716() {
  Operation op(*this);
  // Nothing is powered until the buffer holds the requested bytes from BufferStart and the contact
  // check passes.
  if (!op || !CheckBufferRange(BufferStart, RequestedBytes()) || !ContactCheck()) return;
  long long o = BufferStart;
  long long a = DeviceStart;
  // end is exclusive: DeviceStart 0x100 with DataLength 0x10 stops after chip byte 0x10F.
  const long long end = a + DataLength;
  SetMessage(Texts.programStart);
  const EpromRecord& row = Row();
  SetAddress(static_cast<int>(a));
  Ep3->PinLow(CePin);
  if (!op.PowerUp()) return;
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinHigh(OePin);
  Ep3->SelectVppPin(row.VppPin);
  // d caps the loop at the device size and a caps it at the requested end; o moves with a through
  // the buffer.
  for (long long d = 0; d <= row.LastAddress && a < end; ++d, ++a, ++o) {
    // The address is loaded at the start and at each 256-byte boundary; AddressStep advances it
    // for every other byte.
    if ((a & 0xFF) == 0) SetAddress(static_cast<int>(a));
    ShowProgress(o);
    Ep3->WritePort(2, DataBuffer[o]);
    // CE/PGM of the 2716 programs on a positive pulse.
    Ep3->PinHigh(CePin);
    PulseDelay();
    Ep3->PinLow(CePin);
    UsbPut1(BaseBits::AddressStep);
    // One flush per byte, so each pulse reaches the chip before the next byte's data is written.
    UsbFlush();
  }
  Ep3->SelectVppPin(0);
  // The loop has moved o past the last byte, so o - 1 is the last offset programmed.
  ShowProgress(o - 1);
  op.Done(Texts.programDone);
  Ep3->SelectVccPin(0);
}
