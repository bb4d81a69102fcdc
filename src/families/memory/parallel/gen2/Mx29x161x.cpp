/*
 * Runs the window for a byte-wide 16-Mbit page-program flash. Its two table rows share one
 * bitstream and differ only in contact masks. ReadWindowParams sets two supply levels. ProgramVcc,
 * copied from the frame's "vcc=", is used for erase, program and unprotect; ReadVcc, from "rvc=",
 * is used for checks and ID reads. WriteClick streams whole 128-byte pages itself, which is why
 * ProgramStep is empty. EraseClick hands the chip erase to the frame's ChipEraseAndWait, with
 * ShowEraseWait showing its count. Button2Click sends an unlock sequence and then 0x40 at address
 * 0. Every handler opens an Operation and returns at once when that fails.
 */
#include "families/memory/parallel/gen2/Mx29x161x.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still names that window.
TMx29x161x1* Mx29x161x1 = nullptr;

BURNIX_FAMILY_WINDOW("MX29X161X", TMx29x161x1)

namespace {

using Row = TGen2MemoryFrame::Gen2Record;

namespace mx29x161x {
constexpr auto M = TGen2MemoryFrame::Mask;

// Both rows are the SOP44 part on the same bitstream; they differ in the legs
// the contact check expects.
const std::array<Row, 3> kRows = {{
    {},
    {.Name = "mx1611sop44.bit", .AddressType = 3, .DataWidth = 8, .VccPin = 21, .GndPin = 30,
     .LastAddressByDensity = TGen2MemoryFrame::Densities(1, 5),
     .PinMaskByDensity = {0, 0, 0, 0, M(0xFFFFFFF8, 0x1F), M(0xFFFFFFFF, 0xC3FF), 0, 0}},
    {.Name = "mx1611sop44.bit", .AddressType = 3, .DataWidth = 8, .VccPin = 21, .GndPin = 30,
     .LastAddressByDensity = TGen2MemoryFrame::Densities(1, 5),
     .PinMaskByDensity = {0, 0, 0, 0, 0, M(0xFFFFFFFF, 0x81FF), 0, 0}},
}};

// Without "dly=": 60 s, more than the chip erase of these parts takes.
constexpr int kDefaultEraseDelay = 600;
}  // namespace mx29x161x

// The page program waits 10 x 10 ms for each page to be written.
constexpr int kPageWaits = 10;

}  // namespace

TMx29x161x1::TMx29x161x1(QWidget* parent) : TGen2MemoryFrame(parent) {
  Mx29x161x1 = this;
  StartText = nullptr;
  TypeErrorQuestion = "Error chip type！\nContinue?";
  Texts.readStart = "读...";
  Texts.blankError = "%06x:Error! Chip=%02x";
  Texts.verifyError = "%06x:Error! (File=%02x,Chip=%02x)";
  Texts.runDone = "OK";
  Erase->setText("Erae");
  Write->setText("Programe");
  Verify->setText("Verfy");
  MFG->setText("MFG");
  CheckBox3->setText("Programe");
  Label1->setText("File start");
  Label2->setText("Chip start");
  Label3->setText("Length");
  // "Unpro" gets no run-table step; Button1Click runs only the frame's RunItems.
  Button2 = new QPushButton("Unpro", ExtraRow);
  ExtraRow->layout()->addWidget(Button2);
  connect(Button2, &QPushButton::clicked, this, &TMx29x161x1::Button2Click);
  EndIsLength = true;
  InitDeviceTable();
}

TMx29x161x1::~TMx29x161x1() {
  if (Mx29x161x1 == this) Mx29x161x1 = nullptr;
}

void TMx29x161x1::InitDeviceTable() { Devices.Fill(mx29x161x::kRows); }

// --- start ---------------------------------------------------------------------------

bool TMx29x161x1::ReadWindowParams() {
  ParamReader p(*this);
  // dly= runs from 1 to 6000 and defaults to 600. In the header's 100 ms units, that default is 60
  // s.
  if (!p.Timing("dly=", mx29x161x::kDefaultEraseDelay, 1, 6000, EraseDelay)) return false;
  // The frame took "vcc=" (no default: it names the chip's level); reads
  // without a level of their own run at it.
  ProgramVcc = VccSetting;
  // When "rvc=" is absent, reads run at the program level. For example, vcc=5000 with no rvc=
  // gives ReadVcc 5000. A given rvc= must lie between 1800 and 6500.
  return p.Level("rvc=", ProgramVcc, 1800, 6500, ReadVcc);
}

