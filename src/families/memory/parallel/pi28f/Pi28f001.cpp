/*
 * Drives the boot-block 28F parts. EraseClick walks the chosen row's block list; for each block,
 * EraseBlock powers the socket, issues 0x20 then 0xD0 through WriteCommand, and returns the status
 * that WaitReady polled, which EraseClick then judges. WriteClick powers the chip once, then
 * programs the span in BlockSize steps through the inherited ProgramByte. Between blocks,
 * SwitchBootVpp moves VPP onto the boot pin while the address lies in the row's boot range.
 * BootVppActive is the state SwitchBootVpp keeps from block to block, and WriteClick clears it
 * before its loop.
 */
#include "families/memory/parallel/pi28f/Pi28f001.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor and cleared by the destructor only while it still points at that window.
TPi28f001x* Pi28f001x = nullptr;

BURNIX_FAMILY_WINDOW("PI28F001", TPi28f001x)

namespace {

using R = TPi28fxxx;
// Blocks in KB, one pair (size, count) each.
R::FlashRecord Boot(const char* name, int last, int bootPin, int bootStart, int bootEnd,
                    std::initializer_list<int> blocksKb) {
  // Each KB size becomes its own (size, 1) pair in list order, and the slots after it stay (0, 0),
  // so count 0 ends the list for EraseClick. For the BX-T row {112, 4, 4, 8} the blocks start at
  // 0, 0x1C000, 0x1D000 and 0x1E000, and the last one matches the boot range 0x1E000 to 0x1FFFF.
  R::FlashRecord r = R::Row({.Name = name, .LastAddress = last});
  r.BootPin = bootPin;
  r.BootStart = bootStart;
  r.BootEnd = bootEnd;
  std::size_t i = 0;
  for (int kb : blocksKb) r.BlockList[i++] = {kb, 1};
  return r;
}

namespace pi28f001 {
// The 28F002 rows have boot pin 0 and boot range -1 to -1, so InBoot is false for every address
// from 0 up and neither erase nor program selects a boot pin for them.
const std::array<R::FlashRecord, 5> kRows = {{
    R::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0),
    Boot("i28f001 BX-T ", 0x1FFFF, 28, 0x1E000, 0x1FFFF, {112, 4, 4, 8}),
    Boot("i28f001 BX-B ", 0x1FFFF, 28, 0x0000, 0x1FFF, {8, 4, 4, 112}),
    Boot("i28f002 BC-T ", 0x3FFFF, 0, -1, -1, {128, 96, 8, 8, 16}),
    Boot("i28f002 BC-B ", 0x3FFFF, 0, -1, -1, {16, 8, 8, 96, 128}),
}};
}  // namespace pi28f001

const char* const kEraseFailed = "%06x:Erase error! (status=%02x)";  // block address, status
const char* const kEraseTimeout = "%06x:Erase time out!";           // block address

}  // namespace

TPi28f001x::TPi28f001x(QWidget* parent) : TPi28fxxx(parent, pi28f001::kRows) {
  Pi28f001x = this;
  setWindowTitle("Pi28f001");
  // With ContactCheckedOps 0 no operation of this window runs the contact check.
  ContactCheckedOps = 0;
  VppLevel = 0;  // Erase and Program set the row's level
  Texts.runDone = "All right";
  MFG->setText("ID");
  Label3->setText("Data length");
}

TPi28f001x::~TPi28f001x() {
  if (Pi28f001x == this) Pi28f001x = nullptr;
}

// The VPP level goes to 0 before the socket is initialised.
void TPi28f001x::FamilyOptions() {
  Ep3->SetVpp(0);
  Ep3->InitSocket();
}

std::vector<FormatText> TPi28f001x::FormatTexts() const {
  auto texts = TPi28fxxx::FormatTexts();
  // The third field gives one letter per conversion of the text: block address and status for the
  // failed erase, block address alone for the time-out.
  texts.push_back({"eraseFailed", kEraseFailed, "ii"});
  texts.push_back({"eraseTimeout", kEraseTimeout, "i"});
  return texts;
}

