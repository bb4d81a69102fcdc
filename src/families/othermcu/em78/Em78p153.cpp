/*
 * The EM78P153 window: one part in its device table, started on its own bitstream and picture.
 * EnterProgramMode powers the chip by stepping line register 0x1D around the VCC and VPP pin
 * choices and opens either area. The configuration word comes from the grid and goes to the chip
 * as two words, while a read shows three words (R1, R2, ID).
 */
#include "families/othermcu/em78/Em78p153.h"

#include <QLineEdit>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

BURNIX_FAMILY_WINDOW("EMC78P153", TEm78p153x)

const char* const Em78p153BitNames[16] = {"RCM0", "RCM1", "C0",         "C1",   "C2",   "RCOUT", "TYPE",   "SUT0",
                                          "SUT1", "CS(加密)", "OCS2", "OCS1", "CLK", "/ENWDT", "RESET", "-"};

namespace {
// Row 1 puts VPP on socket pin 14, VCC on 11 and ground on 30, with last address 1023 = 2 × 512 −
// 1 buffer bytes. Its contact mask sets pin p at bit p − 1. The "Exit" row has LastAddress 0, so
// it is never a filled row.
const std::array<Em78Row, 2> kRows = {{
    {"Exit", 0, 0, 0, 0},
    {"1:EM78P153 (512x13)", 14, 11, 30, 1023, 0xFC003F80, 0x1},
}};
}  // namespace

TEm78p153x::TEm78p153x(QWidget* parent)
    : TEm78GridFrame(std::vector<const char*>(std::begin(Em78p153BitNames), std::end(Em78p153BitNames)), parent) {
  setWindowTitle("EMC78P153");
  Texts.configNotBlank = "Error!";
  Texts.codeNotBlank = "Code error";
  Texts.verifyError = "Verify error!";
  InitDeviceTable();
  LoadOptions();
}

void TEm78p153x::InitDeviceTable() { Devices.Fill(kRows); }

void TEm78p153x::StartSession() {
  InitDeviceTable();
  StartOn("em78p153.bit", "em78p153.bmp");
}

void TEm78p153x::EnterProgramMode(bool configArea) {
  SetReg1DFlag(4);
  SetReg1DFlag(3);
  SetReg1DFlag(5);
  for (int n : {6, 2, 1}) SetReg1D(n);
  Ep3->SelectVccPin(Row().VccPin);
  for (int n : {2, 1, 6}) SetReg1D(n);
  if (configArea)
    SetReg1DFlag(2);
  else
    SetReg1D(2);
  Ep3->SelectVppPin(Row().VppPin);
  Ep3->Pause10ms();
  SetReg1D(1);
  SetReg1D(6);
  // The first address step and the flush end the opening, so the whole sequence goes out before
  // the caller's read or write lines.
  NextAddress();
  UsbFlush();
}

void TEm78p153x::ShowBuiltWord() { ShowConfigWord(); }

void TEm78p153x::ShowConfigWord() { SetMessage(QString::asprintf("Config = %04x", ConfigWord)); }

void TEm78p153x::OptionsFromFile(const std::string& bytes) {
  // A byte the file does not hold keeps the rows the grid shows for it.
  if (!bytes.empty()) {
    const unsigned word = static_cast<unsigned>(DecodeEmc(bytes, static_cast<int>(GridWord())));
    ShowWordInGrid(word);
    ConfigWord = static_cast<int>(word);
  }
  ShowConfigWord();
}

void TEm78p153x::RdConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  int words[3] = {};
  // On a short reply ReadConfigWords has already failed the operation, so there is nothing left to
  // report here.
  if (!ReadConfigWords(3, words)) return;
  op.Done(QString::asprintf("R1=%04x   R2=%04x   ID=%04x", words[0], words[1], words[2]));
}

// Word 0 takes rows 0-1 in bits 1-0 (the other bits 1), word 1 rows 2-14.
void TEm78p153x::WtConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  // The grid is taken into ConfigWord first, so the write sends what the grid shows.
  BuildConfigWord();
  ShowProgress(0);
  SetMessage("Config");
  // With ConfigWord 0x5A6D, word 0 is 0x5A6D | 0xFFFFFFFC = 0xFFFFFFFD, which keeps bits 1-0 = 01.
  // Word 1 is 0x5A6D >> 2 = 0x169B.
  WriteConfigWords({static_cast<int>(static_cast<unsigned>(ConfigWord) | 0xFFFFFFFCu), ConfigWord >> 2});
  ShowConfigWord();
  op.Done(QString::fromUtf8("终止"));
}
