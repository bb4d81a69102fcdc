/*
 * Registers the window for the MDT10P53 in its 8-pin wiring on TMdtIspFrame: one device row after
 * "Exit", two option layouts, and captions set over the frame's defaults. The constructor also
 * sets the frame's result texts, ZeroWaitsPerCommand and EightPinEntry. OptionBits and
 * ShowOptionBits pack the check boxes into the option word and unpack it, with a different layout
 * from the 10P7X window; PlacementOf gives a placement only for row 1.
 */
#include "families/othermcu/mdt/MdtIsp8pin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include "devicelist/RadioGroup.h"

BURNIX_FAMILY_WINDOW("MDT10P8PIN", TMdtIsp8pin1)

namespace {
namespace mdtisp8pin {
const std::vector<MdtIspRow> kRows = {
    {"Exit", 0, 0, 0, 0, 0, 0, "mdt10p73.bit"},
    {"1: 10P53 1024x14", 20, 17, 24, 0x7FF, 0x00FF0000, 0, "mdt10p8pin.bit"},
};

const std::vector<MdtBoxLayout> kLayouts = {
    {false, {"-", "OST(20ms/80ms)", "WDT", "-", "Security"}},
    {true, {"-", "OST(20ms/80ms)", "WDT", "-", "Security"}},
};
}  // namespace mdtisp8pin
}  // namespace

// The oscillator group gets four choices here, against five in the 10P7X window.
TMdtIsp8pin1::TMdtIsp8pin1(QWidget* parent)
    : TMdtIspFrame(QString::fromUtf8("震荡方式配置(OSC)"),
                   {QString::fromUtf8("低频晶震  LF"), QString::fromUtf8("普通晶震  XT"),
                    QString::fromUtf8("高频晶震  HF"), QString::fromUtf8("阻容震荡  RC")},
                   3, parent) {
  setWindowTitle("MiconISP8Pin");
  GroupBox1->setTitle(QString::fromUtf8("配置(Option)"));
  const char* boxes[] = {"电源范围控制(PRD)", "振荡延迟(PUT)", "看门狗(WDT)", "电源边沿检测(PED)", "加密位(Sec)"};
  QCheckBox* all[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
  for (int i = 0; i < 5; ++i) all[i]->setText(QString::fromUtf8(boxes[i]));
  Edit7->setText(QString::fromUtf8("型号"));
  Texts.optionShown = "Config = %04x";
  Texts.notBlank = "Not blank chip!";
  Texts.runDone = QString::fromUtf8("正常结束");
  ZeroWaitsPerCommand = 2;
  EightPinEntry = true;
}

std::vector<MdtIspRow> TMdtIsp8pin1::Rows() const { return mdtisp8pin::kRows; }
std::vector<MdtBoxLayout> TMdtIsp8pin1::Layouts() const { return mdtisp8pin::kLayouts; }

// CheckBox1 takes no part; the "OST" field shares bit 8 with the "WDT" field
// and goes a second time into bits 12-9, as the maker's words have it.
int TMdtIsp8pin1::OptionBits() const {
  // With every used box checked: 0x180 | 0x1800 | 0x200 | 0x800 = 0x1B80. With none checked: 0x120
  // | 0x1200 | 0x100 | 0x400 | 0x3000 = 0x3720.
  const int ost = On(CheckBox2) ? 0xC : 9;
  int w = ost << 5 | ost << 9;
  w |= (On(CheckBox3) ? 2 : 1) << 8;
  w |= (On(CheckBox4) ? 2 : 1) << 10;
  w |= (On(CheckBox5) ? 0 : 3) << 12;
  return w;
}

void TMdtIsp8pin1::ShowOptionBits(int w) {
  // CheckBox1 and CheckBox4 are left as they were. OST counts as checked only when bits 8-5 hold
  // 0xC.
  CheckBox2->setChecked(((w >> 5) & 0xF) == 0xC);
  CheckBox3->setChecked(((w >> 8) & 3) == 2);
  CheckBox5->setChecked(((w >> 13) & 1) == 0);
}

TMdtIspFrame::Placement TMdtIsp8pin1::PlacementOf(int row) const {
  return row == 1 ? Placement{17, 8, 0} : Placement{};
}
