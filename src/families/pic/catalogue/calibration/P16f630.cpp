/*
 * Registers the "PIC16F630" window, a calibration frame that keeps its calibration word. The file
 * also defines CalibratedCaptions, which the 12F window uses too. The constructor builds controls
 * with boxes 13 to 16 disabled and a three-item speed box. A start goes through StartFromEntry and
 * FinishStart with a 2500 mV "vcc=" minimum.
 */
#include "families/pic/catalogue/calibration/P16f630.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

TP16f630x* P16f630x = nullptr;

BURNIX_FAMILY_WINDOW("PIC16F630", TP16f630x)

const PicCaptionTable CalibratedCaptions = {piccaption::Calibrated};

namespace {

namespace p16f630 {
// Only the DIP14 row has a placement diagram, and because DiagramFirst is false it comes after the
// bitstream.
const std::vector<PicPackageRow> kPackages = {
    {40, "PKG:DIP40", nullptr, "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF},
    {28, "PKG:DIP28", nullptr, "pic16dip28.bit", 7, 26, 25, 0xFFFFFF80, 0x3},
    {18, "PKG:DIP18", nullptr, "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0},
    {14, "PKG:DIP14", nullptr, "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1, {8, 14, 0, 1}},
    {8, "PKG:DIP8", nullptr, "pic16dip8.bit", 20, 17, 24, 0x00FF0000, 0},
};
}  // namespace p16f630

}  // namespace

TP16f630x::TP16f630x(QWidget* parent) : TPicCalibrationFrame(parent) {
  P16f630x = this;
  setWindowTitle("P16f630x");
  TakeCareOfCalibration();

  CancelBtn->hide();
  Label1->setText("ID(R/W)");
  AddEraseButton();
  AddDataButtons("Read Data", "Write Data");
  AddCheckBoxConfig("Config(Cheoked=0)", 16, {13, 14, 15, 16});
  AddEraseModeGroup("Erase Mode", {"Program", "Data", "All"}, 2);
  AddSpeedBox({"Quick", "Slow", " "});
  AddDeviceIdField();
  Label2->setText("MFG(R)");
  Edit2->setEnabled(false);
  AddRunBoxes("Erase", "Blank", "Program", "Verify", "Write Data", "Config");
  LoadTableAndOptions();
}

TP16f630x::~TP16f630x() {
  if (P16f630x == this) P16f630x = nullptr;
}

void TP16f630x::StartSession() {
  if (!StartFromEntry(true, CalibratedCaptions, p16f630::kPackages)) return;
  // A "vcc=" below 2500 gives 5000 mV; no ground-pin step.
  FinishStart(2500);
}
