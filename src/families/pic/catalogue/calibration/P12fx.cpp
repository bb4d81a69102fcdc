/*
 * Registers the "PIC12F" window, a calibration frame that keeps its calibration word, with boxes
 * 13 to 16 disabled and a "Quick"/"Slow" speed box. A start uses the CalibratedCaptions table from
 * P16f630.cpp and this file's packages, and finishes with a 2500 mV "vcc=" minimum and no
 * ground-pin step.
 */
#include "families/pic/catalogue/calibration/P12fx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "devicelist/RadioGroup.h"
#include "families/pic/catalogue/calibration/P16f630.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

TP12fxxx* P12fxxx = nullptr;

BURNIX_FAMILY_WINDOW("PIC12F", TP12fxxx)

namespace {

namespace p12fx {
// Every caption is nullptr, so TakePackage leaves the package label unchanged. The 8-pin row has a
// contact mask of 0 in both halves.
const std::vector<PicPackageRow> kPackages = {
    {40, nullptr, nullptr, "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF},
    {28, nullptr, nullptr, "pic16dip28.bit", 7, 26, 25, 0xFFFFFF80, 0x3},
    {18, nullptr, nullptr, "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0},
    {14, nullptr, nullptr, "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1},
    {8, nullptr, nullptr, "pic16dip08.bit", 20, 17, 24, 0, 0},
};
}  // namespace p12fx

}  // namespace

TP12fxxx::TP12fxxx(QWidget* parent) : TPicCalibrationFrame(parent) {
  P12fxxx = this;
  setWindowTitle("P12fxxx");
  TakeCareOfCalibration();
  ConfigTextBeforeGuard = true;

  Label1->setText("User ID");
  AddEraseButton();
  AddDataButtons("Read Data", "Write Data");
  AddCheckBoxConfig("Config(Cheoked==0)", 16, {13, 14, 15, 16});
  AddEraseModeGroup("Erase Mode", {"Code", "Data", "Code+Data"}, 2);
  AddSpeedBox({"Quick", "Slow"});
  AddDeviceIdField();
  Edit2->setEnabled(false);
  AddRunBoxes("Erase", "Blank", "Program", "Verify", "Witer Data", "Config");
  LoadTableAndOptions();
}

TP12fxxx::~TP12fxxx() {
  if (P12fxxx == this) P12fxxx = nullptr;
}

void TP12fxxx::StartSession() {
  // Only row 0 of CalibratedCaptions is filled, so any "cfg=" from 1 to 9 leaves the box captions
  // unchanged.
  if (!StartFromEntry(true, CalibratedCaptions, p12fx::kPackages)) return;
  FinishStart(2500);
}
