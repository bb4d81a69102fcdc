/*
 * Drives the 29F256 to 29F040 parts and the boot-block rows with the frame's JEDEC byte program
 * and three fillers after each strobe. "tmp=" is read from the type dialog on every use. When it
 * names socket pin 5, that pin gets VPP both in program supplies and in the chip erase. A separate
 * Unprotect button raises A9 with VPP on its pin and pulses CE# low for 10 ms.
 */
#include "families/memory/parallel/jedec/P29f.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

TP29fxxx* P29fxxx = nullptr;

BURNIX_FAMILY_WINDOW("P29F", TP29fxxx)

namespace {

constexpr int kBootVppPin = 5;  // device pin 1 of the boot-block parts (RESET#)

namespace p29f {
// Five parts after the placeholder; with the boot-block rows the table holds 14.
const std::array<TJedecFlashFrame::JedecRecord, 6> kRows = {{
    TJedecFlashFrame::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}),
    TJedecFlashFrame::Row({.Name = "29f256", .LastAddress = 0x7FFF}),
    TJedecFlashFrame::Row({.Name = "29f512", .LastAddress = 0xFFFF}),
    TJedecFlashFrame::Row({.Name = "29f010", .LastAddress = 0x1FFFF}),
    TJedecFlashFrame::Row({.Name = "29f020", .LastAddress = 0x3FFFF}),
    TJedecFlashFrame::Row({.Name = "29f040", .LastAddress = 0x7FFFF}),
}};
}  // namespace p29f

}  // namespace

TP29fxxx::TP29fxxx(QWidget* parent) : TJedecFlashFrame(parent, p29f::kRows, true) {
  P29fxxx = this;
  AfterStrobe = jedec::AfterStrobe::ThreeFillers;
  Texts.blankDone = "OK";
  Texts.runDone = "All right";
  Label1->setText("File start");
  Label2->setText("Start Addr");
  Label3->setText("Data length");
  ReadButton->setText("Raed");
  MFG->setText("Read ID");
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
  UnProtectChip = new QPushButton("Unprotect", ExtraRow);
  ExtraRow->layout()->addWidget(UnProtectChip);
  connect(UnProtectChip, &QPushButton::clicked, this, &TP29fxxx::UnProtectChipClick);
}

TP29fxxx::~TP29fxxx() {
  if (P29fxxx == this) P29fxxx = nullptr;
}

// Nothing is stored, so a change to "tmp=" takes effect at the next program or erase; any value
// other than 5 means no extra pin.
bool TP29fxxx::TemporaryUnprotect() { return TTypeDlg::DevParam("tmp=") == kBootVppPin; }

void TP29fxxx::ProgramSupplies() {
  if (TemporaryUnprotect()) Ep3->SelectVppPin(kBootVppPin);
}

RunTable TP29fxxx::RunItems() {
  RunTable run = TJedecFlashFrame::RunItems();
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  return run;
}

// 20 rounds of 100 ms after a full pin reset, with pin 5 added to the row's VPP pin only when
// "tmp=5".
void TP29fxxx::EraseClick() { EraseWithRowVpp(20, TemporaryUnprotect() ? kBootVppPin : 0, true); }

void TP29fxxx::UnProtectChipClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Unprotect Chip...");
  SetAddress(0);
  Ep3->WritePort(2, 0x00);
  Ep3->Pause10ms();
  Ep3->PinLow(CePin);
  if (!op.PowerUp()) return;
  // After power-up, A9 is driven high and VPP is routed to the same socket pin; OE# and CE# low
  // start the 10 ms pulse that CE# high ends.
  Ep3->PinHigh(30);  // A9
  Ep3->SelectVppPin(30);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  Ep3->Pause10ms();
  Ep3->PinHigh(CePin);
  Ep3->Pause10ms();
  // VPP is removed before VCC, and both before the result is shown.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done(QString::fromUtf8("终止"));
}
