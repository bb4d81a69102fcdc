/*
 * Drives the 82802 and AT49LL firmware hubs through the hub frame: rows, command cycles, ID read,
 * read, blank check, verify, program and erase. Each handler other than the ID read checks the ID
 * through CheckSignature and enters program mode. It then alternates WriteMode with WriteCommand
 * cycles and ReadMode with ReadHubBlock, which reads 1 KB per call from where the last read ended.
 * Rows before FirstBlockListRow erase in BlockSize steps, each retried and read back; the AT49LL
 * rows erase from their block lists without a read-back. A blank, verify or erase mismatch sets
 * OpAbort so Run stops.
 */
#include "families/memory/parallel/firmwarehub/I82802.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TI82802ax* I82802ax = nullptr;

BURNIX_FAMILY_WINDOW("I82802", TI82802ax)

namespace {

using Row = TI82802ax::I82802Record;

// Block starts of the AT49LL chips: ascending, then the end and -1.
constexpr int kAt49ll020Blocks[] = {0, 0x10000, 0x20000, 0x30000, 0x38000, 0x3A000, 0x3C000, 0x40000, -1};
// Each list holds BlockCount starts, then the end address and -1. The AT49LL040 has 11 starts
// ending at 0x80000; the AT49LL020 has 7 starts ending at 0x40000.
constexpr int kAt49ll040Blocks[] = {0,       0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000,
                                    0x70000, 0x74000, 0x76000, 0x78000, 0x80000, -1};
constexpr int kAt49ll080Blocks[] = {0,       0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000, 0x80000,
                                    0x90000, 0xA0000, 0xB0000, 0xC0000, 0xD0000, 0xE0000, 0xF0000, 0x100000, -1};

// Every row gets the hub adapter's VCC pin and contact mask, VPP on socket pin 5, and 0x10000-byte
// blocks. Only the AT49LL rows pass a block count, boot start and block list.
Row Hub(const char* name, int last, int blockCount = 0, int bootStart = 0, const int* blocks = nullptr) {
  Row r;
  r.Name = name;
  r.LastAddress = last;
  r.VccPin = TFirmwareHubFrame::HubVccPin;
  r.PinMaskLo = TFirmwareHubFrame::HubPinMaskLo;
  r.PinMaskHi = TFirmwareHubFrame::HubPinMaskHi;
  r.VppPin = 5;
  r.BlockSize = 0x10000;
  r.BlockCount = blockCount;
  r.BootStart = bootStart;
  r.BlockStarts = blocks;
  return r;
}

// Rows 4 to 7 are value-initialised records with no name or address range.
const std::array<Row, 11> kRows = {{
    Hub("???", 0),
    Hub("N82802AA", 0x3FFFF),
    Hub("N82802AB", 0x7FFFF),
    Hub("N82802AC", 0xFFFFF),
    Row{},
    Row{},
    Row{},
    Row{},
    Hub("AT49LL020", 0x3FFFF, 7, 0x30000, kAt49ll020Blocks),
    Hub("AT49LL040", 0x7FFFF, 11, 0x70000, kAt49ll040Blocks),
    Hub("AT49LL080", 0xFFFFF, 16, -1, kAt49ll080Blocks),
}};

constexpr int kVppMv = 12000;

}  // namespace

TI82802ax::TI82802ax(QWidget* parent) : TMemoryTableWindow(parent, kRows) {
  I82802ax = this;
  setWindowTitle("intel 82802");
  NotConnectedText = "Comunication failured!";
  VppLevel = kVppMv;
  Texts.readStart = "Read!";
  Texts.readDone = "OK!";
  Texts.blankDone = "OK!";
  Texts.blankError = "Error!!!";
  Texts.verifyDone = "OK";
  Texts.verifyError = "Error!!!";
  Texts.programStart = "Programing...";
  Texts.programDone = "OK!";
  Texts.runDone = "Achieved!";
  MFG->setText("ID");
  Label1->setText("File start addr:");
  Label2->setText(QString::fromUtf8("Start addr："));
  Label3->setText("Data length");
}

TI82802ax::~TI82802ax() {
  if (I82802ax == this) I82802ax = nullptr;
}

// --- command cycles ----------------------------------------------------------------------

void TI82802ax::WriteCommand(int command) {
  // The data goes out first. The Lines register is written with CycleAtSet, then with CycleGo
  // cleared. Strobe2 and Strobe go off between those writes and come back on at the end, as
  // EnterProgramMode left them.
  Ep3->WritePort(FwhBits::DataPort, command);
  LineOn(FwhBits::LineStrobe2);
  SetRegister(Reg::Lines, FwhBits::CycleAtSet);
  LineOff(FwhBits::LineStrobe2);
  LineOff(FwhBits::LineStrobe);
  SetRegister(Reg::Lines, FwhBits::CycleAtSet & ~FwhBits::CycleGo);
  LineOn(FwhBits::LineStrobe2);
  LineOn(FwhBits::LineStrobe);
}

