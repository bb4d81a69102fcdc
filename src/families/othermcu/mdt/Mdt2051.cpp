/*
 * Sets up the MDT2051 window: one device row, "PRD" and "PUT" boxes beside the shared option
 * boxes, and this model's texts and Run behaviour. Its overrides give the frame a VPP step without
 * a clock burst. They also map between the controls, the 14-bit configuration word and an option
 * file that holds Sec, WTD, the oscillator item and the ID text.
 */
#include "families/othermcu/mdt/Mdt2051.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>

#include "devicelist/RadioGroup.h"
#include "families/kit/OptionFile.h"
#include "link/Ep3.h"

BURNIX_FAMILY_WINDOW("MDT2051", TMdt2051x)

namespace {
namespace mdt2051 {
// Row 0 only names the exit entry; the one device row uses the same pins as the MDT2000's rows
// wired with VCC on pin 25.
const std::array<MdtOtpRow, 2> kRows = {{
    {"Exit"},
    {"1: MDT2051   (1Kx14)", 15, 25, 16, 28, 29, 12, 27, 0x7FF, 0x1FFFF800, 0},
}};

// Sec, WTD, WTD again, "OSC Mode", the ID text.
const optfile::CharacterForm kMdtFile({{optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Choice},
                                       {optfile::CharacterField::Text, 4}});
}  // namespace mdt2051
}  // namespace

TMdt2051x::TMdt2051x(QWidget* parent) : TMdtOtpTableFrame<2>(parent) {
  setWindowTitle("MDT2051");
  GroupBox1->setTitle("Config");
  CheckBox4 = AddOptionBox("PRD");
  CheckBox5 = AddOptionBox("PUT");
  // Both new boxes recompute the configuration word when clicked, like the shared boxes.
  for (QCheckBox* b : {CheckBox4, CheckBox5}) connect(b, &QCheckBox::clicked, this, &TMdtOtpFrame::Radio1Click);
  CheckBoxVer->setChecked(true);
  Texts.programStart = "Programming...";
  Texts.configStart = "Config";
  Texts.objToBinDone = "OK";
  // Run then makes one pass with no chip-swap wait, whatever the row's GND pin.
  AutoRunBy28PinRows = false;
  InitDeviceTable();
  LoadOptionFile();
}

void TMdt2051x::InitDeviceTable() { Devices.Fill(mdt2051::kRows); }

// The MDT2051 takes no clock burst when VPP comes on.
void TMdt2051x::ApplyVpp() { Ep3->SelectVppPin(Row().VppPin); }

// "PUT" is also ORed into bits 11-10 over "PED", as the maker's word has it.
int TMdt2051x::ConfigFromControls() const {
  const int osc = RadioGroup1->ItemIndex();
  const int put = CheckBox5->isChecked() ? 1 : 2;
  int word = osc >= 0 && osc < 4 ? kMdtOscValues[osc] : 15;
  word |= (CheckBox4->isChecked() ? 1 : 2) << 4;
  // Fields are ORed, so PUT and PED share bits 11-10. PUT unticked (2) with PED unticked (1) gives
  // 3 there, which ShowConfigControls reads as PED unticked. PRD and PUT ticked, WTD ticked, PED
  // and Sec unticked and no oscillator item give 0x265F.
  word |= put << 6 | put << 10;
  word |= (CheckBox2->isChecked() ? 2 : 1) << 8;
  word |= (CheckBox3->isChecked() ? 2 : 1) << 10;
  word |= (CheckBox1->isChecked() ? 1 : 2) << 12;
  return word;
}

void TMdt2051x::ShowConfigControls(int word) {
  RadioGroup1->SetItemIndex(-1);
  RadioGroup1->SetItemIndex(MdtItemOf(kMdtOscValues, 4, word & 0xF));
  CheckBox4->setChecked(((word >> 4) & 3) == 1);
  CheckBox5->setChecked(((word >> 6) & 3) == 1);
  CheckBox2->setChecked(((word >> 8) & 3) == 2);
  CheckBox3->setChecked(((word >> 10) & 3) == 2);
  CheckBox1->setChecked(((word >> 12) & 3) == 1);
}

void TMdt2051x::OptionsFromFile(const std::string& bytes) {
  // PRD, PUT and PED have no fields in the file; only Sec, WTD and the oscillator item come back.
  const auto v = mdt2051::kMdtFile.Decode(bytes);
  if (v[0]) CheckBox1->setChecked(*v[0] != 0);
  if (v[1]) CheckBox2->setChecked(*v[1] != 0);
  if (v[3]) RadioGroup1->SetItemIndex(*v[3] >= 0 && *v[3] < 4 ? *v[3] : -1);
}

std::string TMdt2051x::OptionsToFile() const {
  const int wtd = CheckBox2->isChecked() ? 1 : 0;
  return mdt2051::kMdtFile.Encode({CheckBox1->isChecked() ? 1 : 0, wtd, wtd, RadioGroup1->ItemIndex()},
                                  {Edit1->text().left(4).toStdString()});
}
