/*
 * Drives the 28- and 40-pin flash rows, which have no data EEPROM, using the 0xF0 command form.
 * StartSession picks the bitstream from the row's VCC pin and selects the row's GND pin.
 * ProgramWord runs the F0 erase-and-program cycle with three 1 ms waits. Erase is a single bulk
 * erase with no mode choice. Run repeats passes through the run opener because AutoRunLoop is set.
 */
#include "families/pic/Pic16f7x.h"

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

TP16f7x1* P16f7x1 = nullptr;

BURNIX_FAMILY_WINDOW("P16F7X", TP16f7x1)

namespace {

// 28- and 40-pin parts; row 6 carries its name only.
const std::array<const char*, 9> kNames = {
    "Exit", "1: PIC16F70 2k", "2: PIC16F71 2k",
    "3: PIC16F72 2k", "4: PIC16F73 4k", "5: PIC16F74 4k",
    "6: PIC16F75 ???", "7: PIC16F76 8k", "8: PIC16F77 8k"};

// ChoosePackage indexes this array: 0 for VCC pin 32, 1 for 26 and 2 for 25.
const char* const kBitstreams[3] = {"pic16dip40.bit", "pic16dip28.bit", "pic16dip18.bit"};

}  // namespace

TP16f7x1::TP16f7x1(QWidget* parent) : TPicTableFrame(parent) {
  P16f7x1 = this;
  setWindowTitle("P16f7x1");
  Form = PicF0Form;
  WaitBeforeStart = true;
  // Reads sixteen words per reply, so Read, Blank and Verify step 32 buffer bytes per pass.
  WordsPerRead = 16;
  // RdConfigClick loads the configuration address with this word.
  ConfigLoadWord = 0xFFFF;
  Texts.notConnected = QString::fromUtf8("连接出错!");
  Texts.configNotBlank = "Config not blank!";
  Texts.codeNotBlank = "Code not blank!";
  Texts.blankDone = "OK!";
  Texts.readStart = "Read code...";
  Texts.programStart = "Programming...";
  Texts.eraseDone = QString::fromUtf8("终止");
  Texts.idQuestion = "Typr Error!\nContinue?";
  Texts.runDone = "Achieved";
  NotConnectedText = Texts.notConnected;
  ProgramEndsVccOff = false;
  ReadMovesViewFromEeprom = false;
  AutoRunLoop = true;
  VppLevel = 12700;

  Write->setText("Programe");
  Label1->setText("USE ID");
  GroupBox2->setTitle("Run item");
  AddEraseButton();
  CheckBox1 = AddConfigBox("Security", false);
  CheckBox2 = AddConfigBox("WTD", true);
  CheckBox3 = AddConfigBox("PWRT3", false);
  CheckBox4 = AddConfigBox("BODEN", true);
  AddOscGroup("OSC mode", {"LP", "XT", "HS", "RC"});
  AddDeviceIdField();
  AddRunBoxes("Erase", "Blank", "Programe", "Verify", nullptr, "Config");
  InitDeviceTable();
  LoadOptionFile();
}

TP16f7x1::~TP16f7x1() {
  if (P16f7x1 == this) P16f7x1 = nullptr;
}

void TP16f7x1::InitDeviceTable() { Devices.Fill(PicDip28And40Rows(kNames, false)); }

void TP16f7x1::StartSession() {
  if (!AcceptStart()) return;
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  ChoosePackage(nullptr, kBitstreams);
  SetMessage("OK ");
  ShowBufferExtent(Row().CodeLast);
  ShowDeviceName();
  Ep3->PinHigh(40);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(VppLevel);
  Ep3->SelectGndPin(Row().GndPin);
  ShowDefaultUserId();
}

void TP16f7x1::ProgramWord(int word) { IcspEraseProgramF0(Form, word, 3); }

void TP16f7x1::EraseClick() {
  Operation op(*this);
  // Erase is not exempt like Config, so it still needs the signature check with the contact test.
  if (!op || !Guard(PicOp::Erase)) return;
  SetMessage(Texts.eraseStart);
  BulkEraseF0();
}

int TP16f7x1::BuildConfigWord() const {
  // Example: XT with the default boxes (WTD on, PWRT3 off, Security off, BODEN on) stays 0x3FFD.
  // Checking Security clears 0x10 and gives 0x3FED.
  int w = 0x3FFC | (RadioGroup1->ItemIndex() & 3);
  PutConfigBits(w, CheckBox2, 0x0004, true);
  PutConfigBits(w, CheckBox3, 0x0008, false);
  PutConfigBits(w, CheckBox1, 0x0010, false);
  PutConfigBits(w, CheckBox4, 0x0040, true);
  return w;
}

void TP16f7x1::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  CheckBox2->setChecked(word & 0x0004);
  CheckBox3->setChecked(!(word & 0x0008));
  CheckBox1->setChecked(!(word & 0x0010));
  CheckBox4->setChecked(word & 0x0040);
}
