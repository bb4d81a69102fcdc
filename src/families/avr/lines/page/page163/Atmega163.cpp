/*
 * Sets up the ATmega163 window: captions for the fuse and lock boxes, with the unused fuse bits
 * locked against editing. StartPackage picks the bitstream from the selected row's ground pin and,
 * for rows that fall to the default case, also shows a placement picture.
 */
#include "families/avr/lines/page/page163/Atmega163.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "link/Ep3.h"
#include "link/Place.h"

TAtmega163x* Atmega163x = nullptr;

BURNIX_FAMILY_WINDOW("ATMEGA163", TAtmega163x)

TAtmega163x::TAtmega163x(QWidget* parent) : TAvrPage163Frame(parent) {
  Atmega163x = this;
  setWindowTitle("ATmeg163");
  Msg->setText("Info ");
  Edit6->setText("Addr ");
  SetSpeedItems("Quick", {"Quick", "Slow", " "});
  SetFuseCaptions({"CKSEL0", "CKSEL1", "CKSEL2", "CKSEL3", "no used", "SPIEN", "BODEN", "BODLEV", "BOOTRST",
                   "BOOTSZ0", "BOOTSZ1", "no used", "no used", "no used", "no used", "no used"});
  SetLockCaptions({"LB1", "LB2", "BLB01", "BLB02", "BLB11", "BLB12", "NO USED", "NO USED"});
  // The bits without a function are not the user's: they keep the chip's 1.
  for (int n : {5, 12, 13, 14, 15, 16}) Box(n)->setEnabled(false);
  InitDeviceTable();
}

TAtmega163x::~TAtmega163x() {
  if (Atmega163x == this) Atmega163x = nullptr;
}

void TAtmega163x::StartPackage() {
  // In the shared table the 161 and 162 rows have ground 20 and the 163 row has 31. A ground of 31
  // therefore falls to the default case, which loads the 8535 DIP40 design and shows its 48-pin
  // picture.
  switch (Row().GndPin) {
    case 20: OwnBitstream = "at90s8515dip40.bit"; break;
    case 14: OwnBitstream = "atmega8dip28.bit"; break;
    default:
      OwnBitstream = "at90s8535dip40.bit";
      ShowPlacePicture("at90s8535dip48.bmp");
      break;
  }
  LoadBitstream(OwnBitstream);
}
