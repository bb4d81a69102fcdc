#include "families/avr/serial/Atiny1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstring>

#include "link/Ep3.h"

TAtiny1x* Atiny1x = nullptr;

BURNIX_FAMILY_WINDOW("ATTINY1", TAtiny1x)

namespace {

struct RowTiny1 {
  TAvrFrame::DeviceRow row;
  const char* fuseCount;  // "6": the chip has no CKSEL2 and CKSEL3
};

namespace atiny1 {
// The 8-pin chip in socket pins 17 to 24: VCC 24, GND 20.
const std::array<RowTiny1, 4> kRows = {{
    {{"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, 0, nullptr, 0}, ""},
    {{"1: ATiny11", 0, 0, 24, 20, 0x3FF, 0x3F, {}, 0, 0, 0, 0, nullptr, 4}, "8"},
    {{"2: ATiny12", 0, 0, 24, 20, 0x3FF, 0x3F, {}, 0, 0, 0, 0, nullptr, 4}, "8"},
    {{"3: ATiny15", 0, 0, 24, 20, 0x3FF, 0x3F, {}, 0, 0, 0, 0, nullptr, 4}, "6"},
}};
}  // namespace atiny1

}  // namespace

TAtiny1x::TAtiny1x(QWidget* parent) : TAvrSpiFrame(parent) {
  Atiny1x = this;
  setWindowTitle("ATiny11,12,13");
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  Edit7->setReadOnly(true);
  Note->setText("EEPROM ID：0000h");
  Button1->setText("Run");
  CancelBtn->setText("Exit");
  GroupBox1->setTitle("Fuse(Cheoked=0)");
  int bit = 0;
  for (const char* caption : {"CKSEL0", "CKSEL1", "CKSEL2", "CKSEL3", "RSTDISABLE", "SPIEN", "BODEN", "BODLEVER"}) {
    // SPIEN stays programmed: the disabled, ticked box writes it as 0.
    AddFuseBox(bit + 1, caption, Fuses, bit, bit == 5);
    ReadBits.push_back({Box(bit + 1), bit});
    ++bit;
  }
  CheckBox6->setChecked(true);
  CheckBox6->setEnabled(false);
  GroupBox3->setTitle("Security bit Lock(Cheoked=0)");
  SetSpeedItems("Quick", {"Quick", "Slow"});
  AddCalibration("Adjsust start addr", "RC adjust");
  Label2 = Label1;
  Texts.note = "EEPROM地址：%04x";
  Texts.verifyDone = "OK!";
  Texts.eraseDone = "OK";
  Texts.calibrationError = "Error addr!";
  RunRepeats = true;
  // The fuse byte: the chip answers its fuse bits to 0x50 (0x58 reads the lock bits).
  FuseReadInstruction = {0x50, 0x00, 0x00};
  EepromDelays = 2;
  InitDeviceTable();
}

TAtiny1x::~TAtiny1x() {
  if (Atiny1x == this) Atiny1x = nullptr;
}

void TAtiny1x::InitDeviceTable() {
  std::array<DeviceRow, atiny1::kRows.size()> rows;
  for (std::size_t i = 0; i < atiny1::kRows.size(); ++i) rows[i] = atiny1::kRows[i].row;
  Devices.Fill(rows);
}

void TAtiny1x::StartPackage() {
  OwnBitstream = "at90s2323.bit";
  LoadBitstream(OwnBitstream);
  const bool six = std::strcmp(atiny1::kRows[static_cast<std::size_t>(CurrentRow())].fuseCount, "6") == 0;
  CheckBox3->setVisible(!six);
  CheckBox4->setVisible(!six);
}

bool TAtiny1x::PowerAndReset() {
  ClearCtlLine(2);
  // The chip must see its supply go away before the reset pulse counts.
  Ep3->SelectVccPin(0);
  Ep3->Pause100ms();
  Ep3->SelectVccPin(Row().VccPin);
  SetCtlLine(3);
  ClearCtlLine(3);
  return true;
}

void TAtiny1x::WriteFuseByte(std::uint8_t fuse) { Instruction(0xAC, 0xA0, 0x00, fuse); }
