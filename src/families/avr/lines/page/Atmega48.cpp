/*
 * Sets up the ATmega48/88/168 window. The constructor takes the short form, adds the third fuse
 * byte and loads the three-chip table. StartPackage loads the single DIP28 bitstream and relabels
 * the extended-fuse boxes for the chosen row. Atmega48x points at the live window until its
 * destructor clears it.
 */
#include "families/avr/lines/page/Atmega48.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "link/Ep3.h"

TAtmega48x* Atmega48x = nullptr;

BURNIX_FAMILY_WINDOW("ATMEGA48", TAtmega48x)

namespace {

using Row = TAvrFrame::DeviceRow;

namespace atmega48 {
const std::array<Row, 4> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
    {"1: ATmega48-PDIP28 2kx16", 12000, 7, 13, 14, 0xFFF, 0xFF, {}, 0xFFFFFFC0, 0x3, 4, 64},
    {"2: ATmega88-PDIP28 4kx16", 12000, 7, 13, 14, 0x1FFF, 0x1FF, {}, 0xFFFFFFC0, 0x3, 4, 64},
    {"3: ATmega168-PDIP28 8kx16", 12000, 7, 13, 14, 0x3FFF, 0x1FF, {}, 0xFFFFFFC0, 0x3, 4, 128},
}};
}  // namespace atmega48

}  // namespace

TAtmega48x::TAtmega48x(QWidget* parent) : TAvrPageFrame(parent) {
  Atmega48x = this;
  setWindowTitle("ATmega48/88/168");
  UseShortForm();
  Edit7->setText("型号");
  SetFuseCaptions({"CKSEL0", "CKSEL1", "CKSEL2", "CKSEL3", "SUT0", "SUT1", "CKOUT", "CKDIV8", "BOTLEVELR0",
                   "BOTLEVELR1", "BOTLEVELR2", "EESAVE", "WDTON", "SPIEN", "DWEN", "RSTDISBL"});
  SetLockCaptions({"LB1", "LB2", "BLB01", "BLB02", "BLB11", "BLB12", "NO USED", "NO USED"});
  // From here on, WriteFuses, the fuse read and its message all handle three fuse bytes instead of
  // two.
  WithExtendedFuse("Fuse(Checked=0)");
  OfferFrequencies(Frequencies, "1MH");
  NotConnectedText = "Error!";
  Texts.notConnected = "Error!";
  Texts.note = "File buffer%xh=EEPROM=0000h";
  Texts.blankError = "Not blank!";
  Texts.verifyError = "Verify error!";
  Texts.programStart = "Programe Flash...";
  PageTexts.calibrationZero = "Address = 0 ?!";
  InitDeviceTable();
}

TAtmega48x::~TAtmega48x() {
  if (Atmega48x == this) Atmega48x = nullptr;
}

void TAtmega48x::InitDeviceTable() { Devices.Fill(atmega48::kRows); }

void TAtmega48x::StartPackage() {
  // Every row is a DIP28 in the one place this window knows: its bitstream
  // whatever the entry's package says, never one another window left loaded.
  OwnBitstream = "atmega8dip28.bit";
  LoadBitstream(OwnBitstream);
  // A flash whose last byte is 0xFFF (4 KB) gets the self-programming caption and two unused
  // boxes. Any other flash size gets the boot-reset and boot-size captions.
  if (Row().FlashLast == 0xFFF)
    SetExtendedCaptions({"SELFPRGEN", "-(no used)", "-(no used)"});
  else
    SetExtendedCaptions({"BOOTRST", "BOOTSZ0", "BOOTSZ1"});
}
