#include "families/memory/serial/engine/Sst25.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

BURNIX_FAMILY_WINDOW("SST25", TSst25xxx)

namespace {
namespace sst25 {
const std::array<EngineRow, 3> kRows = {{
    {.Name = "Exit"},
    {.Name = "1: DIP8", .VccPin = 24, .GndPin = 20, .ContactMask = 0xFF0000},
    {.Name = "x: DIP14", .VccPin = 24, .GndPin = 20},
}};
// Status polls after a chip erase (100 ms apart).
constexpr int kErasePolls = 30;
}  // namespace sst25
}  // namespace

TSst25xxx::TSst25xxx(QWidget* parent) : TEngineMemoryFrame(parent) {
  setWindowTitle("Sst25xxx");
  OwnBitstream = "at25spi.bit";
  Start.connectedText.clear();
  PowerUpPauses100ms = 1;
  // Disabled for good: Program and Erase clear the status register themselves.
  AddStatusControls(
      {.read = "Read Sta", .write = "Pro Sta", .unprotect = nullptr, .title = "", .third = "Status Protect"});
  Button2->setEnabled(false);
  Button3->setEnabled(false);
  GroupBox1->setEnabled(false);
  AddFlashControls();
  Texts.readStart = "读...";
  Texts.verifyError = "Verify Eorro!";
  Texts.runDone = "OK!";
  InitDeviceTable();
}

void TSst25xxx::InitDeviceTable() { Devices.Fill(sst25::kRows); }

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
  ClearStatus();
  Ep3->Pause100ms();
  for (long long a = 0; a < Size(); ++a) {
    if ((a & 0xFF) == 0) {
      ShowProgress(a);
      UsbFlush();
      if (op.WriteFailed()) return;
    }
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
  if (!Open(op, Texts.eraseStart, false)) return;
  Ep3->Pause10ms();
  EngineDeselect();
  ClearStatus();
  Ep3->Pause100ms();
  Command(SpiOp::WriteEnable);
  Command(0x60);
  Ep3->Pause100ms();
  UsbFlush();
  EngineDeselect();
  // Done only when the chip says so: Blank or Program right after an erase
  // still running would see or write half-erased cells.
  if (!WaitUntilReady(sst25::kErasePolls)) return;
  PowerDown();
  op.Done(Texts.eraseDone);
}

void TSst25xxx::Button5Click() { ShowId(SpiOp::ReadId); }

RunTable TSst25xxx::RunItems() {
  return OnePass({{.box = CheckBox6, .run = [this] { EraseClick(); }},
                  {.box = CheckBox7, .run = [this] { BlankClick(); }},
                  {.box = CheckBoxWrite, .run = [this] { WriteClick(); }},
                  {.box = CheckBoxVer, .run = [this] { VerifyClick(); }}});
}
