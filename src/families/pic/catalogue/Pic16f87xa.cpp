/*
 * Drives 16F87xA parts through the catalogue frame with the plain command form. StartSession reads
 * the EEPROM size and write delay for the row and finishes with a Vcc minimum of 1. Words are
 * written with begin-program-only, waits taken from WordWaits, and end-programming. Erase sends
 * Chip Erase after a load chosen by the erase-mode group. The configuration write sends four ID
 * words and then the configuration word with its own erase-and-program cycle, and data EEPROM is
 * written one location at a time with a flush after each.
 */
#include "families/pic/catalogue/Pic16f87xa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP16f87xa1* P16f87xa1 = nullptr;

BURNIX_FAMILY_WINDOW("PIC1687XA", TP16f87xa1)

namespace {

namespace pic16f87xa {
// Entry 0 is the exit item; the rows are built with EEPROM.
const std::array<const char*, 9> kNames = {"Exit",
                                           "1: PIC16F870 2k",
                                           "2: PIC16F871 2k",
                                           "3: PIC16F872 2k",
                                           "4: PIC16F873 4k",
                                           "5: PIC16F874 4k",
                                           "6: PIC16F875 ???",
                                           "7: PIC16F876A 8k",
                                           "8: PIC16F877A 8k"};

const PicCaptionTable kCaptions = {piccaption::Flash16F87x,  piccaption::Flash16F87xA, piccaption::Flash16F7x,
                                   piccaption::Flash16F87xA, piccaption::CodeProtect,  piccaption::CodeProtectDp,
                                   piccaption::Flash16F62x,  piccaption::Flash16F62xA, piccaption::Flash16F87,
                                   PicCaptionRow{}};
}  // namespace pic16f87xa

}  // namespace

TP16f87xa1::TP16f87xa1(QWidget* parent) : TPicCatalogueFrame(parent) {
  P16f87xa1 = this;
  setWindowTitle("P16f87xa1");
  WaitBeforeStart = true;
  Texts.notConnected = QString::fromUtf8("连接出错!");
  Texts.configNotBlank = "Config not blank!";
  Texts.codeNotBlank = "Code not blank!";
  Texts.readStart = "Reading...";
  Texts.programStart = "Programming...";
  Texts.verifyError = "Error!";
  Texts.configStart = "Config...";
  Texts.eeReadStart = "Read data...";
  Texts.eeWriteStart = "Write data...";
  Texts.eeWriteError = "Error!";
  Texts.eeWriteDone = "OK";
  Texts.idQuestion = "Typr Error!\nContinue?";
  Texts.runDone = "Achieved";
  NotConnectedText = Texts.notConnected;
  ConfigTextBeforeGuard = true;
  VerifySupplyCheck = false;
  VerifyAtChosenVolt = false;
  EeWriteChecksBufferWindow = true;
  AutoRunLoop = true;

  AddEraseButton();
  AddDataButtons("Read Data", "Write Data");
  AddCheckBoxConfig("Config(Cheoked=0)", 16, {15, 16});
  // Index 1, "Code+Data+Config", is selected at start.
  AddEraseModeGroup("Erase Mode", {"Code+Data", "Code+Data+Config"}, 1);
  AddSpeedBox({"Quick", "Slow"});
  AddVerifyVolt({"Verify5.0V", "Verify3.3V", "Verify2.5V"}, "Verify5.0V");
  AddDeviceIdField();
  Edit2->setEnabled(false);
  AddRunBoxes("Erase", "Blank", "Program", "Verify", "Write Data", "Config");
  LoadTableAndOptions();
}

TP16f87xa1::~TP16f87xa1() {
  if (P16f87xa1 == this) P16f87xa1 = nullptr;
}

void TP16f87xa1::InitDeviceTable() { Devices.Fill(PicCatalogueDefaultRows(pic16f87xa::kNames, true)); }

void TP16f87xa1::StartSession() {
  if (!StartFromEntry(true, pic16f87xa::kCaptions, PicCheckBoxPackages(false))) return;
  // A minimum of 1 makes FinishStart read "vcc=", and if that read fails, Vcc and Vpp are not set.
  FinishStart(1);
}

void TP16f87xa1::ProgramWord(int word) {
  IcspLoadWord(Pic14::LoadProgram, word);
  IcspCommand(Pic14::BeginProgramOnly);
  // One 1 ms pause per wait from WordWaits, at least one.
  for (int n = WordWaits(1); n > 0; --n) Ep3->Pause1ms();
  IcspCommand(Pic14::EndProgrammingF87xA);
  IcspCommand(Pic14::Increment);
}

void TP16f87xa1::EraseClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  EnterProgramMode();
  Ep3->SelectVppPin(Row().VppPin);
  EnablePicIcsp();
  SetMessage(Texts.eraseStart);
  // Index 0 ("Code+Data") loads with LoadProgram; any other index uses LoadConfiguration.
  ChipErase(RadioGroup2->ItemIndex() == 0 ? Pic14::LoadProgram : Pic14::LoadConfiguration);
  // ChipErase has already powered down, and this then deselects the Vcc pin.
  Ep3->SelectVccPin(0);
  SetMessage(Texts.eraseDone);
}

void TP16f87xa1::ChipErase(int loadCommand) {
  // Enters program mode and selects Vpp itself, so the erase runs the same way from any caller.
  EnterProgramMode();
  Ep3->SelectVppPin(Row().VppPin);
  EnablePicIcsp();
  IcspLoadWord(loadCommand, 0xFFFF);
  IcspCommand(Pic14::ChipErase);
  IcspCommand(Pic14::BeginEraseProgram);
  // A 10 ms pause before power goes off.
  Ep3->Pause10ms();
  PowerDown();
}

// The ID words by ProgramWord, then the configuration word with an erase-and-program cycle.
void TP16f87xa1::WtConfigClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage(Texts.configStart);
  if (!Guard(PicOp::Config) || !BoxesToConfigWord()) return;
  if (!PowerUp(true)) return;
  IcspLoadWord(Pic14::LoadConfiguration, 0x3FFF);
  // Each ID location gets one byte taken from a shifted user ID. Example: UserId 0x1234 gives
  // 0x01, 0x12, 0x23 and 0x34.
  ProgramWord((UserId >> 12) & 0xFF);
  ProgramWord((UserId >> 8) & 0xFF);
  ProgramWord((UserId >> 4) & 0xFF);
  ProgramWord(UserId & 0xFF);
  // With the four increments from ProgramWord, the address is now seven words past where the
  // configuration load left it.
  for (int k = 0; k < 3; ++k) IcspCommand(Pic14::Increment);
  // Written with an erase-and-program cycle and a 10 ms wait, not with ProgramWord.
  IcspLoadWord(Pic14::LoadProgram, ConfigWord);
  IcspCommand(Pic14::BeginEraseProgram);
  Ep3->Pause10ms();
  PowerDown();
}

void TP16f87xa1::EeWriteLocation(int value) {
  IcspLoadWord(Pic14::LoadData, value);
  IcspCommand(Pic14::BeginProgramOnly);
  Ep3->Pause10ms();
  IcspCommand(Pic14::Increment);
  IcspCommand(Pic14::EndProgrammingF87xA);
  // Sends the queued commands after every location.
  UsbFlush();
}
