/*
 * Drives flash parts through the catalogue frame with the F0 command form and a second
 * configuration word. The constructor adds sixteen configuration boxes plus three hidden boxes
 * appended to ConfigBoxes. StartSession labels and shows those three from the "cf2=" row, and
 * ConfigWordBuilt and ShowConfigWord map them to bits 0x01, 0x02 and 0x40 of ConfigWord2, with a
 * ticked box meaning 0. Reading the configuration takes ConfigWord2 from ConfigArea entries 16 and
 * 17. Writing programs ConfigWord2 only when a second caption row is in use. Erase is one bulk
 * erase after a configuration load of 0x2000.
 */
#include "families/pic/catalogue/Pic16f.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/pic/Pic14Words.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP16fx* P16fx = nullptr;

BURNIX_FAMILY_WINDOW("PIC16F", TP16fx)

namespace {

// Entry 0 is the exit item and the rest are the eight device rows; they are built without EEPROM,
// so every row gets EeLast -1.
const std::array<const char*, 9> kNames = {"Exit",
                                           "1: PIC16F70 2k",
                                           "2: PIC16F71 2k",
                                           "3: PIC16F72 2k",
                                           "4: PIC16F73 4k",
                                           "5: PIC16F74 4k",
                                           "6: PIC16F75 ???",
                                           "7: PIC16F76 8k",
                                           "8: PIC16F77 8k"};

const PicCaptionRow kBorCaptions = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "-", "-", "BOREN", "BORV",
                                    "-",     "-",     "-",     "-",     "-", "CP", "-",    "-"};
const PicCaptionRow k7x7Captions = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "FOSC2", "MCLRE", "BOREN", "BORV0",
                                    "BORV1", "-",     "-",     "RESV",  "CCPMX", "CP",    "-",     "-"};

namespace pic16f {
// Chosen by "cfg=", clamped to 0..9 by TakeCaptions. The two value-initialised rows hold null
// captions, which TakeCaptions shows as empty text.
const PicCaptionTable kCaptions = {piccaption::Flash16F87x, piccaption::Flash16F87xA, piccaption::Flash16F7x,
                                   piccaption::Flash16F87xA, piccaption::CodeProtect, piccaption::CodeProtectDp,
                                   kBorCaptions,             k7x7Captions,            PicCaptionRow{},
                                   PicCaptionRow{}};
}  // namespace pic16f

const PicCaptionRow kConfig2None = {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"};
// Only positions 0, 1 and 6 are read, matching the three bits in kConfig2Bits.
const PicCaptionRow kConfig2Clock = {"FCMEN", "IESO", "-", "-", "-", "-", "BORSEN", "-",
                                     "-",     "-",    "-", "-", "-", "-", "-",      "-"};
const PicCaptionTable kConfig2Captions = {kConfig2None, kConfig2Clock};

// Bit of ConfigWord2 for CheckBox17, CheckBox18 and CheckBox19 in that order.
constexpr int kConfig2Bits[3] = {0x01, 0x02, 0x40};

}  // namespace

TP16fx::TP16fx(QWidget* parent) : TPicCatalogueFrame(parent) {
  P16fx = this;
  setWindowTitle("P16fx");
  Form = PicF0Form;
  WaitBeforeStart = true;
  Texts.notConnected = QString::fromUtf8("连接出错!");
  Texts.configNotBlank = QString::fromUtf8("控制字（CONFIG） 不空!");
  Texts.codeNotBlank = "Code not blank!";
  Texts.blankDone = "OK!";
  Texts.readStart = "Reading...";
  Texts.programStart = "Programming...";
  Texts.verifyError = "Error!";
  Texts.idQuestion = "Typr Error!\nContinue?";
  NotConnectedText = Texts.notConnected;
  WordsPerRead = 16;
  ReadMovesViewFromEeprom = false;
  ProgramEndsVccOff = false;
  VerifyRestoresVcc = true;
  // Overrides the base value of 0x3FF0.
  DeviceIdMask = 0x3FFF;
  ConfigAreaWords = 9;
  AutoRunLoop = true;

  CancelBtn->hide();
  AddEraseButton();
  // Boxes 15 and 16 (1-based, bits 14 and 15) are disabled.
  AddCheckBoxConfig("Config(Checked=0)", 16, {15, 16});
  // With Label3 gone, ShowConfigLabel shows nothing, and the word goes to the message line through
  // ConfigWordText instead.
  delete Label3;
  Label3 = nullptr;
  CheckBox17 = AddConfigBox(QString(), false);
  CheckBox18 = AddConfigBox(QString(), false);
  CheckBox19 = AddConfigBox(QString(), false);
  for (QCheckBox* b : {CheckBox17, CheckBox18, CheckBox19}) {
    // Appended after the sixteen, at indices 16 to 18. The base loops stop at 16 boxes, so only
    // this class reads these three.
    ConfigBoxes.push_back(b);
    b->hide();
  }
  AddDeviceIdField();
  Edit2->setEnabled(false);
  AddRunBoxes("Erase", "Blank", "Program", "Verify", nullptr, "Config");
  InitDeviceTable();
  LoadOptionFile();
  // After the option file is loaded, so the boxes show the file's word.
  ConfigWordToBoxes();
}

