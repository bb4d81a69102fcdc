/*
 * Sets up the window for SPI serial EEPROMs driven through a serial engine. The constructor hides
 * Erase and Blank, adds the status-register buttons and the BP0/BP1/WPEN boxes, and fills a
 * three-row device table. Read, Verify and Program go through the base frame's ReadChip, CheckChip
 * and ProgramPages. SendAddress shapes the opcode and address bytes for those calls by chip size,
 * and SizeAddressable refuses sizes that SendAddress cannot express. The Run table chains
 * Unprotect, Program and Verify.
 */
#include "families/memory/at25spi.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

BURNIX_FAMILY_WINDOW("AT25SPI", TAt25spi1)

namespace {
// Row 0 ("Exit") carries no pins. Both socket rows put VCC on pin 24 and GND on pin 20, and only
// the DIP8 row sets a contact mask.
const std::array<EngineRow, 3> kRows = {{
    {.Name = "Exit"},
    {.Name = "1: DIP8", .VccPin = 24, .GndPin = 20, .ContactMask = 0xFF0000},
    {.Name = "2: DIP14", .VccPin = 24, .GndPin = 20},
}};
}  // namespace

TAt25spi1::TAt25spi1(QWidget* parent) : TEngineMemoryFrame(parent) {
  setWindowTitle("At25spi1");
  OwnBitstream = "at25spi.bit";
  Reads = {.delay = true, .page = true};
  // The window offers no erase or blank check, so those inherited buttons are hidden rather than
  // removed.
  Erase->hide();
  Blank->hide();
  Button3 = new QPushButton("Read Sta", ExtraRow);
  Button2 = new QPushButton("Pro Status", ExtraRow);
  Button4 = new QPushButton("Unprotect", ExtraRow);
  for (QPushButton* b : {Button3, Button2, Button4}) ExtraLayout->addWidget(b);
  GroupBox1 = AddSideGroup("Status(Checked=1)");
  auto* status = new QVBoxLayout(GroupBox1);
  CheckBox2 = new QCheckBox("BP0", GroupBox1);
  CheckBox3 = new QCheckBox("BP1", GroupBox1);
  CheckBox4 = new QCheckBox("WPEN", GroupBox1);
  for (QCheckBox* b : {CheckBox2, CheckBox3, CheckBox4}) status->addWidget(b);
  GroupBox2 = RunGroup;
  CheckBoxWrite = AddRunBox("Programe");
  CheckBoxVer = AddRunBox("Verify");
  CheckBox1 = AddRunBox("Pro Sta");
  CheckBox5 = AddRunBox("Unprotect");
  Texts.readStart = "Read ...";
  Texts.readDone = "OK";
  Texts.verifyDone = "OK!";
  Texts.verifyError = "Error!";
  Texts.runDone = "Achieved";
  connect(Button3, &QPushButton::clicked, this, &TAt25spi1::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &TAt25spi1::Button2Click);
  connect(Button4, &QPushButton::clicked, this, &TAt25spi1::Button4Click);
  InitDeviceTable();
}

void TAt25spi1::InitDeviceTable() { Devices.Fill(kRows); }

bool TAt25spi1::StartParameters() {
  if (!TEngineMemoryFrame::StartParameters()) return false;
  // Runs only after the base start succeeded. The WPEN box can be changed only when the entry's
  // "wep=" parameter is 0; otherwise it stays greyed.
  CheckBox4->setEnabled(DevParam("wep=") == 0);
  return true;
}

// One address byte reaches 256 bytes, A8 in the opcode 512; above that two
// bytes follow. Sizes between 256 and 512, or beyond two bytes, cannot be
// addressed.
bool TAt25spi1::SizeAddressable(int size) {
  // For example, 256 passes (one address byte), 300 is refused, 512 passes (A8 in the opcode),
  // 8192 passes (two bytes) and 0x10001 is refused.
  if ((size > 256 && size < 512) || size > 0x10000) {
    RefuseStart(QString::asprintf("len=%d: the chip cannot be addressed", size));
    return false;
  }
  return true;
}

void TAt25spi1::SendAddress(std::uint8_t opcode, long long address) {
  const int size = Size();
  // Example: on a 512-byte chip, address 0x1A3 sends opcode|0x08 and then 0xA3. On an 8 KB chip,
  // address 0x1234 sends the opcode, 0x12 and 0x34. On a 256-byte chip, only the opcode and the
  // low byte are sent.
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

void TAt25spi1::ReadRom() { ReadChip(Texts.readStart, Texts.readDone, {.size = Size()}); }

void TAt25spi1::VerifyClick() {
  CheckChip(Texts.verifyStart, Texts.verifyError, Texts.verifyDone,
            {.size = Size(), .use = BlockUse::Compare, .repliesPerBlock = 2}, true);
}

void TAt25spi1::WriteClick() { ProgramPages(Texts.programStart, Texts.programDone); }

void TAt25spi1::Button3Click() { ShowStatus("Status..."); }

void TAt25spi1::Button2Click() {
  // The three boxes are packed into one status byte by StatusFromBoxes and written, with a 10 ms
  // pause as the write wait.
  WriteStatusValue("Write Status...", StatusFromBoxes(CheckBox2, CheckBox3, CheckBox4), &TEp3::Pause10ms);
}

// Writing 0 clears BP0, BP1 and WPEN together, whatever the boxes show.
void TAt25spi1::Button4Click() { WriteStatusValue("Unprotect...", 0, &TEp3::Pause10ms); }

RunTable TAt25spi1::RunItems() {
  RunTable run;
  // Unprotect comes first, so the status write precedes Program and Verify. Only this step sets
  // stopAfter to false; the other two keep the default.
  run.steps = {{.box = CheckBox5, .run = [this] { Button4Click(); }, .stopAfter = false},
               {.box = CheckBoxWrite, .run = [this] { WriteClick(); }},
               {.box = CheckBoxVer, .run = [this] { VerifyClick(); }}};
  // One pass with no opener; the run does not repeat.
  run.opener = PassOpener::None;
  run.repeat = false;
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}