// VPP and VCC pins are deselected first, then every socket pin is driven to 0 and then to 0xFF, so
// each erase and each program starts from the same pin state.
void TPi28f001x::ResetSocketPins() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(0);
  Ep3->SetAllPins(0xFF);
}

// One bus write cycle: the command sits on port 2 at the given address with OE# high and CE# low,
// and WE# goes low for 100 us. OE# is left low afterwards.
void TPi28f001x::WriteCommand(int address, int cmd) {
  Ep3->SetBusMode(15);
  SetAddress(address);
  Ep3->WritePort(2, cmd);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  Ep3->PinLow(WePin);
  Ep3->Pause100us();
  Ep3->PinHigh(WePin);
  Ep3->PinLow(OePin);
}

// Waits 100 ms, then polls up to StatusPolls times in read bus mode, 200 ms apart; each poll is
// one sampled data read with OE# low. If no status passes, the 21st one read is returned as it is.
int TPi28f001x::WaitReady() {
  Ep3->Pause100ms();
  Ep3->SetBusMode(12);
  int status = 0;
  for (int i = 0; i < StatusPolls; ++i) {
    SetMessage(QString::number(i));
    LetRepaint();
    Ep3->PinLow(OePin);
    UsbPut1(BaseBits::DataSample);
    Ep3->PinHigh(OePin);
    if (!UsbTryRead64(UsbReply)) {
      FailShortRead();
      return -2;
    }
    status = UsbReply[0];
    // With mask 0xB8, status 0x80 passes, while 0xA0 has bit 5 set and keeps the polling going.
    if ((status & StatusMask) == StatusReady) break;
    Ep3->Pause100ms();
    Ep3->Pause100ms();
  }
  Ep3->SetBusMode(15);
  return status;
}

// The VPP level and ground are set before the 100 ms wait, and the VCC and VPP pins after it. A
// block inside the boot range also gets the boot pin with bit 7 set.
int TPi28f001x::EraseBlock(int address) {
  const FlashRecord& row = Chosen();
  ResetSocketPins();
  Ep3->SetVpp(row.VppLevel);
  Ep3->SelectGndPin(GndPin);
  Ep3->Pause100ms();
  Ep3->SelectVccPin(row.VccPin);
  Ep3->SelectVppPin(row.VppPin);
  if (InBoot(address)) Ep3->SelectVppPin(row.BootPin | 0x80);
  Ep3->SetBusMode(15);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  WriteCommand(address, 0x20);
  WriteCommand(address, 0xD0);
  Ep3->SetControl18(row.BootPin);
  return WaitReady();
}

void TPi28f001x::SwitchBootVpp(int address) {
  const FlashRecord& row = Chosen();
  // The first block address inside the boot range moves VPP to the boot pin and waits 10 ms; the
  // first one past BootEnd puts VPP back on the row's pin. For the BX-B row, address 0 switches it
  // on and the first block address above 0x1FFF switches it off.
  if (BootVppActive == 0 && InBoot(address)) {
    Ep3->SelectVppPin(row.BootPin);
    BootVppActive = 1;
    Ep3->Pause10ms();
  }
  if (BootVppActive == 1 && address > row.BootEnd) {
    Ep3->SelectVppPin(0);
    Ep3->SelectVppPin(row.VppPin);
    BootVppActive = 0;
  }
}

