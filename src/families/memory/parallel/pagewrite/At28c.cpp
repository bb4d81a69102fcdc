/*
 * Builds the 28C256 to 28C040A window on the page-write frame. Each row carries a page field
 * (0x3F, 0x7F or 0xFF) and a WE# socket pin: 33 for the 28-pin 28C256 and 35 for every other row.
 * SetAddress chooses the address map from that pin. RowRefusal accepts every row, and each page
 * read back ends with CE# high and OE# low. Erase, Blank and MFG are hidden and unchecked, leaving
 * Unprotect, Write, Verify and Protect for Run.
 */
#include "families/memory/parallel/pagewrite/At28c.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

TP28cx* P28cx = nullptr;

BURNIX_FAMILY_WINDOW("AT28CX", TP28cx)

namespace {

using F = TPageWriteFlashFrame;
// Only the 28C256 row has WE# on pin 33, and SetAddress keys on that value to tell 28-pin from
// 32-pin.
const std::array<F::PageRecord, 8> kRows = {{
    F::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0, 0),
    F::Row({.Name = "28C256 (32K)", .LastAddress = 0x7FFF, .VccPin = 34, .PinMaskLo = 0xFFFFFFC0, .PinMaskHi = 0x3},
           0x3F, 33),
    F::Row({.Name = "28C257 (32K)", .LastAddress = 0x7FFF}, 0x3F, 35),
    F::Row({.Name = "28C512 (64K)", .LastAddress = 0xFFFF}, 0x7F, 35),
    F::Row({.Name = "28C010 (128K)", .LastAddress = 0x1FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0x7F, 35),
    F::Row({.Name = "28C020 (256K)", .LastAddress = 0x3FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0x7F, 35),
    F::Row({.Name = "28C040 (512K)", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0xFF, 35),
    F::Row({.Name = "28C040A (512K)", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0xFF, 35),
}};

}  // namespace

TP28cx::TP28cx(QWidget* parent) : TPageWriteFlashFrame(parent, kRows) {
  P28cx = this;
  setWindowTitle("AT28c");
  GroundInProgram = false;
  GroundInSdp = false;
  // WriteClick reads a page back only when its chip address is a multiple of 256. With 64-byte
  // pages that is every fourth page (0x000, 0x100, …); with 256-byte pages it is every page.
  ReadBackEvery = 256;
  SdpByDataStrobes = true;
  SdpLongWait = SdpWait::None;
  Texts.programStart = "Programing...";
  Texts.runDone = "All right";
  PageText.readBackError = "Error!!!";
  // No new widget: CheckBox7 is just a second name for the frame's Unprotect box.
  CheckBox7 = CheckBox5;
  Edit6->setPlaceholderText("Addr");
  Message->setPlaceholderText("Info");
  Edit7->setPlaceholderText("Model");
  for (QWidget* w : {static_cast<QWidget*>(Erase), static_cast<QWidget*>(Blank), static_cast<QWidget*>(MFG),
                     static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                     static_cast<QWidget*>(CheckBox6), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Edit4)})
    w->hide();
  // The frame's constructor checks these boxes, so hiding them alone would leave their steps
  // selected.
  CheckBox1->setChecked(false);
  CheckBox2->setChecked(false);
  CheckBox6->setChecked(false);
  AddSpeed("Speed", {"Stand", "Mid", "Slow"});
}

TP28cx::~TP28cx() {
  if (P28cx == this) P28cx = nullptr;
}

std::optional<QString> TP28cx::RowRefusal() const {
  // Both maps reach the rows' sizes; the frame's test of the strobe pin
  // against the 29C maps does not apply.
  return std::nullopt;
}

void TP28cx::SetAddress(int address) {
  // WE# on 33 marks the 28-pin row: it gets the seven-pin map with pin 33 driven high after the
  // address. Every other row gets the 32-pin map with pin 35 high.
  if (Chosen().WePin == 33) {
    AddressPins.assign(AddressPins28.begin(), AddressPins28.end());
    HighAfterAddress = 33;
  } else {
    AddressPins = AddressPins32;
    HighAfterAddress = 35;
  }
  TParallelMemoryFrame::SetAddress(address);
}

// Runs after each page read back, before the next page is queued.
void TP28cx::AfterPageReadBack() {
  Ep3->PinHigh(CePin);
  Ep3->PinLow(OePin);
}
