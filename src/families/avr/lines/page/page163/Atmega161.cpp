/*
 * Sets up the ATmega161 window on the 163-style page frame, with one fuse byte, six lock bits,
 * supplies at 3.3 V and one supply pair at entry. Its overrides cut the fuse read to the low fuse
 * and lock, and the fuse write to the low byte alone. EraseChip reads the three signature bytes
 * before the frame's erase.
 */
#include "families/avr/lines/page/page163/Atmega161.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <cstdio>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TAtmega161x* Atmega161x = nullptr;

BURNIX_FAMILY_WINDOW("ATMEGA161", TAtmega161x)

TAtmega161x::TAtmega161x(QWidget* parent) : TAvrPage163Frame(parent) {
  Atmega161x = this;
  setWindowTitle("ATmeg161/L");
  SupplyPairs = 1;
  FastPageWaits = 20;
  SetSpeedItems("Quick", {"Quick", "Slow"});
  GroupBox3->setTitle("Security Lock(Cheohed=0)");
  SetFuseCaptions({"CKSEL0", "CKSEL1", "CKSEL2", "no used", "SUT", "SPIEN", "BOOTRST", "no used", "", "", "", "", "",
                   "", "", ""});
  // Boxes 9..16 and 23, 24 are hidden but still exist, so Box returns them and BoxByte still reads
  // them.
  for (int n = 9; n <= 16; ++n) Box(n)->hide();
  Box(23)->hide();
  Box(24)->hide();
  SetLockCaptions({"LB1", "LB2", "BLB01", "BLB02", "BLB11", "BLB12", "", ""});
  // The bits without a box of their own keep the chip's values (all 1 as shipped).
  for (int n : {4, 5, 8}) Box(n)->setEnabled(false);
  Texts.note = "File buffer addr%xh=EEPROM 0000h";
  PageTexts.fuseRead = "Fuse=%02x,Lock=%02x";
  FuseReadArgs = "ii";
  InitDeviceTable();
}

TAtmega161x::~TAtmega161x() {
  if (Atmega161x == this) Atmega161x = nullptr;
}

void TAtmega161x::StartPackage() { Place8515Package(); }

void TAtmega161x::StartLevels() {
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(3300);
  Ep3->SetVpp(12000);
}

void TAtmega161x::EraseChip() {
  using namespace AvrBits;
  ClearCtlLine(LineBusRead);
  SetCtlLine(LineOe);
  // OE is raised first and the three signature reads are fetched before the frame's erase; OE is
  // dropped only after the erase.
  for (int i = 0; i < 3; ++i) ReadSignatureByte(i);
  FetchReply(UsbReply);
  TAvrPage163Frame::EraseChip();
  ClearCtlLine(LineOe);
}

// The low fuse is read with BS1 and BS2 low, then the lock with BS1 high; reply bytes 0 and 1 fill
// FuseLow and LockBits.
std::vector<TAvrPageFrame::FuseSample> TAtmega161x::FuseSamples() const { return {{false, false, 0}, {true, false, 3}}; }

QString TAtmega161x::FuseReadMessage() const {
  char text[64];
  std::snprintf(text, sizeof text, PageTexts.fuseRead, FuseLow, LockBits);
  return QString::fromLatin1(text);
}

void TAtmega161x::ShowFuseRead() {
  ShowBoxByte(1, 8, FuseLow);
  // Only six lock boxes are set, matching the six lock captions.
  ShowBoxByte(17, 6, LockBits);
}

std::vector<TAvrPage163Frame::FuseByteWrite> TAtmega161x::FuseByteWrites(std::uint8_t low, std::uint8_t /*high*/,
                                                                         std::uint8_t /*extended*/) const {
  // Only the low byte is written; the high and extended values are ignored.
  return {{low, false, false}};
}