TP16fx::~TP16fx() {
  if (P16fx == this) P16fx = nullptr;
}

void TP16fx::InitDeviceTable() { Devices.Fill(PicCatalogueDefaultRows(kNames, false)); }

void TP16fx::StartSession() {
  if (!StartFromEntry(false, pic16f::kCaptions, PicCheckBoxPackages(false))) return;
  // A caption row outside the table would leave the three boxes unlabelled.
  Config2Names = DevParam("cf2=");
  // Values outside the table fall back to row 0, which keeps the three boxes hidden.
  if (Config2Names < 0 || Config2Names >= static_cast<int>(kConfig2Captions.size())) Config2Names = 0;
  const PicCaptionRow& second = kConfig2Captions[static_cast<std::size_t>(Config2Names)];
  QCheckBox* boxes[3] = {CheckBox17, CheckBox18, CheckBox19};
  const int entries[3] = {0, 1, 6};
  for (int i = 0; i < 3; ++i) {
    const char* c = second[static_cast<std::size_t>(entries[i])];
    boxes[i]->setText(QString::fromUtf8(c ? c : ""));
    // Shown only when a second caption row is chosen.
    boxes[i]->setVisible(Config2Names != 0);
  }
  // Without a file window the extent shown is 0.
  ShowBufferExtent(FileWin ? FileWin->LastAddress : 0);
  show();
  ShowDeviceName();
  VccLevel = 5000;
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(VppLevel);
}

void TP16fx::ProgramWord(int word) { IcspEraseProgramF0(Form, word, 3); }

// The configuration write goes without the device check.
bool TP16fx::Guard(PicOp op) { return op == PicOp::Config || TPicCatalogueFrame::Guard(op); }

void TP16fx::EraseClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  SetMessage(Texts.eraseStart);
  // A failed power-up leaves before any erase command is sent.
  if (!BulkErasePowerUp()) return;
  IcspLoadWord(Form.LoadConfiguration, 0x2000);
  IcspCommand(PicBits::FormF0 | Pic14::BulkEraseProgram);
  // Three 100 ms pauses give the bulk erase 300 ms before power goes off.
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  PowerDown();
  SetMessage(Texts.eraseDone);
}

void TP16fx::RdConfigClick() {
  // Calls the TPicFrame read directly, not the catalogue frame's version.
  TPicFrame::RdConfigClick();
  if (OpAbort) return;
  // Entry 17 gives the high byte (low six bits only) and entry 16 the low byte. Example: 0x3F and
  // 0xFF give 0x3FFF.
  ConfigWord2 = (ConfigArea[17] & 0x3F) * 256 + ConfigArea[16];
  ConfigWordToBoxes();
  SetMessage(ConfigWordText());
}

void TP16fx::WtConfigClick() {
  Operation op(*this);
  if (!op || !BoxesToConfigWord()) return;
  if (!PowerUp(true)) return;
  IcspLoadWord(Form.LoadConfiguration, 0x3FFF);
  WriteConfigArea();
  // The extra word is written only when a second caption row is in use.
  if (Config2Names != 0) ProgramWord(ConfigWord2);
  PowerDown();
}

void TP16fx::ConfigWordBuilt() {
  TPicCatalogueFrame::ConfigWordBuilt();
  // Starts from 0, so only bits 0, 1 and 6 can be set. Example: only CheckBox18 ticked gives 0x01
  // | 0x40 = 0x41.
  ConfigWord2 = 0;
  QCheckBox* boxes[3] = {CheckBox17, CheckBox18, CheckBox19};
  for (int i = 0; i < 3; ++i)
    if (!boxes[i]->isChecked()) ConfigWord2 |= kConfig2Bits[i];
}

void TP16fx::ShowConfigWord(int word) {
  TPicCatalogueFrame::ShowConfigWord(word);
  QCheckBox* boxes[3] = {CheckBox17, CheckBox18, CheckBox19};
  // A box is ticked where its bit is 0, the inverse of ConfigWordBuilt.
  for (int i = 0; i < 3; ++i) boxes[i]->setChecked((ConfigWord2 & kConfig2Bits[i]) == 0);
  SetMessage(ConfigWordText());
}

QString TP16fx::ConfigWordText() const {
  if (Config2Names != 0) return QString::asprintf("Config1=%04x, Config2=%04x", ConfigWord, ConfigWord2);
  return QString::asprintf("Config = %04x ", ConfigWord);
}
