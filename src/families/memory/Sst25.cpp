/*
 * Drives SST 25-series SPI flash through the shared engine frame and "at25spi.bit". Program clears
 * the status register, then sends each byte as its own group: write enable, the write command with
 * the address, the byte and two filler bytes, flushing and checking for a failed write every 256
 * bytes. Erase clears the status register, sends write enable and the chip-erase command, then
 * polls the chip until it reports ready. The status buttons and boxes are built but left disabled;
 * Run executes erase, blank, program and verify in that order.
 */
#include "families/memory/Sst25.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

BURNIX_FAMILY_WINDOW("SST25", TSst25xxx)

namespace {
const std::array<EngineRow, 3> kRows = {{
    {.Name = "Exit"},
    {.Name = "1: DIP8", .VccPin = 24, .GndPin = 20, .ContactMask = 0xFF0000},
    {.Name = "x: DIP14", .VccPin = 24, .GndPin = 20},
}};
// Status polls after a chip erase (100 ms apart).
constexpr int kErasePolls = 30;
}  // namespace

TSst25xxx::TSst25xxx(QWidget* parent) : TEngineMemoryFrame(parent) {
  setWindowTitle("Sst25xxx");
  OwnBitstream = "at25spi.bit";
  Start.connectedText.clear();
  PowerUpPauses100ms = 1;
  Button5 = new QPushButton("ID", ExtraRow);
  Button2 = new QPushButton("Pro Sta", ExtraRow);
  Button3 = new QPushButton("Read Sta", ExtraRow);
  for (QPushButton* b : {Button5, Button2, Button3}) ExtraLayout->addWidget(b);
  GroupBox1 = AddSideGroup("");
  auto* status = new QVBoxLayout(GroupBox1);
  for (const char* text : {"BP0", "BP1", "Status Protect"}) status->addWidget(new QCheckBox(text, GroupBox1));
  // The status controls stay disabled; Program and Erase clear the status register themselves.
  Button2->setEnabled(false);
  Button3->setEnabled(false);
  GroupBox1->setEnabled(false);
  GroupBox2 = RunGroup;
  CheckBoxWrite = AddRunBox("Programe");
  CheckBoxVer = AddRunBox("Verify");
  CheckBox6 = AddRunBox("Erase");
  CheckBox7 = AddRunBox("Blank");
  Texts.readStart = "读...";
  Texts.verifyError = "Verify Eorro!";
  Texts.runDone = "OK!";
  connect(Button5, &QPushButton::clicked, this, &TSst25xxx::Button5Click);
  InitDeviceTable();
}

void TSst25xxx::InitDeviceTable() { Devices.Fill(kRows); }

void TSst25xxx::ReadRom() { ReadChip(Texts.readStart, Texts.readDone, {.size = Size()}); }

void TSst25xxx::VerifyClick() {
  CheckChip(Texts.verifyStart, Texts.verifyError, Texts.verifyDone,
            {.size = Size(), .use = BlockUse::Compare, .repliesPerBlock = 2}, true);
}

void TSst25xxx::BlankClick() {
  CheckChip(Texts.blankStart, Texts.blankError, Texts.blankDone, {.size = Size(), .use = BlockUse::Blank}, false);
}

void TSst25xxx::ClearStatus() {
  Command(SpiOp::EnableWriteStatus);
  EngineSelect();
  EngineOut(SpiOp::WriteStatus);
  EngineOut(0x00);
  EngineDeselect();
}

// One byte per command group; the two filler bytes cover the byte's program time.
void TSst25xxx::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !CheckBufferRange(0, Size()) || !Open(op, Texts.programStart)) return;
  // Block protection is cleared first so the byte writes that follow are not refused.
  ClearStatus();
  Ep3->Pause100ms();
  for (long long a = 0; a < Size(); ++a) {
    // Every 256 bytes (at 0, 0x100, 0x200 and so on) progress is shown, the queued commands are
    // sent and a failed write ends Program.
    if ((a & 0xFF) == 0) {
      ShowProgress(a);
      UsbFlush();
      if (op.WriteFailed()) return;
    }
    // Each byte needs its own write enable before the write command.
    Command(SpiOp::WriteEnable);
    EngineSelect();
    SendAddress(SpiOp::Write, a);
    EngineOut(DataBuffer[a]);
    EngineDeselect();
    UsbPut2(0x00, 0x00);
  }
  UsbFlush();
  ShowProgress(Size());
  PowerDown();
  op.Done(Texts.programDone);
}

void TSst25xxx::EraseClick() {
  Operation op(*this);
  // If the operation cannot open, Erase ends before any command is sent.
  if (!Open(op, Texts.eraseStart, false)) return;
  Ep3->Pause10ms();
  EngineDeselect();
  ClearStatus();
  Ep3->Pause100ms();
  Command(SpiOp::WriteEnable);
  // 0x60 is the chip-erase opcode, sent after its own write enable.
  Command(0x60);
  Ep3->Pause100ms();
  UsbFlush();
  EngineDeselect();
  // Done only when the chip says so: Blank or Program right after an erase
  // still running would see or write half-erased cells.
  if (!WaitUntilReady(kErasePolls)) return;
  PowerDown();
  op.Done(Texts.eraseDone);
}

void TSst25xxx::Button5Click() { ShowId(SpiOp::ReadId); }

RunTable TSst25xxx::RunItems() {
  RunTable run;
  run.steps = {{.box = CheckBox6, .run = [this] { EraseClick(); }},
               {.box = CheckBox7, .run = [this] { BlankClick(); }},
               {.box = CheckBoxWrite, .run = [this] { WriteClick(); }},
               {.box = CheckBoxVer, .run = [this] { VerifyClick(); }}};
  run.opener = PassOpener::None;
  run.repeat = false;
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}
