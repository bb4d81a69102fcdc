/*
 * Implements the PIC18F2xxx/4xxx window on the shared PIC18 frame. It sets doubled command and
 * read waits, the contact check on ID reads, acceptance of a 0x06/0x0C ID, the EEPROM image above
 * program memory, and EEPROM writes without the unlock. The constructor adds Erase, data and
 * Device ID buttons and a ten-item erase-mode group, and it routes the group's clicks to
 * Radio2Click. Program sends program memory in rows of the entry's "wbs=" bytes, and Erase splits
 * a 16-bit code over two table writes.
 */
#include "families/pic/catalogue/pic18/Pic18f2xxx4xxx.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP18f2xxx4xxx* P18f2xxx4xxx = nullptr;

BURNIX_FAMILY_WINDOW("P18F4XXX", TP18f2xxx4xxx)

namespace {
// The 16-bit erase codes, by erase mode (the data sheet's code blocks are the
// "EE Block" items).
constexpr int kEraseCodes[] = {0x3F8F, 0x0084, 0x0081, 0x0082, 0x0180, 0x0280, 0x0480, 0x0880, 0x1080, 0x2080};
}  // namespace

TP18f2xxx4xxx::TP18f2xxx4xxx(QWidget* parent) : TPic18Frame("P18f2xxx4xxx", parent) {
  P18f2xxx4xxx = this;
  // Two 0x00 bytes follow each command's clock rise and precede each read sample, against one in
  // the frame's defaults.
  CommandWaits = 2;
  ReadWaits = 2;
  IdReadChecksContact = true;
  Accepts060C = true;
  EeReadExtraNop = true;
  ConfigGoto = false;
  ConfigWaits = true;
  EeWriteUnlock = false;
  EeImageAboveCode = true;
  EeTextNamesBase = true;
  T.notBlank = "Not a blank chip!";
  T.programStart = "Programming(code)...";
  T.readStart = "Readding...(Code)...";
  T.verifyError = "Verify Error!";
  T.eeReadStart = "Read (EE)...";
  T.eeWriteStart = "Write EE...";
  T.idQuestion = "Not this type";
  Texts.runDone = "Complete";
  Label1->setText("User ID:");
  AddEraseButton();
  AddDataButtons("Read data", "Write data");
  ID = AddButton("Device ID");
  connect(ID, &QPushButton::clicked, this, [this] { IDClick(); });
  AddEraseModeGroup("Erase mode",
                    {"Chip(all)", "EEPROM", "BOOT", "Config", "EE Block0", "EE Block1", "EE Block2", "EE Block3",
                     "EE Block4", "EE Block5"},
                    0);
  // Every earlier Click connection from RadioGroup2 to this window is removed first, so a click
  // runs only Radio2Click.
  disconnect(RadioGroup2, &TRadioGroup::Click, this, nullptr);
  connect(RadioGroup2, &TRadioGroup::Click, this, &TP18f2xxx4xxx::Radio2Click);
  Label3 = new QLabel(this);
  OptionColumn->addWidget(Label3);
  AddRunBoxes("Erase", "Blank", "Programe", "Verify", "Write data", "Config");
  GroupBox2->setTitle("Run item");
  InitDeviceTable();
  LoadOptionFile();
}

TP18f2xxx4xxx::~TP18f2xxx4xxx() {
  if (P18f2xxx4xxx == this) P18f2xxx4xxx = nullptr;
}

// The default supply here is 3300, against 5000 in the other PIC18 windows.
void TP18f2xxx4xxx::StartSession() { StartPic18(true, Pic18FlashPackages(), 3300); }

void TP18f2xxx4xxx::WriteClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Program)) return;
  SetMessage(T.programStart);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetLine(Pic18Bits::SendLine);
  Core(Pic18::BsfEepgd);
  Core(Pic18::BcfCfgs);
  UsbFlush();
  const int n = DevParam("wbs=");
  // The size is stored in the row before it is checked, so a refused value still stays in
  // WriteWaits.
  Devices.At(CurrentRow()).WriteWaits = n;
  // An odd size would put the data index out of step with the row address.
  if (n < 1 || n > 64 || n % 2 != 0) {
    SetMessage("Write buffer size error!");
    ReleaseChip();
    OpAbort = 1;
    return;
  }
  // The check runs to CodeLast()+n because the last row writes all n bytes even past CodeLast.
  if (!CheckBufferRange(0, CodeLast() + n)) return;
  // p advances n bytes per row in step with a. With n=8, row 0 sends words at p=0, 2 and 4 with
  // post-increment and p=6 with the program-start write, leaving p=8 for a=8.
  int p = 0;
  for (int a = 0; a < CodeLast(); a += n) {
    ShowProgress(a);
    SetTablePointer(a);
    for (int k = 0; k < n / 2 - 1; ++k, p += 2) Pic18Command(Pic18::TableWriteInc2, BufferWord(p));
    Pic18Command(Pic18::TableWriteProgram, BufferWord(p));
    p += 2;
    Pic18ProgramHold();
    UsbFlush();
  }
  ShowProgress(CodeLast());
  ReleaseChip();
  op.Done(T.done);
}

void TP18f2xxx4xxx::EraseClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  EnterProgramMode();
  SetLine(Pic18Bits::SendLine);
  // Indices outside 0..9 are clamped, so -1 (no selection) takes 0x3F8F.
  const int code = kEraseCodes[std::clamp(RadioGroup2->ItemIndex(), 0, 9)];
  // Each byte of the code goes in both halves of the operand.
  const int h = code >> 8, l = code & 0xFF;
  SetTablePointer(Pic18::EraseControlHigh);
  Pic18Command(Pic18::TableWrite, h | h << 8);
  SetTablePointer(Pic18::EraseControl);
  Pic18Command(Pic18::TableWrite, l | l << 8);
  Core(Pic18::Nop);
  Core(Pic18::Nop);
  // The chip gets two NOPs and a 100 ms pause before ReleaseChip ends the erase.
  UsbPut1(Cmd::Pause100ms);
  ReleaseChip();
  op.Done(T.eraseDone);
}
