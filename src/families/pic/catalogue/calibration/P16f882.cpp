/*
 * Registers the "PIC16F882" window, which replaces the check boxes with a 4×15 grid of three
 * 14-bit configuration words. Clicks toggle cells; GridToConfigWords turns the cells into
 * ConfigWords and ConfigWordsToGrid does the reverse. StartSession runs its own start steps
 * instead of StartFromEntry: it takes the catalogue row, picks the caption set from "cfg=", then
 * sets the package, buffer view and levels. A configuration read sets calibrationRead_, and
 * WtConfigClick uses that flag to decide whether the 2009h word comes from the grid or from the
 * chip.
 */
#include "families/pic/catalogue/calibration/P16f882.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/OptionFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP16f882n* P16f882n = nullptr;

BURNIX_FAMILY_WINDOW("PIC16F882", TP16f882n)

namespace {

using GridSet = std::array<const char*, 42>;
// Row 2007h, 2008h, 2009h; column 1 is bit 13.
const GridSet kSet0 = {
    "DEBUG", "LVP",   "FCMEN", "IESO",  "BOREN1", "BOREN0", "CPD",   "CP",    "MCLRE", "PWRTE", "WDTEN",
    "FOSC2", "FOSC1", "FOSC0", "-",     "-",      "-",      "WRT1",  "WRT0",  "BOR4V", "-",     "-",
    "-",     "-",     "-",     "-",     "-",      "-",      "\u2014", "FCAL6", "FCAL5", "FCAL4", "FCAL3",
    "FCAL2", "FCAL1", "FCAL0", " POR2", "POR1",   "POR0",   "BOR2",  "BOR1",  "BOR0"};
// All nullptr; Caption turns each entry into "".
const GridSet kEmptySet = {};

namespace p16f882 {
const std::vector<PicPackageRow> kPackages = {
    {40, "Package：DIP40", nullptr, "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF},
    {28, "Package：DIP28", nullptr, "pic16dip28.bit", 7, 26, 25, 0xFFFFFF80, 0x3},
    {18, "Package:DIP18", nullptr, "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0},
    {14, "Package：14/20 pin", nullptr, "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1, {8, 14, 0, 1}},
    {20, "Package：14/20 pin", nullptr, "pic16dip14.bit", 30, 27, 14, 0xDC003F80, 0x1, {5, 20, 0, 1}},
    {8, "Package：8 pin", nullptr, "pic16dip08.bit", 20, 17, 24, 0x00FF0000, 0, {17, 8, 0, 0}, true},
};
}  // namespace p16f882

// Only set 0 has names. Under any other set, no cell reads "-", so every cell is named, gets "1"
// at start and can be toggled.
const GridSet& Set(int index) { return index == 0 ? kSet0 : kEmptySet; }

}  // namespace

TP16f882n::TP16f882n(QWidget* parent) : TPicCalibrationFrame(parent) {
  P16f882n = this;
  setWindowTitle("P16f882n");
  Texts.notConnected = "Error!";
  Texts.configNotBlank = "CONFIG not blank!";
  Texts.codeNotBlank = "chip not blank!";
  Texts.readStart = "Read...";
  Texts.programStart = "Programming...";
  Texts.verifyError = "Verify error!";
  Texts.configStart = "Config...";
  Texts.configDone = "OK";
  Texts.eeReadStart = "Read EE data...";
  Texts.eeReadDone = "OK,Data save to 4200h";
  Texts.eeWriteStart = "Writting EE data...";
  Texts.eeWriteError = "Write EE error!";
  Texts.idQuestion = "Type error,continue?";
  Texts.noBufferProgram = "File error";
  Texts.noBufferData = "no file loaded";
  Texts.runDone = "Compiled";
  NotConnectedText = Texts.notConnected;
  EntrySelectsGnd = false;
  ProgramChecksBufferWindow = true;
  EeWriteChecksBufferWindow = true;
  ChecksSkipLastWord = true;
  ConfigTextBeforeGuard = true;
  EraseKind = EraseStyle::SelfTimed;
  ConfigKeepsBandGap = false;
  MinimumWordWaits = 2;
  SpeedCounts = false;
  EndProgrammingCommand = Pic14::EndProgrammingF88x;
  ConfigAreaWords = 10;
  AutoRunLoop = true;

  Edit7->hide();
  Label1->setText("UserID");
  Write->setText("Programe");
  ReadToFile->setText("Read code");
  RdConfig->setText("Read config");
  AddEraseButton();
  AddDataButtons("Read EE", "Write EE");
  GroupBox1->setTitle("Config (Click to set 1 or 0)");
  // Row 0 holds the bit numbers and column 0 the word addresses.
  StringGrid1 = new QTableWidget(4, 15, GroupBox1);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setColumnWidth(0, 40);
  for (int c = 1; c < 15; ++c) StringGrid1->setColumnWidth(c, 16);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setCursor(Qt::PointingHandCursor);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 15; ++c) {
      auto* item = new QTableWidgetItem;
      // The header row and column cannot be chosen.
      if (r == 0 || c == 0) item->setFlags(Qt::ItemIsEnabled);
      StringGrid1->setItem(r, c, item);
    }
  StringGrid1->item(0, 0)->setText("Config");
  ConfigColumn->addWidget(StringGrid1);
  ConfigMsg = new QLineEdit(GroupBox1);
  ConfigColumn->addWidget(ConfigMsg);
  connect(StringGrid1, &QTableWidget::cellClicked, this, &TP16f882n::StringGrid1Click);
  RadioGroup2 = AddRadioGroup("Erase mode", {"Code", "EE(data)", "Code+EE"}, 2);
  // The words are rebuilt only while RdConfig is enabled, which RdConfigClick prevents during a
  // read.
  connect(RadioGroup2, &TRadioGroup::Click, this, [this] {
    if (RdConfig->isEnabled()) GridToConfigWords();
  });
  AddDeviceIdField();
  Edit2->setEnabled(false);
  AddRunBoxes("Erase", "Blank", "Programe", "Verify", "Write EE", "Config");
  // These replace LoadTableAndOptions because there are no check boxes to show the word in.
  InitDeviceTable();
  LoadOptionFile();
}

TP16f882n::~TP16f882n() {
  if (P16f882n == this) P16f882n = nullptr;
}

const char* TP16f882n::Caption(int row, int column) const {
  // Header cells, out-of-range cells and nullptr entries all give "".
  if (row < 1 || row > 3 || column < 1 || column > 14) return "";
  const char* c = Set(captionSet_)[static_cast<std::size_t>((row - 1) * 14 + column - 1)];
  return c ? c : "";
}

void TP16f882n::StartSession() {
  OpenBuffer();
  show();
  // Reads "fla=", "ee=" and "dly="; on false the message is already shown.
  if (!TakeCatalogueRow(true, true)) return;
  Ep3->ResetPinSetup();
  captionSet_ = DevParam("cfg=");
  // The same clamp TakeCaptions applies: outside 0 to 9 means set 0.
  if (captionSet_ < 0 || captionSet_ > 9) captionSet_ = 0;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 14; ++c)
      if (std::string(Caption(r, c)) != "-") StringGrid1->item(r, c)->setText("1");
  // Column 1 shows 13, down to 0 in column 14.
  for (int c = 1; c <= 14; ++c) StringGrid1->item(0, c)->setText(QString::number(14 - c));
  // Row 1 reads "2007h:", row 3 "2009h:".
  for (int r = 1; r <= 3; ++r) StringGrid1->item(r, 0)->setText(QString::asprintf("%04xh:", 0x2006 + r));
  // A new start forgets any earlier read, so a Config write reads the calibration from the chip.
  calibrationRead_ = false;
  ShowEepromControls();
  TakePackage(p16f882::kPackages);
  ShowDefaultUserId();
  Ep3->SelectVppPin(0);
  SetMessage("");
  // Example: an EeLast of 0xFF ends the view at 0x4300.
  ShowBufferExtent(0x4200 + Row().EeLast + 1);
  show();
  // The levels follow in order: VCC, ground pin, then VPP.
  if (!TakeVcc(2500, VccLevel)) return;
  Ep3->SetVcc(VccLevel);
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVpp(VppLevel);
}

void TP16f882n::ConfigWordsToGrid() {
  QString msg;
  for (int r = 1; r <= 3; ++r) {
    const int w = ConfigWords[static_cast<std::size_t>(r - 1)];
    for (int c = 1; c <= 14; ++c) StringGrid1->item(r, c)->setText((w >> (14 - c)) & 1 ? "1" : "0");
    // The message lists the three words in hex, for example "3fff,3fff,3fff,".
    msg += QString::asprintf("%04x,", w & 0xFFFF);
  }
  SetMessage(msg);
}

// A bit without a name is never programmed 0, whatever its cell shows.
void TP16f882n::GridToConfigWords() {
  for (int r = 1; r <= 3; ++r) {
    int w = 0;
    for (int c = 1; c <= 14; ++c) {
      const bool unnamed = std::string(Caption(r, c)) == "-";
      // Any text other than "0", including the " " a click leaves in an unnamed cell, counts as 1;
      // a grid of all "1" gives 0x3FFF.
      if (unnamed || StringGrid1->item(r, c)->text() != "0") w |= 1 << (14 - c);
    }
    ConfigWords[static_cast<std::size_t>(r - 1)] = w;
  }
}

void TP16f882n::StringGrid1Click(int row, int column) {
  // Clicks on the header row or column do nothing.
  if (row < 1 || column < 1) return;
  QTableWidgetItem* cell = StringGrid1->item(row, column);
  const std::string caption = Caption(row, column);
  if (caption == "-") {
    ConfigMsg->setText("no used");
    cell->setText(" ");
    return;
  }
  // Only "0" and "1" toggle; any other text stays and is reported as it stands.
  if (cell->text() == "0")
    cell->setText("1");
  else if (cell->text() == "1")
    cell->setText("0");
  const QString value = cell->text();
  if (caption == "CP")
    ConfigMsg->setText(value == "0" ? "CP=0,lock" : "CP=1,unlock!");
  else
    ConfigMsg->setText(QString::fromUtf8(caption.c_str()) + " = " + value);
}

void TP16f882n::RdConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadCfg)) return;
  RdConfig->setEnabled(false);
  const bool read = ReadConfigArea(ConfigLoadWord, true);
  RdConfig->setEnabled(true);
  if (!read) return;
  // Keeps only the 14 configuration bits.
  ConfigWord &= 0x3FFF;
  for (int i = 0; i < 3; ++i)
    ConfigWords[static_cast<std::size_t>(i)] = (ConfigArea[15 + 2 * i] & 0x3F) * 256 + ConfigArea[14 + 2 * i];
  calibrationRead_ = true;
  ConfigWordsToGrid();
  Edit1->setText(QString::asprintf("%04x", UserId & 0xFFFF));
}

