/*
 * The P89V51RB2, RC2 and RD2 window over the SST89 frame. Each row holds a size, a block-1 start
 * and a block-0 end, and Spans turns these into the walk. The constructor sets the block-select
 * addresses and adds the labels, the config and security boxes and a Security run step.
 * StartControls writes the chosen row's block bounds into the two labels.
 */
#include "families/mcs51/sst89/Phi89v51rd2.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <array>

TPhi89v51rd2x* Phi89v51rd2x = nullptr;

BURNIX_FAMILY_WINDOW("P89V51RD2", TPhi89v51rd2x)

namespace {

const std::array<TPhi89v51rd2x::P89vRow, 5> kRows = {{
    {"Exit", 0, 0, 0},
    {"1: ", 0x3FFF, 0xF000, 0},
    {"2: P89V51RB2", 0x10000, 0xE000, 0x4000},
    {"3: P89V51RC2", 0x10000, 0xE000, 0x8000},
    {"4: P89V51RD2", 0x12000, 0x10000, 0x10000},
}};

const char* const Block0Text = "Block0:  0000 to %05X";  // block 0's last address
const char* const Block1Text = "Block1: %05X to %05X";   // block 1's first and last address

}  // namespace

TPhi89v51rd2x::TPhi89v51rd2x(QWidget* parent) : TSst89Frame(parent) {
  Phi89v51rd2x = this;
  setWindowTitle("P89V51RD2");
  ConnectedText = "";
  Block0SelectAddress = 0x5500;
  Block1SelectAddress = 0xA500;
  Texts.blankError = "Not a blank chip!";
  Texts.verifyError = "%04x:Error! (File=%02x,Chip=%02x)";
  Texts.runDone = "Complete";
  Sst.idAfterVccOff = true;
  // These first texts are replaced by StartControls with the chosen row's bounds.
  Label1 = new QLabel("Block0:  0000 to 0ffff", this);
  Label2 = new QLabel("Block1: 10000 to 11fff", this);
  AddOptionGroup(Label1);
  AddOptionGroup(Label2);
  GroupBox2 = AddBoxGroup("配置(勾=1)", {&CheckBox9, &CheckBox11}, {"Reset User/ISP", "Clock (6/12)"});
  GroupBox3 = AddBoxGroup("Secu mode", {&CheckBox6, &CheckBox7, &CheckBox8}, {"SB1", "SB2", "SB3"});
  CheckBox10 = AddRunBox("Security");
  InitDeviceTable();
}

TPhi89v51rd2x::~TPhi89v51rd2x() {
  if (Phi89v51rd2x == this) Phi89v51rd2x = nullptr;
}

void TPhi89v51rd2x::InitDeviceTable() { P89vRows.Fill(kRows); }

std::vector<TSst89Frame::Span> TPhi89v51rd2x::Spans() const {
  const P89vRow& row = Device();
  // Rows with no block-0 end (Exit and row 1) walk one span of one byte. Example RD2: 0x0000 to
  // 0xFFFF, then 0x10000 to 0x11FFF after a block select.
  if (row.Block0End <= 0) return {{0, 1, false}};
  return {{0, row.Block0End, false}, {row.Block1Start, row.DeviceSize, true}};
}

bool TPhi89v51rd2x::AdaptRow() {
  // The supply and the level of the auxiliary supply on EA: the entry's, or 5 V.
  if (!DeviceLevel("vcc=", 5000, 2000, 6500, VccLevel)) return false;
  // EA gets the same level as VCC.
  VppLevel = VccLevel;
  return true;
}

void TPhi89v51rd2x::StartControls() {
  const P89vRow& row = Device();
  // Example RC2: block 0 ends at 07FFF and block 1 runs from 0E000 to 0FFFF.
  Label1->setText(QString::asprintf(Block0Text, row.Block0End - 1));
  Label2->setText(QString::asprintf(Block1Text, row.Block1Start, row.DeviceSize - 1));
}

std::vector<TSst89Frame::ConfigCommand> TPhi89v51rd2x::ConfigCommands() const {
  auto commands = TSst89Frame::ConfigCommands();
  // The third command goes out whatever the boxes say.
  commands.push_back({&Sc0Pattern, Sc1Address});
  return commands;
}

std::vector<FormatText> TPhi89v51rd2x::FormatTexts() const {
  auto texts = TSst89Frame::FormatTexts();
  texts.insert(texts.end(), {{"Block0Text", Block0Text, "i"}, {"Block1Text", Block1Text, "ii"}});
  return texts;
}
