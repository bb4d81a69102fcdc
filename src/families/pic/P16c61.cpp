/*
 * Drives one-time-programmable 14-bit PIC parts from a 17-row table whose VPP, VCC and GND pins
 * come from the PIC40, PIC28 and PIC18 macros. StartSession takes the package from the selected
 * row's VCC pin, which fixes the contact mask and the bitstream, then sets VPP and VCC. Program
 * writes each word through ProgramWord, whose pulse length follows the Speed group. Before each
 * Run pass, RunPrelude checks the socket and stamps a serial value into the buffer through
 * SNClick.
 */
#include "families/pic/P16c61.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdlib>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/kit/SoftSerial.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "protocol/CommandBytes.h"

TP16c6x* P16c6x = nullptr;

BURNIX_FAMILY_WINDOW("P16C61", TP16c6x)

#define PIC40 1, 32, 31
#define PIC28 7, 26, 25
#define PIC18 15, 25, 16
const std::array<PicDeviceRow, 17> P16c6xRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: PIC16C64  (2k)", PIC40, 0xFFF, 0, 0, 0, 0},
    {"2: PIC16C64A (2K)", PIC40, 0xFFF, 0, 0, 0, 0},
    {"3: PIC16C65  (4K)", PIC40, 0x1FFF, 0, 0, 0, 0},
    {"4: PIC16C65A (4K)", PIC40, 0x1FFF, 0, 0, 0, 0},
    {"5: PIC16C74  (4K)", PIC40, 0x1FFF, 0, 0, 0, 0},
    {"6: PIC16C74A (4K)", PIC40, 0x1FFF, 0, 0, 0, 0},
    {"7: PIC16C71 (1K)", PIC18, 0x7FF, 0, 0, 0, 0},
    {"8: PIC16C61 (1K)", PIC18, 0x7FF, 0, 0, 0, 0},
    {"9: PIC16C620 (512)", PIC18, 0x3FF, 0, 0, 0, 0},
    {"10: PIC16C621 (1K)", PIC18, 0x7FF, 0, 0, 0, 0},
    {"11:PIC16C622 (2K)", PIC18, 0xFFF, 0, 0, 0, 0},
    {"12:PIC16C62 (2K)", PIC28, 0xFFF, 0, 0, 0, 0},
    {"13:PIC16C73 (4K)", PIC28, 0x1FFF, 0, 0, 0, 0},
    {"14:PIC16C72 (2K)", PIC28, 0xFFF, 0, 0, 0, 0},
    {"15:PIC16C76 (8K)", PIC28, 0x3FFF, 0, 0, 0, 0},
    {"16: PIC16C77 (8K)", PIC40, 0x3FFF, 0, 0, 0, 0},
}};
#undef PIC40
#undef PIC28
#undef PIC18

