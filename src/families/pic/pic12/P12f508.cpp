/*
 * Builds the window for the flash PIC12F508, 509 and 510 on the 12-bit layer, with the flash
 * switches, an Erase button and a fourth configuration box for IOSCSF. The start loads the 8-pin
 * bitstream and enables that box only when the PIC12F510 row is chosen. BuildConfigWord and
 * ShowConfigWord turn the controls into the word that the layer's Config operation writes, and
 * turn a read word back into the controls.
 */
#include "families/pic/pic12/P12f508.h"

#include <QCheckBox>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("P12F508", TP12f508x)

namespace {
namespace p12f508 {
const std::array<PicDeviceRow, 4> kRows = {{
    {"Exit"},
    {"1: PIC12F508 (.5k)", 20, 17, 24, 1023, 0, 0x00FF0000, 0},
    {"2: PIC12F509 (1k)", 20, 17, 24, 2047, 0, 0x00FF0000, 0},
    {"3: PIC12F510 (1k)", 20, 17, 24, 2047, 0, 0x00FF0000, 0},
}};
}  // namespace p12f508

// This is the index of the PIC12F510 row in kRows. It is compared with SelectedDeviceIndex at each
// start.
constexpr int kPic12f510Row = 3;
}  // namespace

TP12f508x::TP12f508x(QWidget* parent) : TPic12TableFrame(parent) {
  setWindowTitle("P12f508x");
  Texts.notConnected = "No find VELA programmer!";
  NotConnectedText = Texts.notConnected;
  Texts.configNotBlank = "CONFIG not blank!";
  Texts.codeNotBlank = "Not blank!";
  Texts.programStart = "Programming...";
  Texts.programDone = QString::fromUtf8("写结束");
  Texts.verifyError = "Verify error!";
  Texts.readStart = "Read code...";
  Texts.configStart = "Write config...";
  Texts.eraseStart = "";
  Texts.runDone = "Achieved";
  ConfigDoneFormat = "%02x OK";
  // This is the same all-ones 12-bit value that the layer counts as an unprogrammed word. It holds
  // until a read or an options file sets the word.
  ConfigWord = 0xFFF;
  VppLevel = 12000;
  UseFlashSwitches();
  ReadToFile->setText("ReadCode");
  Write->setText("Programe");
  RdConfig->setText("ReadConfig");
  WtConfig->setText("WriteConfig");
  AddEraseButton();
  CancelBtn->hide();
  CheckBox1 = AddConfigBox("Security", false);
  CheckBox2 = AddConfigBox("WTDEN", true);
  CheckBox3 = AddConfigBox("MCLRE", false);
  CheckBox4 = new QCheckBox("8M/4M(IOSCSF)", GroupBox1);
  CheckBox4->setChecked(true);
  ConfigColumn->addWidget(CheckBox4);
  AddOscGroup(QString::fromUtf8("震荡方式配置位"), {"LP", "XT", "IntRC", "ExtRC"});
  RadioGroup2 = AddRadioGroup("Speed", {"1 MS", "2 MS"}, 1);
  AddRunBoxes("Erase", "Blank", "Program", "Verify", nullptr, "Config");
  InitDeviceTable();
  LoadOptionFile();
}

void TP12f508x::InitDeviceTable() { Devices.Fill(p12f508::kRows); }

void TP12f508x::StartSession() {
  if (!AcceptStart()) return;
  Ep3->ResetPinSetup();
  LoadOwnBitstream("pic16dip08.bit");
  ShowTableStart();
  // The box is re-enabled or disabled at every start, so switching to or from the PIC12F510 row
  // updates it.
  CheckBox4->setEnabled(SelectedDeviceIndex == kPic12f510Row);
}

void TP12f508x::AfterBitstreamReload() {
  // Lines2 is set to 4 first. After that the base reload applies VppLevel (12000 here) and a VCC
  // of 5000.
  SetRegister(Reg::Lines2, 4);
  TPic12TableFrame::AfterBitstreamReload();
}

void TP12f508x::ProgramWord(int word) {
  ProgramWordWith(word, [this] {
    Ep3->Pause1ms();
    // Speed "1 MS" (index 0) gives a single 1 ms pause, and any other index gives two.
    if (RadioGroup2->ItemIndex() != 0) Ep3->Pause1ms();
  });
}

// Bits 6 and up stay unprogrammed. "8M/4M(IOSCSF)" is the PIC12F510's; on the
// other parts it is disabled and counts as it stands on the form (ticked).
int TP12f508x::BuildConfigWord() const {
  // For example, IntRC (2) with WTDEN ticked, Security and MCLRE unticked and the IOSCSF box
  // disabled gives 0xFFC0|2|4|8|0x20 = 0xFFEE.
  int w = 0xFFC0 | (RadioGroup1->ItemIndex() & 3);
  if (CheckBox2->isChecked()) w |= 0x04;
  if (!CheckBox1->isChecked()) w |= 0x08;
  if (CheckBox3->isChecked()) w |= 0x10;
  if (!CheckBox4->isEnabled() || CheckBox4->isChecked()) w |= 0x20;
  return w;
}

void TP12f508x::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  CheckBox1->setChecked(!(word & 0x08));
  CheckBox2->setChecked(word & 0x04);
  CheckBox3->setChecked(word & 0x10);
  // Only bits 0 to 5 are shown. BuildConfigWord rebuilds the upper bits as 0xFFC0 whatever was
  // read.
  CheckBox4->setChecked(word & 0x20);
}
