/*
 * Defines the MDT2000 window's device rows and how its option controls map to the 14-bit
 * configuration word and to the option file. TMdtOtpTableFrame does the programming; this class
 * adds the "Osc delay" group and the editable "Speed" box. It overrides ProgramPulse so the pulse
 * length follows Speed, and supplies the four conversions the frame calls: controls to word, word
 * to controls, file bytes to controls and controls to file bytes. Rows wired with VCC on pin 25
 * and rows wired with VCC on pin 8 and GND on pin 10 differ in every pin and in the contact mask.
 */
#include "families/othermcu/mdt/Mdt2000.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "devicelist/RadioGroup.h"
#include "families/kit/OptionFile.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("MDT2000", TMdt20xx)

namespace {
// name, VPP, VCC, GND, strobe, half, read, clock, last address, contact mask
const std::array<MdtOtpRow, 6> kRows = {{
    {"Exit"},
    {"1: MDT2005   (512x14)", 15, 25, 16, 28, 29, 12, 27, 0x3FF, 0x1FFFF800, 0},
    {"2: MDT2010   (1Kx14)", 15, 25, 16, 28, 29, 12, 27, 0x7FF, 0x1FFFF800, 0},
    {"3: MDT2015   (512x14)", 34, 8, 10, 12, 13, 14, 33, 0x3FF, 0xFFFFFAC0, 3},
    {"4: MDT2020   (2Kx14)", 34, 8, 10, 12, 13, 14, 33, 0xFFF, 0xFFFFFAC0, 3},
    {"5: MDT2030   (2Kx14)", 15, 25, 16, 28, 29, 12, 27, 0xFFF, 0x1FFFF800, 0},
}};

// "150  uS", "20   mS", "40   mS", "80   mS".
constexpr int kDelayValues[] = {10, 9, 6, 5};

// Sec, WTD, WTD again, "OSC Mode", "Osc delay", the ID text.
const optfile::CharacterForm kMdtFile({{optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Choice},
                                       {optfile::CharacterField::Choice},
                                       {optfile::CharacterField::Text, 4}});
}  // namespace

TMdt20xx::TMdt20xx(QWidget* parent) : TMdtOtpTableFrame<6>(parent) {
  setWindowTitle("MDT2005-2020");
  RadioGroup2 = new TRadioGroup("Osc delay", 4, this);
  const char* delays[] = {"150  uS", "20   mS", "40   mS", "80   mS"};
  for (int i = 0; i < 4; ++i) RadioGroup2->SetItem(i, delays[i]);
  RadioGroup2->SetItemIndex(0);
  // A change of delay recomputes the shown configuration word, as clicks on the option boxes do.
  connect(RadioGroup2, &TRadioGroup::Click, this, &TMdtOtpFrame::Radio1Click);
  Speed = new QComboBox(this);
  Speed->setEditable(true);
  Speed->addItems({"4mS", "6mS", "8mS"});
  Speed->setEditText("4mS");
  Grid->addWidget(RadioGroup2, 0, 2);
  auto* speed = new QWidget(this);
  auto* row = new QHBoxLayout(speed);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel("Speed", speed));
  row->addWidget(Speed);
  row->addWidget(new QLabel("ID: ", speed));
  Grid->addWidget(speed, 1, 2);
  InitDeviceTable();
  LoadOptionFile();
}

void TMdt20xx::InitDeviceTable() { Devices.Fill(kRows); }

void TMdt20xx::ProgramPulse() {
  const QString speed = Speed->currentText();
  // Any other text, including text typed into the editable box, gives 4 pauses of 1 ms.
  const int ms = speed == "6mS" ? 6 : speed == "8mS" ? 8 : 4;
  for (int k = 0; k < ms; ++k) UsbPut1(Cmd::Pause1ms);
}

int TMdt20xx::ConfigFromControls() const {
  const int osc = RadioGroup1->ItemIndex();
  const int delay = RadioGroup2->ItemIndex();
  // Each two-bit field holds 2 or 1. For example, no oscillator item, delay "150 uS", WTD ticked,
  // PED unticked and Sec unticked give 0xF + 0xA0 + 0x200 + 0x400 + 0x2000 = 0x26AF.
  int word = osc >= 0 && osc < 4 ? kMdtOscValues[osc] : 15;
  word += (delay >= 0 && delay < 4 ? kDelayValues[delay] : 15) << 4;
  word += (CheckBox2->isChecked() ? 2 : 1) << 8;
  word += (CheckBox3->isChecked() ? 2 : 1) << 10;
  word += (CheckBox1->isChecked() ? 1 : 2) << 12;
  return word;
}

void TMdt20xx::ShowConfigControls(int word) {
  // A nibble found in neither table gives MdtItemOf's -1, so the group is left with no item.
  RadioGroup1->SetItemIndex(-1);
  RadioGroup2->SetItemIndex(-1);
  RadioGroup1->SetItemIndex(MdtItemOf(kMdtOscValues, 4, word & 0xF));
  RadioGroup2->SetItemIndex(MdtItemOf(kDelayValues, 4, (word >> 4) & 0xF));
  // A box is ticked only for its exact two-bit pattern, so 0 or 3 in a field shows it unticked.
  CheckBox2->setChecked(((word >> 8) & 3) == 2);
  CheckBox3->setChecked(((word >> 10) & 3) == 2);
  CheckBox1->setChecked(((word >> 12) & 3) == 1);
}

void TMdt20xx::OptionsFromFile(const std::string& bytes) {
  // Only the fields present in the bytes are applied. The second WTD field and the ID text are not
  // read back, and PED has no field at all.
  const auto v = kMdtFile.Decode(bytes);
  if (v[0]) CheckBox1->setChecked(*v[0] != 0);
  if (v[1]) CheckBox2->setChecked(*v[1] != 0);
  if (v[3]) RadioGroup1->SetItemIndex(*v[3] >= 0 && *v[3] < 4 ? *v[3] : -1);
  if (v[4]) RadioGroup2->SetItemIndex(*v[4] >= 0 && *v[4] < 4 ? *v[4] : -1);
}

std::string TMdt20xx::OptionsToFile() const {
  const int wtd = CheckBox2->isChecked() ? 1 : 0;
  // WTD fills both of its fields, and only the first four characters of the ID text are written.
  return kMdtFile.Encode({CheckBox1->isChecked() ? 1 : 0, wtd, wtd, RadioGroup1->ItemIndex(), RadioGroup2->ItemIndex()},
                         {Edit1->text().left(4).toStdString()});
}