namespace {


// One entry per package, matched on the row's VCC pin (32, 26 or 25). The rows' own masks are
// zero, so this mask goes into FixedContactMask, which ContactMask prefers.
struct PackageSetting {
  int vccPin;
  const char* label;
  // One bit per socket pin, with bit 0 for pin 1: the DIP18 value 0x1FFFF800 holds bits 11 to 28,
  // which are pins 12 to 29.
  std::uint64_t mask;
  const char* bitstream;
};
const PackageSetting kPackages[] = {
    {32, "PKG:DIP40", 0xFF'FFFFFFFFull, "pic16dip40c.bit"},
    {26, "PKG:DIP28", 0x3'FFFFFF80ull, "pic16dip28c.bit"},
    {25, "PKG:DIP18", 0x1FFFF800ull, "pic16dip18c.bit"},
};

}  // namespace

TP16c6x::TP16c6x(QWidget* parent) : TPicTableFrame(parent) {
  P16c6x = this;
  setWindowTitle("P16c6x");
  Random = [] { return std::rand(); };
  Texts.notConnected = "No find VELA programmer!";
  Texts.configStart = QString::fromUtf8("烧配置位...");
  NotConnectedText = Texts.notConnected;
  ProgramChecksBufferWindow = true;
  ProgramSupplyCheck = false;
  ProgramVppOffFirst = false;
  ProgramFlushMask = 0xFF;
  VerifySupplyCheck = false;
  ReadMovesViewFromEeprom = false;
  AutoRunLoop = false;
  VppLevel = 12000;

  SN = AddButton("SN");
  SN->hide();
  CheckBox1 = AddConfigBox("Sec", false);
  CheckBox2 = AddConfigBox("WTD", true);
  CheckBox3 = AddConfigBox("PWRTE", false);
  CheckBox4 = AddConfigBox("BODEN", true);
  AddOscGroup("Osc mode", {"LP", "XT", "HS", "RC"});
  RadioGroup2 = AddRadioGroup("Speed", {"High", "Stand", "Slow"}, 0);
  AddVerifyVolt({"Verify4.5V", "Verify3.3V", "Verify2.5V"}, "Verify4.5V");
  Package->setText(QString::fromUtf8("注意：窗口片不可加密!!!"));
  AddRunBoxes(nullptr, "Blank", "Program", "Verify", nullptr, "Config");
  connect(SN, &QPushButton::clicked, this, &TP16c6x::SNClick);
  InitDeviceTable();
  LoadOptionFile();
}

TP16c6x::~TP16c6x() {
  if (P16c6x == this) P16c6x = nullptr;
}

void TP16c6x::InitDeviceTable() { Devices.Fill(P16c6xRows); }

void TP16c6x::StartSession() {
  if (!AcceptStart()) return;
  Ep3->ResetPinSetup();
  // No break is needed because the three VCC pins differ, so at most one entry matches. A row
  // whose VCC pin is none of them leaves the label, the masks and the bitstream as they were.
  for (const PackageSetting& p : kPackages) {
    if (p.vccPin != Row().VccPin) continue;
    Package->setText(p.label);
    packageMask_ = p.mask;
    FixedContactMask = p.mask;
    LoadOwnBitstream(p.bitstream);
  }
  Ep3->SetVpp(VppLevel);
  Ep3->Pause100ms();
  Ep3->SetVcc(5000);
  SetMessage("OK ");
  OpenBuffer();
  show();
  // CodeLast is the last byte offset of the code image, at two bytes per word: a 2k part has
  // 0x1000 bytes, so its CodeLast is 0xFFF.
  ShowBufferExtent(Row().CodeLast);
  show();
  ShowDeviceName();
  // BODEN is greyed when the expected first ID byte is 1, and BuildConfigWord then always sets bit
  // 6.
  CheckBox4->setEnabled(ExpectedIdBytes[0] != 1);
  ShowDefaultUserId();
}

void TP16c6x::ProgramWord(int word) {
  IcspLoadWord(Pic14::LoadProgram, word);
  IcspCommand(Pic14::BeginEraseProgram);
  // Gives one 100 us pause more than the Speed index: High gives 1, Stand gives 2 and Slow gives
  // 3.
  for (int k = 0; k <= RadioGroup2->ItemIndex(); ++k) Ep3->Pause100us();
  IcspCommand(Pic14::EndProgramming);
  IcspCommand(Pic14::Increment);
}

// Runs before a Run pass. Without contact the pass stops; otherwise the serial value is stamped
// and OpAbort is cleared.
bool TP16c6x::RunPrelude() {
  if (!CheckSocket()) return false;
  SNClick();
  OpAbort = 0;
  return true;
}

void TP16c6x::SNClick() {
  // A value of 0 or less stamps nothing, but the buffer view is still refreshed.
  const long a = TTypeDlg::DevParam("add=");
  // All four bytes land inside the buffer, or none does.
  if (a > 0) StampSoftSerial(a, Random);
  if (FileWin) FileWin->ShowBuffer();
  show();
}

// A disabled "BODEN" (the parts without brown-out reset) leaves bit 6
// unprogrammed: on those parts it is a protection bit, and an OTP bit once
// cleared stays cleared.
int TP16c6x::BuildConfigWord() const {
  // Example: XT (1), WTD on, PWRTE off, Sec off and BODEN on give 1 | 0x04 | 0x08 | 0x3FB0 | 0x40
  // = 0x3FFD. Checking Sec drops the 0x3FB0 and gives 0x004D. Sec's 0x3FB0 covers bits 4, 5 and 7
  // to 13, which leaves bit 6 to BODEN.
  int w = RadioGroup1->ItemIndex() & 3;
  if (CheckBox2->isChecked()) w |= 0x04;
  if (!CheckBox3->isChecked()) w |= 0x08;
  if (!CheckBox1->isChecked()) w |= 0x3FB0;
  if (CheckBox4->isEnabled() ? CheckBox4->isChecked() : true) w |= 0x40;
  return w;
}

void TP16c6x::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  CheckBox2->setChecked(word & 0x04);
  CheckBox3->setChecked(!(word & 0x08));
  // Only bits 4 and 5 are read back for Sec: it shows checked unless both are set.
  CheckBox1->setChecked((word & 0x30) != 0x30);
  CheckBox4->setChecked(word & 0x40);
}
