/*
 * Implements the one-time-programmable PIC18C window on the shared PIC18 frame. The constructor
 * switches the frame to the program pulse, a 100 ms settle after VPP, and no ID text. StartSession
 * runs the common catalogue start on the OTP package rows, then replaces the row's contact mask
 * with the one the entry's "pm=" index chooses. Program and Config each enter program mode, check
 * the supply current, and write one word per pulse through the table pointer.
 */
#include "families/pic/catalogue/pic18/Pic18cxxx.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Each constructor sets this to the newest window. The destructor clears it only while it still
// points at that window.
TP18cxxx* P18cxxx = nullptr;

BURNIX_FAMILY_WINDOW("P18CXXX", TP18cxxx)

namespace {

// Package 28 names no bitstream of its own: the 28-pin flash parts' one has
// the same pins, so the window always works on a bitstream it loaded. Package
// 45 has no pins (its parts are not supported), so its start is refused.
const std::vector<Pic18Package>& OtpPackages() {
  static const std::vector<Pic18Package> rows = {
      {44, "p44b.bmp", "pic18plcc44.bit", 22, 11, 10},
      {45, nullptr, "pic18tqfp44.bit", 0, 0, 0, 0, 0, "暂时不能支持", false},
      {40, nullptr, "pic18dip40.bit", 1, 32, 31},
      {28, nullptr, "pic18dip28.bit", 7, 26, 25},
      {29, nullptr, "pic18f2331dip28.bit", 7, 26, 25},
      {18, nullptr, "pic18dip18.bit", 15, 25, 16},
  };
  return rows;
}

// The contact masks "pm=" chooses (low, high halves).
constexpr std::uint32_t kContactMasks[9][2] = {
    {0, 0}, {0xFFFFFFC0, 0x1}, {0xFFFFFFFF, 0x7F}, {0xFFE77FF7, 0xBEF}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};

}  // namespace

TP18cxxx::TP18cxxx(QWidget* parent) : TPic18Frame("P18cxxx", parent) {
  P18cxxx = this;
  PulseForm = true;
  PowerUpSettles = true;
  ReadsIdText = false;
  T.notBlank = "Error!";
  T.readStart = "Reading...";
  RdConfig->setText("Read CFG");
  Label1->hide();
  Edit1->hide();
  // Header cells 1..8 read b7 down to b0: c=1 gives b7, and c=8 gives b0.
  for (int c = 1; c <= 8; ++c) StringGrid1->item(0, c)->setText(QString("b%1").arg(8 - c));
  AddRunBoxes(nullptr, "Blank", "Programe", "Verify", nullptr, "Config");
  GroupBox2->setTitle("Run item");
  InitDeviceTable();
  LoadOptionFile();
}

TP18cxxx::~TP18cxxx() {
  if (P18cxxx == this) P18cxxx = nullptr;
}

void TP18cxxx::StartSession() {
  if (!StartPic18(false, OtpPackages(), 5000)) return;
  const int pm = DevParam("pm=");
  // The table has nine entries.
  if (pm < 0 || pm > 8) {
    RefuseStart(QString("pm=%1 names no contact mask!").arg(pm));
    return;
  }
  // This overwrites the mask TakePic18Package stored. For example, pm=1 gives 0xFFFFFFC0 low and
  // 0x1 high, while entries 0 and 4..8 clear both halves.
  PicDeviceRow& row = Devices.At(CurrentRow());
  row.MaskLo = kContactMasks[pm][0];
  row.MaskHi = kContactMasks[pm][1];
}

bool TP18cxxx::Guard(PicOp) { return ContactCheck(); }

void TP18cxxx::WriteClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Program)) return;
  // The range is rounded up to an even end: CodeLast 0x7FFE gives (0x7FFE | 1) + 1 = 0x8000.
  if (!CheckBufferRange(0, (CodeLast() | 1) + 1)) return;
  SetMessage(T.programStart);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetLine(Pic18Bits::SendLine);
  UsbFlush();
  SetTablePointer(0);
  // Each word is written with post-increment, given the pulse, then followed by a 0xFFFF table
  // write. Progress and a flush come every 256 bytes, which is every 128 words.
  for (int i = 0; i <= CodeLast(); i += 2) {
    Pic18Command(Pic18::TableWriteInc2, BufferWord(i));
    Pic18ProgramHold();
    Pic18Command(Pic18::TableWriteInc2, 0xFFFF);
    if (i % 256 == 0) {
      ShowProgress(i);
      UsbFlush();
    }
  }
  ShowProgress(CodeLast());
  ReleaseChip();
  op.Done(T.done);
}

void TP18cxxx::WtConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Config)) return;
  SetMessage(T.configStart);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetLine(Pic18Bits::SendLine);
  SetTablePointer(Pic18::ConfigBase);
  GridToConfig();
  // GridToConfig runs first so grid edits reach ConfigBytes. The bytes then go out as eight words,
  // low byte first: i=0 sends ConfigBytes[0] | ConfigBytes[1] << 8, and i=14 sends bytes 14 and
  // 15.
  for (int i = 0; i <= 14; i += 2) {
    Pic18Command(Pic18::TableWriteInc2, ConfigBytes[static_cast<std::size_t>(i)] |
                                            ConfigBytes[static_cast<std::size_t>(i + 1)] << 8);
    Pic18ProgramHold();
    Pic18Command(Pic18::TableWriteInc2, 0xFFFF);
  }
  ReleaseChip();
  op.Done(T.done);
}
