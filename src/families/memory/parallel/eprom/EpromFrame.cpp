/*
 * Implements the 27-series EPROM windows on the parallel-memory frame: a start fills the device
 * table and opens a buffer, then Read, Blank, Verify and Program walk the chip in 1 KB blocks.
 * Each operation opens with an Operation guard and the contact check, powers up, drives CE#, OE#
 * and the address, and ends with VCC off. Verify and the read-back of Program share ReadBack,
 * which aborts at the first difference from DataBuffer. A BlockProgram decides whether PGM is
 * raised before the loop, whether the walk includes LastAddress, and the pulse queued per byte.
 */
#include "families/memory/parallel/eprom/EpromFrame.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Rows come from the concrete window; of the texts set here, only the blank failure departs from
// the frame's addressed default.
TEpromFrame::TEpromFrame(QWidget* parent, std::span<const EpromRecord> rows)
    : TParallelMemoryFrame(parent), rows_(rows) {
  NotConnectedText = "Comunication failured!";
  // The address pins stay as they are after the address: no WE# step.
  HighAfterAddress = 0;
  Texts.readDone = "OK!";
  Texts.blankDone = "OK!";
  Texts.blankError = "Error!!!";
  Texts.verifyDone = "OK";
  Texts.verifyError = "%06x:Error! (file=%02x,chip=%02x)";
  Texts.programDone = "OK!";
}

bool TEpromFrame::BeginStart(bool loadBitstream) {
  if (!ProgrammerConnected()) return false;
  Ep3->ResetPinSetup();
  // The table is filled before AcceptSelectedRow so the row is taken from this start's rows; bus
  // modes return to 15 and 12 at every start.
  InitDeviceTable();
  if (!AcceptSelectedRow()) return false;
  OpenStartBuffer();
  if (loadBitstream) LoadBitstream(OwnBitstream);
  Ep3->SetVcc(VccLevel);
  WriteBusMode = 15;
  ReadBusMode = 12;
  setWindowTitle(SessionCaption());
  Edit7->setText(SessionDeviceText());
  SizeBufferToRow();
  return true;
}

long long TEpromFrame::RequestedBytes() const {
  // Caps the span at the device size for the buffer check: with LastAddress 0x7FFF a DataLength of
  // 0x10000 checks 0x8000 bytes, a negative one none.
  return std::clamp<long long>(DataLength, 0, static_cast<long long>(Row().LastAddress) + 1);
}

// --- Read, Blank ---------------------------------------------------------------------

void TEpromFrame::ReadClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage(Texts.readStart);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  if (!op.PowerUp()) return;
  if (ReadWithSettle) Ep3->Pause10ms();
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(0);
  Ep3->PinHigh(WePin);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  UsbFlush();
  const long long last = Row().LastAddress;
  // The TP27x read always covers the whole device.
  const long long length = ReadWithSettle ? last : DataLength;
  long long i = 0;
  // With ReadWithSettle the walk stops before the block at last; otherwise a block is read at each
  // i up to the first i not below DataLength, so DataLength 0x800 reads the blocks at 0, 0x400 and
  // 0x800.
  while (ReadWithSettle ? i < last : i <= last) {
    if (!ReadBlockIntoBuffer(i)) return;
    if (i >= length) break;
    i += BlockSize;
  }
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
  ShowProgress(i - 1);
  ShowStoredInBuffer(i - 1);
  op.Done(ReadDoneText);
}

