/*
 * Drives SST49LF00xA flash through the programmer bitstream in parallel mode. A row table gives
 * each chip its address span, and every row shares the hub VCC pin and contact masks. Each button
 * handler opens an Operation, checks the span and the signature, enters program mode and then
 * works the chip in FwhBits::BlockSize steps. Read stores blocks at their chip addresses in
 * DataBuffer, while Blank and Verify read each block into UsbReply and compare it. Program writes
 * a block and reads it back through MatchesBuffer before it moves on. On failure each path sets
 * OpAbort and turns VCC off.
 */
#include "families/memory/parallel/firmwarehub/Sst49lf008.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/TypeDlg.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TSst49lf008x* Sst49lf008x = nullptr;

BURNIX_FAMILY_WINDOW("SST49LF008", TSst49lf008x)

namespace {

namespace sst49lf008 {
using Row = TSst49lf008x::Sst49Record;

// Only the name and the span differ from one chip to the next; the VCC pin and both contact-mask
// halves come from the frame's hub constants.
Row Hub(const char* name, int last, int first) {
  Row r;
  r.Name = name;
  r.LastAddress = last;
  r.FirstAddress = first;
  r.VccPin = TFirmwareHubFrame::HubVccPin;
  r.PinMaskLo = TFirmwareHubFrame::HubPinMaskLo;
  r.PinMaskHi = TFirmwareHubFrame::HubPinMaskHi;
  return r;
}

// Row 0 has an empty span. SST49LF003A starts at 0x20000, so its reads, verifies and programs skip
// the low 128 KB, and Read fills that part of the buffer with 0xFF.
const std::array<Row, 5> kRows = {{
    Hub("???", 0, 0),
    Hub("SST49LF002A", 0x3FFFF, 0),
    Hub("SST49LF003A", 0x7FFFF, 0x20000),
    Hub("SST49LF004A", 0x7FFFF, 0),
    Hub("SST49LF008A", 0xFFFFF, 0),
}};
}  // namespace sst49lf008

// With "sec=" set, for SST49LF008A (0 to 0xFFFFF), the erase loop sends 16 block erases at
// 0x00000, 0x10000 and so on up to 0xF0000.
constexpr int kEraseStep = 0x10000;

}  // namespace

// Sets the global pointer so that code outside the window can reach it. The destructor clears the
// pointer only if it still points at this window.
TSst49lf008x::TSst49lf008x(QWidget* parent) : TMemoryTableWindow(parent, sst49lf008::kRows) {
  Sst49lf008x = this;
  setWindowTitle("SST49 FWH/LPC ");
  VppLevel = 0;
  Texts.readStart = "Read!";
  Texts.readDone = "OK!";
  Texts.blankDone = "OK";
  Texts.blankError = "%06x:no blank chip at:=%02x";  // chip address, byte read
  Texts.verifyDone = "OK";
  Texts.verifyError = "%06x:Error at: (file=%02x,chip=%02x)";  // chip address, buffer byte, chip byte
  Texts.programStart = "Programming...";
  Texts.programDone = "OK!";
  Texts.runDone = "Complete";
  CancelBtn->hide();
  Write->setText("Programe");
  CheckBox3->setText("Programe");
  MFG->setText("MFG");
  Label1->setText("File start");
  Label2->setText("Device start");
  Label3->setText("End");
  // WriteClick reads this box once per run: "Slower" adds a second PauseStrobe after every
  // programmed byte.
  Speed = new QComboBox(ExtraRow);
  Speed->addItems({"Quick", "Slower"});
  Speed->setCurrentText("Quick");
  ExtraRow->layout()->addWidget(Speed);
}

TSst49lf008x::~TSst49lf008x() {
  if (Sst49lf008x == this) Sst49lf008x = nullptr;
}

void TSst49lf008x::FamilyOptions() {
  // The operations start at the row's first address: the fields follow what
  // the edits show, so that no value left from another device moves them.
  BufferStart = Row().FirstAddress;
  DeviceStart = Row().FirstAddress;
  ShowHexValue(Edit1, BufferStart);
  ShowHexValue(Edit2, DeviceStart);
}

// --- command cycles ----------------------------------------------------------------------

void TSst49lf008x::CycleAt(int pairFirst, int data) {
  // Writes the pair code to the Lines register twice, bracketed by LineStrobe2, first as given and
  // then with CycleGo cleared. Then it puts the data byte on DataPort and pulses LineStrobe low
  // and high. The pair code chooses the fixed address of the cycle, as the two wrappers below
  // show.
  LineOn(FwhBits::LineStrobe2);
  SetRegister(Reg::Lines, pairFirst);
  LineOff(FwhBits::LineStrobe2);
  SetRegister(Reg::Lines, pairFirst & ~FwhBits::CycleGo);
  LineOn(FwhBits::LineStrobe2);
  Ep3->WritePort(FwhBits::DataPort, data);
  LineOff(FwhBits::LineStrobe);
  LineOn(FwhBits::LineStrobe);
}

