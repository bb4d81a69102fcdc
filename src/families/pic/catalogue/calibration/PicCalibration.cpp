/*
 * Runs program mode, word and EEPROM writes and the bulk erases for the 14-bit flash parts with
 * data EEPROM, and looks after a calibration word and band-gap bits. EnterProgramMode opens each
 * session, and ProgramWord and EeWriteLocation each write one location and then step on with
 * Increment. Erase goes one of three ways by EraseKind: KeepCalibration saves the last program
 * word and the configuration word, erases, and programs both back, while Plain and SelfTimed erase
 * by the erase-mode group. With ConfigKeepsBandGap, the configuration write reads the chip's
 * configuration word first and keeps its bits 12 and 13.
 */
#include "families/pic/catalogue/calibration/PicCalibration.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TPicCalibrationFrame::TPicCalibrationFrame(QWidget* parent) : TPicCatalogueFrame(parent) {
  // Program mode itself puts VPP and the serial lines on, before VCC.
  PowerUpSelectsVpp = false;
  ProgramVppOffFirst = false;
  VerifySupplyCheck = false;
  BlankRecheckSupply = false;
  // This is the default blank mask; TakeCareOfCalibration narrows it to 0x01FF, which drops bits
  // 12 and 13.
  BlankConfigMask = 0x31FF;
}

void TPicCalibrationFrame::TakeCareOfCalibration() {
  Texts.notConnected = "Error!!!";
  Texts.configNotBlank = "Config error!";
  Texts.codeNotBlank = "Blank error!";
  Texts.programDone = QString::fromUtf8("终止");
  Texts.verifyError = "Error!";
  Texts.configStart = "Confige...";
  Texts.eeWriteError = "Error!!!";
  // NotConnectedText takes the new not-connected text, so both read the same.
  NotConnectedText = Texts.notConnected;
  ProgramChecksBufferWindow = true;
  EeWriteChecksBufferWindow = true;
  BlankConfigMask = 0x01FF;
  ChecksSkipLastWord = true;
  // The buffer's last word is no calibration the chip can use: Program
  // leaves the chip's own.
  ProgramSkipsLastWord = true;
  EraseKind = EraseStyle::KeepCalibration;
  ConfigKeepsBandGap = true;
}

void TPicCalibrationFrame::InitDeviceTable() { Devices.Fill(PicCatalogueDefaultRows(Pic16F87xRowNames, true)); }

// VPP goes on before VCC: Start, the optional ground pin, the VPP pin and ICSP are flushed before
// the VCC pin is selected.
void TPicCalibrationFrame::EnterProgramMode() {
  OpAbort = 0;
  UsbFlush();
  UsbPut1(PicBits::Start);
  if (EntrySelectsGnd) Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVppPin(Row().VppPin);
  EnablePicIcsp();
  UsbFlush();
  Ep3->SelectVccPin(Row().VccPin);
  UsbFlush();
}

void TPicCalibrationFrame::ProgramWord(int word) {
  IcspLoadWord(Pic14::LoadProgram, word);
  IcspCommand(Pic14::BeginEraseProgram);
  // n one-millisecond waits follow each word, and Quick Programe halves them by integer division:
  // 4 waits become 2, and a single wait becomes none.
  int n = WordWaits(MinimumWordWaits, SpeedCounts);
  if (QuickProgram && QuickProgram->isChecked()) n /= 2;
  for (; n > 0; --n) Ep3->Pause1ms();
  if (EndProgrammingCommand) IcspCommand(EndProgrammingCommand);
  IcspCommand(Pic14::Increment);
}

void TPicCalibrationFrame::EeWriteLocation(int value) {
  IcspLoadWord(Pic14::LoadData, value);
  IcspCommand(Pic14::BeginEraseProgram);
  // Each EEPROM byte gets a fixed 10 ms wait, not the program-word wait count.
  Ep3->Pause10ms();
  if (EndProgrammingCommand) IcspCommand(EndProgrammingCommand);
  IcspCommand(Pic14::Increment);
  UsbFlush();
}

bool TPicCalibrationFrame::EraseProgram() { return BulkEraseStep(Pic14::BulkEraseProgram); }

bool TPicCalibrationFrame::EraseData() { return BulkEraseStep(Pic14::BulkEraseData); }

// The self-timed parts erase from the command on; the others on command 8.
bool TPicCalibrationFrame::BulkEraseStep(int command) {
  // Each step is a whole session from entry to power-down, so EraseByMode's both-memories case
  // enters program mode twice. A self-timed erase waits 20 ms in all; the others wait 10 ms after
  // command 8.
  EnterProgramMode();
  IcspCommand(command);
  if (EraseKind == EraseStyle::SelfTimed)
    Ep3->Pause10ms();
  else
    IcspCommand(Pic14::BeginEraseProgram);
  Ep3->Pause10ms();
  PowerDown();
  return true;
}

bool TPicCalibrationFrame::BulkErase() { return BulkEraseF0(); }

