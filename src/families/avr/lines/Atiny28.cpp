/*
 * Sets up the ATtiny28 window for the 28-pin socket. The constructor drops EEPROM data, sets five
 * fuse boxes, and adds an editable verify-voltage box and an RC calibration control before it
 * fills the one-chip table. VerifyLevel reports the chosen box text in millivolts.
 * EnterProgramMode always returns VCC to 5 V before it raises VPP.
 */
#include "families/avr/lines/Atiny28.h"

#include <QComboBox>
#include <QPushButton>
#include <array>

#include "link/Ep3.h"

TAtiny28x* Atiny28x = nullptr;

BURNIX_FAMILY_WINDOW("ATTINY28", TAtiny28x)

namespace {

using Row = TAvrFrame::DeviceRow;

namespace atiny28 {
// In socket pins 7 to 34; pin 27 stays out of the contact check.
const std::array<Row, 2> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
    {"1: ATINY28L/V", 12000, 7, 13, 14, 0x7FF, 0, {}, 0xfbffffc0, 0x3},
}};
}  // namespace atiny28

}  // namespace

TAtiny28x::TAtiny28x(QWidget* parent) : TAvrLineFrame(parent) {
  Atiny28x = this;
  setWindowTitle("Atiny28");
  WithoutEepromData();
  SetFuseBoxes("Fuse(Cheoked=0)", {{"CKSEL0", 0}, {"CKSEL1", 1}, {"CKSEL2", 2}, {"CKSEL3", 3}, {"INTCAP", 4}});
  SetLockChoices("Secu Mode", {"Security ", "No Write"});
  SetSpeedItems("Quick", {"Quick", "Slow"});
  ReadFuse->setText("Read Fuse ");
  Button1->setText("Run");
  VeriyVolt = new QComboBox(this);
  VeriyVolt->setEditable(true);
  // The box is editable, so typed text that matches none of these four items gives 5000 in
  // VerifyLevel.
  for (const char* item : {"Verify5.0V", "Verify4.2V", "Verify3.3V", "Verify2.5V"}) VeriyVolt->addItem(item);
  VeriyVolt->setEditText("Verify5.0V");
  AddOption(VeriyVolt);
  AddCalibration("RC adjust addr:", "RC adJust");
  Texts.verifyDone = "OK!";
  RunRepeats = true;
  BusReadStep = true;
  FlushInReadWord = true;
  FuseReadBs1High = false;
  InitDeviceTable();
}

TAtiny28x::~TAtiny28x() {
  if (Atiny28x == this) Atiny28x = nullptr;
}

void TAtiny28x::InitDeviceTable() { Devices.Fill(atiny28::kRows); }

void TAtiny28x::StartPackage() {
  OwnBitstream = "atmega8dip28.bit";
  LoadBitstream(OwnBitstream);
}

// Compares the exact text: "Verify3.3V" gives 3300, "Verify4.2V" gives 4200. "Verify5.0V" and any
// other text fall through to 5000.
int TAtiny28x::VerifyLevel() const {
  const QString text = VeriyVolt->currentText();
  if (text == "Verify3.3V") return 3300;
  if (text == "Verify2.5V") return 2500;
  if (text == "Verify4.2V") return 4200;
  return 5000;
}

int TAtiny28x::EnterProgramMode() {
  if (!ContactCheck()) return 0;
  Ep3->SelectGndPin(Row().GndPin);
  // Every entry at 5 V: a Verify at another level does not carry over.
  Ep3->SetVcc(5000);
  Ep3->SelectVccPin(Row().VccPin);
  ResetLinesAndRaiseVpp();
  return 1;
}
