/*
 * Registers the "P16F628A" window, a calibration frame whose texts and flags are set so nothing is
 * kept. It uses plain erases, a two-wait minimum per word and a speed choice that is not counted.
 * A start takes the row, EEPROM size, the single caption row and a labelled package from the entry
 * through StartFromEntry. FinishStart(0) then always sets 5000 mV, whatever "vcc=" says.
 */
#include "families/pic/catalogue/calibration/P16f628a.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

TP16f628a1* P16f628a1 = nullptr;

BURNIX_FAMILY_WINDOW("P16F628A", TP16f628a1)

namespace {

// Bits 14 and 15 carry empty text instead of nullptr. Their boxes (15 and 16) are disabled in the
// constructor.
const PicCaptionRow kCaptions628a = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "FOSC2", "MCLRE", "BODEN", "LVP",
                                     "CPD",   "-",     "-",     "-",     "-",     "CP",    "",      ""};

namespace p16f628a {
// Only row 0 is given. A "cfg=" outside 0 to 9 falls back to it, and one from 1 to 9 picks an
// all-nullptr row that leaves the captions as they are.
const PicCaptionTable kCaptions = {kCaptions628a};

const std::vector<PicPackageRow> kPackages = {
    {40, "封装：DIP40", nullptr, "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF},
    {28, "封装：DIP28", nullptr, "pic16dip28.bit", 7, 26, 25, 0xFFFFFF80, 0x3},
    {18, "封装：DIP18", nullptr, "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0},
    {14, "封装：DIP14", nullptr, "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1},
    {8, "封装：DIP8", nullptr, "pic16dip8.bit", 20, 17, 24, 0x00FF0000, 0},
};
}  // namespace p16f628a

}  // namespace

TP16f628a1::TP16f628a1(QWidget* parent) : TPicCalibrationFrame(parent) {
  P16f628a1 = this;
  setWindowTitle("P16f628a1");
  Texts.notConnected = QString::fromUtf8("连接出错!");
  Texts.configNotBlank = "Config error!";
  Texts.codeNotBlank = "Blank error!";
  Texts.programDone = "OK";
  Texts.verifyError = "Error!";
  Texts.configStart = "Config...";
  Texts.configDone = "OK!";
  Texts.eeReadStart = "Read data...";
  Texts.eeReadDone = "Data OK at 4200h";
  Texts.eeWriteStart = "Writing Data...";
  Texts.eeWriteError = "Error!";
  Texts.idQuestion = "Typr Error!\nContinue?";
  Texts.runDone = "Achieved";
  NotConnectedText = Texts.notConnected;
  ProgramChecksBufferWindow = true;
  ConfigTextBeforeGuard = true;
  EraseKind = EraseStyle::Plain;
  ConfigKeepsBandGap = false;
  // With these two settings the frame's per-word wait is never below 2, and the "Slow" choice is
  // left out of it.
  MinimumWordWaits = 2;
  SpeedCounts = false;

  CancelBtn->hide();
  Edit6->setText(QString::fromUtf8("地址"));
  Msg->setText(QString::fromUtf8("提示信息"));
  Edit7->setText(QString::fromUtf8("型号"));
  AddEraseButton();
  AddDataButtons("Read Data", "Write Data");
  AddCheckBoxConfig("Config(Cheoked=0)", 16, {15, 16});
  AddEraseModeGroup("Erase Mode", {"Program", "Data", "All"}, 2);
  // The third, blank item gives the speed box three choices.
  AddSpeedBox({"Quick", "Slow", " "});
  AddDeviceIdField();
  Edit2->setEnabled(false);
  AddRunBoxes("Erase", "Blank", "Program", "Verify", "Write Data", "Config");
  LoadTableAndOptions();
}

TP16f628a1::~TP16f628a1() {
  if (P16f628a1 == this) P16f628a1 = nullptr;
}

void TP16f628a1::StartSession() {
  if (!StartFromEntry(true, p16f628a::kCaptions, p16f628a::kPackages)) return;
  // A minimum of 0 ignores "vcc=" and always sets 5000 mV; no ground-pin step follows.
  FinishStart(0);
}
