/*
 * Builds the window for the one-time-programmable PIC12C508 and PIC12C509 on the shared 12-bit
 * layer. The constructor sets the messages, the OTP switches and the configuration controls, then
 * fills the device table and loads the saved options. StartSession loads the 8-pin bitstream
 * before showing the chosen row. EnterProgramMode, ProgramWord and the configuration-word pair are
 * the hooks that the layer's Blank, Program, Verify and Config operations call.
 */
#include "families/pic/pic12/P12c508.h"

#include <QCheckBox>
#include <QLineEdit>
#include <array>

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("P12C508", TP12c508x)

namespace {
// VPP 20, VCC 17, GND 24 (chip pin 1 on socket pin 17).
const std::array<PicDeviceRow, 3> kRows = {{
    {"Exit"},
    {"1: PIC12C508 (.5k)", 20, 17, 24, 1023, 0, 0x00FF0000, 0},
    {"2: PIC12C509 (1k)", 20, 17, 24, 2047, 0, 0x00FF0000, 0},
}};
}  // namespace

TP12c508x::TP12c508x(QWidget* parent) : TPic12TableFrame(parent) {
  setWindowTitle("P12c508x");
  Texts.notConnected = "No find VELA programmer!";
  NotConnectedText = Texts.notConnected;
  Texts.configReadStart = "Read config...";
  Texts.configStart = "Config...";
  Texts.configDone = "OK";
  UseOtpSwitches();
  CheckBox1 = AddConfigBox("Sec", false);
  CheckBox2 = AddConfigBox("WTD", true);
  CheckBox3 = AddConfigBox("MCLRE", false);
  AddOscGroup("Osc Mode", {"LP", "XT", "IntRC", "ExtRC"});
  RadioGroup2 = AddRadioGroup("Speed", {"High", "Mid", "Slow"}, 1);
  AddRunBoxes(nullptr, "Blank", "Program", "Verify", nullptr, "Config");
  InitDeviceTable();
  LoadOptionFile();
}

void TP12c508x::InitDeviceTable() { Devices.Fill(kRows); }

void TP12c508x::StartSession() {
  if (!AcceptStart()) return;
  Ep3->ResetPinSetup();
  LoadOwnBitstream("pic16dip08.bit");
  SetMessage("OK ");
  ShowTableStart();
}

void TP12c508x::EnterProgramMode() {
  OpAbort = 0;
  UsbPut1(PicBits::Start);
  UsbPut1(PicBits::Start);
  // Nothing reaches the device until the flush, and it goes in this order: the two start bytes,
  // then GND, VPP and VCC.
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVppPin(Row().VppPin);
  Ep3->SelectVccPin(Row().VccPin);
  UsbFlush();
}

void TP12c508x::ProgramWord(int word) {
  ProgramWordWith(word, [this] {
    // The loop runs from 0 up to the Speed index, so High (0) gives one 100 us pause, Mid (1) two
    // and Slow (2) three.
    for (int k = 0; k <= RadioGroup2->ItemIndex(); ++k) Ep3->Pause100us();
  });
}

// The oscillator mode goes in bits 0 and 1. A ticked WTD sets 0x04, an unticked Sec sets 0x08 and
// a ticked MCLRE sets 0x10. For example, XT (1) with WTD ticked and Sec and MCLRE unticked gives
// 1|4|8 = 0x0D.
int TP12c508x::BuildConfigWord() const {
  int w = RadioGroup1->ItemIndex() & 3;
  if (CheckBox2->isChecked()) w |= 0x04;
  if (!CheckBox1->isChecked()) w |= 0x08;
  if (CheckBox3->isChecked()) w |= 0x10;
  return w;
}

// This is the inverse of BuildConfigWord, and only bits 0 to 4 are looked at.
void TP12c508x::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  CheckBox1->setChecked(!(word & 0x08));
  CheckBox2->setChecked(word & 0x04);
  CheckBox3->setChecked(word & 0x10);
}
