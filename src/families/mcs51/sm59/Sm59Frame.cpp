/*
 * Shared base of the flash 8051 windows whose code ends in an ISP boot area: it adds three ISP
 * buttons and two Run check boxes, fills the device table from one shared row list, and runs Read,
 * Blank, Verify and Program through the window's hooks. Each handler opens an Operation and checks
 * contacts. It then calls Open for the text, VCC level and power-up, and ReadSetup or
 * ProgramSetup, and checks the supply current. It walks the blocks and ends with
 * ReleaseControlPins and the supplies off; a failed step returns at once.
 */
#include "families/mcs51/sm59/Sm59Frame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <span>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

namespace {

// Row 0 is the Exit entry with last address 0, so a prefix of seven rows ends at the 64 KB row and
// leaves out the 128 KB row at index 7.
const std::array<TSm59Frame::SmRow, 8> kRows = {{
    {"Exit", {0, 0, 0, 0}, 0},
    TSm59Frame::Device("1: noname  4K", 0x0FFF),
    TSm59Frame::Device("2: noname  8K", 0x1FFF),
    TSm59Frame::Device("3: noname  8K", 0x1FFF),
    TSm59Frame::Device("4: noname  16K", 0x3FFF),
    TSm59Frame::Device("5: noname 32K", 0x7FFF),
    TSm59Frame::Device("6: SM59064 64K", 0xFFFF),
    TSm59Frame::Device("7: SM59128 128K", 0x1FFFF),
}};

}  // namespace

TSm59Frame::TSm59Frame(QWidget* parent) : TMcs51Frame(parent) {
  Erase->setEnabled(true);
  ID->hide();
  AddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  Button2 = new QPushButton(this);
  Button3 = new QPushButton(this);
  Button4 = new QPushButton("Read ISP", this);
  auto* isp = new QWidget(this);
  auto* ispLayout = new QVBoxLayout(isp);
  ispLayout->setContentsMargins(0, 0, 0, 0);
  for (QPushButton* b : {Button2, Button3, Button4}) ispLayout->addWidget(b);
  AddOptionGroup(isp);
  CheckBox6 = new QCheckBox(GroupBox1);
  CheckBox7 = new QCheckBox(GroupBox1);
  CheckBox6->setChecked(true);
  CheckBox7->setChecked(true);
  // Both boxes go just before Button1, 6 above 7; if the Run group's layout is not a QVBoxLayout
  // they are still created and ticked but placed in no layout.
  if (auto* run = qobject_cast<QVBoxLayout*>(GroupBox1->layout())) {
    const int before = run->indexOf(Button1);
    run->insertWidget(before, CheckBox6);
    run->insertWidget(before + 1, CheckBox7);
  }
  // The lambdas call the pure virtual slots, so each click reaches the window's override.
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
}

void TSm59Frame::FillSharedRows(int rows) {
  // The count is capped at the eight rows here: FillSharedRows(7) copies Exit plus six parts, and
  // any value above 8 copies all eight.
  Rows.Fill(std::span<const SmRow>(kRows.data(), static_cast<std::size_t>(std::min<int>(rows, kRows.size()))));
}

void TSm59Frame::SetIspChoices(const char* title) {
  // Item index equals the ISP code n, the area being n pages of 512 bytes ending at ffff: item 2
  // starts at 0x10000 - 2 x 512 = 0xfc00. Item 2 starts chosen.
  ReplaceRadioGroup1(title,
                     {"0:No ISP", "1:fe00-ffff", "2:fc00-ffff", "3:fa00-ffff", "4:f800-ffff", "5:f600-ffff",
                      "6:f400-ffff", "7:f200-ffff", "8:f000-ffff"},
                     2);
}

// An index of -1 (nothing chosen) reads as code 0, and anything above 8 reads as 8.
int TSm59Frame::IspCode() const { return std::clamp(RadioGroup1->ItemIndex(), 0, IspLastCode); }

void TSm59Frame::SelectIspCode(int code) { RadioGroup1->SetItemIndex(std::min(code, IspLastCode)); }

void TSm59Frame::SetModePins(int mode) {
  SetPin(mode & 1, 14);
  SetPin(mode & 2, 15);
}

void TSm59Frame::SetPins(std::initializer_list<int> pins, int level) {
  for (int pin : pins) SetPin(level, pin);
}

QString TSm59Frame::DeviceLabel() const { return QString::fromStdString(SelectedDeviceName); }

void TSm59Frame::StartControls() {
  Erase->setEnabled(true);
  CheckBox1->setEnabled(true);
}

bool TSm59Frame::ReadWalk() {
  BlockWalk walk = ChipWalk();
  walk.visit = StoreToBuffer(walk);
  return WalkBlocks(walk);
}

// The progress ends at the check limit, not the row end: a 64 KB row with code 2 stops at 0xFFFF -
// 1024 = 0xFBFF.
void TSm59Frame::CheckPassed(const char* text) {
  SetMessage(QString::fromUtf8(text));
  OpAbort = 0;
  ShowProgress(CheckBound());
}

void TSm59Frame::CompareFailedSupplies(bool blank) {
  if (blank) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

// Flushing before the walk sends the queued set-up ahead of the first read; at the end only VCC is
// dropped, by SelectVccPin(0).
void TSm59Frame::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open(ReadText, ReadMv);
  ReadSetup();
  if (!Ep3->CheckCurrent()) return;
  UsbFlush();
  if (!ReadWalk()) return;
  ShowProgress(RowLastAddress());
  ReleaseControlPins();
  Ep3->SelectVccPin(0);
  SetMessage("OK");
  ShowStoredInBuffer(RowLastAddress());
  show();
}

// Unlike Read and Verify, the current is checked straight after the power-up, before ReadSetup.
void TSm59Frame::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open("Blank...", ReadMv);
  if (!Ep3->CheckCurrent()) return;
  ReadSetup();
  if (!BlankBlocks()) return;
  ReleaseControlPins();
  SuppliesOff();
  CheckPassed(Texts.blankDone);
}

void TSm59Frame::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  Open("Verify...", ReadMv);
  ReadSetup();
  if (!Ep3->CheckCurrent()) return;
  if (!VerifyBlocks()) return;
  ReleaseControlPins();
  SuppliesOff();
  CheckPassed(Texts.verifyDone);
}

void TSm59Frame::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !ContactCheck()) return;
  // At 5 V whatever level the operation before left: the chip writes at no less.
  Open(ProgramText, WriteMv);
  ProgramSetup();
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  ReleaseControlPins();
  SuppliesOff();
  SetMessage("OK");
}