void TPi28f001x::EraseClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Erase...");
  LetRepaint();
  int a = 0;
  // a is the byte address of the current block and grows by the block's size after each erase; a
  // count above 1 would erase that many blocks of the same size in a row.
  for (const auto& [sizeKb, count] : Chosen().BlockList) {
    if (count == 0) break;
    ShowProgress(a);
    for (int k = 0; k < count; ++k) {
      const int status = EraseBlock(a);
      // -2 is a short reply, which WaitReady has already reported as a failure.
      if (status == -2) return;
      if (!Ep3->CheckCurrent()) return;
      Ep3->Pause100ms();
      // A block that reports an error, or never reads ready, fails the erase:
      // Run must not program over it.
      if ((status & StatusMask) != StatusReady) {
        // Bit 7 clear means the chip never read ready, so the time-out text is shown; otherwise an
        // error bit is set. Status 0xA0, for example, gives the error text with a0.
        const bool timedOut = !(status & StatusReady);
        SetMessage(timedOut ? QString::asprintf(kEraseTimeout, static_cast<unsigned>(a))
                            : QString::asprintf(kEraseFailed, static_cast<unsigned>(a), status));
        OpAbort = 1;
        Ep3->SelectVppPin(0);
        Ep3->SelectVccPin(0);
        return;
      }
      a += sizeKb * 1024;
    }
  }
  ShowProgress(Record().LastAddress);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done(QString::fromUtf8("终止"));
}

void TPi28f001x::WriteClick() {
  Operation op(*this);
  if (!op) return;
  int first = 0;
  int last = 0;
  if (!ChipSpan(first, last)) return;
  // The count is worked out in long long: first 0 and last 0x3FFFF check 0x40000 bytes from the
  // buffer offset of address 0.
  if (!CheckBufferRange(ChipToBuffer(first), static_cast<long long>(last) - first + 1)) return;
  const FlashRecord& row = Chosen();
  SetMessage(Texts.programStart);
  LetRepaint();
  ResetSocketPins();
  Ep3->PinHigh(WePin);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVpp(row.VppLevel);
  // PowerUp runs the pin selection as its power-up step; a row with a boot pin has it selected,
  // with bit 7 set, from the start.
  const bool powered = op.PowerUp([&] {
    Ep3->SelectVccPin(row.VccPin);
    Ep3->SelectVppPin(row.VppPin);
    if (row.BootPin) Ep3->SelectVppPin(row.BootPin | 0x80);
  });
  if (!powered) return;
  Ep3->Pause100ms();
  Ep3->SetBusMode(15);
  Ep3->PinLow(CePin);
  Ep3->PinHigh(OePin);
  SetAddress(first);
  ShowProgress(first);
  // BootVppActive starts at 0, so the first block inside the boot range switches VPP over.
  BootVppActive = 0;
  OpAbort = 0;
  int f = BufferStart;
  // a steps through chip addresses and f through buffer offsets from BufferStart, both in
  // BlockSize strides. end clips the last block to the span: with BlockSize 1024, first 0 and last
  // 0x1FF00, the final block runs from 0x1FC00 to 0x1FF00.
  for (int a = first; a <= last; a += BlockSize, f += BlockSize) {
    const int end = std::min(last, a + BlockSize - 1);
    Ep3->SetBusMode(WriteBusMode);
    SetAddress(a);
    SwitchBootVpp(a);
    ShowProgress(f);
    Ep3->PinLow(CePin);
    Ep3->PinHigh(OePin);
    Ep3->SelectVppPin(row.VppPin | 0x80);
    for (int k = a; k <= end; ++k) ProgramByte(k, DataBuffer[ChipToBuffer(k)]);
    // The block's queued commands are sent before the write check, and a failed write stops any
    // further blocks.
    UsbFlush();
    if (op.WriteFailed()) break;
  }
  Ep3->SelectVppPin(0);
  ShowProgress(f - 1);
  op.Done(Texts.programDone);
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
}

void TPi28f001x::MFGClick() {
  Operation op(*this);
  // Without the type dialog the click does nothing; after MFRClick, the dialog's Edit1 text is
  // copied into Edit4.
  if (!op || !TypeDlg) return;
  TypeDlg->MFRClick();
  Edit4->setText(TypeDlg->Edit1->text());
}