// --- ID ------------------------------------------------------------------------------------

bool TI82802ax::ReadId() {
  Operation op(*this);
  if (!op) return false;
  // Paints Message at once, before the USB work keeps the event loop busy.
  Message->repaint();
  if (!EnterProgramMode(op)) return false;
  // VPP is on the row's pin during the ID command, and FinishIdRead(false) takes it off before
  // VCC.
  Ep3->SelectVppPin(Row().VppPin);
  WriteMode();
  SetAddress(0);
  WriteCommand(0x90);
  return FinishIdRead(false);
}

void TI82802ax::MFGClick() { ReadId(); }

// --- Read, Blank, Verify -------------------------------------------------------------------

void TI82802ax::ReadClick() {
  Operation op(*this);
  // The buffer must hold the whole device from offset 0, whatever DataLength is, because the read
  // fills it from offset 0.
  if (!op || !CheckBufferRange(0, static_cast<long long>(Row().LastAddress) + 1) || !CheckSignature()) return;
  SetMessage(Texts.readStart);
  if (!op.PowerUp() || !EnterProgramMode(op)) return;
  WriteMode();
  WriteCommand(0xFF);
  ReadMode();
  long long i = 0;
  // Reads whole 1 KB blocks until the one at which i reaches DataLength. With DataLength 0x1800 it
  // reads seven blocks, 0 to 0x1800, and breaks with i = 0x1800; run to the end, i leaves at
  // LastAddress + 1.
  for (; i <= Row().LastAddress; i += FwhBits::BlockSize) {
    ShowProgress(i);
    if (!ReadHubBlock(DataBuffer + i)) return;
    if (i >= DataLength) break;
  }
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
  // i - 1 is therefore 0x17FF or LastAddress in those two cases.
  ShowProgress(i - 1);
  ShowStoredInBuffer(i - 1);
  op.Done(Texts.readDone);
}

void TI82802ax::BlankClick() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  SetMessage(Texts.blankStart);
  // The supply current is checked once the chip is in program mode and before any command goes
  // out.
  if (!EnterProgramMode(op) || !Ep3->CheckCurrent()) return;
  WriteMode();
  WriteCommand(0xFF);
  SetAddress(DeviceStart);
  ReadMode();
  OpAbort = 0;
  const int last = Row().LastAddress;
  // d only counts. Each read continues from where the last ended, starting at DeviceStart, and the
  // loop breaks after the block at which d reaches DataLength.
  for (long long d = 0; d <= last; d += FwhBits::BlockSize) {
    ShowProgress(d);
    if (!ReadHubBlock(UsbReply)) return;
    // A single byte other than 0xFF fails the whole check and stops Run through OpAbort.
    if (std::any_of(UsbReply, UsbReply + FwhBits::BlockSize, [](unsigned char b) { return b != 0xFF; })) {
      SetMessage(Texts.blankError);
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return;
    }
    if (d >= DataLength) break;
  }
  // Done is reported before the last progress step and the power-down.
  op.Done(Texts.blankDone);
  ShowProgress(last);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

void TI82802ax::VerifyClick() {
  Operation op(*this);
  int first = 0;
  int lastByte = 0;
  // Exactly the bytes Program wrote: DeviceStart through DeviceStart +
  // DataLength, against the buffer from BufferStart.
  if (!op || !ChipSpan(first, lastByte) ||
      !CheckBufferRange(BufferStart, static_cast<long long>(lastByte) - first + 1) || !CheckSignature())
    return;
  SetMessage(Texts.verifyStart);
  if (!EnterProgramMode(op)) return;
  WriteMode();
  WriteCommand(0xFF);
  OpAbort = 0;
  long long a = DeviceStart;
  long long o = BufferStart;
  SetAddress(DeviceStart);
  ReadMode();
  for (long long d = 0; d <= Row().LastAddress; d += FwhBits::BlockSize) {
    ShowProgress(d);
    if (!ReadHubBlock(UsbReply)) return;
    // count trims the last block to the request. DeviceStart 0x1000 with lastByte 0x14FF compares
    // 0x400 bytes, then 0x100 at a = 0x1400; a = 0x1800 then passes lastByte and the loop ends.
    const int count = static_cast<int>(std::min<long long>(FwhBits::BlockSize, lastByte - a + 1));
    if (!std::equal(UsbReply, UsbReply + count, DataBuffer + o)) {
      SetMessage(Texts.verifyError);
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return;
    }
    a += FwhBits::BlockSize;
    o += FwhBits::BlockSize;
    if (a > lastByte) break;
  }
  op.Done(Texts.verifyDone);
  ShowProgress(o - 1);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
}

