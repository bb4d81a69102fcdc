#include "families/memory/serial/engine/Actrans25.h"

#include <QCheckBox>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

BURNIX_FAMILY_WINDOW("ACTRANS25", TActrans25x)

namespace {
const std::array<EngineRow, 4> kRows = {{
    {.Name = "Exit"},
    {.Name = "1: DIP8", .VccPin = 24, .GndPin = 20, .EraseOpcode = 0xC7, .ContactMask = 0xFF0000},
    {.Name = "2: DIP8", .VccPin = 24, .GndPin = 20, .EraseOpcode = 0x62, .ContactMask = 0xFF0000},
    {.Name = "2: DIP14", .VccPin = 24, .GndPin = 20},
}};
// Status polls after the erase time ran out (100 ms apart).
constexpr int kErasePolls = 100;
}  // namespace

TActrans25x::TActrans25x(QWidget* parent) : TEngineMemoryFrame(parent) {
  setWindowTitle("Actrans25x");
  OwnBitstream = "at25spi.bit";
  Reads = {.delay = true, .page = true, .erase = true};
  AddStatusControls({.read = "STATUS", .write = "Pro Sta"});
  StatusEndsWith100ms = true;
  CheckBox1 = AddRunBox("Pro Sta");
  CheckBox5 = AddRunBox("Unprotect");
  AddFlashControls();
  Texts.readStart = "Reading...";
  Texts.programStart = "Programe...";
  Texts.eraseStart = "ERASE...";
  Texts.blankError = "Not blank device!";
  InitDeviceTable();
}

void TActrans25x::InitDeviceTable() { Devices.Fill(kRows); }

// A row that names no erase or ID command has none to send: its buttons and
// Run's erase step are off rather than sending 0x00 as a command.
bool TActrans25x::StartParameters() {
  if (!TEngineMemoryFrame::StartParameters()) return false;
  const bool erases = Row().EraseOpcode != 0;
  Erase->setEnabled(erases);
  CheckBox6->setEnabled(erases);
  Button5->setEnabled(Row().IdOpcode != 0);
  return true;
}

void TActrans25x::WriteClick() { ProgramPages(Texts.programStart, Texts.programDone); }

void TActrans25x::EraseClick() {
  if (Row().EraseOpcode == 0) return;
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  PowerUpEngine();
  SetMessage(Texts.eraseStart);
  Command(SpiOp::WriteEnable);
  Command(Row().EraseOpcode);
  for (int i = EraseTime / 100 + 1; i > 0; --i) {
    Ep3->Pause100ms();
    UsbFlush();
  }
  // The erase time of the list is what the chip usually takes; it is done
  // only when its busy bit says so.
  if (!WaitUntilReady(kErasePolls)) return;
  PowerDown();
  op.Done(Texts.eraseDone);
}

void TActrans25x::Button5Click() {
  if (Row().IdOpcode != 0) ShowId(Row().IdOpcode);
}

RunTable TActrans25x::RunItems() {
  return OnePass({{.box = CheckBox6, .run = [this] { EraseClick(); }},
                  {.box = CheckBox7, .run = [this] { BlankClick(); }},
                  {.box = CheckBox5, .run = [this] { Button4Click(); }, .stopAfter = false},
                  {.box = CheckBoxWrite, .run = [this] { WriteClick(); }},
                  {.box = CheckBoxVer, .run = [this] { VerifyClick(); }}});
}
