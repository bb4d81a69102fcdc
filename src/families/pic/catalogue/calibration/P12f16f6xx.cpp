/*
 * Registers the "PIC12F6XX" window: the constructor sets the window's message texts and behaviour
 * flags on the calibration frame, then builds its controls and loads the default table and option
 * file. A start reads the row, EEPROM size, captions and package from the device-list entry
 * through StartFromEntry, then ends with FinishStart. The global P12f16f6xx1 points at the live
 * window from construction until its destructor.
 */
#include "families/pic/catalogue/calibration/P12f16f6xx.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

TP12f16f6xx1* P12f16f6xx1 = nullptr;

BURNIX_FAMILY_WINDOW("PIC12F6XX", TP12f16f6xx1)

namespace {

// Row 1 of the caption table (chosen by "cfg=1"); bits 0 to 12 are named, WURE being bit 12.
const PicCaptionRow kCaptions6xx = {"FOSC0",  "FOSC1",  "FOSC2", "WDTEN", "PWRTE", "MCLRE", "CP", "CPD",
                                    "BODEN0", "BODEN1", "IESO",  "FCMEN", "WURE",  "-",     "-",  "-"};
// Row 2, the same as row 1 but with bit 12 unnamed.
const PicCaptionRow kCaptions6xxNoWake = {"FOSC0",  "FOSC1",  "FOSC2", "WDTEN", "PWRTE", "MCLRE", "CP", "CPD",
                                          "BODEN0", "BODEN1", "IESO",  "FCMEN", "-",     "-",     "-",  "-"};
// Row 0 is the shared Calibrated row. Rows 3 to 9 are all nullptr, so a "cfg=" of 3 to 9 leaves
// the boxes' captions alone.
const PicCaptionTable kCaptions = {piccaption::Calibrated, kCaptions6xx, kCaptions6xxNoWake};

// The first row whose code matches "pkg=" wins. The 14 and 20 entries share bitstream, pins and
// mask and differ only in their diagram: first row 8 with 14 pins against first row 5 with 20
// pins.
const std::vector<PicPackageRow> kPackages = {
    {40, "DIP40", nullptr, "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF},
    {28, "DIP28", nullptr, "pic16dip28.bit", 7, 26, 25, 0xFFFFFF80, 0x3},
    {18, "DIP18", nullptr, "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0},
    {14, "14/20 pin", nullptr, "pic16dip14.bit", 30, 27, 14, 0x1C003C00, 0, {8, 14, 0, 1}},
    {20, "14/20 pin", nullptr, "pic16dip14.bit", 30, 27, 14, 0x1C003C00, 0, {5, 20, 0, 1}},
    {8, "8 pin", nullptr, "pic16dip08.bit", 20, 17, 24, 0x00FF0000, 0},
};

}  // namespace

TP12f16f6xx1::TP12f16f6xx1(QWidget* parent) : TPicCalibrationFrame(parent) {
  P12f16f6xx1 = this;
  setWindowTitle("P12f16f6xx1");
  Texts.notConnected = "Error!!!";
  Texts.configNotBlank = "CONFIG not blank!";
  Texts.codeNotBlank = "Code not blank!";
  Texts.readStart = QString::fromUtf8("读...");
  Texts.programStart = "Programming...";
  Texts.verifyError = "Error!";
  Texts.configStart = QString::fromUtf8("烧配置位...");
  Texts.eeReadStart = "Read EE...";
  Texts.eeReadDone = "OK at 4200h";
  Texts.eeWriteStart = "Write EE(data)...";
  Texts.eeWriteError = "EE error";
  Texts.eeWriteDone = "EE OK";
  Texts.idQuestion = "Type error,Continue?";
  Texts.runDone = "Achieved";
  // Assigned after Texts.notConnected is set, so it takes this window's text.
  NotConnectedText = Texts.notConnected;
  EntrySelectsGnd = false;
  ChecksSkipLastWord = true;
  ConfigTextBeforeGuard = true;
  EraseKind = EraseStyle::SelfTimed;
  ConfigKeepsBandGap = false;
  AutoRunLoop = true;

  CancelBtn->hide();
  Write->setText("Programe");
  ReadToFile->setText("Read code");
  RdConfig->setText("Read config");
  AddEraseButton();
  AddDataButtons("Read EE", "Write EE");
  // Boxes 15 and 16 (bits 14 and 15) are disabled; boxes 1 to 14 stay usable.
  AddCheckBoxConfig("Config(Cheoked==0)", 16, {15, 16});
  // Also stored as QuickProgram, the name the frame reads for this choice.
  CheckBox17 = AddConfigBox("Quick Programe", false);
  QuickProgram = CheckBox17;
  AddEraseModeGroup("Erase mode", {"Code", "EE(data)", "Code+EE"}, 2);
  AddDeviceIdField();
  Edit2->setEnabled(false);
  AddRunBoxes("Erase", "Blank", "Program", "Verify", "Write EE", "Config");
  // Must run after the boxes exist, because it shows the option file's word in them.
  LoadTableAndOptions();
}

TP12f16f6xx1::~TP12f16f6xx1() {
  // The global is cleared only while it still points here, so a newer window's pointer survives.
  if (P12f16f6xx1 == this) P12f16f6xx1 = nullptr;
}

void TP12f16f6xx1::StartSession() {
  // True makes the start read "ee="; a refused start skips FinishStart.
  if (!StartFromEntry(true, kCaptions, kPackages)) return;
  // A "vcc=" below 2500 (or absent) gives 5000 mV; the ground pin is selected after VCC is set.
  FinishStart(2500, StartGnd::AfterVcc);
}
