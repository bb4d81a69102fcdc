/*
 * Drives the 28SF-kind rows, which have no VPP. Every erase and every program begins with
 * SdpUnprotect: seven read cycles at fixed addresses, queued and then sent with one flush.
 * EraseClick then issues either the chip erase (0x30 twice) or, in SECTOR mode, 0x20 0xD0 for each
 * 256-byte sector that covers ChipSpan. WriteCommand writes to whatever address was set last, so
 * each caller sets the address first. Programming runs the base window's loop, with SdpUnprotect
 * as its supply step and no block VPP.
 */
#include "families/memory/parallel/pi28f/Sst28vf040a.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TSst28vf040* Sst28vf040 = nullptr;

BURNIX_FAMILY_WINDOW("SST28VF040", TSst28vf040)

namespace {

using R = TPi28fxxx;

namespace sst28vf040a {
const std::array<R::FlashRecord, 7> kRows = {{
    R::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0),
    R::Row({.Name = "28f256A", .LastAddress = 0x7FFF, .SizeMask = 0x0FFF8000}, 0),
    R::Row({.Name = "28f257A", .LastAddress = 0x7FFF}, 0),
    R::Row({.Name = "28f512A", .LastAddress = 0xFFFF}, 0),
    R::Row({.Name = "28f010A", .LastAddress = 0x1FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0),
    R::Row({.Name = "28f020A", .LastAddress = 0x3FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0),
    R::Row({.Name = "28f040A", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0),
}};
}  // namespace sst28vf040a

}  // namespace

// UsesVppPin false and VppLevel 0 keep VPP off. The erase-mode group goes into ExtraRow with CHIP
// checked, so EraseClick does a chip erase unless SECTOR is chosen.
TSst28vf040::TSst28vf040(QWidget* parent) : TPi28fxxx(parent, sst28vf040a::kRows) {
  Sst28vf040 = this;
  setWindowTitle("SST28vf040a");
  NotConnectedText = QString::fromUtf8("通讯失败!");
  VppLevel = 0;
  UsesVppPin = false;
  Texts.readStart = "Reading...";
  Texts.blankError = "%06x:出错! 器件不空=%02x";
  Texts.blankDone = "空器件";
  Texts.verifyError = "%06x:Error! (File=%02x,Chip=%02x)";
  Texts.programStart = "Programming...";
  ReadBackErrorText = "%06x:Error! (File=%02x,Chip=%02x)";
  Write->setText("Programe");
  Edit6->setPlaceholderText("");
  Message->setPlaceholderText("");
  Edit7->setPlaceholderText("");
  for (QWidget* w : {static_cast<QWidget*>(MFG), static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(Label4),
                     static_cast<QWidget*>(Edit4)})
    w->hide();
  RadioGroup1 = new QGroupBox("Erase mode", ExtraRow);
  auto* modes = new QVBoxLayout(RadioGroup1);
  ChipMode = new QRadioButton("CHIP", RadioGroup1);
  SectorMode = new QRadioButton("SECTOR", RadioGroup1);
  modes->addWidget(ChipMode);
  modes->addWidget(SectorMode);
  ChipMode->setChecked(true);
  ExtraRow->layout()->addWidget(RadioGroup1);
}

TSst28vf040::~TSst28vf040() {
  if (Sst28vf040 == this) Sst28vf040 = nullptr;
}

// One read cycle: the address, then CE# pulsed low and back high, with OE# already held low by
// SdpUnprotect.
void TSst28vf040::ReadAt(int address) {
  SetAddress(address);
  Ep3->PinLow(CePin);
  Ep3->PinHigh(CePin);
}

// OE# low and CE# idle high set up the reads; the seven cycles are only queued until UsbFlush
// sends them in order.
void TSst28vf040::SdpUnprotect() {
  Ep3->SetBusMode(ReadBusMode);
  Ep3->PinLow(OePin);
  Ep3->PinHigh(CePin);
  for (int address : UnprotectReads) ReadAt(address);
  UsbFlush();
}

// Only the data and the CE#-framed write strobe: the address must already be on the bus from the
// caller's SetAddress.
void TSst28vf040::WriteCommand(int cmd) {
  Ep3->PinLow(CePin);
  Ep3->WritePort(2, cmd);
  UsbPut1(BaseBits::WriteStrobe);
  Ep3->PinHigh(CePin);
}

void TSst28vf040::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  if (!op.PowerUp()) return;
  SdpUnprotect();
  Ep3->SetBusMode(15);
  SetAddress(0);
  Ep3->PinHigh(OePin);
  Ep3->PinHigh(CePin);
  // Chip mode waits 20 ms after the second 0x30.
  if (ChipMode->isChecked()) {
    WriteCommand(0x30);
    WriteCommand(0x30);
    Ep3->Pause10ms();
    Ep3->Pause10ms();
  } else {
    // The sectors that hold the span Program and Verify cover.
    int first = 0;
    int last = 0;
    if (!ChipSpan(first, last)) return;
    // The start is rounded down to a sector boundary: first 0x1234 and last 0x13FF erase the
    // sectors at 0x1200 and 0x1300.
    for (int s = first & ~(SectorSize - 1); s <= last; s += SectorSize) {
      SetAddress(s);
      WriteCommand(0x20);
      WriteCommand(0xD0);
      // Each sector waits 5 ms, and its commands are flushed before the progress moves.
      for (int i = 0; i < 5; ++i) Ep3->Pause1ms();
      UsbFlush();
      ShowProgress(s);
    }
  }
  op.Done("OK");
  Ep3->SelectVccPin(0);
}
