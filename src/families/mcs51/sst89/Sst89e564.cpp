/*
 * Sets up the frame for the SST89E/V564RD and the smaller SST89 parts. A row whose second block
 * starts at 0x10000 walks the fixed range 0 to 0x11FFF and sends block select. Every other row
 * walks with GapWalk and selects no block. VCC and VPP both take the row's supply, and Config
 * offers only SC0 and the clock.
 */
#include "families/mcs51/sst89/Sst89e564.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <array>

TSST89e564x* SST89e564x = nullptr;

BURNIX_FAMILY_WINDOW("SST89E564", TSST89e564x)

namespace {

namespace sst89e564 {
// The main block's last address and the second block's start are the chips'
// own (the 564RD's block 1 sits behind the block select, at 0x10000 in the
// buffer).
const std::array<TSst89Frame::Sst89Row, 7> kRows = {{
    {"Exit", 0, 0, 0},
    {"1: SST89C54", 0x3FFF, 0xF000, 5000},
    {"2: SST89C58", 0x7FFF, 0xF000, 5000},
    {"3: SST89E554RC", 0x7FFF, 0xE000, 5000},
    {"4: SST89E564RD", 0xFFFF, 0x10000, 5000},
    {"5: SST89V554RC", 0x7FFF, 0xE000, 4200},
    {"6: SST89V564RD", 0xFFFF, 0x10000, 4200},
}};
}  // namespace sst89e564

}  // namespace

TSST89e564x::TSST89e564x(QWidget* parent) : TSst89Frame(parent) {
  SST89e564x = this;
  setWindowTitle("SST89E/V564");
  Texts.blankError = "Error!";
  Texts.verifyError = "%04x:Error! (File=%02x,Chip=%02x)";
  // The labels name the two buffer ranges the 564RD rows walk.
  Label1 = new QLabel("Block0:  0000 to 0ffff", this);
  Label2 = new QLabel("Block1: 10000 to 11fff", this);
  AddOptionGroup(Label1);
  AddOptionGroup(Label2);
  GroupBox2 = AddBoxGroup("Config(v =1)", {&CheckBox9, &CheckBox11}, {"SC0", "Clock (6/12)"});
  GroupBox3 = AddBoxGroup("Secu mode", {&CheckBox6, &CheckBox7, &CheckBox8}, {"SB1", "SB2", "SB3"});
  // CheckBox10 serves here as the Run item "Security" instead of SC1.
  CheckBox10 = AddRunBox("Security");
  InitDeviceTable();
}

TSST89e564x::~TSST89e564x() {
  if (SST89e564x == this) SST89e564x = nullptr;
}

void TSST89e564x::InitDeviceTable() { Rows.Fill(sst89e564::kRows); }

std::vector<TSst89Frame::Span> TSST89e564x::Spans() const {
  // For a 564RD row this gives 0 to 0xFFFF in block 0, then 0x10000 to 0x11FFF. The second span is
  // flagged reselect, so block 1 and the pattern go out again before it.
  if (TwoBlockRow()) return {{0, 0x10000, false}, {0x10000, 0x12000, true}};
  return GapWalk(SstRow().LastAddress, SstRow().Block1Start);
}

void TSST89e564x::StartLevels() {
  VccLevel = SstRow().VccLevel;
  VppLevel = VccLevel;
  TSst89Frame::StartLevels();
}
