/*
 * Drives the PIC16F87x 28- and 40-pin flash rows with data EEPROM through the shared frame, using
 * the 0xF0 command form. StartSession picks the label and bitstream from the row's VCC pin. It
 * enables the LVP, CPD and WRT boxes only when the expected first ID byte is not 0. ProgramWord
 * uses the program-only cycle with three 1 ms waits. Erase goes through EraseByMode with the
 * frame's setup-pair commands.
 */
#include "families/pic/Pic16f87x.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/pic/Pic14Words.h"
#include "link/Ep3.h"
#include "protocol/CommandBytes.h"

TP16f87x* P16f87x = nullptr;

BURNIX_FAMILY_WINDOW("P16F87X", TP16f87x)

namespace {

namespace pic16f87x {
// 28- and 40-pin parts; row 6 carries its name only.
const std::array<const char*, 9> kNames = {
    "Exit", "1: PIC16F870 2k", "2: PIC16F871 2k",
    "3: PIC16F872 2k", "4: PIC16F873 4k", "5: PIC16F874 4k",
    "6: PIC16F875 ???", "7: PIC16F876 8k", "8: PIC16F877 8k"};
}  // namespace pic16f87x

// ChoosePackage indexes these package labels the same way as pic16f87x::kBitstreams.
const char* const kLabels[3] = {"封装：DIP40", "封装：DIP28", "封装：DIP18"};

namespace pic16f87x {
const char* const kBitstreams[3] = {"pic16dip40.bit", "pic16dip28.bit", "pic16dip18.bit"};
}  // namespace pic16f87x

}  // namespace

TP16f87x::TP16f87x(QWidget* parent) : TPicTableFrame(parent) {
  P16f87x = this;
  setWindowTitle("P16f87x");
  Form = PicF0Form;
  WaitBeforeStart = true;
  Texts.notConnected = QString::fromUtf8("连接出错!");
  Texts.configNotBlank = "Config not blank";
  Texts.codeNotBlank = "Code not blank!";
  Texts.programStart = "Programming...";
  Texts.configStart = "Confing...";
  Texts.eeReadStart = "Raed data...";
  Texts.eeWriteStart = "Write data...";
  Texts.eeWriteError = "Error!";
  Texts.eeWriteDone = "OK!";
  Texts.idQuestion = "Typr Error!\nContinue?";
  NotConnectedText = Texts.notConnected;
  ConfigTextBeforeGuard = true;
  VerifySupplyCheck = false;
  EraseEndsVccOff = true;
  AutoRunLoop = true;
  VppLevel = 12700;

  AddEraseButton();
  AddDataButtons("Read Data", "Write Data");
  AddFlashConfigBoxes();
  CheckBox7 = AddConfigBox("Flash(WRT)", true);
  CheckBox8 = AddConfigBox("DEBUG", false);
  CheckBox8->setEnabled(false);
  AddOscGroup("Osc Mode", {"LP", "XT", "HS", "RC"});
  AddEraseModes("Erasde Mode");
  AddDeviceIdField();
  AddRunBoxes("Erase", "Blank", "Program", "Verify", "Write", "Config");
  InitDeviceTable();
  LoadOptionFile();
}

TP16f87x::~TP16f87x() {
  if (P16f87x == this) P16f87x = nullptr;
}

// The EEPROM sizes come from the table builder: 64 bytes on the 2k rows, 128 on the 4k rows and
// 256 on the 8k rows.
void TP16f87x::InitDeviceTable() { Devices.Fill(PicDip28And40Rows(pic16f87x::kNames, true)); }

void TP16f87x::StartSession() {
  if (!AcceptStart()) return;
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  ChoosePackage(kLabels, pic16f87x::kBitstreams);
  Ep3->SelectVppPin(0);
  SetMessage("OK ");
  // Uses a fixed extent that reaches the EEPROM image at 0x4200.
  ShowBufferExtent(0x4300);
  ShowDeviceName();
  const bool flashOptions = ExpectedIdBytes[0] != 0;
  CheckBox5->setEnabled(flashOptions);
  CheckBox6->setEnabled(flashOptions);
  CheckBox7->setEnabled(flashOptions);
  // DEBUG stays greyed even for parts that take the flash options.
  CheckBox8->setEnabled(false);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(VppLevel);
  ShowDefaultUserId();
}

void TP16f87x::ProgramWord(int word) { IcspProgramOnly(Form, word, 3); }

// Bits of a disabled box keep their erased value (1), except DEBUG, which is
// never enabled: it shows what the chip held and writes it back.
int TP16f87x::BuildConfigWord() const {
  // Example: HS (2) with the default boxes gives 0x3FFE. Checking Sec clears 0x3030 and gives
  // 0x0FCE.
  int w = 0x3FFC | (RadioGroup1->ItemIndex() & 3);
  PutConfigBits(w, CheckBox2, 0x0004, true);
  PutConfigBits(w, CheckBox3, 0x0008, false);
  PutConfigBits(w, CheckBox1, 0x3030, false);
  PutConfigBits(w, CheckBox4, 0x0040, true);
  PutConfigBits(w, CheckBox5, 0x0080, true);
  PutConfigBits(w, CheckBox6, 0x0100, false);
  PutConfigBits(w, CheckBox7, 0x0200, true);
  // DEBUG clears bit 11 only when it is checked. When unchecked, the bit keeps the 1 it has from
  // 0x3FFC.
  if (CheckBox8->isChecked()) w &= ~0x0800;
  return w;
}

void TP16f87x::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  CheckBox2->setChecked(word & 0x0004);
  CheckBox3->setChecked(!(word & 0x0008));
  // Sec shows checked if any of its four bits is clear.
  CheckBox1->setChecked((word & 0x3030) != 0x3030);
  CheckBox4->setChecked(word & 0x0040);
  CheckBox5->setChecked(word & 0x0080);
  CheckBox6->setChecked(!(word & 0x0100));
  CheckBox7->setChecked(word & 0x0200);
  CheckBox8->setChecked(!(word & 0x0800));
}