// The word at 0x2009 holds the chip's factory calibration: until a read has
// shown it in the grid, the chip's own value is written back, not the grid's.
void TP16f882n::WtConfigClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage(Texts.configStart);
  if (!Guard(PicOp::Config)) return;
  // The grid is read before the user ID is checked, so ConfigWords change even if the ID is
  // rejected.
  GridToConfigWords();
  unsigned id = 0;
  // The ID must parse as hex; otherwise the operation aborts before program mode.
  if (std::sscanf(Edit1->text().toLatin1().constData(), "%04x", &id) != 1) {
    SetMessage(BadHexText);
    OpAbort = 1;
    return;
  }
  UserId = static_cast<int>(id);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  int calibration = ConfigWords[2];
  if (!calibrationRead_) {
    // Ten words are read, and word 9 (bytes 18 and 19) is the calibration. Program mode is entered
    // again so the write starts over from the configuration load.
    IcspLoadWord(Pic14::LoadConfiguration, 0x00FF);
    unsigned char area[20];
    if (!ReadWords(10, Pic14::ReadProgram, area)) return;
    calibration = (area[19] & 0x3F) * 256 + area[18];
    EnterProgramMode();
  }
  IcspLoadWord(Pic14::LoadConfiguration, 0x3FFF);
  // The ID goes out as four words. Example: UserId 0x1234 gives 0x01, 0x12, 0x23 and 0x34.
  ProgramWord((UserId >> 12) & 0xFF);
  ProgramWord((UserId >> 8) & 0xFF);
  ProgramWord((UserId >> 4) & 0xFF);
  ProgramWord(UserId & 0xFF);
  // Three 0x3FFF fillers come before the three configuration words, which follow in the grid's row
  // order.
  for (int k = 0; k < 3; ++k) ProgramWord(0x3FFF);
  ProgramWord(ConfigWords[0]);
  ProgramWord(ConfigWords[1]);
  ProgramWord(calibration);
  PowerDown();
  SetMessage(Texts.configDone);
}

// Only the file's first word is decoded, into ConfigWord; the grid is then redrawn from
// ConfigWords.
void TP16f882n::OptionsFromFile(const std::string& bytes) {
  // A byte the file does not hold reads as end of file (0xFF).
  ConfigWord = static_cast<int>(optfile::DecodeWords(bytes, {0xFFFF}).at(0));
  ConfigWordsToGrid();
}
