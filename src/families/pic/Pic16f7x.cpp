#include "families/pic/Pic16f7x.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "protocol/CommandBytes.h"

TP16f7x1* P16f7x1 = nullptr;

BURNIX_FAMILY_WINDOW("P16F7X", TP16f7x1)

namespace {

#define PIC28 7, 26, 25
#define PIC40 1, 32, 31
#define MASK28 0xFFFFFF80, 0x3
#define MASK40 0xFFFFFFFF, 0xFF
const std::array<PicDeviceRow, 9> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: PIC16F70 2k", PIC28, 0xFFF, 0, MASK28, 0},
    {"2: PIC16F71 2k", PIC40, 0xFFF, 0, MASK40, 0},
    {"3: PIC16F72 2k", PIC28, 0xFFF, 0, MASK28, 0},
    {"4: PIC16F73 4k", PIC28, 0x1FFF, 0, MASK28, 0},
    {"5: PIC16F74 4k", PIC40, 0x1FFF, 0, MASK40, 0},
    {"6: PIC16F75 ???", 0, 0, 0, 0, 0, 0, 0, 0},
    {"7: PIC16F76 8k", PIC28, 0x3FFF, 0, MASK28, 0},
    {"8: PIC16F77 8k", PIC40, 0x3FFF, 0, MASK40, 0},
}};
#undef PIC28
#undef PIC40
#undef MASK28
#undef MASK40

const char* const kBitstreams[3] = {"pic16dip40.bit", "pic16dip28.bit", "pic16dip18.bit"};

}  // namespace

TP16f7x1::TP16f7x1(QWidget* parent) : TPicFrame(parent) {
  P16f7x1 = this;
  setWindowTitle("P16f7x1");
  Form = PicF0Form;
  WaitBeforeStart = true;
  WordsPerRead = 16;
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
  RunStyle.autoRun = true;
  RunStyle.successText = Texts.runDone;

  Write->setText("Programe");
  Label1->setText("USE ID");
  GroupBox2->setTitle("Run item");
  Erase = AddButton("Erase");
  CheckBox1 = AddConfigBox("Security", false);
  CheckBox2 = AddConfigBox("WTD", true);
  CheckBox3 = AddConfigBox("PWRT3", false);
  CheckBox4 = AddConfigBox("BODEN", true);
  RadioGroup1 = AddRadioGroup("OSC mode", {"LP", "XT", "HS", "RC"}, 1);
  AddDeviceIdField();
  CheckBoxErase = AddRunBox("Erase");
  CheckBoxBlank = AddRunBox("Blank");
  CheckBoxWrite = AddRunBox("Programe");
  CheckBoxVer = AddRunBox("Verify");
  CheckBoxConfig = AddRunBox("Config");
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(RadioGroup1, &TRadioGroup::Click, this, &TPicFrame::Radio1Click);
  ReadConFile();
}

TP16f7x1::~TP16f7x1() {
  if (P16f7x1 == this) P16f7x1 = nullptr;
}

void TP16f7x1::InitDeviceTable() { Devices.Fill(kRows); }

void TP16f7x1::StartSession() {
  InitDeviceTable();
  if (!ProgrammerConnected()) return;
  if (!AcceptSelectedRow()) return;
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  ChoosePackage(nullptr, kBitstreams);
  SetMessage("OK ");
  if (FileWin) {
    FileWin->SetLastAddress(Row().CodeLast);
    FileWin->ShowBuffer();
  }
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
  Ep3->PinHigh(40);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12700);
  Ep3->SelectGndPin(Row().GndPin);
  ShowDefaultUserId();
}

void TP16f7x1::ProgramWord(int word) {
  IcspLoadWord(Form.LoadProgram, word);
  IcspCommand(PicBits::FormF0 | Pic14::BeginEraseProgram);
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  IcspCommand(PicBits::FormF0 | Pic14::EndProgramming);
  IcspCommand(Form.Increment);
}

void TP16f7x1::EraseClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  SetMessage(Texts.eraseStart);
  EnterProgramMode();
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
  EnablePicIcsp();
  if (!Ep3->CheckCurrent()) return;
  IcspCommand(PicBits::FormF0 | Pic14::BulkEraseProgram);
  IcspLoadWord(Form.LoadProgram, 0xFFFF);
  IcspCommand(PicBits::FormF0 | Pic14::BeginEraseProgram);
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  PowerDown();
  SetMessage(Texts.eraseDone);
}

int TP16f7x1::BuildConfigWord() const {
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