// These parts take no programming voltage, so VPP is set to 0 at start.
void TMx29x161x1::StartSupplies() { Ep3->SetVpp(0); }

void TMx29x161x1::StartSession() {
  TGen2MemoryFrame::StartSession();
  if (CurrentRow() < 0) return;
  setWindowTitle(QString("0 to %1").arg(Chip.LastAddress, 0, 16));
  Edit7->setText(QString::fromStdString(DeviceTitle));
}

bool TMx29x161x1::EnterProgramMode() { return ProgramModeSequence(true, 1); }

// --- checks ---------------------------------------------------------------------------

bool TMx29x161x1::OpeningCheck(Gen2Op op) {
  // Non-verify operations switch to the read level before the signature check. Verify checks the
  // signature first, then switches, and adds the ID compare.
  if (op != Gen2Op::Verify) {
    Ep3->SetVcc(ReadVcc);
    return CheckSignature();
  }
  if (!CheckSignature()) return false;
  Ep3->SetVcc(ReadVcc);
  return ConfirmDeviceId();
}

bool TMx29x161x1::ConfirmDeviceId() {
  // An entry whose first expected ID byte is 0 skips the compare entirely.
  if (ExpectedIdBytes[0] == 0) return true;
  if (!ReadChipId()) return false;
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return true;
  // On a mismatch, Yes carries on with the operation. No calls Refuse and returns false, so Verify
  // stops.
  if (platform::Dialogs().MessageDlg("Type error\nContinue?", platform::DlgType::Confirmation,
                                     platform::mbYes | platform::mbNo) == platform::mrYes)
    return true;
  Refuse();
  return false;
}

// --- ID ---------------------------------------------------------------------------------

bool TMx29x161x1::ReadChipId() {
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return false;
  JedecCycle(0);
  SetAddress(0);
  WriteState();
  // The JEDEC cycles go out in write state; the ID is then read back in read state, with a flush
  // after each phase.
  for (int n : {1, 2, 7, 0}) JedecCycle(n);
  UsbFlush();
  ReadState();
  UsbFlush();
  if (!ReadIdBlock()) return false;
  // Byte-wide, the codes sit at bytes 0 (maker) and 2 (device); byte 4 tells
  // whether the first sector is protected. The compares take the codes.
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[2];
  ReadIdBytes[2] = 0;
  ReadIdBytes[3] = 0;
  // The message also shows byte 4, the first-sector protect byte, which the compares ignore.
  SetMessage(QString::asprintf("%02x,%02x,%02x", UsbReply[0], UsbReply[2], UsbReply[4]));
  // The supply pins are released only on a successful read; a failed ReadIdBlock returns before
  // this.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  return true;
}

void TMx29x161x1::MFGClick() {
  Operation op(*this);
  if (!op) return;
  Ep3->SetVcc(ReadVcc);
  if (!CheckSignature()) return;
  // The result is not checked; the ID message from ReadChipId is what the user sees.
  ReadChipId();
  UsbFlush();
}

// --- erase ---------------------------------------------------------------------------------

void TMx29x161x1::ShowEraseWait(int i, int) {
  // The count is shown, and LetRepaint lets the label update while the erase wait is still
  // running.
  SetMessage(QString::number(i));
  LetRepaint();
}

void TMx29x161x1::EraseClick() {
  Operation op(*this);
  if (!op) return;
  // Erase runs at the program level, set before the signature check.
  Ep3->SetVcc(ProgramVcc);
  if (!CheckSignature()) return;
  SetMessage("Erase...");
  if (!EnterProgramMode()) return;
  WriteState();
  ChipEraseAndWait(op, EraseDelay, false);
}

// --- page program -----------------------------------------------------------------------------

