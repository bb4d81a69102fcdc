/*
 * Builds the single-chip AT29C256 window. It has no SDP buttons and no SDP steps in Run.
 * ContactMask covers socket pins 7 to 34. ProgramStrobePin returns 0, so the frame's strobe check
 * in RowRefusal is skipped. Pages are sent with the fixed WriteStrobe7 byte, one PageWaits pause
 * each. Erase drives kErasePin low for 100 ms while OE# holds 12 V.
 */
#include "families/memory/parallel/pagewrite/At29c256.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP29c256* P29c256 = nullptr;

BURNIX_FAMILY_WINDOW("AT29C256", TP29c256)

namespace {

using F = TPageWriteFlashFrame;

namespace at29c256 {
// The row's WePin 38 is not used for programming, because QueuePage sends the fixed WriteStrobe7
// instead of RowStrobe.
const std::array<F::PageRecord, 2> kRows = {{
    F::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0, 0),
    F::Row({.Name = "29C256 (32K)", .LastAddress = 0x7FFF, .VccPin = 34}, 0x3F, 38),
}};
}  // namespace at29c256

constexpr int kErasePin = 7;  // pulsed low while OE# holds 12 V

}  // namespace

TP29c256::TP29c256(QWidget* parent) : TPageWriteFlashFrame(parent, at29c256::kRows) {
  P29c256 = this;
  setWindowTitle("AT29c256");
  VppLevel = 12000;  // the erase voltage
  GroundInProgram = false;
  Texts.readDone = "已读完!";
  Texts.programStart = "Programing...";
  PageText.readBackError = "Error!!!";
  MFG->setText("ID");
  for (QWidget* w : {static_cast<QWidget*>(Protect), static_cast<QWidget*>(Unprotect),
                     static_cast<QWidget*>(CheckBox5), static_cast<QWidget*>(CheckBox6)})
    w->hide();
  // Hidden and unchecked as well, and RunItems leaves Unprotect out in any case.
  CheckBox5->setChecked(false);
}

TP29c256::~TP29c256() {
  if (P29c256 == this) P29c256 = nullptr;
}

RunTable TP29c256::RunItems() {
  RunTable run = TPageWriteFlashFrame::RunItems();
  // Replaces the frame's six steps with four, dropping Unprotect and Protect, whose buttons are
  // hidden.
  run.steps = {{CheckBox1, [this] { EraseClick(); }},
               {CheckBox2, [this] { BlankClick(); }},
               {CheckBox3, [this] { WriteClick(); }},
               {CheckBox4, [this] { VerifyClick(); }}};
  return run;
}

void TP29c256::PowerUpChip() {
  // Deselecting first means every power-up starts with no VCC pin selected before the row's pin is
  // chosen.
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(Record().VccPin);
}

// Only the bus mode is set here. QueueStrobedPage sets each page's address itself.
void TP29c256::BeforePages(int) { Ep3->SetBusMode(WriteBusMode); }

void TP29c256::QueuePage(int a, int f) { QueueStrobedPage(a, f, BaseBits::WriteStrobe7); }

// OE# goes low before CE# goes high, the reverse of the 28C windows.
void TP29c256::AfterPageReadBack() {
  Ep3->PinLow(OePin);
  Ep3->PinHigh(CePin);
}

void TP29c256::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  Ep3->SelectVccPin(0);
  Ep3->Pause10ms();
  Ep3->PinHigh(CePin);
  // 12 V on OE#: the current is checked once it is there.
  const bool powered = op.PowerUp([this] {
    Ep3->SelectVccPin(Record().VccPin);
    Ep3->SelectVppPin(OePin);
  });
  if (!powered) return;
  // With 12 V on OE#, the erase is CE# low plus a 100 ms low pulse on kErasePin. It is followed by
  // 100 ms and the release of CE#, OE#, VPP and VCC.
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  Ep3->PinLow(kErasePin);
  Ep3->Pause100ms();
  Ep3->PinHigh(kErasePin);
  Ep3->Pause100ms();
  Ep3->PinHigh(CePin);
  Ep3->PinLow(OePin);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}
