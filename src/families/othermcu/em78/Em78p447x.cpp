/*
 * Sets up the EM78P447 window on the shared serial EM78 frame. The constructor adds the two-way
 * OSC Mode choice and a TYP box, and ties them and the Low pow box to bits 12, 7 and 6 of the
 * configuration word. It then fills the device table. StartSession refills the table and starts on
 * em78p447.bit.
 */
#include "families/othermcu/em78/Em78p447x.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "devicelist/RadioGroup.h"

BURNIX_FAMILY_WINDOW("EMC78P447", TEm78p447)

namespace {
namespace em78p447x {
// Row 0 is the all-zero Exit entry. In the other rows the fifth value is 2 × words − 1: 4095 for
// the 2K parts and 8191 for the 4K parts.
const std::array<Em78Row, 5> kRows = {{
    {"Exit", 0, 0, 0, 0},
    {"EM78P247SA (2Kx13)", 34, 8, 10, 4095},
    {"EM78P247SB (2Kx13)", 34, 8, 10, 4095},
    {"EM78P447SA (4Kx13)", 34, 8, 10, 8191},
    {"EM78P447SB (4Kx13)", 34, 8, 10, 8191},
}};
}  // namespace em78p447x
}  // namespace

TEm78p447::TEm78p447(QWidget* parent) : TEm78SerialFrame(parent) {
  setWindowTitle("EM78P447");
  GroupBox1->setTitle("Others");
  AddOptionControls("OSC Mode", {"RC", "Crystal"}, 1, "Low pow ");
  CheckTYP = new QCheckBox("TYP(SA/SB)", GroupBox1);
  ConfigColumn->addWidget(CheckTYP);
  Config.AddField(RadioGroup1, 0x1000, {0, 0x1000}, 0x1000);
  // With TickedIsZero a ticked box clears its bit, so ticking Low pow clears 0x0080 and ticking
  // TYP clears 0x0040.
  Config.AddBox(CheckHLP, 0x0080, ConfigBinding::TickedIsZero);
  Config.AddBox(CheckTYP, 0x0040, ConfigBinding::TickedIsZero);
  BindCommonBits();
  ConfigStartText = "Config...";
  InitDeviceTable();
  LoadOptions();
}

void TEm78p447::InitDeviceTable() { Devices.Fill(em78p447x::kRows); }

void TEm78p447::StartSession() {
  InitDeviceTable();
  StartOn("em78p447.bit", 0);
}