void TMx29x161x1::WriteClick() {
  Operation op(*this);
  int first = 0;
  int last = 0;
  if (!op || !Gen2Span(first, last, true)) return;
  // Pages are programmed whole from 256-byte boundaries of chip and buffer.
  const int start = PageDown(first, 0x100);
  const int end = static_cast<int>(std::min<long long>(static_cast<long long>(start) + DataLength, Chip.LastAddress));
  const long long pages = (static_cast<long long>(end) - start) / PageSize + 1;
  long long offset = PageDown(BufferStart, 0x100);
  // The buffer span is checked before any supply is switched, so a short buffer stops the write
  // before the chip is touched.
  if (!CheckBufferRange(offset, pages * PageSize)) return;
  Ep3->SetVcc(ProgramVcc);
  if (!CheckSignature()) return;
  SetMessage(Texts.programStart);
  if (!EnterProgramMode()) return;
  // VCC is moved to the row's pin again after entering program mode, and current is checked before
  // the first page.
  Ep3->SelectVccPin(Chip.VccPin);
  if (!Ep3->CheckCurrent()) return;
  OpAbort = 0;
  SetControlBit(6);
  ClearControlBit(1);
  SetControlBit(3);
  ClearControlBit(2);
  SetControlBit(Gen2Bits::StrobeLine);
  // The box advances the address page by page from here: without it the
  // pages would land from address 0 whatever the chip start.
  SetAddress(start);
  for (long long chip = start; chip <= end; chip += PageSize, offset += PageSize) {
    ShowProgress(offset);
    // Each page starts with JEDEC cycles 1, 2 and 3 and the CycleCode on the Lines register. Then
    // each of the 128 bytes goes out on port 3 between a strobe high and a strobe low, with port 0
    // set back to 0xFF.
    for (int n : {1, 2, 3}) JedecCycle(n);
    SetRegister(Gen2Bits::Lines, Gen2Bits::CycleCode);
    for (int i = 0; i < PageSize; ++i) {
      SetControlBit(Gen2Bits::StrobeLine);
      Ep3->WritePort(3, DataBuffer[offset + i]);
      ClearControlBit(Gen2Bits::StrobeLine);
      Ep3->WritePort(0, 0xFF);
    }
    SetControlBit(Gen2Bits::StrobeLine);
    // The strobe returns high, and kPageWaits Pause1ms commands give the page time to be written.
    // The batch is flushed per page, so a failed write stops at that page.
    for (int n = 0; n < kPageWaits; ++n) UsbPut1(Cmd::Pause1ms);
    UsbFlush();
    if (op.WriteFailed()) return;
  }
  ClearControlBit(3);
  ReleaseBus();
  // offset has moved one page past the last page written, so offset - 1 is the last buffer byte
  // sent.
  ShowProgress(offset - 1);
  Ep3->SelectVccPin(0);
  ProgramEnd();
  op.Done(Texts.programDone);
}

// --- unprotect ----------------------------------------------------------------------------------

void TMx29x161x1::WriteUnlockByte(int address, int value) {
  // The address is set before the byte, and the strobe falls then rises to latch it.
  SetAddress(address);
  UsbPut2(Gen2Bits::ProgramByte, static_cast<unsigned char>(value));
  ClearControlBit(Gen2Bits::StrobeLine);
  SetControlBit(Gen2Bits::StrobeLine);
}

// 0xAAAA and 0x5554 are the byte-wide unlock addresses used by Button2Click.
void TMx29x161x1::WriteUnlockByteAAAA(int value) { WriteUnlockByte(0xAAAA, value); }

void TMx29x161x1::WriteUnlockByte5554(int value) { WriteUnlockByte(0x5554, value); }

void TMx29x161x1::Button2Click() {
  Operation op(*this);
  if (!op) return;
  // A write cycle at the read level could fail on the chip and still say "OK".
  Ep3->SetVcc(ProgramVcc);
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  SetControlBit(3);
  ClearControlBit(2);
  ClearControlBit(1);
  JedecCycle(0);
  // The sequence is AA, 55, 60, AA, 55 on the unlock addresses, then 0x40 at address 0. It is
  // flushed as one batch before VCC is released.
  WriteUnlockByteAAAA(0xAA);
  WriteUnlockByte5554(0x55);
  WriteUnlockByteAAAA(0x60);
  WriteUnlockByteAAAA(0xAA);
  WriteUnlockByte5554(0x55);
  SetAddress(0);
  UsbPut2(Gen2Bits::ProgramByte, 0x40);
  UsbFlush();
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

// --- Run ------------------------------------------------------------------------------------------

void TMx29x161x1::Button1Click() {
  // Uses the frame's step list, a signature check first, no swap wait and no repeat.
  RunTable run = RunItems();
  run.beforeRun = [this] { return SignatureCheck(); };
  run.opener = PassOpener::None;
  run.repeat = false;
  Run(run);
}
