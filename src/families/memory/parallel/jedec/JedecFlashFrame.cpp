/*
 * Implements the shared JEDEC flash frame. The constructor keeps the window's row span and sets
 * the 32-pin address map. InitDeviceTable rebuilds Devices from those rows, followed by the eight
 * boot-block rows when asked. The program hooks wrap the parallel frame's block loop with the
 * optional per-block bus set-up and the 1 KB read-back. Two erase helpers write the JEDEC
 * chip-erase cycles and then wait in 100 ms steps; one of them also resets pins and applies the
 * row's VPP pins.
 */
#include "families/memory/parallel/jedec/JedecFlashFrame.h"

#include <QProgressBar>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TJedecFlashFrame::TJedecFlashFrame(QWidget* parent, std::span<const JedecRecord> rows, bool withBootBlockRows)
    : TParallelMemoryFrame(parent), rows_(rows), withBootBlockRows_(withBootBlockRows) {
  AddressPins.assign(jedec::AddressPins32.begin(), jedec::AddressPins32.end());
  HighAfterAddress = WePin;
  NotConnectedText = QString::fromUtf8("Comunication failured!");
  // The texts most of these windows share.
  Texts.blankDone = "OK!";
  Texts.blankError = "Error!!!";
  Texts.verifyError = "Error!!!";
  Texts.programStart = "Programing...";
  Texts.runDone = "Achieved!";
}

void TJedecFlashFrame::InitDeviceTable() {
  // Clearing first keeps repeated starts from appending the rows again. The window rows come
  // first, so boot-block rows begin at index rows_.size().
  Devices.Clear();
  for (const JedecRecord& r : rows_) Devices.Append(r);
  if (withBootBlockRows_)
    for (const JedecRecord& r : BootBlockRows()) Devices.Append(r);
}

int TJedecFlashFrame::DeviceRowCount() const {
  // Must agree with InitDeviceTable: 6 + 8 = 14 rows for the P29F window, 4 for AT49F.
  return static_cast<int>(rows_.size() + (withBootBlockRows_ ? BootBlockRows().size() : 0));
}

// A function-local static built once and shared by every window that asks for it; every row puts
// VPP on socket pin 5.
const std::array<TJedecFlashFrame::JedecRecord, 8>& TJedecFlashFrame::BootBlockRows() {
  constexpr int vpp = 5;
  static const std::array<JedecRecord, 8> rows = {{
      Row({.Name = "29f001 BX-T ", .LastAddress = 0x1FFFF}, vpp),
      Row({.Name = "29f001 BX-B ", .LastAddress = 0x1FFFF}, vpp),
      Row({.Name = "29f002 Bx-T ", .LastAddress = 0x3FFFF}, vpp),
      Row({.Name = "29f002 Bx-B ", .LastAddress = 0x3FFFF}, vpp),
      Row({.Name = "29f004 Bx-T ", .LastAddress = 0x7FFFF}, vpp),
      Row({.Name = "29f004 Bx-B ", .LastAddress = 0x7FFFF}, vpp),
      Row({.Name = "29f008 Bx-T ", .LastAddress = 0xFFFFF}, vpp),
      Row({.Name = "29f008 Bx-B ", .LastAddress = 0xFFFFF}, vpp),
  }};
  return rows;
}

void TJedecFlashFrame::ProgramByte(int address, unsigned char data) {
  jedec::ProgramByte(*this, address, data, AfterStrobe);
}

void TJedecFlashFrame::BeforeProgramBlock(int) {
  if (BusSetUpPerBlock) Ep3->SetBusMode(WriteBusMode);
}

void TJedecFlashFrame::ProgramBlock(int blockAddress, int first, int last) {
  if (BusSetUpPerBlock) {
    // The frame drove the block's address; CE# low and OE# high open the writes
    // (a read-back left OE# low).
    Ep3->PinLow(CePin);
    Ep3->PinHigh(OePin);
  }
  TParallelMemoryFrame::ProgramBlock(blockAddress, first, last);
}

bool TJedecFlashFrame::AfterProgramBlock(int blockAddress, int first, int last) {
  // With read-back off, or for a block not starting on a BlockSize boundary, the block passes
  // without any read.
  if (!ReadBackBlocks || blockAddress % BlockSize != 0) return true;
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(blockAddress);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  QueueBlockRead();
  UsbFlush();
  // A failed block read returns false without setting the mismatch message.
  if (!ReadChipBlock(UsbReply)) return false;
  // Only the bytes this run programmed are compared.
  for (int a = first; a <= last; ++a) {
    // UsbReply is indexed by the offset inside the block, and the buffer by ChipToBuffer. For
    // example, with block 0x400 and first 0x410, the first comparison uses UsbReply[0x10].
    if (UsbReply[a - blockAddress] != DataBuffer[ChipToBuffer(a)]) {
      // On the first mismatch, VCC is removed and OpAbort is set, so the run stops after this
      // block.
      SetMessage(ReadBackError);
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return false;
    }
  }
  if (CeHighAfterReadBack) Ep3->PinHigh(CePin);
  return true;
}

void TJedecFlashFrame::EraseWithRowVpp(int rounds, int extraVppPin, bool resetPins) {
  Operation op(*this);
  if (!op) return;
  SetMessage("Erase...");
  // resetPins chooses between the frame's pin reset and VCC off, all pins low, then a 100 ms
  // settle.
  if (resetPins) {
    ResetSocketPins();
  } else {
    Ep3->SelectVccPin(0);
    Ep3->SetAllPins(0);
    Ep3->Pause100ms();
  }
  // The supplies are applied in the power-up callback: VCC, the row's VPP pin, then the extra pin
  // when it is nonzero.
  const bool powered = op.PowerUp([this, extraVppPin] {
    Ep3->SelectVccPin(Record().VccPin);
    Ep3->SelectVppPin(Chosen().VppPin);
    if (extraVppPin) Ep3->SelectVppPin(extraVppPin);
  });
  // If power-up fails, no erase cycle is written.
  if (!powered) return;
  Ep3->SetBusMode(15);
  SetAddress(0);
  Ep3->SetBusMode(15);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  EraseCyclesAndWait(rounds);
  op.Done("OK");
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

void TJedecFlashFrame::EraseCyclesAndWait(int rounds) {
  jedec::ChipErase();
  // Each round shows its own number, so 20 rounds run from "Erase... 0" to "Erase... 19", about 2
  // s.
  for (int i = 0; i < rounds; ++i) {
    SetMessage(QString("Erase... %1").arg(i));
    Ep3->Pause100ms();
    UsbFlush();
  }
}
