/*
 * Sets up the SST27SF window for five rows and drives their program and erase at 12000 mV.
 * WriteClick rounds both starts down to a 256-byte boundary, counts the BlockSize blocks the
 * request touches, and checks the buffer for all of them. For each block it opens the block
 * through the frame, checks the supply current, queues every byte with two PauseStrobe pauses as
 * its pulse, flushes, and reads the block back when it starts on a 1 KB boundary. EraseClick
 * raises the pins and VPP inside the power-up step, then holds CE# and ErasePulsePin low for five
 * 100 ms pauses.
 */
#include "families/memory/parallel/eprom/Sst27sf.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP27sfx* P27sfx = nullptr;

BURNIX_FAMILY_WINDOW("SST27SF", TP27sfx)

namespace {

using Row = TEpromFrame::EpromRecord;

constexpr auto& Sf27 = TEpromFrame::MakeRow;

namespace sst27sf {
const std::array<Row, 6> kRows = {{
    Sf27("???", 0, 0, 0, 0, 0, 0),
    Sf27("SST27SF256 (32Kx8)", 0x7FFF, 34, 7, 26, 0xFFFFFF80, 3),
    Sf27("SST27SF512 (64Kx8)", 0xFFFF, 34, 28, 26, 0xFFFFFF80, 3),
    Sf27("SST27SF010 (128Kx8)", 0x1FFFF, 36, 5, 35, 0xFFFFFFE0, 0x0D),
    Sf27("SST27SF020 (256Kx8)", 0x3FFFF, 36, 5, 35, 0xFFFFFFE0, 0x0D),
    Sf27("WSST27SF040 (512Kx8)", 0x7FFFF, 36, 28, 28, 0xFFFFFFE0, 0x0D),
}};
// Bit 7 adds A9 (socket pin 30) as a second pin for the VPP supply.
constexpr int kVppAlsoOnA9 = 0x80 | TEpromFrame::A9Pin;
}  // namespace sst27sf

constexpr int kVppMv = 12000;

}  // namespace

TP27sfx::TP27sfx(QWidget* parent) : TEpromFrame(parent, sst27sf::kRows) {
  P27sfx = this;
  setWindowTitle("SST27SF256-010");
  AddressPins.assign(Sf27AddressPins.begin(), Sf27AddressPins.end());
  VppLevel = kVppMv;
  Texts.readStart = "Read!";
  Texts.programStart = "Programing...";
  Texts.verifyError = "Error!!!";
  Texts.runDone = "Achieved!";
  MFG->setText("Read ID");
  Label1->setText("File buffer ID");
  Label2->setText("Start Addr");
  Label3->setText("Data Length");
  CheckBox1->setChecked(false);
  CheckBox2->setChecked(true);
  CheckBox3->setChecked(true);
  CheckBox4->setChecked(false);
}

TP27sfx::~TP27sfx() {
  if (P27sfx == this) P27sfx = nullptr;
}

void TP27sfx::StartSession() {
  // The 12 V pulses need the base bitstream: the window loads it itself
  // rather than pulse through whatever the last window loaded.
  if (!BeginStart(true)) return;
  show();
  Ep3->SetVpp(0);
  Ep3->InitSocket();
  // Both start fields are written from the current values before Edit3.
  ShowHexValue(Edit1, BufferStart);
  ShowHexValue(Edit2, DeviceStart);
  DataLength = Row().LastAddress;
  ShowHexValue(Edit3, DataLength);
  VppLevel = kVppMv;
  Ep3->SetVpp(VppLevel);
  Ep3->SelectGndPin(GndPin);
}

void TP27sfx::WriteClick() {
  Operation op(*this);
  if (!op) return;
  const EpromRecord& row = Row();
  // Whole blocks from the 256-byte boundary at or below each start.
  const long long firstAddress = DeviceStart & ~0xFF;
  const long long firstOffset = BufferStart & ~0xFF;
  const long long end = static_cast<long long>(DeviceStart) + DataLength;
  long long blocks = 0;
  // Each pass counts one block. The break stops at the block that reaches end, n stops the count
  // at DataLength bytes from the rounded start, and a stops it at LastAddress. With a 0x100
  // BlockSize, DeviceStart 0x1200 and DataLength 0x250 (end 0x1450), it counts blocks 0x1200,
  // 0x1300 and 0x1400, so blocks = 3.
  for (long long a = firstAddress, n = 0; n < DataLength && a <= row.LastAddress; a += BlockSize, n += BlockSize) {
    ++blocks;
    if (a + BlockSize >= end) break;
  }
  // The check covers whole blocks from the rounded offset, so it may reach past BufferStart +
  // DataLength.
  if (!CheckBufferRange(firstOffset, blocks * BlockSize) || !ContactCheck()) return;
  SetMessage(Texts.programStart);
  Ep3->SetVpp(kVppMv);
  if (!op.PowerUp()) return;
  long long a = firstAddress;
  long long o = firstOffset;
  // Cleared first, so an OpAbort seen after the loop comes from this program's read-back.
  OpAbort = 0;
  for (long long block = 0; block < blocks; ++block) {
    // false means no PGM high step when the block opens.
    OpenProgramBlock(a, o, false);
    // A current failure on any block stops the program: the check has taken
    // the supplies off, so going on would only pretend to program.
    if (!Ep3->CheckCurrent()) return;
    QueuePulsedBytes(o, BlockSize, [] {
      UsbPut1(Cmd::PauseStrobe);
      UsbPut1(Cmd::PauseStrobe);
    });
    // The block's bytes must reach the chip before ReadBackAlignedBlock reads it.
    UsbFlush();
    // Unaligned blocks pass unread. A false here has already reported and taken VCC off.
    if (!ReadBackAlignedBlock(a, o, a + BlockSize)) return;
    a += BlockSize;
    o += BlockSize;
  }
  Ep3->SelectVppPin(0);
  ShowProgress(o - 1);
  op.Done(Texts.programDone);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
}

void TP27sfx::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  const EpromRecord& row = Row();
  Ep3->SetBusMode(15);
  SetAddress(0);
  // The power-up step selects the row's VCC pin, waits 100 ms, and raises CE#, OE#, A9 and the VPP
  // pin. It then puts VPP on the VPP pin and on A9.
  const bool powered = op.PowerUp([&] {
    Ep3->SelectVccPin(row.VccPin);
    Ep3->Pause100ms();
    Ep3->PinHigh(CePin);
    Ep3->PinHigh(OePin);
    Ep3->PinHigh(A9Pin);
    Ep3->PinHigh(row.VppPin);
    Ep3->SelectVppPin(row.VppPin);
    Ep3->SelectVppPin(sst27sf::kVppAlsoOnA9);
  });
  if (!powered) return;
  // The erase pulse.
  Ep3->PinLow(CePin);
  Ep3->PinLow(ErasePulsePin);
  // About 500 ms with the pin held low.
  for (int i = 0; i < 5; ++i) Ep3->Pause100ms();
  Ep3->PinHigh(ErasePulsePin);
  Ep3->PinHigh(CePin);
  Ep3->PinLow(OePin);
  Ep3->PinHigh(CePin);
  Ep3->SetControl18(A9Pin);
  Ep3->SelectVppPin(0);
  op.Done("OK!");
}
