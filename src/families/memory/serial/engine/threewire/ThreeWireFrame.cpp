/*
 * Holds what the two 16-bit three-wire windows share: the STD and AF rows, each with its own
 * bitstream, a power-up with no contact check, and Read and Verify over Size() bytes reshaped by
 * the window's Shape. Program sends one write enable, then for each word selects the chip, lets
 * SendWord emit command, address and data, waits, deselects and flushes.
 */
#include "families/memory/serial/engine/threewire/ThreeWireFrame.h"

#include <QPushButton>

#include "link/Ep3.h"
#include "link/Place.h"
#include "link/UsbCmd.h"

namespace {
const std::array<EngineRow, 3> kRows = {{
    {.Name = "Exit"},
    {.Name = "1: DIP8 STD", .VccPin = 24, .GndPin = 21, .Bitstream = "ak6420std.bit"},
    {.Name = "2: DIP8 AF", .VccPin = 27, .GndPin = 14, .Bitstream = "ak6420af.bit"},
}};
}  // namespace

TThreeWireFrame::TThreeWireFrame(QWidget* parent) : TEngineMemoryFrame(parent) {
  // Besides "len=" and "vcc=", only "dly=" is read, into WriteDelay.
  Reads = {.delay = true};
  Start.connectedText.clear();
  Erase->hide();
  Blank->hide();
  OwnBitstream = "ak6420std.bit";
  InitDeviceTable();
}

void TThreeWireFrame::InitDeviceTable() { Devices.Fill(kRows); }

// The AF package sits elsewhere in the socket: the picture shows where.
void TThreeWireFrame::AfterBitstreamLoaded() {
  if (CurrentRow() == 2) ShowPlaceDiagram(12, 8, 0, 1);
}

// The rows carry no ContactMask, and the power-up goes straight to PowerUpEngine.
bool TThreeWireFrame::EnterProgramMode() {
  PowerUpEngine();
  return true;
}

void TThreeWireFrame::PowerUpEngine() {
  SetReg12(2);
  EngineDeselect();
  SetReg12(3);
  Ep3->SelectVccPin(0);
  Ep3->Pause10ms();
  Ep3->SelectVccPin(Row().VccPin);
}

void TThreeWireFrame::ReadRom() {
  ReadChip({.size = Size(), .shape = [this](unsigned char* b, int n) { Shape(b, n); }});
}

void TThreeWireFrame::VerifyClick() {
  CheckChip({.size = Size(), .use = BlockUse::Compare, .shape = [this](unsigned char* b, int n) { Shape(b, n); }},
            true);
}

void TThreeWireFrame::WriteClick() {
  Operation op(*this);
  // An odd size is rounded up because SendWord reads DataBuffer[b + 1]: Size 255 checks 256 bytes,
  // and the last word, at b = 254, reads index 255.
  if (!op || !NeedBufferWindow() || !CheckBufferRange(0, Size() + (Size() & 1)) || !Open(op, Texts.programStart))
    return;
  EngineSelect();
  EngineOut(EnableOp);
  EngineOut(0x00);
  EngineDeselect();
  for (long long b = 0; b < Size(); b += 2) {
    ShowProgress(b);
    EngineSelect();
    SendWord(b);
    // The chip times its write while it is still selected; it is not polled.
    for (int i = WriteDelay + 1; i > 0; --i) Ep3->Pause1ms();
    EngineDeselect();
    UsbFlush();
    if (op.WriteFailed()) return;
  }
  UsbFlush();
  ShowProgress(Size());
  PowerDown();
  op.Done(Texts.programDone);
}

RunTable TThreeWireFrame::RunItems() {
  return OnePass({{.box = CheckBoxWrite, .run = [this] { WriteClick(); }},
                  {.box = CheckBoxVer, .run = [this] { VerifyClick(); }}});
}
