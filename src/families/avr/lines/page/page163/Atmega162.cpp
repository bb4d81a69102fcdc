/*
 * Configures the ATmega161/162 window on the page-163 frame, adding a third fuse byte to the low
 * and high ones. Reads land in FuseLow, FuseHigh, LockBits and FuseExt, which ShowFuseRead spreads
 * over the numbered boxes and FuseReadMessage formats with the four-byte text. Writes go the other
 * way: FuseByteWrites rebuilds the extended byte from boxes 23 to 26 and lists it after the low
 * and high bytes for WriteFuses. StartPackage hands placement to Place8515Package, which refuses
 * rows that do not use ground pin 20.
 */
#include "families/avr/lines/page/page163/Atmega162.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "link/Ep3.h"

// Set by the constructor; the destructor clears it only while it still points at the instance
// being destroyed.
TAtmega162x* Atmega162x = nullptr;

BURNIX_FAMILY_WINDOW("ATMEGA162", TAtmega162x)

TAtmega162x::TAtmega162x(QWidget* parent) : TAvrPage163Frame(parent) {
  Atmega162x = this;
  setWindowTitle("ATmeg161/162");
  PageWaits = 10;
  FastPageWaits = 5;
  Msg->setText("Ifon");
  ReadFuse->setText("Read Fuse ");
  SetSpeedItems("Quick", {"Quick", "Slow"});
  SetFuseCaptions({"CKSEL0", "CKSEL1", "CKSEL2", "CKSEL3", "SUT0", "SUT1", "CKOUT", "CKDIV8", "BOOTRST", "BOOTSZ0",
                   "BOOTSZ1", "EESAVE", "WDTON", "SPIEN", "JTAGEN", "OCDEN"});
  SetLockCaptions({"LB1", "LB2", "BLB01", "BLB02", "BLB11", "BLB12", "BODLVEVL0", "BODLVEVL1"});
  // The extended fuse: bits 1 to 4 in CheckBox23 .. CheckBox26.
  WithExtendedFuse("ExtFuse(Cheoked=0)");
  FuseByteCount = 3;
  for (int n : {23, 24}) GroupBox4->layout()->addWidget(Box(n));
  for (int n : {25, 26, 27}) GroupBox4->layout()->addWidget(Box(n));
  // Box 27 gets an empty caption and is hidden below, so only boxes 23 to 26 stand for
  // extended-fuse bits.
  SetExtendedCaptions({"BODLVEVL2", "M161C", ""});
  Box(27)->hide();
  // Boxes the user cannot change start as the chip is shipped (SUT0, SPIEN and
  // JTAGEN programmed) and follow every read: a fuse write never flips them.
  for (int n : {5, 12, 13, 14, 15, 16}) Box(n)->setEnabled(false);
  for (int n : {5, 14, 15}) Box(n)->setChecked(true);
  // Replaces the frame's three-byte text so that FuseReadMessage can also print FuseExt.
  PageTexts.fuseRead = "Fuse low=%02x,Fuse Hi=%02x,Lock=%02x,Ext Fuse=%02x";
  InitDeviceTable();
}

TAtmega162x::~TAtmega162x() {
  if (Atmega162x == this) Atmega162x = nullptr;
}

void TAtmega162x::StartPackage() { Place8515Package(); }

std::vector<TAvrPageFrame::FuseSample> TAtmega162x::FuseSamples() const {
  return {{false, false, 0}, {true, true, 1}, {true, false, 3}, {false, true, 2}};
}

QString TAtmega162x::FuseReadMessage() const {
  char text[96];
  // snprintf cuts the text at 95 characters; four two-digit hex values and the labels stay well
  // under that.
  std::snprintf(text, sizeof text, PageTexts.fuseRead, FuseLow, FuseHigh, LockBits, FuseExt);
  return QString::fromLatin1(text);
}

void TAtmega162x::ShowFuseRead() {
  ShowBoxByte(1, 8, FuseLow);
  ShowBoxByte(9, 8, FuseHigh);
  ShowBoxByte(17, 6, LockBits);
  // The extended byte is shifted down by one so that its bit 1 lines up with box 23, matching the
  // layout that FuseByteWrites undoes.
  ShowBoxByte(23, 4, static_cast<std::uint8_t>(FuseExt >> 1));
}

std::vector<TAvrPage163Frame::FuseByteWrite> TAtmega162x::FuseByteWrites(std::uint8_t low, std::uint8_t high,
                                                                         std::uint8_t /*extended*/) const {
  // The extended argument is ignored and the byte is rebuilt from the boxes instead; the shift
  // puts box 23 on bit 1, so bit 0 of the written byte is always 0.
  const auto extended = static_cast<std::uint8_t>(BoxByte(23, 4) << 1);
  // WriteFuses writes in list order: low with both BS lines clear, high with BS1, and extended
  // with BS2.
  return {{low, false, false}, {high, true, false}, {extended, false, true}};
}
