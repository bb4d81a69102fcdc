/*
 * Builds the 29C256 to 29C040A window on the page-write frame and keeps the frame's paging, Run
 * table and SDP buttons. The rows put WE# on socket pin 7 for the 28-pin 29C256 and on pin 35 for
 * the rest; the page-field values rise with chip size. Only Read checks contacts, and Erase uses
 * the frame's JEDEC chip erase with a CE# settle.
 */
#include "families/memory/parallel/pagewrite/At29c.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TP29cx* P29cx = nullptr;

BURNIX_FAMILY_WINDOW("AT29CX", TP29cx)

namespace {

using F = TPageWriteFlashFrame;

namespace at29c {
const std::array<F::PageRecord, 8> kRows = {{
    F::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0, 0),
    F::Row({.Name = "29C256 (32K)", .LastAddress = 0x7FFF, .VccPin = 34}, 0x3F, 7),
    F::Row({.Name = "29C257 (32K)", .LastAddress = 0x7FFF}, 0x3F, 35),
    F::Row({.Name = "29C512 (64K)", .LastAddress = 0xFFFF, .PinMaskLo = 0xFFFFFFC0, .PinMaskHi = 0xD}, 0x7F, 35),
    F::Row({.Name = "29C010A (128K)", .LastAddress = 0x1FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0x7F, 35),
    F::Row({.Name = "29C020 (256K)", .LastAddress = 0x3FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0xFF, 35),
    F::Row({.Name = "29C040  (512K)", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0xFF, 35),
    F::Row({.Name = "29C040A (512K)", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0xFF, 35),
}};
}  // namespace at29c

}  // namespace

TP29cx::TP29cx(QWidget* parent) : TPageWriteFlashFrame(parent, at29c::kRows) {
  P29cx = this;
  // Only Read (and Erase) check the contacts.
  ContactCheckedOps = static_cast<unsigned>(ChipOp::Read);
  MFG->setText("Rred MFG");
  Edit3->setText("");
  AddSpeed("Speed", {"Stand", "Mid", "Slow"});
}

TP29cx::~TP29cx() {
  if (P29cx == this) P29cx = nullptr;
}

// ceLowAndSettle makes EraseChip set address 0, raise OE#, drop CE# and wait 100 ms before the
// erase cycles. The other ChipEraseSteps fields keep their defaults.
void TP29cx::EraseClick() { EraseChip({.ceLowAndSettle = true}); }