void TEpromFrame::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage(Texts.blankStart);
  if (!op.PowerUp()) return;
  Ep3->SetBusMode(ReadBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  // From DeviceStart over the size of the device; addresses past its end
  // come back to its start through the size mask.
  long long a = DeviceStart;
  SetAddress(DeviceStart);
  OpAbort = 0;
  // d only counts LastAddress+1 bytes in blocks (32 for LastAddress 0x7FFF) while a carries the
  // chip address; the first byte other than 0xFF aborts with VCC off.
  for (long long d = 0; d <= Row().LastAddress; d += BlockSize, a += BlockSize) {
    SetAddress(static_cast<int>(a));
    ShowProgress(a);
    QueueBlockRead();
    UsbFlush();
    if (!ReadChipBlock(UsbReply)) return;
    if (std::any_of(UsbReply, UsbReply + BlockSize, [](unsigned char b) { return b != 0xFF; })) {
      SetMessage(Texts.blankError);
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return;
    }
  }
  op.Done(Texts.blankDone);
  ShowProgress(a - 1);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

// --- Verify and the read-back of Program ------------------------------------------------

bool TEpromFrame::ReadBack(long long a, long long o, long long end) {
  if (!ReadChipBlock(UsbReply)) return false;
  // Compares only up to end: a block at a=0x7C00 with end=0x7E00 checks 0x200 bytes; the message
  // gives the buffer offset, not the chip address.
  for (long long k = 0; k < BlockSize && a + k < end; ++k) {
    if (DataBuffer[o + k] == UsbReply[k]) continue;
    SetMessage(QString::asprintf(Texts.verifyError, static_cast<unsigned>(o + k), DataBuffer[o + k], UsbReply[k]));
    Ep3->SelectVccPin(0);
    OpAbort = 1;
    return false;
  }
  return true;
}

void TEpromFrame::VerifyRequested() {
  Operation op(*this);
  if (!op || !CheckBufferRange(BufferStart, RequestedBytes()) || !ContactCheck()) return;
  if (!op.PowerUp()) return;
  SetMessage(Texts.verifyStart);
  // The values the edit handlers took, not the edits' text again.
  long long o = BufferStart;
  long long a = DeviceStart;
  const long long end = a + DataLength;
  Ep3->SetBusMode(ReadBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  SetAddress(DeviceStart);
  OpAbort = 0;
  long long k = 0;
  for (long long d = 0; d <= Row().LastAddress; d += BlockSize) {
    SetAddress(static_cast<int>(a));
    ShowProgress(d);
    QueueBlockRead();
    UsbFlush();
    if (!ReadBack(a, o, end)) return;
    // k is this block's bytes in range: with DeviceStart 0x100 and DataLength 0x500 the second
    // block has k=0x100, reaches end 0x600, and progress shows 0x5FF.
    k = std::clamp<long long>(end - a, 0, BlockSize);
    if (a + k >= end) break;
    a += BlockSize;
    o += BlockSize;
  }
  op.Done(Texts.verifyDone);
  ShowProgress(a + k - 1);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

// --- Program -----------------------------------------------------------------------------

void TEpromFrame::ProgramBlocks(const BlockProgram& how) {
  Operation op(*this);
  if (!op || !CheckBufferRange(BufferStart, RequestedBytes()) || !ContactCheck()) return;
  long long o = BufferStart;
  long long a = DeviceStart;
  const long long end = a + DataLength;
  SetMessage(Texts.programStart);
  const EpromRecord& row = Row();
  if (!op.PowerUp()) return;
  // With settleFirst, PGM is raised and the supply current checked once, before any block.
  if (how.settleFirst) {
    Ep3->PinHigh(row.PgmPin);
    Ep3->Pause10ms();
    if (!Ep3->CheckCurrent()) return;
  }
  OpAbort = 0;
  long long k = 0;
  // throughLast changes the block count only when LastAddress is a multiple of BlockSize.
  for (long long d = 0; how.throughLast ? d <= row.LastAddress : d < row.LastAddress; d += BlockSize) {
    OpenProgramBlock(a, o, how.settleFirst);
    k = std::clamp<long long>(end - a, 0, BlockSize);
    QueuePulsedBytes(o, k, how.pulse);
    UsbFlush();
    if (!ReadBackAlignedBlock(a, o, end)) return;
    if (a + k >= end) break;
    a += BlockSize;
    o += BlockSize;
  }
  Ep3->SelectVppPin(0);
  ShowProgress(a + k - 1);
  op.Done(Texts.programDone);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
}

void TEpromFrame::OpenProgramBlock(long long a, long long o, bool pgmHighFirst) {
  Ep3->SetBusMode(WriteBusMode);
  SetAddress(static_cast<int>(a));
  ShowProgress(o);
  if (pgmHighFirst) Ep3->PinHigh(Row().PgmPin);
  Ep3->PinHigh(CePin);
  Ep3->PinHigh(OePin);
  // VPP is selected again for each block because the read-back of the previous block took it off
  // its pin.
  Ep3->SelectVppPin(Row().VppPin);
}

void TEpromFrame::QueuePulsedBytes(long long o, long long count, const std::function<void()>& pulse) {
  const int pgm = Row().PgmPin;
  for (long long k = 0; k < count; ++k) {
    // Only the block's opening sets an address; each byte ends with the AddressStep command byte,
    // and PGM stays low for whatever the family's pulse queues.
    Ep3->WritePort(2, DataBuffer[o + k]);
    Ep3->PinLow(CePin);
    Ep3->PinLow(pgm);
    pulse();
    Ep3->PinHigh(pgm);
    UsbPut1(BaseBits::AddressStep);
  }
}

// a moves from DeviceStart in whole blocks, so either every block of a Program is read back or,
// for an unaligned DeviceStart, none is.
bool TEpromFrame::ReadBackAlignedBlock(long long a, long long o, long long end) {
  // A block that does not start on a 1 KB boundary is not read back.
  if (a % BlockSize != 0) return true;
  Ep3->SelectVppPin(0);
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(static_cast<int>(a));
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  QueueBlockRead();
  UsbFlush();
  return ReadBack(a, o, end);
}

// --- Run, close ----------------------------------------------------------------------------

RunTable TEpromFrame::RunItems() { return SinglePassRunItems(); }

void TEpromFrame::OnClose() {
  // Supplies and pins go off before the options are saved.
  PowerDownSocket();
  SaveOptionFile();
}