// --- Program, Erase ------------------------------------------------------------------------

void TI82802ax::WriteClick() {
  Operation op(*this);
  int first = 0;
  int lastByte = 0;
  if (!op || !ChipSpan(first, lastByte)) return;
  // From the 256-byte boundary at or below both starts.
  long long a = DeviceStart & ~0xFF;
  long long o = BufferStart & ~0xFF;
  // The range runs from the rounded offset through the last byte: DeviceStart 0x1234 with lastByte
  // 0x12FF gives a = 0x1200 and 0x100 bytes.
  if (!CheckBufferRange(o, lastByte - a + 1) || !CheckSignature()) return;
  SetMessage(Texts.programStart);
  if (!EnterProgramMode(op) || !op.PowerUp()) return;
  OpAbort = 0;
  WriteMode();
  Ep3->SelectVppPin(Row().VppPin);
  // Every 256th byte from the rounded start flushes the queue and updates progress before more
  // bytes go in.
  for (long long n = 0; a <= lastByte; ++n, ++a, ++o) {
    if ((n & 0xFF) == 0) {
      ShowProgress(o);
      UsbFlush();
    }
    // The address is loaded only on 256-byte boundaries. ProgramSingle steps it for the bytes
    // between, so a and the chip stay in step only while no byte is skipped.
    if ((a & 0xFF) == 0) SetAddress(static_cast<int>(a));
    UsbPut2(FwhBits::ProgramSingle, DataBuffer[o]);
  }
  // Its control command sends the bytes still queued.
  Ep3->SelectVppPin(0);
  ShowProgress(o - 1);
  op.Done(Texts.programDone);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
}

// Returns 1 when the first 1 KB of block b reads all 0xFF after the erase, 0 when it does not, and
// -1 on a short read.
int TI82802ax::EraseBlockAndCheck(int b) {
  WriteMode();
  Ep3->SelectVppPin(Row().VppPin);
  SetAddress(b);
  WriteCommand(0x20);
  WriteCommand(0xD0);
  // Five 100 ms pauses, then the flush sends the command cycles and the wait together.
  for (int i = 0; i < 5; ++i) UsbPut1(Cmd::Pause100ms);
  UsbFlush();
  // VPP comes off and 0xFF goes out before the bus turns to read mode for the check.
  Ep3->SelectVppPin(0);
  WriteCommand(0xFF);
  ReadMode();
  SetAddress(b);
  if (!ReadHubBlock(UsbReply)) return -1;
  return std::all_of(UsbReply, UsbReply + FwhBits::BlockSize, [](unsigned char v) { return v == 0xFF; }) ? 1 : 0;
}

void TI82802ax::EraseClick() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  SetMessage("Erase...");
  if (!EnterProgramMode(op)) return;
  WriteMode();
  const I82802Record& row = Row();
  // Rows before FirstBlockListRow erase in fixed BlockSize steps with a read-back; the others
  // follow their block list without one.
  if (CurrentRow() < FirstBlockListRow) {
    // The test is b < LastAddress, so 0x3FFFF with 0x10000 blocks erases at 0, 0x10000, 0x20000
    // and 0x30000.
    for (int b = 0; b < row.LastAddress; b += row.BlockSize) {
      ShowProgress(b);
      int blank = 0;
      // A block is retried while it reads non-blank, up to EraseAttempts times; a short read ends
      // the retries at once.
      for (int attempt = 0; attempt < EraseAttempts && blank == 0; ++attempt) blank = EraseBlockAndCheck(b);
      // A short read has already reported; the handler ends without setting OpAbort.
      if (blank < 0) return;
      if (blank == 0) {
        // Run must not go on to program a chip that does not erase.
        SetMessage("Error!");
        Ep3->SelectVccPin(0);
        OpAbort = 1;
        return;
      }
    }
  } else {
    WriteMode();
    Ep3->SelectVppPin(row.VppPin);
    // Only the first BlockCount starts are erased; the end entry and -1 are never used.
    for (int i = 0; i < row.BlockCount; ++i) {
      const int s = row.BlockStarts[i];
      ShowProgress(s);
      SetAddress(s);
      // Starts at or above BootStart get 0x21. The AT49LL020 uses 0x20 for 0 to 0x20000 and 0x21
      // from 0x30000; the AT49LL080, with BootStart -1, uses 0x21 for every block.
      WriteCommand(s < row.BootStart ? 0x20 : 0x21);
      WriteCommand(0xD0);
      for (int k = 0; k < 5; ++k) UsbPut1(Cmd::Pause100ms);
      UsbFlush();
    }
  }
  ShowProgress(row.LastAddress);
  // The write line goes off before VPP and VCC.
  LineOff(FwhBits::LineWrite);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}
