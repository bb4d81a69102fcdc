/*
 * Sets up the ATmega page-programming window. The constructor fills captions and texts over the
 * page frame and loads the device table. StartPackage reads the entry's "pkg=" parameter on each
 * package start: it picks the bitstream and place picture, patches the current row's pins for the
 * 44-pin places and relabels two fuse boxes by row. Atmegax points at the live window from
 * construction until its own destructor clears it.
 */
#include "families/avr/lines/page/AtmegX.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/Place.h"

TAtmegax* Atmegax = nullptr;

BURNIX_FAMILY_WINDOW("ATMEGAX", TAtmegax)

namespace {

using Row = TAvrFrame::DeviceRow;

namespace atmegx {
// Row 0 is the all-zero "Exit" entry; the rest are indexed by CurrentRow, so StartPackage's rows
// 2, 3, 6 and 7 are ATmega16, ATmega32, ATmega8515 and ATmega8535.
const std::array<Row, 8> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
    {"1: ATmega8 4kx16", 12000, 7, 13, 14, 0x1FFF, 0x1FF, {}, 0xFFFFFFC0, 0x3, 4, 64},
    {"2: ATmega16 8kx16", 12000, 29, 30, 31, 0x3FFF, 0x1FF, {}, 0xFFFFFFFF, 0xFF, 4, 128},
    {"3: ATmega32 16kx16", 12000, 29, 30, 31, 0x7FFF, 0x3FF, {}, 0xFFFFFFFF, 0xFF, 4, 128},
    {"4: ATmega64*TQFP 32kx16", 12000, 29, 30, 31, 0xFFFF, 0x7FF, {}, 0, 0, 8, 256},
    {"5: ATmega128*TQFP 64kx16", 12000, 29, 30, 31, 0x1FFFF, 0xFFF, {}, 0, 0, 8, 256},
    {"6: ATmega8515 4kx16", 12000, 9, 40, 20, 0x1FFF, 0x1FF, {}, 0xFFFFFFFF, 0xFF, 4, 64},
    {"7: ATmega8535 4kx16", 12000, 29, 30, 31, 0x1FFF, 0x1FF, {}, 0xFFFFFFFF, 0xFF, 4, 64},
}};
}  // namespace atmegx

}  // namespace

TAtmegax::TAtmegax(QWidget* parent) : TAvrPageFrame(parent) {
  Atmegax = this;
  setWindowTitle("ATmega");
  Msg->setText("提示信息");
  Edit6->setText("地址");
  Read1->setText("Read code");
  Blank->setText("Check");
  Write->setText("Programe");
  ReadFuse->setText("ReadFuse ");
  WtFuse->setText("Pro Fuse");
  Secrity->setText("Protect");
  Button2->setText("ReadID");
  Button1->setText("Run");
  CancelBtn->hide();
  GroupBox2->setTitle("Run item");
  CheckBoxWrite->setText("Programe");
  CheckBoxrWrData->setText("WriteData");
  CheckBoxFuse->setText("Pro fuse");
  CheckBoxConfig->setText("Protect");
  GroupBox1->setTitle("Config Fuse(Cheoked=0)");
  SetFuseCaptions({"CKSEL0", "CKSEL1", "CKSEL2", "CKSEL3", "SUT0", "SUT1", "BODEN", "BODLEV", "BOOTRST", "BOOTSZ0",
                   "BOOTSZ1", "EESAVE", "CKOPT", "SPIEN", "WDTON", "RSTDISBL"});
  GroupBox3->setTitle("Security Lock(Cheched=0)");
  SetLockCaptions({"LB1", "LB2", "BLB01", "BLB02", "BLB11", "BLB12", "NO USED", "NO USED"});
  OfferFrequencies(Frequencies, "1MH");
  Texts.connected = nullptr;
  Texts.note = "File Buffer %xh=Data(EEPROM)0000h";
  Texts.readStart = "Read code...";
  Texts.blankStart = "Check...";
  Texts.blankError = "器件不空!";
  Texts.verifyDone = "OK!";
  Texts.programStart = "Programing Flash...";
  Texts.runDone = "Achieved";
  InitDeviceTable();
}

TAtmegax::~TAtmegax() {
  // Cleared only when it still points here, so an older window going away does not wipe a newer
  // window's pointer.
  if (Atmegax == this) Atmegax = nullptr;
}

void TAtmegax::InitDeviceTable() { Devices.Fill(atmegx::kRows); }

void TAtmegax::StartPackage() {
  if (DeviceTitle.find("*P44") != std::string::npos) ShowPlacePicture("p44.bmp");
  if (DeviceTitle.find("*Q44") != std::string::npos) ShowPlacePicture("qfp44.bmp");
  // A package the window has no bitstream for would leave another window's
  // bitstream driving the chip: such an entry is refused.
  int pkg = 0;
  if (!ParamReader(*this).Mode("pkg=", {0, 28, 40, 41, 44, 50}, pkg)) {
    OwnBitstream.clear();
    return;
  }
  // A reference into the table, so the pin changes below stay in this row after this start.
  DeviceRow& row = Devices.At(CurrentRow());
  // Packages 0 and 40 take the default DIP40 bitstream and 41 also swaps the place picture.
  // Packages 44 and 50 load PLCC44 bitstreams and move the reset, VCC and GND pins and the pin
  // masks.
  switch (pkg) {
    case 28: OwnBitstream = "atmega8dip28.bit"; break;
    case 41:
      OwnBitstream = "at90s8535dip40.bit";
      ShowPlacePicture("at90s8535dip48.bmp");
      break;
    case 44:
      OwnBitstream = "at90s8515plcc44.bit";
      row.ResetPin = 8;
      row.VccPin = 42;
      row.GndPin = 20;
      row.PinMaskLo = 0x7FEFFDFF;
      row.PinMaskHi = 0x83FF;
      break;
    case 50:
      OwnBitstream = "at90s8535plcc44.bit";
      row.ResetPin = 8;
      row.VccPin = 42;
      row.GndPin = 10;
      row.PinMaskLo = 0;
      row.PinMaskHi = 0;
      break;
    default: OwnBitstream = "at90s8515dip40.bit"; break;
  }
  // Reached only after the package value passed the check, so a refused entry loads nothing.
  LoadBitstream(OwnBitstream);
  const int r = CurrentRow();
  const bool jtag = r == 2 || r == 3;
  CheckBox15->setText(jtag ? "JTAGEN" : "WDTON");
  // Example: row 6 gives box 15 "WDTON" and box 16 "S8515C". Row 2 or 3 gives "JTAGEN" and
  // "OCDEN", and any other row gives "WDTON" and "RSTDISBL".
  CheckBox16->setText(jtag ? "OCDEN" : r == 6 ? "S8515C" : r == 7 ? "S8535C" : "RSTDISBL");
}
