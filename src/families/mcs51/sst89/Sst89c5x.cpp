/*
 * Sets up the frame for the SST89C54 and SST89C58. Read and Verify use 256-byte replies, and the
 * spans come from GapWalk with no block re-select. The entry shows the signature instead of
 * storing it. One "Config" button sends the ticked security bits and then RB0 and RB1, each with
 * its own entry. Each row gives the main block's last address, the second block's start at 0xF000
 * and the supply, which StartLevels copies into both VCC and VPP.
 */
#include "families/mcs51/sst89/Sst89c5x.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <array>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

// Cleared by the destructor only while it still points at that window, so an older window's
// teardown never resets a newer one's pointer.
TSST89c5x1* SST89c5x1 = nullptr;

BURNIX_FAMILY_WINDOW("SST89C5X", TSST89c5x1)

namespace {

namespace sst89c5x {
// Row 0 is the all-zero "Exit" entry. For the C54 the walk covers 0 to 0x3FFF, then 0xF000 to
// 0xFFFF.
const std::array<TSst89Frame::Sst89Row, 3> kRows = {{
    {"Exit", 0, 0, 0},
    {"1: SST89C54", 0x3FFF, 0xF000, 5000},
    {"2: SST89C58", 0x7FFF, 0xF000, 5000},
}};
}  // namespace sst89c5x

}  // namespace

TSST89c5x1::TSST89c5x1(QWidget* parent) : TSst89Frame(parent) {
  SST89c5x1 = this;
  setWindowTitle("SST89c54/58");
  // Spans come from GapWalk, and the block is not selected again before Read, Verify or Program.
  TwoBlockWindow = false;
  // Only Program keeps the auxiliary supply on EA, at the level StartLevels sets.
  AuxSupplyForErase = AuxSupplyForBlank = false;
  ReadsByReplies = true;
  EntryShowsSignature = true;
  ConnectedText = "";
  Texts.blankError = "不空!";
  Texts.verifyError = "%04x:Error at(File=%02x,Device=%02x)";
  Texts.runDone = "Achieved";
  Sst.reading = "Read...";
  // The Config button is hidden; the security button, renamed "Config", carries these commands
  // instead.
  Config->hide();
  Secrity->setText("Config");
  GroupBox3 = AddBoxGroup("Config(Checked=1)", {&CheckBox6, &CheckBox7, &CheckBox8, &CheckBox9, &CheckBox10},
                          {"SB1", "SB2", "SB3", "RB0", "RB1"});
  CancelBtn->show();
  InitDeviceTable();
}

TSST89c5x1::~TSST89c5x1() {
  if (SST89c5x1 == this) SST89c5x1 = nullptr;
}

void TSST89c5x1::InitDeviceTable() { Rows.Fill(sst89c5x::kRows); }

void TSST89c5x1::StartLevels() {
  // The auxiliary supply goes on EA for Program: at the chip's supply, not 0 V.
  VppLevel = VccLevel = SstRow().VccLevel;
  TSst89Frame::StartLevels();
}

void TSST89c5x1::SecrityClick() {
  Operation op(*this);
  if (!op || !CheckSocket()) return;
  SetMessage("Config...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  auto commands = SecurityCommands();
  // RB0 and RB1 send no address of their own: EntryAddress keeps the entry's.
  if (Ticked(CheckBox9)) commands.push_back({&Rb0Pattern, EntryAddress});
  if (Ticked(CheckBox10)) commands.push_back({&Rb1Pattern, EntryAddress});
  if (!SendCommands(commands)) return;
  UsbFlush();
  op.Done("OK");
  Ep3->SelectVccPin(0);
}

// The frame's Run: Erase, Blank, Programe, Verify and the "Config" step
// (CheckBox5, the security button), chip after chip.
RunTable TSST89c5x1::RunItems() { return TMcs51Frame::RunItems(); }