void TSst49lf008x::WriteAt5555(int data) { CycleAt(FwhBits::CycleAt5555, data); }
void TSst49lf008x::WriteAt2AAA(int data) { CycleAt(FwhBits::CycleAt2AAA, data); }

// Unlike CycleAt, this loads the full address register first and then sends one WriteCycle byte.
// The sector erase needs it because its target address changes from block to block.
void TSst49lf008x::WriteAt(int address, int data) {
  SetAddress(address);
  UsbPut2(FwhBits::WriteCycle, static_cast<unsigned char>(data));
}

// --- ID ------------------------------------------------------------------------------------

bool TSst49lf008x::ReadId() {
  // Sets the write line on and the read line off before the three cycles AA, 55, 90 at the fixed
  // addresses; FinishIdRead continues from there.
  Operation op(*this);
  if (!op) return false;
  Message->repaint();
  if (!EnterProgramMode(op)) return false;
  SetAddress(0);
  LineOn(FwhBits::LineWrite);
  LineOff(FwhBits::LineRead);
  WriteAt5555(0xAA);
  WriteAt2AAA(0x55);
  WriteAt5555(0x90);
  return FinishIdRead(true);
}

void TSst49lf008x::MFGClick() { ReadId(); }

// --- Read, Blank, Verify -------------------------------------------------------------------

void TSst49lf008x::ReadClick() {
  Operation op(*this);
  // The buffer must hold LastAddress + 1 bytes because blocks are stored at their chip addresses,
  // not from BufferStart.
  if (!op || !CheckBufferRange(0, static_cast<long long>(Row().LastAddress) + 1) || !CheckSignature()) return;
  SetMessage(Texts.readStart);
  if (!EnterProgramMode(op)) return;
  const int first = Row().FirstAddress;
  const int last = Row().LastAddress;
  SetAddress(first);
  LineOff(FwhBits::LineWrite);
  LineOn(FwhBits::LineRead);
  // Below the chip's first address the buffer reads as erased.
  std::memset(DataBuffer, 0xFF, static_cast<std::size_t>(first));
  long long i = first;
  // When the span is a whole number of blocks, i leaves the loop at last + 1, so i - 1 is the last
  // address stored.
  for (; i <= last; i += FwhBits::BlockSize) {
    ShowProgress(i);
    if (!ReadHubBlock(DataBuffer + i)) return;
  }
  Ep3->SelectVccPin(0);
  ShowProgress(i - 1);
  ShowStoredInBuffer(i - 1);
  op.Done(Texts.readDone);
}

void TSst49lf008x::BlankClick() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  SetMessage(Texts.blankStart);
  if (!EnterProgramMode(op) || !Ep3->CheckCurrent()) return;
  const int last = Row().LastAddress;
  SetAddress(Row().FirstAddress);
  LineOff(FwhBits::LineWrite);
  OpAbort = 0;
  for (long long a = Row().FirstAddress; a <= last; a += FwhBits::BlockSize) {
    ShowProgress(a);
    if (!ReadHubBlock(UsbReply)) return;
    // The first byte that is not 0xFF is reported at the block start plus its offset. For example,
    // a = 0x1000 with byte 5 dirty gives 001005.
    const auto* dirty = std::find_if(UsbReply, UsbReply + FwhBits::BlockSize, [](unsigned char b) { return b != 0xFF; });
    if (dirty != UsbReply + FwhBits::BlockSize) {
      SetMessage(QString::asprintf(Texts.blankError, static_cast<unsigned>(a + (dirty - UsbReply)), *dirty));
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return;
    }
    // The check ends after the first block that starts at or past DataLength, even when the chip
    // extends further.
    if (a >= DataLength) break;
  }
  op.Done(Texts.blankDone);
  ShowProgress(last);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

bool TSst49lf008x::HubSpan(int& first, int& last) {
  if (!ChipSpan(first, last)) return false;
  // Clamps the start to the chip's first address. For SST49LF003A with a device start of 0, first
  // becomes 0x20000; if last lies below that, nothing is done and the operation aborts.
  first = std::max(first, Row().FirstAddress);
  if (first <= last) return true;
  SetMessage(QString("Nothing to do from %1 to %2!").arg(first, 0, 16).arg(last, 0, 16));
  OpAbort = 1;
  return false;
}

bool TSst49lf008x::MatchesBuffer(long long a, long long last) {
  // A span that ends inside a block compares only last - a + 1 bytes of it, not the whole block.
  const int count = static_cast<int>(std::min<long long>(FwhBits::BlockSize, last - a + 1));
  // In the message, diff.second is the buffer byte and diff.first is the chip byte, printed in the
  // order file, chip.
  const auto diff = std::mismatch(UsbReply, UsbReply + count, DataBuffer + a);
  if (diff.first == UsbReply + count) return true;
  SetMessage(QString::asprintf(Texts.verifyError, static_cast<unsigned>(a + (diff.first - UsbReply)), *diff.second,
                               *diff.first));
  Ep3->SelectVccPin(0);
  OpAbort = 1;
  return false;
}

