/*
 * Sets up the frame for the SST89E51RD through SST89V564RD with the gap-skipping walk. No
 * operation puts the auxiliary supply on EA, and VPP stays at 0. VCC comes from the row: 5 V for
 * the E parts, 4.2 V for the V parts. Config sends SC0, SC1 and the clock command as ticked, and
 * Run adds a Security step at its end.
 */
#include "families/mcs51/sst89/Sst89e554.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <array>

TSST89e554x* SST89e554x = nullptr;

BURNIX_FAMILY_WINDOW("SST89E554", TSST89e554x)

namespace {

namespace sst89e554 {
// Unlike the other tables, row 0 here is a device, so Fill starts at 0 and FirstDeviceRow returns
// 0.
const std::array<TSst89Frame::Sst89Row, 7> kRows = {{
    {"0: SST89E51RD", 0x0FFF, 0xE000, 5000},
    {"1: SST89E52RD", 0x1FFF, 0xE000, 5000},
    {"2: SST89E54RD", 0x3FFF, 0xE000, 5000},
    {"3: SST89E554RC", 0x7FFF, 0xE000, 5000},
    {"4: SST89E564RD", 0xFFFF, 0x8000, 5000},
    {"5: SST89V554RC", 0x7FFF, 0xE000, 4200},
    {"6: SST89V564RD", 0xFFFF, 0x8000, 4200},
}};
}  // namespace sst89e554

}  // namespace

TSST89e554x::TSST89e554x(QWidget* parent) : TSst89Frame(parent) {
  SST89e554x = this;
  setWindowTitle("SST89E/V554");
  TwoBlockWindow = false;
  AuxSupplyForErase = AuxSupplyForBlank = AuxSupplyForProgram = false;
  Edit7->show();
  Texts.blankError = "Not a chip!";
  Texts.verifyError = "%04x:Error! (file=%02x,device=%02x)";
  Sst.reading = "Readding...";
  Sst.programming = "Programe...";
  // nullptr: the Security step shows no message of its own.
  Sst.securityStep = nullptr;
  GroupBox2 = AddBoxGroup("Config(v =1)", {&CheckBox9, &CheckBox10, &CheckBox11}, {"SC0", "SC1", "Clock (6/12)"});
  GroupBox3 = AddBoxGroup("Secu mode", {&CheckBox6, &CheckBox7, &CheckBox8}, {"SB1", "SB2", "SB3"});
  CheckBox12 = AddRunBox("Security");
  InitDeviceTable();
}

TSST89e554x::~TSST89e554x() {
  if (SST89e554x == this) SST89e554x = nullptr;
}

void TSST89e554x::InitDeviceTable() { Rows.Fill(sst89e554::kRows, 0); }

void TSST89e554x::StartLevels() {
  VppLevel = 0;
  VccLevel = SstRow().VccLevel;
  TSst89Frame::StartLevels();
}

// SC1 reuses the SC0 pattern and differs only by its address. With SC0 and Clock ticked, the list
// is {Sc0, 0x5A00}, {Clock, 0x5500}, in that order.
std::vector<TSst89Frame::ConfigCommand> TSST89e554x::ConfigCommands() const {
  std::vector<ConfigCommand> commands;
  if (CheckBox9->isChecked()) commands.push_back({&Sc0Pattern, Sc0Address});
  if (CheckBox10->isChecked()) commands.push_back({&Sc0Pattern, Sc1Address});
  if (CheckBox11->isChecked()) commands.push_back({&ClockPattern, ClockAddress});
  return commands;
}

RunTable TSST89e554x::RunItems() {
  RunTable table = TSst89Frame::RunItems();
  // The Run order is Erase, Blank, Config, Program, Verify, then Security, each step only when its
  // box is ticked.
  table.steps = {{CheckBox1, [this] { EraseClick(); }},  {CheckBox2, [this] { BlankClick(); }},
                 {CheckBox5, [this] { ConfigClick(); }}, {CheckBox3, [this] { WriteClick(); }},
                 {CheckBox4, [this] { VerifyClick(); }}, {CheckBox12, [this] { SecuClick(); }}};
  return table;
}
