/*
 * Drives flash parts with data EEPROM through the catalogue frame with the F0 command form.
 * StartSession reads the EEPROM size and write delay, and FinishStart then selects ground before
 * Vcc. Package 8 has no contact check and no contact mask, and Run waits after a good pass instead
 * of before each one. Erase hands rows that have EEPROM to EraseByMode; the other rows get the F0
 * bulk erase.
 */
#include "families/pic/catalogue/Pic16fEe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "devicelist/RadioGroup.h"
#include "families/pic/Pic14Words.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP16fEEx* P16fEEx = nullptr;

BURNIX_FAMILY_WINDOW("PIC16FEE", TP16fEEx)

namespace {

namespace pic16fee {
const PicCaptionTable kCaptions = {piccaption::Flash16F87x, piccaption::Flash16F87xA, piccaption::Flash16F7x,
                                   piccaption::Flash16F87xA, piccaption::CodeProtect,  piccaption::CodeProtectDp,
                                   piccaption::Flash16F62x,  piccaption::Flash16F62xA, piccaption::Flash16F87,
                                   piccaption::Calibrated};
}  // namespace pic16fee

}  // namespace

TP16fEEx::TP16fEEx(QWidget* parent) : TPicCatalogueFrame(parent) {
  P16fEEx = this;
  setWindowTitle("P16fEEx");
  Form = PicF0Form;
  WaitBeforeStart = true;
  // Ground is then selected by FinishStart at start and by AfterBitstreamReload after a reload.
  EntrySelectsGnd = false;
  Texts.notConnected = QString::fromUtf8("连接出错!");
  Texts.configNotBlank = "Config not blank!";
  Texts.codeNotBlank = "Code not blank!";
  Texts.readStart = "Raeding...";
  Texts.programStart = "Programming...";
  Texts.verifyError = "Verify error!";
  Texts.configStart = "Config...";
  Texts.eeReadStart = "Read data...";
  Texts.eeWriteStart = "Programming...";
  Texts.eeWriteError = "Data error!";
  Texts.eeWriteDone = "Data OK";
  Texts.idQuestion = "Typr Error!\nContinue?";
  NotConnectedText = Texts.notConnected;
  ConfigTextBeforeGuard = true;
  VerifySupplyCheck = false;
  EraseEndsVccOff = true;
  AutoRunLoop = true;

  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  Label1->setText("User ID");
  RdConfig->setText("ReadCFG");
  AddEraseButton();
  AddDataButtons("Read Data", "Write");
  AddCheckBoxConfig("Config(Cheoked=0)", 16, {15, 16});
  // Index 3, "Code+Data+Config", is selected at start.
  AddEraseModeGroup("Erase Mode", {"Code", "Data", "Code+Data", "Code+Data+Config"}, 3);
  AddSpeedBox({"Quick", "Slow"});
  AddDeviceIdField();
  Edit2->setEnabled(false);
  AddRunBoxes("Erase", "Blank", "Program", "Vreifo", "Write Data", "Config");
  LoadTableAndOptions();
}

TP16fEEx::~TP16fEEx() {
  if (P16fEEx == this) P16fEEx = nullptr;
}

void TP16fEEx::InitDeviceTable() { Devices.Fill(PicCatalogueDefaultRows(Pic16F87xRowNames, true)); }

void TP16fEEx::StartSession() {
  if (!StartFromEntry(true, pic16fee::kCaptions, PicCheckBoxPackages(true))) return;
  FinishStart(1, StartGnd::BeforeVcc);
}

void TP16fEEx::ProgramWord(int word) { IcspProgramOnly(Form, word, WordWaits(1)); }

// Package 8 always passes; other packages use the base check.
bool TP16fEEx::ContactCheck() { return PicPackage == 8 || TPicCatalogueFrame::ContactCheck(); }

std::uint64_t TP16fEEx::ContactMask() const { return PicPackage == 8 ? 0 : TPicCatalogueFrame::ContactMask(); }

PassOpener TP16fEEx::RunOpener() const {
  return PicPackage == 8 ? PassOpener::WaitAfterGoodPass : PassOpener::WaitBeforeEachPass;
}

void TP16fEEx::EraseClick() {
  // Only rows with more than one EEPROM byte go to EraseByMode. Example: "ee=1" gives EeLast 0 and
  // so takes the bulk erase below, as does "ee=0" (EeLast -1).
  if (Row().EeLast > 0) {
    EraseByMode();
    return;
  }
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  EnterProgramMode();
  Ep3->SelectVppPin(Row().VppPin);
  EnablePicIcsp();
  SetMessage(Texts.eraseStart);
  BulkErase();
}

bool TP16fEEx::BulkErase() { return BulkEraseF0(); }