void TSst49lf008x::VerifyClick() {
  Operation op(*this);
  int first = 0;
  int last = 0;
  // The bytes Program wrote, at their own chip addresses in the buffer.
  if (!op || !HubSpan(first, last) || !CheckBufferRange(first, static_cast<long long>(last) - first + 1) ||
      !CheckSignature())
    return;
  SetMessage(Texts.verifyStart);
  if (!EnterProgramMode(op)) return;
  OpAbort = 0;
  SetAddress(first);
  ReadMode();
  long long a = first;
  for (; a <= last; a += FwhBits::BlockSize) {
    ShowProgress(a);
    if (!ReadHubBlock(UsbReply) || !MatchesBuffer(a, last)) return;
  }
  op.Done(Texts.verifyDone);
  ShowProgress(a - 1);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

// --- Program, Erase ------------------------------------------------------------------------

void TSst49lf008x::WriteClick() {
  Operation op(*this);
  int first = 0;
  int end = 0;
  if (!op || !HubSpan(first, end) || !CheckBufferRange(first, static_cast<long long>(end) - first + 1) ||
      !CheckSignature())
    return;
  SetMessage(Texts.programStart);
  if (!EnterProgramMode(op)) return;
  OpAbort = 0;
  const bool slower = Speed->currentText() == "Slower";
  // Each block is read back and compared right after it is programmed.
  for (long long a = first; a <= end; a += FwhBits::BlockSize) {
    ShowProgress(a);
    // The program-and-step byte advances the chip address, so the address is loaded again at the
    // block start before the read-back below.
    SetAddress(static_cast<int>(a));
    WriteMode();
    const int count = static_cast<int>(std::min<long long>(FwhBits::BlockSize, end - a + 1));
    for (int k = 0; k < count; ++k) {
      // Only count bytes are sent, so a span that ends inside a block stops at end.
      UsbPut2(FwhBits::ProgramJedec, DataBuffer[a + k]);
      UsbPut1(Cmd::PauseStrobe);
      if (slower) UsbPut1(Cmd::PauseStrobe);
    }
    SetAddress(static_cast<int>(a));
    ReadMode();
    if (!ReadHubBlock(UsbReply) || !MatchesBuffer(a, end)) return;
    // Flushing once per block sends the block's bytes and its read-back before the next block
    // starts.
    UsbFlush();
  }
  UsbFlush();
  // Progress jumps to the chip's last address even when end lies below it.
  ShowProgress(Row().LastAddress);
  op.Done(Texts.programDone);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
}

void TSst49lf008x::EraseClick() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  SetMessage("Erase...");
  if (!EnterProgramMode(op)) return;
  const int last = Row().LastAddress;
  LineOn(FwhBits::LineWrite);
  LineOff(FwhBits::LineRead);
  // Any nonzero "sec=" selects the per-block erase; otherwise the six-cycle chip erase below runs.
  if (TTypeDlg::DevParam("sec=") != 0) {
    for (int s = Row().FirstAddress; s <= last; s += kEraseStep) {
      ShowProgress(s);
      // The write and read lines are set again before every block's six command cycles.
      LineOn(FwhBits::LineWrite);
      LineOff(FwhBits::LineRead);
      WriteAt(0x5555, 0xAA);
      WriteAt(0x2AAA, 0x55);
      WriteAt(0x5555, 0x80);
      WriteAt(0x5555, 0xAA);
      WriteAt(0x2AAA, 0x55);
      // The 64 KB block erase: 0x30 would erase only the 4 KB sector at s.
      WriteAt(s, 0x50);
      // Four 100 ms pauses give each block 400 ms, then the flush sends that block's cycles and
      // pauses.
      for (int i = 0; i < 4; ++i) UsbPut1(Cmd::Pause100ms);
      UsbFlush();
    }
    Ep3->SelectVccPin(0);
    ShowProgress(static_cast<long long>(last) + 1);
    op.Done("Sector erase OK");
    return;
  }
  // This is the chip erase: the same unlock pair as above, but sent through the fixed-address
  // cycles and ending in 0x10. After it, two 100 ms pauses (200 ms) pass before VCC goes off.
  WriteAt5555(0xAA);
  WriteAt2AAA(0x55);
  WriteAt5555(0x80);
  WriteAt5555(0xAA);
  WriteAt2AAA(0x55);
  WriteAt5555(0x10);
  UsbPut1(Cmd::Pause100ms);
  UsbPut1(Cmd::Pause100ms);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}
