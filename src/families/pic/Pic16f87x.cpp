#include "families/pic/Pic16f87x.h"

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

TP16f87x* P16f87x = nullptr;

BURNIX_FAMILY_WINDOW("P16F87X", TP16f87x)

namespace {

// 28-pin: VPP 7, VCC 26, GND 25; 40-pin: VPP 1, VCC 32, GND 31.
#define PIC28 7, 26, 25
#define PIC40 1, 32, 31
#define MASK28 0xFFFFFF80, 0x3
#define MASK40 0xFFFFFFFF, 0xFF
const std::array<PicDeviceRow, 9> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: PIC16F870 2k", PIC28, 0xFFF, 0x3F, MASK28, 0},
    {"2: PIC16F871 2k", PIC40, 0xFFF, 0x3F, MASK40, 0},
    {"3: PIC16F872 2k", PIC28, 0xFFF, 0x3F, MASK28, 0},
    {"4: PIC16F873 4k", PIC28, 0x1FFF, 0x7F, MASK28, 0},
    {"5: PIC16F874 4k", PIC40, 0x1FFF, 0x7F, MASK40, 0},
    {"6: PIC16F875 ???", 0, 0, 0, 0, 0, 0, 0, 0},
    {"7: PIC16F876 8k", PIC28, 0x3FFF, 0xFF, MASK28, 0},
    {"8: PIC16F877 8k", PIC40, 0x3FFF, 0xFF, MASK40, 0},
}};
#undef PIC28
#undef PIC40
#undef MASK28
#undef MASK40

const char* const kLabels[3] = {"封装：DIP40", "封装：DIP28", "封装：DIP18"};
const char* const kBitstreams[3] = {"pic16dip40.bit", "pic16dip28.bit", "pic16dip18.bit"};

}  // namespace

TP16f87x::TP16f87x(QWidget* parent) : TPicFrame(parent) {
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
  RunStyle.autoRun = true;
  RunStyle.successText = Texts.runDone;

  Erase = AddButton("Erase");
  RdData = AddButton("Read Data");
  WrData = AddButton("Write Data");
  CheckBox1 = AddConfigBox("Sec", false);
  CheckBox2 = AddConfigBox("WTD", true);
  CheckBox3 = AddConfigBox("PWRT3", false);
  CheckBox4 = AddConfigBox("BODEN", true);
  CheckBox5 = AddConfigBox("LVP", true);
  CheckBox6 = AddConfigBox("CPD", false);
  CheckBox7 = AddConfigBox("Flash(WRT)", true);
  CheckBox8 = AddConfigBox("DEBUG", false);
  CheckBox8->setEnabled(false);
  RadioGroup1 = AddRadioGroup("Osc Mode", {"LP", "XT", "HS", "RC"}, 1);
  RadioGroup2 = AddRadioGroup("Erasde Mode", {"Code", "Data", "Code+Data", "Code+Data+Config"}, 3);
  AddDeviceIdField();
  CheckBoxErase = AddRunBox("Erase");
  CheckBoxBlank = AddRunBox("Blank");
  CheckBoxWrite = AddRunBox("Program");
  CheckBoxVer = AddRunBox("Verify");
  CheckBoxrWrData = AddRunBox("Write");
  CheckBoxConfig = AddRunBox("Config");
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(RdData, &QPushButton::clicked, this, &TPicFrame::RdDataClick);
  connect(WrData, &QPushButton::clicked, this, &TPicFrame::WrDataClick);
  connect(RadioGroup1, &TRadioGroup::Click, this, &TPicFrame::Radio1Click);
  ReadConFile();
}

TP16f87x::~TP16f87x() {
  if (P16f87x == this) P16f87x = nullptr;
}

void TP16f87x::InitDeviceTable() { Devices.Fill(kRows); }

void TP16f87x::StartSession() {
  InitDeviceTable();
  if (!ProgrammerConnected()) return;
  if (!AcceptSelectedRow()) return;
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  ChoosePackage(kLabels, kBitstreams);
  Ep3->SelectVppPin(0);
  SetMessage("OK ");
  if (FileWin) {
    FileWin->SetLastAddress(0x4300);
    FileWin->ShowBuffer();
  }
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
  const bool flashOptions = ExpectedIdBytes[0] != 0;
  CheckBox5->setEnabled(flashOptions);
  CheckBox6->setEnabled(flashOptions);
  CheckBox7->setEnabled(flashOptions);
  CheckBox8->setEnabled(false);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12700);
  ShowDefaultUserId();
}

void TP16f87x::ProgramWord(int word) {
  IcspLoadWord(Form.LoadProgram, word);
  IcspCommand(Pic14::BeginProgramOnly);
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  IcspCommand(Form.Increment);
}

// Bits of a disabled box keep their erased value (1), except DEBUG, which is
// never enabled: it shows what the chip held and writes it back.
int TP16f87x::BuildConfigWord() const {
  int w = 0x3FFC | (RadioGroup1->ItemIndex() & 3);
  PutConfigBits(w, CheckBox2, 0x0004, true);
  PutConfigBits(w, CheckBox3, 0x0008, false);
  PutConfigBits(w, CheckBox1, 0x3030, false);
  PutConfigBits(w, CheckBox4, 0x0040, true);
  PutConfigBits(w, CheckBox5, 0x0080, true);
  PutConfigBits(w, CheckBox6, 0x0100, false);
  PutConfigBits(w, CheckBox7, 0x0200, true);
  if (CheckBox8->isChecked()) w &= ~0x0800;
  return w;
}

void TP16f87x::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  CheckBox2->setChecked(word & 0x0004);
  CheckBox3->setChecked(!(word & 0x0008));
  CheckBox1->setChecked((word & 0x3030) != 0x3030);
  CheckBox4->setChecked(word & 0x0040);
  CheckBox5->setChecked(word & 0x0080);
  CheckBox6->setChecked(!(word & 0x0100));
  CheckBox7->setChecked(word & 0x0200);
  CheckBox8->setChecked(!(word & 0x0800));
}
