/*
 * Defines two windows built on the page-mode frame and registers each under its part name. Each
 * constructor records itself in a global pointer, adjusts texts and layout, adds its HSB group and
 * only then fills the device table. The RC2 window drops pin 15 from the address pins and drives
 * it high on every address set, including the frame's block walks.
 */
#include "families/mcs51/rd2/T89c51rd2.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/Ep3.h"

TT89c51rd2x* T89c51rd2x = nullptr;
TT89c51rc2x* T89c51rc2x = nullptr;

BURNIX_FAMILY_WINDOW("T89C51RD2", TT89c51rd2x)
BURNIX_FAMILY_WINDOW("T89C51RC2", TT89c51rc2x)

TT89c51rd2x::TT89c51rd2x(QWidget* parent) : TRd2Frame(parent) {
  T89c51rd2x = this;
  setWindowTitle("T89C51RD2");
  AddHsbGroup("HSB (Checked=0)", {{"LB0(No ext movc)", 0},
                                             {"LB1(Security)", 1},
                                             {"LB2(ExtCode)", 2},
                                             {"BLLB", 5},
                                             {"BLJB(Boot FC03H)", 6}});
  InitDeviceTable();
}

TT89c51rd2x::~TT89c51rd2x() {
  // The global is cleared only if it still points to this window, so a newer instance is left in
  // place.
  if (T89c51rd2x == this) T89c51rd2x = nullptr;
}

TT89c51rc2x::TT89c51rc2x(QWidget* parent) : TRd2Frame(parent) {
  T89c51rc2x = this;
  setWindowTitle("T89C51RB2/RC2");
  // LastRow must be set before InitDeviceTable, which then keeps rows 0 to 3 and drops the 64K
  // row.
  LastRow = 3;
  // With seven address pins, pin 15 is driven only by the overrides below.
  AddressPins = {21, 22, 23, 24, 25, 26, 14};
  NoFileInBox = true;
  NoFileText = "必须打开文件才能执行写操作！";
  SsbEdit = false;
  Edit4->hide();
  SsbLabel->hide();
  // Edit3 only shows this text; the HSB that gets written comes from the boxes.
  Edit3->setText("60");
  ReadXAF->setText("Read Conf");
  RdSec->setText("ReadSecu");
  CheckVer->setText("Verify");
  CheckSec->setText("Security");
  AddHsbGroup("HSB(Checked=0)", {{"LB0(No ext movc)", 0},
                                            {"LB1(Security)", 1},
                                            {"LB2(ExtCode)", 2},
                                            {"XRAM(En/Dis)", 3, false},
                                            {"BLJB(Boot FC03H)", 6},
                                            {"x2(6/12 clock)", 7, false}});
  InitDeviceTable();
}

TT89c51rc2x::~TT89c51rc2x() {
  if (T89c51rc2x == this) T89c51rc2x = nullptr;
}

void TT89c51rc2x::SetAddress(int address) {
  TRd2Frame::SetAddress(address);
  // Pin 15 is raised after the base address set, so it stays high whatever address bit the base
  // drove.
  Ep3->PinHigh(15);
}

void TT89c51rc2x::AfterBlockAddress(int /*address*/) { Ep3->PinHigh(15); }
