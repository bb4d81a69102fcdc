/*
 * Drives the PIC16F627/628 rows through the shared frame using the 0xF0 command form, with a 10 ms
 * wait before each program-mode start. StartSession drops VPP, then sets VPP and, after a 100 ms
 * pause, VCC. ProgramWord uses the program-only cycle with four 1 ms waits. The configuration word
 * keeps the eight-mode oscillator choice in bits 0, 1 and 4, which BuildConfigWord and
 * ShowConfigWord convert in both directions.
 */
#include "families/pic/P16f628.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/pic/Pic14Words.h"
#include "link/Ep3.h"
#include "protocol/CommandBytes.h"

TP16f628x* P16f628x = nullptr;

BURNIX_FAMILY_WINDOW("P16F628", TP16f628x)

namespace {

namespace p16f628 {
constexpr std::uint32_t kMask = 0x1FFFF800;  // socket pins 12 to 29

const std::array<PicDeviceRow, 3> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: PICF627 (1k)", 15, 25, 16, 0x7FF, 0x7F, kMask, 0, 0},
    {"2: PIC16F628 (2k)", 15, 25, 16, 0xFFF, 0x7F, kMask, 0, 0},
}};
}  // namespace p16f628

}  // namespace

TP16f628x::TP16f628x(QWidget* parent) : TPicTableFrame(parent) {
  P16f628x = this;
  setWindowTitle("P16f628x");
  Form = PicF0Form;
  WaitBeforeStart = true;
  Texts.notConnected = "Error!!!";
  Texts.programDone = QString::fromUtf8("终止");
  Texts.eraseDone = QString::fromUtf8("终止");
  Texts.configStart = QString::fromUtf8("烧配置位...");
  NotConnectedText = Texts.notConnected;
  ConfigTextBeforeGuard = true;
  ProgramChecksBufferWindow = true;
  EeWriteChecksBufferWindow = true;
  VerifySupplyCheck = false;
  EraseEndsVccOff = true;
  FixedContactMask = p16f628::kMask;
  AutoRunLoop = false;
  VppLevel = 10000;

  AddEraseButton();
  AddDataButtons("Read Data", "Write Data");
  AddFlashConfigBoxes();
  AddOscGroup("Osc Mode", {"LP", "XT", "HS", " ExtClk", "RC RA6=IO", "RC RA6=CLK out", "ER RA6=IO",
                               "ER RA6=CLK out"});
  AddEraseModes("Erase Mode");
  AddVerifyVolt({QString::fromUtf8("校对电压5.0V"), QString::fromUtf8("校对电压3.3V"), QString::fromUtf8("校对电压2.5V")},
                "Verify5.0V");
  AddDeviceIdField();
  AddRunBoxes("Erase", "Blank", "Program", "Verify", "Write Data", "Config");
  InitDeviceTable();
  LoadOptionFile();
}

TP16f628x::~TP16f628x() {
  if (P16f628x == this) P16f628x = nullptr;
}

void TP16f628x::InitDeviceTable() { Devices.Fill(p16f628::kRows); }

void TP16f628x::StartSession() {
  if (!AcceptStart()) return;
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  LoadOwnBitstream("pic16dip18.bit");
  Ep3->SelectVppPin(0);
  Ep3->SetVpp(VppLevel);
  Ep3->Pause100ms();
  Ep3->SetVcc(5000);
  SetMessage("OK ");
  // Uses a fixed extent that covers the EEPROM image at 0x4200 as well as the code.
  ShowBufferExtent(0x8000);
  ShowDeviceName();
  ShowDefaultUserId();
}

void TP16f628x::ProgramWord(int word) { IcspProgramOnly(Form, word, 4); }

int TP16f628x::BuildConfigWord() const {
  // With no oscillator selected, the code treats the choice as LP (0).
  const int index = RadioGroup1->ItemIndex() < 0 ? 0 : RadioGroup1->ItemIndex();
  int w = 0x3FEC | (index & 3);
  // Modes 4 to 7 add bit 4 to the low two bits: "RC RA6=IO" (4) gives 0x3FEC | 0 | 0x10 = 0x3FFC
  // before the boxes are applied.
  if (index > 3) w |= 0x10;
  // A disabled box leaves its bits as they stand in 0x3FEC.
  PutConfigBits(w, CheckBox2, 0x0004, true);
  PutConfigBits(w, CheckBox3, 0x0008, false);
  PutConfigBits(w, CheckBox1, 0x3C00, false);
  PutConfigBits(w, CheckBox4, 0x0040, true);
  PutConfigBits(w, CheckBox5, 0x0080, true);
  PutConfigBits(w, CheckBox6, 0x0100, false);
  return w;
}

void TP16f628x::ShowConfigWord(int word) {
  // Bit 4 moves down to bit 2 of the index: a word with bits 4 and 0 set gives 4 | 1 = 5, which is
  // "RC RA6=CLK out".
  RadioGroup1->SetItemIndex(((word >> 2) & 4) | (word & 3));
  CheckBox2->setChecked(word & 0x0004);
  CheckBox3->setChecked(!(word & 0x0008));
  CheckBox1->setChecked((word & 0x3C00) == 0);
  CheckBox4->setChecked(word & 0x0040);
  CheckBox5->setChecked(word & 0x0080);
  CheckBox6->setChecked(!(word & 0x0100));
}
