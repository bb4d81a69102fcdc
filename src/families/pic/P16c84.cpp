/*
 * Drives 18-pin 14-bit PIC parts with data EEPROM through the shared frame, using the plain
 * command form. StartSession loads the 18-pin bitstream, sets the socket pins and raises VCC and
 * VPP. Guard decides per operation whether contact, signature or both are checked. Erase goes
 * through EraseByMode. Its program and data steps use bulk-erase commands on rows marked 'A' and
 * the frame's setup-pair erase on the other rows.
 */
#include "families/pic/P16c84.h"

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

TP16c8x* P16c8x = nullptr;

BURNIX_FAMILY_WINDOW("P16C84", TP16c8x)

namespace {

// Serves both as every row's MaskLo and as FixedContactMask, which ContactMask prefers.
constexpr std::uint32_t kMask = 0x1FFFF800;  // socket pins 12 to 29

// 18-pin parts: VPP 15, VCC 25, GND 16.
const std::array<PicDeviceRow, 8> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: PIC16C83 (.5k)", 15, 25, 16, 0x3FF, 0x3F, kMask, 0, 0},
    {"2: PIC16C/F84 (1k)", 15, 25, 16, 0x7FF, 0x3F, kMask, 0, 0},
    {"3: PIC16C/F86 (2k)", 15, 25, 16, 0xFFF, 0x3F, kMask, 0, 0},
    {"4: PIC16F83 (.5k)", 15, 25, 16, 0x3FF, 0x3F, kMask, 0, 0},
    {"5: PIC16F84 (1k)", 15, 25, 16, 0x7FF, 0x3F, kMask, 0, 0},
    {"7: PIC16F84A (1k)", 15, 25, 16, 0x7FF, 0x3F, kMask, 0, 'A'},
    // 64 bytes of data EEPROM like its neighbours.
    {"6: PIC16F86A(2k)", 15, 25, 16, 0xFFF, 0x3F, kMask, 0, 'A'},
}};

}  // namespace

TP16c8x::TP16c8x(QWidget* parent) : TPicTableFrame(parent) {
  P16c8x = this;
  setWindowTitle("P16c8x");
  Texts.notConnected = "Error!!!";
  Texts.blankDone = "OK!";
  Texts.programDone = QString::fromUtf8("终止");
  Texts.configStart = QString::fromUtf8("烧配置位...");
  Texts.configDone = "OK";
  NotConnectedText = Texts.notConnected;
  ProgramChecksBufferWindow = true;
  ProgramEndsVccOff = false;
  EraseSupplyChecks = false;
  EeWriteChecksBufferWindow = true;
  FixedContactMask = kMask;
  AutoRunLoop = false;
  VppLevel = 12500;

  AddEraseButton();
  AddDataButtons("Read", "Write");
  CheckBox1 = AddConfigBox("Sec", false);
  CheckBox2 = AddConfigBox("WTD", true);
  CheckBox3 = AddConfigBox("PWRT3", false);
  AddOscGroup("Osc mode", {"LP", "XT", "HS", "RC"});
  Speed = AddRadioGroup("Speed", {"10mS", "20mS"}, 0);
  AddEraseModes("Erase mode", "Code+Data+config");
  AddVerifyVolt({"Verify5.0V", "Verify3.3V", "Verify2.5V"}, "Verify5.0V");
  AddDeviceIdField();
  AddRunBoxes("Erase", "Blank", "Program", "Verify", "Write", "Config");
  InitDeviceTable();
  LoadOptionFile();
}

TP16c8x::~TP16c8x() {
  if (P16c8x == this) P16c8x = nullptr;
}

void TP16c8x::InitDeviceTable() { Devices.Fill(kRows); }

void TP16c8x::StartSession() {
  if (!AcceptStart()) return;
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  LoadOwnBitstream("pic16dip18.bit");
  SetMessage("OK ");
  // Uses a fixed extent instead of CodeLast, so the view reaches the EEPROM image that the frame
  // keeps at 0x4200.
  ShowBufferExtent(0x4300);
  show();
  // Every row here has VCC pin 25, so the label is always DIP18.
  const int vcc = Row().VccPin;
  if (vcc == 32) Package->setText("PKG:DIP40");
  if (vcc == 26) Package->setText("PKG:DIP28");
  if (vcc == 25) Package->setText("PKG:DIP18");
  ShowDeviceName();
  for (int p = 1; p <= 40; ++p)
    if (p != 20) Ep3->SetPinControl(p, 1);
  Ep3->PinHigh(40);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(VppLevel);
  ShowDefaultUserId();
}

bool TP16c8x::Guard(PicOp op) {
  switch (op) {
    case PicOp::Config:
    // Config and EEPROM read need contact only. EEPROM write checks the signature but skips the
    // contact test, and every other operation needs both.
    case PicOp::ReadData: return ContactCheck();
    case PicOp::WriteData: return CheckSignature(false) != 0;
    default: return ContactCheck() && CheckSignature(false) != 0;
  }
}

void TP16c8x::ProgramWord(int word) {
  IcspLoadWord(Pic14::LoadProgram, word);
  IcspCommand(Pic14::BeginEraseProgram);
  // Gives one 10 ms pause per step up to the Speed index: "10mS" gives one and "20mS" gives two.
  // Unlike the one-time-programmable window, no EndProgramming command follows.
  for (int k = 0; k <= Speed->ItemIndex(); ++k) Ep3->Pause10ms();
  IcspCommand(Pic14::Increment);
}

// Example: XT (1), WTD on, PWRT3 off and Sec off give 1 | 0x04 | 0x10 = 0x15. Bits above 4 stay 0.
int TP16c8x::BuildConfigWord() const {
  int w = RadioGroup1->ItemIndex() & 3;
  if (CheckBox2->isChecked()) w |= 0x04;
  if (CheckBox3->isChecked()) w |= 0x08;
  if (!CheckBox1->isChecked()) w |= 0x10;
  return w;
}

void TP16c8x::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  CheckBox2->setChecked(word & 0x04);
  CheckBox3->setChecked(word & 0x08);
  CheckBox1->setChecked(!(word & 0x10));
}

// The 'A' parts take the bulk-erase commands; the set-up pair erases them
// only at the configuration word.
bool TP16c8x::EraseProgram() {
  if (Row().Variant != 'A') return TPicFrame::EraseProgram();
  // PowerUp without a supply check always succeeds, so this path always returns true.
  PowerUp(false);
  IcspLoadWord(Pic14::LoadProgram, 0xFFFF);
  IcspCommand(Pic14::BulkEraseProgram);
  IcspCommand(Pic14::BeginEraseProgram);
  Ep3->Pause10ms();
  PowerDown();
  return true;
}

bool TP16c8x::EraseData() {
  if (Row().Variant != 'A') return TPicFrame::EraseData();
  PowerUp(false);
  IcspLoadWord(Pic14::LoadData, 0xFFFF);
  IcspCommand(Pic14::BulkEraseData);
  IcspCommand(Pic14::BeginEraseProgram);
  Ep3->Pause10ms();
  // Like the frame's EraseData, this drops VPP only and leaves VCC on for the next step or for
  // EraseByMode's end.
  Ep3->SelectVppPin(0);
  return true;
}