void TPicCalibrationFrame::EraseClick() {
  // KeepCalibration takes its own route, which opens its own Operation.
  if (EraseKind == EraseStyle::KeepCalibration) {
    EraseKeepingCalibration();
    return;
  }
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  if (EraseKind == EraseStyle::Plain) {
    EnterProgramMode();
    SetMessage(Texts.eraseStart);
    // In Plain mode, a part without EEPROM (EeLast not above 0) takes the 0xF0-form bulk erase and
    // returns right there.
    if (Row().EeLast <= 0) {
      BulkErase();
      return;
    }
  } else {
    SetMessage(Texts.eraseStart);
  }
  EraseByMode();
  // Plain ends by switching VCC off only; the self-timed style powers down fully.
  if (EraseKind == EraseStyle::Plain)
    Ep3->SelectVccPin(0);
  else
    PowerDown();
  SetMessage(Texts.eraseDone);
}

void TPicCalibrationFrame::EraseByMode() {
  // Index 0 erases program memory and 1 data memory; 2, any other index, or no radio group erases
  // both.
  switch (RadioGroup2 ? RadioGroup2->ItemIndex() : 2) {
    case 0: EraseProgram(); break;
    case 1: EraseData(); break;
    default:
      EraseProgram();
      EraseData();
      break;
  }
}

bool TPicCalibrationFrame::SaveCalibration(int& calibration, int& config) {
  // This takes CodeLast()/2 increments from address 0: for CodeLast 0x7FF that is 0x3FF steps,
  // onto word 0x3FF.
  for (int k = 0; k < CodeLast() / 2; ++k) IcspCommand(Pic14::Increment);
  unsigned char word[2];
  if (!ReadWords(1, Pic14::ReadProgram, word)) return false;
  // Reply bytes come low byte first, and the mask keeps the 14 bits of a program word.
  calibration = (word[1] * 256 + word[0]) & 0x3FFF;
  IcspLoadWord(Pic14::LoadConfiguration, 0x00FF);
  unsigned char area[16];
  // After Load Configuration, the eighth word read (bytes 14 and 15) is taken as the configuration
  // word.
  if (!ReadWords(8, Pic14::ReadProgram, area)) return false;
  config = (area[15] * 256 + area[14]) & 0x3FFF;
  return true;
}

void TPicCalibrationFrame::RestoreCalibration(int calibration, int config) {
  EnterProgramMode();
  for (int k = 0; k < CodeLast() / 2; ++k) IcspCommand(Pic14::Increment);
  ProgramWord(calibration);
  EnterProgramMode();
  IcspLoadWord(Pic14::LoadConfiguration, 0x3FFF);
  // Seven blank words step past the locations before the configuration word. That word is then
  // written with bits 0-11 forced to 1, so only bits 12 and 13 survive: 0x2F84 becomes 0x2FFF.
  for (int k = 0; k < 7; ++k) ProgramWord(0x3FFF);
  ProgramWord(config | 0x0FFF);
  PowerDown();
}

// The two values are programmed back as they were read, in every mode and
// after the bulk erase too: the chip is useless without its calibration.
void TPicCalibrationFrame::EraseKeepingCalibration() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  EnterProgramMode();
  // 0x3FFF is only the start value: a failed read returns before anything is erased.
  int calibration = 0x3FFF;
  int config = 0x3FFF;
  if (!SaveCalibration(calibration, config)) return;
  SetMessage(Texts.eraseStart);
  if (Row().EeLast <= 0) {
    if (!BulkErase()) return;
  } else {
    EraseByMode();
  }
  RestoreCalibration(calibration, config);
  SetMessage(Texts.eraseDone);
}

void TPicCalibrationFrame::WtConfigClick() {
  // Without band-gap care, the inherited configuration write runs unchanged.
  if (!ConfigKeepsBandGap) {
    TPicCatalogueFrame::WtConfigClick();
    return;
  }
  Operation op(*this);
  if (!op) return;
  // ConfigTextBeforeGuard only decides whether the start text shows before or after the guard.
  if (ConfigTextBeforeGuard) SetMessage(Texts.configStart);
  if (!Guard(PicOp::Config)) return;
  if (!ConfigTextBeforeGuard) SetMessage(Texts.configStart);
  if (!BoxesToConfigWord()) return;
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  IcspLoadWord(Pic14::LoadConfiguration, 0x00FF);
  unsigned char area[16];
  if (!ReadWords(8, Pic14::ReadProgram, area)) return;
  // Bits 12 and 13 come from the chip and the rest from the boxes: a chip word of 0x1184 and boxes
  // giving 0x3FD4 result in 0x1FD4.
  const int kept = (area[15] * 256 + area[14]) & 0x3000;
  ConfigWord = (ConfigWord & 0x0FFF) | kept;
  // Load Configuration is sent again so the write begins at the configuration area once more.
  IcspLoadWord(Pic14::LoadConfiguration, 0x3FFF);
  WriteConfigArea();
  PowerDown();
}
