/*
 * Implements the PIC18Fxx2 window on the shared PIC18 frame with the frame's default timing, a
 * 5000 default supply and the flash package rows. The constructor adds Erase, data and Device ID
 * buttons and a seven-item erase-mode group routed to Radio2Click. StartSession enables that group
 * only for rows with an EEPROM. Program first sets single-panel writes, then sends eight bytes per
 * programming hold. Erase writes one code from the chosen mode to the erase control address.
 */
#include "families/pic/catalogue/pic18/Pic18fxx2.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP18fxx2* P18fxx2 = nullptr;

BURNIX_FAMILY_WINDOW("P18FXX2", TP18fxx2)

namespace {
namespace pic18fxx2 {
// The erase codes written to 0x3C0004, by erase mode.
constexpr int kEraseCodes[] = {0x80, 0x81, 0x83, 0x88, 0x89, 0x8A, 0x8B};
}  // namespace pic18fxx2
}  // namespace

TP18fxx2::TP18fxx2(QWidget* parent) : TPic18Frame("P18fxx2", parent) {
  P18fxx2 = this;
  Label1->setText("User ID(ASC2):");
  AddEraseButton();
  AddDataButtons("Read data", "Write data");
  ID = AddButton("Device ID");
  connect(ID, &QPushButton::clicked, this, [this] { IDClick(); });
  AddEraseModeGroup("Erase mode", {"Chip", "EEPROM", "BOOT ", "Panel1", "Panel2", "Panel3", "Panel4"}, 0);
  disconnect(RadioGroup2, &TRadioGroup::Click, this, nullptr);
  connect(RadioGroup2, &TRadioGroup::Click, this, &TP18fxx2::Radio2Click);
  AddRunBoxes("Erase", "Blank", "Programe", "Verify", "Write data", "Config");
  GroupBox2->setTitle("Run item");
  InitDeviceTable();
  LoadOptionFile();
}

TP18fxx2::~TP18fxx2() {
  if (P18fxx2 == this) P18fxx2 = nullptr;
}

void TP18fxx2::StartSession() {
  if (!StartPic18(true, Pic18FlashPackages(), 5000)) return;
  // An EeLast below zero means the row has no data EEPROM, so the erase-mode choice is disabled.
  RadioGroup2->setEnabled(Row().EeLast >= 0);
}

// Program and Device ID run no check before they start.
bool TP18fxx2::Guard(PicOp op) { return op == PicOp::Program || TPic18Frame::Guard(op); }

void TP18fxx2::WriteClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Program)) return;
  // The range is rounded up to the next 8-byte row, because the last row writes all eight bytes:
  // CodeLast 0x3FFF gives 0x4000.
  if (!CheckBufferRange(0, (CodeLast() | 7) + 1)) return;
  SetMessage(T.programStart);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  // 0x00 to 0x3C0006: single-panel writes; then the table writes go to program memory.
  SetLine(Pic18Bits::SendLine);
  Core(Pic18::BsfEepgd);
  Core(Pic18::BsfCfgs);
  Core(Pic18::BsfEecon1Bit3);
  LoadTablePointer(Pic18::PanelControl);
  Pic18Command(Pic18::TableWrite, 0x0000);
  Core(Pic18::BsfEepgd);
  Core(Pic18::BcfCfgs);
  UsbFlush();
  // Each pass writes four words, three with post-increment and the last starting the program
  // cycle, so a=0 covers bytes 0..7. Progress and a flush come on every 32nd row, which is every
  // 256 bytes.
  for (int a = 0; a <= CodeLast(); a += 8) {
    SetTablePointer(a);
    Pic18Command(Pic18::TableWriteInc2, BufferWord(a));
    Pic18Command(Pic18::TableWriteInc2, BufferWord(a + 2));
    Pic18Command(Pic18::TableWriteInc2, BufferWord(a + 4));
    Pic18Command(Pic18::TableWriteProgram, BufferWord(a + 6));
    Pic18ProgramHold();
    if (a % 256 == 0) {
      ShowProgress(a);
      UsbFlush();
    }
  }
  ShowProgress(CodeLast());
  ReleaseChip();
  op.Done(T.done);
}

void TP18fxx2::EraseClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  EnterProgramMode();
  SetTablePointer(Pic18::EraseControl);
  // Indices outside 0..6 are clamped, so -1 picks 0x80. The code fills only the operand's low
  // byte, with no doubling of the byte.
  const int mode = std::clamp(RadioGroup2->ItemIndex(), 0, 6);
  Pic18Command(Pic18::TableWrite, pic18fxx2::kEraseCodes[mode]);
  Core(Pic18::Nop);
  Core(Pic18::Nop);
  UsbPut1(Cmd::Pause100ms);
  ReleaseChip();
  op.Done(T.eraseDone);
}
