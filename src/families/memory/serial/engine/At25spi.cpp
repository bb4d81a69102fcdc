/*
 * Serves 25xxx SPI EEPROMs on the shared engine frame, which does the reading, verifying and page
 * programming. This window hides Erase and Blank and adds the status controls with default texts.
 * It changes only how addresses are sent, which sizes are accepted, and what Run does.
 */
#include "families/memory/serial/engine/At25spi.h"

#include <QCheckBox>
#include <QPushButton>

#include "devicelist/Selection.h"

BURNIX_FAMILY_WINDOW("AT25SPI", TAt25spi1)

namespace {
namespace at25spi {
const std::array<EngineRow, 3> kRows = {{
    {.Name = "Exit"},
    {.Name = "1: DIP8", .VccPin = 24, .GndPin = 20, .ContactMask = 0xFF0000},
    {.Name = "2: DIP14", .VccPin = 24, .GndPin = 20},
}};
}  // namespace at25spi
}  // namespace

TAt25spi1::TAt25spi1(QWidget* parent) : TEngineMemoryFrame(parent) {
  setWindowTitle("At25spi1");
  OwnBitstream = "at25spi.bit";
  Reads = {.delay = true, .page = true};
  Erase->hide();
  Blank->hide();
  AddStatusControls({});
  CheckBox1 = AddRunBox("Pro Sta");
  CheckBox5 = AddRunBox("Unprotect");
  Texts.readStart = "Read ...";
  Texts.runDone = "Achieved";
  InitDeviceTable();
}

void TAt25spi1::InitDeviceTable() { Devices.Fill(at25spi::kRows); }

bool TAt25spi1::StartParameters() {
  if (!TEngineMemoryFrame::StartParameters()) return false;
  // The third status box is enabled only when the device list's "wep=" value is 0.
  CheckBox4->setEnabled(DevParam("wep=") == 0);
  return true;
}

// One address byte reaches 256 bytes, A8 in the opcode 512; above that two
// bytes follow. Sizes between 256 and 512, or beyond two bytes, cannot be
// addressed.
bool TAt25spi1::SizeAddressable(int size) {
  // Sizes 128, 512 and 65536 pass. Sizes 300 and 65537 are refused before the chip is touched.
  if ((size > 256 && size < 512) || size > 0x10000) {
    RefuseStart(QString::asprintf("len=%d: the chip cannot be addressed", size));
    return false;
  }
  return true;
}

void TAt25spi1::SendAddress(std::uint8_t opcode, long long address) {
  const int size = Size();
  // Size 256, address 0x45: opcode, 0x45. Size 512, address 0x145 with WRITE: 0x0A, 0x45. Size
  // 32768, address 0x1234: opcode, 0x12, 0x34.
  if (size <= 256) {
    EngineOut(opcode);
  } else if (size == 512) {
    EngineOut(static_cast<std::uint8_t>(opcode | ((address & 0x100) ? 0x08 : 0)));
  } else {
    EngineOut(opcode);
    EngineOut(static_cast<std::uint8_t>(address >> 8));
  }
  EngineOut(static_cast<std::uint8_t>(address));
}

void TAt25spi1::WriteClick() { ProgramPages(Texts.programStart, Texts.programDone); }

RunTable TAt25spi1::RunItems() {
  // Unprotect runs first and, with stopAfter false, does not end the pass; program and verify
  // follow.
  return OnePass({{.box = CheckBox5, .run = [this] { Button4Click(); }, .stopAfter = false},
                  {.box = CheckBoxWrite, .run = [this] { WriteClick(); }},
                  {.box = CheckBoxVer, .run = [this] { VerifyClick(); }}});
}
