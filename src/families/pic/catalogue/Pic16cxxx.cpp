/*
 * Drives one-time-programmable 14-bit parts from catalogue rows, with the configuration word kept
 * as sixteen "0"/"1" cells in the second column of a grid. StartSession takes the row, then finds
 * the "pkg=" package to load its bitstreams, set the window's contact mask and write its pins into
 * the current device row, and relabels the grid from the "cfg=" caption row. Clicking a value cell
 * toggles that bit and then calls BoxesToConfigWord, and BuildConfigWord turns the sixteen cells
 * into the word. Reading the chip's configuration only reports the word and user ID, and the
 * option file stores the sixteen cells as bytes. Guard and RunPrelude are both just the contact
 * check, which uses PackageMask.
 */
#include "families/pic/catalogue/Pic16cxxx.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/OptionFile.h"
#include "families/pic/P16c61.h"
#include "link/Ep3.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor, and cleared by the destructor only while it still points at that window.
TP16cxxx1* P16cxxx1 = nullptr;

BURNIX_FAMILY_WINDOW("P16CXXX", TP16cxxx1)

namespace {


// Caption rows chosen by "cfg=" through kCaptions; grid row r labels bit r of the word that
// BuildConfigWord builds.
const PicCaptionRow kCaptions0 = {"FOSC0", "FOSC1", "WDTE", "PWPTE", "CP", "-", "-", "-",
                                  "-",     "-",     "-",    "-",     "-",  "-", "-", "-"};
const PicCaptionRow kCaptions1 = {"FOSC0", "FOSC1", "WDTE", "PWPTE", "CP0", "CP1", "Reserved", "Reserved",
                                  "-",     "-",     "-",    "-",     "-",   "-",   "-",        "-"};
const PicCaptionRow kCaptions2 = {"FOSC0", "FOSC1", "WDTE", "PWPTE", "CP0", "CP1", "BODEN", "Reserved",
                                  "CP0",   "CP1",   "CP0",  "CP1",   "CP0", "-",   "-",     "-"};
const PicCaptionRow kCaptions3 = {"FOSC0", "FOSC1", "FOSC2", "WDTE", "PWPTE", "MCLRE", "BODEN", "-",
                                  "CP",    "CP",    "BORV0", "BORV1", "CP",   "CP",    "-",     "-"};
const PicCaptionRow kCaptions4 = {"FOSC0", "FOSC1", "FOSC2", "WDTE", "PWPTE", "CP0", "CP1", "MCLRE",
                                  "CP0",   "CP1",   "CP0",   "CP1",  "CP0",   "CP1", "-",   "-"};
// Indexed by the "cfg=" value after StartSession clamps it to 0..4.
const PicCaptionRow* const kCaptions[5] = {&kCaptions0, &kCaptions1, &kCaptions2, &kCaptions3, &kCaptions4};

// The package in two passes: the window's contact mask and a first bitstream,
// then the picture, the package's bitstream and the pins. Every package sets
// the mask (0 where the socket has no contact check for it), so a mask of an
// earlier package never stays.
struct OtpPackage {
  // Matched against the "pkg=" value; the first row with that code is used.
  int code;
  std::uint64_t mask;
  // Loaded before the picture and the main bitstream when not null.
  const char* firstBitstream;
  const char* picture;
  const char* bitstream;
  // Socket pin numbers copied into the current device row.
  int vpp, vcc, gnd;
};
// An unmatched "pkg=" code changes nothing here: mask, bitstreams and pins stay as they were.
const OtpPackage kPackages[] = {
    {44, 0, nullptr, "p44b.bmp", "pic18plcc44.bit", 22, 11, 10},
    {45, 0, nullptr, "qfp44.bmp", "pic18qfp44.bit", 22, 11, 10},
    {40, 0xFF'FFFFFFFFull, "pic16dip40c.bit", nullptr, "pic16dip40c.bit", 1, 32, 31},
    {28, 0x3'FFFFFF80ull, "pic16dip28c.bit", nullptr, "pic16dip28.bit", 7, 26, 25},
    {20, 0x1FFFF800ull, "pic16dip18c.bit", nullptr, "pic16dip20.bit", 14, 26, 15},
    {18, 0x1FFFF800ull, "pic16dip18c.bit", nullptr, "pic16dip18.bit", 15, 25, 16},
    {8, 0, nullptr, nullptr, "pic16dip08.bit", 20, 17, 24},
};

}  // namespace

TP16cxxx1::TP16cxxx1(QWidget* parent) : TPicCatalogueFrame(parent) {
  P16cxxx1 = this;
  setWindowTitle("P16cxxx1");
  SendsIcsp = false;
  Texts.notConnected = "Error!!!";
  Texts.configNotBlank = "CONFIG not blank!";
  Texts.codeNotBlank = "Code not blank";
  Texts.readStart = "Reading...";
  Texts.programStart = "Programming...";
  Texts.verifyStart = "";
  Texts.verifyError = "Verify error!";
  Texts.configStart = "Config...";
  Texts.runDone = "Achieved";
  NotConnectedText = Texts.notConnected;
  ProgramSupplyCheck = false;
  ProgramVppOffFirst = false;
  ProgramFlushMask = 0xFF;
  VerifySupplyCheck = false;
  VerifyRestoresVcc = true;
  ReadMovesViewFromEeprom = false;
  AutoRunLoop = true;
  // The base constructor runs first and sets 12700, so this 12000 is the level this window uses.
  VppLevel = 12000;
  ConfigShownFormat = "Config = %04x";

  CancelBtn->hide();
  Label1->setText("User ID");
  ReadToFile->setText("Read code");
  Write->setText("Programe");
  GroupBox1->setTitle("Config");
  // Sixteen rows, one per configuration bit: column 0 holds the caption, column 1 the value. With
  // NoEditTriggers the values change only through StringGrid1Click.
  StringGrid1 = new QTableWidget(16, 2, GroupBox1);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < 16; ++r) {
    auto* caption = new QTableWidgetItem(QString::fromUtf8(kCaptions0[static_cast<std::size_t>(r)]));
    // Enabled but not selectable or editable, so only the value column reacts to the user.
    caption->setFlags(Qt::ItemIsEnabled);
    StringGrid1->setItem(r, 0, caption);
    // Every bit starts at "1", which gives 0xFFFF until an option file says otherwise.
    StringGrid1->setItem(r, 1, new QTableWidgetItem("1"));
  }
  ConfigColumn->addWidget(StringGrid1);
  connect(StringGrid1, &QTableWidget::cellClicked, this, &TP16cxxx1::StringGrid1Click);
  AddRunBoxes(nullptr, "Blank", "Programe", "Verify", nullptr, "Config");
  GroupBox2->setTitle("Run item");
  InitDeviceTable();
  // The grid has to exist before this call, because OptionsFromFile writes into its cells.
  LoadOptionFile();
}

TP16cxxx1::~TP16cxxx1() {
  if (P16cxxx1 == this) P16cxxx1 = nullptr;
}

void TP16cxxx1::InitDeviceTable() { Devices.Fill(P16c6xRows); }

void TP16cxxx1::StartSession() {
  // No EEPROM size and no write delay are read for these parts.
  if (!TakeCatalogueRow(false, false)) return;
  Ep3->ResetPinSetup();
  PicPackage = DevParam("pkg=");
  for (const OtpPackage& p : kPackages) {
    if (p.code != PicPackage) continue;
    PackageMask = p.mask;
    if (p.firstBitstream) LoadOwnBitstream(p.firstBitstream);
    if (p.picture) ShowPlacePicture(p.picture);
    LoadOwnBitstream(p.bitstream);
    // The pins go into the selected row so that later operations use the package's pins.
    PicDeviceRow& row = Devices.At(CurrentRow());
    row.VppPin = p.vpp;
    row.VccPin = p.vcc;
    row.GndPin = p.gnd;
    break;
  }
  // The five caption rows; any other value names row 0.
  int cfg = DevParam("cfg=");
  // An unknown value falls back to row 0 instead of indexing past the five rows.
  if (cfg < 0 || cfg > 4) cfg = 0;
  for (int r = 0; r < 16; ++r)
    StringGrid1->item(r, 0)->setText(QString::fromUtf8((*kCaptions[cfg])[static_cast<std::size_t>(r)]));
  // Vpp is set and given 100 ms before Vcc is set to 5 V.
  Ep3->SetVpp(VppLevel);
  Ep3->Pause100ms();
  VccLevel = 5000;
  Ep3->SetVcc(VccLevel);
  OpenBuffer();
  show();
  ShowBufferExtent(CodeLast());
  show();
  ShowDefaultUserId();
}

// One word at the current address: load, begin the cycle, wait two 100 µs pauses, end, then
// increment so the next call writes the following word.
void TP16cxxx1::ProgramWord(int word) {
  IcspLoadWord(Pic14::LoadProgram, word);
  IcspCommand(Pic14::BeginEraseProgram);
  Ep3->Pause100us();
  Ep3->Pause100us();
  IcspCommand(Pic14::EndProgramming);
  IcspCommand(Pic14::Increment);
}

bool TP16cxxx1::Guard(PicOp) { return ContactCheck(); }

bool TP16cxxx1::RunPrelude() { return ContactCheck(); }

// Each pass shifts right and puts row r's bit at bit 15, so after sixteen passes row r ends at bit
// r. Example: only row 0 at "1" gives 0x8000 shifted fifteen times, which is 0x0001; all rows "1"
// give 0xFFFF.
int TP16cxxx1::BuildConfigWord() const {
  int w = 0;
  for (int r = 0; r < 16; ++r) {
    w >>= 1;
    if (StringGrid1->item(r, 1)->text() == "1") w |= 0x8000;
  }
  return w;
}

void TP16cxxx1::StringGrid1Click(int row, int column) {
  // Clicks on a caption or outside the sixteen rows are ignored.
  if (column != 1 || row < 0 || row > 15) return;
  QTableWidgetItem* cell = StringGrid1->item(row, column);
  // "0" becomes "1"; any other text, "1" included, becomes "0".
  cell->setText(cell->text() == "0" ? "1" : "0");
  BoxesToConfigWord();
}

// The word read is only shown: the grid stays the editing state.
void TP16cxxx1::RdConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadCfg)) return;
  RdConfig->setEnabled(false);
  // ReadConfigArea leaves the chip's word in ConfigWord; the grid's word is saved here and put
  // back after the read.
  const int keptWord = ConfigWord;
  const bool read = ReadConfigArea(ConfigLoadWord, true);
  // Re-enabled before the result is checked, so a failed read does not leave the button disabled.
  RdConfig->setEnabled(true);
  if (!read) return;
  const int chipWord = ConfigWord;
  ConfigWord = keptWord;
  // Only the low 16 bits of the user ID are shown.
  Edit1->setText(QString::asprintf("%04x", UserId & 0xFFFF));
  SetMessage(QString::asprintf("Config:%04x, user ID:%04x", chipWord, UserId & 0xFFFF));
}

void TP16cxxx1::OptionsFromFile(const std::string& bytes) {
  // Returns nothing when the file does not decode for this name, and then the grid stays as it is.
  const auto values = optfile::DecodeNamed(bytes, "P16cxxx1", 16);
  if (!values) return;
  // A file cut short sets the rows it reaches; the others keep their value.
  for (std::size_t r = 0; r < values->size() && r < 16; ++r)
    StringGrid1->item(static_cast<int>(r), 1)->setText(QString::number((*values)[r]));
}

std::string TP16cxxx1::OptionsToFile() const {
  std::vector<unsigned char> values;
  // One byte per row: 1 for "1", 0 for anything else.
  for (int r = 0; r < 16; ++r) values.push_back(StringGrid1->item(r, 1)->text() == "1" ? 1 : 0);
  return optfile::EncodeNamed("P16cxxx1", values);
}
