/*
 * Drives the MX29F010 to MX29F040 parts and the boot-block rows through the JEDEC frame. Bytes are
 * programmed with no wait after the strobe and a bus set-up per block, and each 1 KB-aligned block
 * is read back and compared. The chip erase is 20 rounds through EraseWithRowVpp. An Unprotect
 * button and an optional first Run step apply VPP of 12000 with A9 and A6 high and pulse WE# once.
 */
#include "families/memory/parallel/jedec/Mx29fxxx.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

TMx29fxxx1* Mx29fxxx1 = nullptr;

BURNIX_FAMILY_WINDOW("MX29F", TMx29fxxx1)

namespace {

namespace mx29fxxx {
// The rows take the default VPP pin 0 and VCC level 5000; the constructor adds the boot-block rows
// after them.
const std::array<TJedecFlashFrame::JedecRecord, 4> kRows = {{
    TJedecFlashFrame::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}),
    TJedecFlashFrame::Row({.Name = "Mx29f010/001", .LastAddress = 0x1FFFF}),
    TJedecFlashFrame::Row({.Name = "Mx29f020/002", .LastAddress = 0x3FFFF}),
    TJedecFlashFrame::Row({.Name = "Mx29f040/004", .LastAddress = 0x7FFFF}),
}};
}  // namespace mx29fxxx

}  // namespace

TMx29fxxx1::TMx29fxxx1(QWidget* parent) : TJedecFlashFrame(parent, mx29fxxx::kRows, true) {
  Mx29fxxx1 = this;
  AfterStrobe = jedec::AfterStrobe::Nothing;
  BusSetUpPerBlock = true;
  ReadBackBlocks = true;
  VppLevel = 0;
  Texts.runDone = "All right!";
  Label1->setText("File start addr");
  Label2->setText("Strat addr");
  Label3->setText("Data length");
  MFG->setText("ID");
  CheckBox5 = new QCheckBox("Unprotect", GroupBox1);
  // Puts the Unprotect box first in GroupBox1; the cast requires that group's layout to be a box
  // layout.
  static_cast<QBoxLayout*>(GroupBox1->layout())->insertWidget(0, CheckBox5);
  for (QCheckBox* box : {CheckBox1, CheckBox3, CheckBox4}) box->setChecked(true);
  UnProtectChip = new QPushButton("Unprotect", ExtraRow);
  ExtraRow->layout()->addWidget(UnProtectChip);
  connect(UnProtectChip, &QPushButton::clicked, this, &TMx29fxxx1::UnProtectChipClick);
}

TMx29fxxx1::~TMx29fxxx1() {
  if (Mx29fxxx1 == this) Mx29fxxx1 = nullptr;
}

QString TMx29fxxx1::SessionCaption() const { return QString::fromUtf8(Record().Name); }

void TMx29fxxx1::ProgramSupplies() { Ep3->SelectGndPin(GndPin); }

RunTable TMx29fxxx1::RunItems() {
  RunTable run = TJedecFlashFrame::RunItems();
  // Inserted at the front, so when CheckBox5 is ticked the unprotect runs before any of the
  // frame's steps.
  run.steps.insert(run.steps.begin(), RunStep{CheckBox5, [this] { UnProtectChipClick(); }});
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  return run;
}

// 20 rounds of 100 ms with no extra VPP pin, and VCC off with all pins low instead of the pin
// reset.
void TMx29fxxx1::EraseClick() { EraseWithRowVpp(20, 0, false); }

void TMx29fxxx1::UnProtectChipClick() {
  Operation op(*this);
  if (!op) return;
  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(0);
  Ep3->Pause100ms();
  SetMessage("Unprotect Chip...");
  SetAddress(0);
  // VPP is raised and CE# pulled low before power-up, so the level is there when VCC, OE#, A9 and
  // A6 come up in the callback.
  Ep3->SetVpp(12000);
  Ep3->Pause10ms();
  Ep3->PinLow(CePin);
  const bool powered = op.PowerUp([this] {
    Ep3->SelectVccPin(Record().VccPin);
    Ep3->PinHigh(OePin);
    Ep3->PinHigh(30);  // A9
    Ep3->PinHigh(10);  // A6
    Ep3->SelectVppPin(OePin);
    Ep3->SelectVppPin(0x80 + 30);
  });
  // A failed power-up still drops the VPP level back to 0.
  if (!powered) {
    Ep3->SetVpp(0);
    return;
  }
  // A single 10 ms WE# low pulse does the unprotect. Afterwards only VPP is removed; the VCC pin
  // stays selected.
  Ep3->PinLow(WePin);
  Ep3->Pause10ms();
  Ep3->PinHigh(WePin);
  Ep3->Pause10ms();
  Ep3->SelectVppPin(0);
  Ep3->SetVpp(0);
  op.Done("OK");
}
