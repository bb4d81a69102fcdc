/*
 * Shared base for the catalogue windows. It builds the default device rows and the package tables,
 * takes a catalogue row with the "fla=", "ee=" and "dly=" sizes checked against the data buffer,
 * and then, in StartFromEntry, sets captions, package, pins and mask for it. FinishStart applies
 * ground, Vcc and Vpp in the order the window asks for. The sixteen configuration boxes map bit b
 * to box b, with a ticked box meaning 0, and the option file holds that word.
 */
#include "families/pic/catalogue/PicCatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/OptionFile.h"
#include "link/Ep3.h"
#include "link/Place.h"
#include "platform/Dialogs.h"

std::array<PicDeviceRow, 9> PicCatalogueDefaultRows(const std::array<const char*, 9>& names, bool eeprom) {
  // For parts without EEPROM, EeLast -1 makes ShowEepromControls disable the data controls.
  auto rows = PicDip28And40Rows(names, eeprom);
  // The parts without EEPROM have none to size.
  if (!eeprom)
    for (auto& r : rows) r.EeLast = -1;
  return rows;
}

const std::array<const char*, 9> Pic16F87xRowNames = {"Exit",
                                                      "1: PIC16F870 2k",
                                                      "2: PIC16F871 2k",
                                                      "3: PIC16F872 2k",
                                                      "4: PIC16F873 4k",
                                                      "5: PIC16F874 4k",
                                                      "6: PIC16F875 ???",
                                                      "7: PIC16F876 8k",
                                                      "8: PIC16F877 8k"};

std::vector<PicPackageRow> PicCheckBoxPackages(bool eightPin) {
  // The 40-pin mask reaches socket pin 40 and no further in every window.
  std::vector<PicPackageRow> rows = {
      {44, nullptr, "p44b.bmp", "pic16plcc44.bit", 22, 11, 10, 0x00248600, 0},
      {45, nullptr, "qfp44.bmp", "pic16qfp44.bit", 22, 11, 10, 0x00290600, 0},
      {40, nullptr, nullptr, "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF},
      {28, nullptr, nullptr, "pic16dip28.bit", 7, 26, 25, 0xFFFFFF80, 0x3},
      {18, nullptr, nullptr, "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0},
  };
  // The 8-pin row is added only for windows that ask for it.
  if (eightPin) rows.push_back({8, nullptr, nullptr, "pic16dip8.bit", 20, 17, 24, 0x1FFFF800, 0});
  return rows;
}

TPicCatalogueFrame::TPicCatalogueFrame(QWidget* parent) : TPicTableFrame(parent) {
  // Without an option file the word is what the unticked boxes say.
  ConfigWord = 0xFFFF;
  ConfigShownFormat = "Config = %04x ";
  // Base values that a derived constructor may overwrite, as TP16fx does with the mask and
  // TP16cxxx1 with VppLevel.
  DeviceIdMask = 0x3FF0;
  VppLevel = 12700;
}

bool TPicCatalogueFrame::StartFromEntry(bool readsEeprom, const PicCaptionTable& captions,
                                        const std::vector<PicPackageRow>& packages) {
  OpenBuffer();
  show();
  // The same flag asks for both the EEPROM size and the write delay.
  if (!TakeCatalogueRow(readsEeprom, readsEeprom)) return false;
  Ep3->ResetPinSetup();
  if (readsEeprom) ShowEepromControls();
  TakeCaptions(captions);
  TakePackage(packages);
  ShowDefaultUserId();
  // Vpp pin 0; operations select the row's VppPin themselves when they need it.
  Ep3->SelectVppPin(0);
  SetMessage("");
  return true;
}

namespace piccaption {
const PicCaptionRow Flash16F87x = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "CP0", "CP1", "BODEN", "LVP",
                                   "CPD",   "WRT",   "-",     "RESV",  "CP0", "CP1", "-",     "-"};
const PicCaptionRow Flash16F87xA = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "-", "-",  "BODEN", "LVP",
                                    "CPD",   "WRT0",  "WRT1",  "DEBUG", "-", "CP", "-",     "-"};
const PicCaptionRow Flash16F7x = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "CP0", "-", "BODEN", "-",
                                  "-",     "-",     "-",     "-",     "-",   "-", "-",     "-"};
const PicCaptionRow CodeProtect = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "CP", "CP", "CP", "CP",
                                   "CP",    "CP",    "CP",    "CP",    "CP", "CP", "-",  "-"};
const PicCaptionRow CodeProtectDp = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "CP", "CP", "CP", "DP",
                                     "CP",    "CP",    "CP",    "CP",    "CP", "CP", "-",  "-"};
const PicCaptionRow Flash16F62x = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "FOSC2", "MCLRE", "BODEN", "LVP",
                                   "CPD",   "-",     "CP0",   "CP1",   "CP0",   "CP1",   "-",     "-"};
const PicCaptionRow Flash16F62xA = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "FOSC2", "MCLRE", "BODEN", "LVP",
                                    "CPD",   "-",     "-",     "-",     "-",     "CP",    "-",     "-"};
const PicCaptionRow Flash16F87 = {"FOSC0", "FOSC1", "WDTEN", "PWRTE", "FOS2",  "MCLRE", "BODEN", "LVP",
                                  "CPD",   "WRT0",  "WRT1",  "DEBUG", "CCPMX", "CP",    "-",     "-"};
const PicCaptionRow Calibrated = {"FOSC0", "FOSC1", "FOSC2", "WDTEN", "PWRTE", "MCLRE", "BODEN", "CP",
                                  "CPD",   "-",     "-",     "-",     "BG0",   "BG1",   "-",     "-"};
}  // namespace piccaption

bool TPicCatalogueFrame::TakeCatalogueRow(bool readsEeprom, bool readsDelay) {
  // Refills the table on each start, so pins and sizes written by an earlier session do not carry
  // over.
  InitDeviceTable();
  if (!ProgrammerConnected()) return false;
  const int index = SelectedDeviceIndex;
  if (!DeviceRowFilled(index)) {
    RefuseStart(BadRowText(index));
    return false;
  }
  PicDeviceRow& row = Devices.At(index);
  // A size the buffer cannot hold would send the image loops past its end.
  const int fla = DevParam("fla=");
  // "fla=" counts words, so 2 bytes each are checked. Example: fla=4096 checks 8192 bytes and
  // gives CodeLast 8191; fla=0 skips the check and gives -1.
  if (fla < 0 || (fla > 0 && param::CheckSize("fla=", 2LL * fla, 0))) {
    RefuseStart(QString("fla=%1 does not fit the data buffer!").arg(fla));
    return false;
  }
  row.CodeLast = fla * 2 - 1;
  if (readsEeprom) {
    const int ee = DevParam("ee=");
    // The EEPROM size is checked at offset 0x4200 in the buffer. Example: ee=256 gives EeLast 255.
    if (ee < 0 || (ee > 0 && param::CheckSize("ee=", ee, 0x4200))) {
      RefuseStart(QString("ee=%1 does not fit the data buffer!").arg(ee));
      return false;
    }
    row.EeLast = ee - 1;
  }
  // Without the flag the row keeps the wait count it was filled with.
  if (readsDelay) row.WriteWaits = DevParam("dly=");
  return AcceptSelectedRow();
}

void TPicCatalogueFrame::ShowEepromControls() {
  const bool ee = Row().EeLast >= 0;
  // Windows without these widgets leave them null, and they are skipped.
  for (QWidget* w : {static_cast<QWidget*>(WrData), static_cast<QWidget*>(RdData),
                     static_cast<QWidget*>(RadioGroup2)})
    if (w) w->setEnabled(ee);
  if (CheckBoxrWrData) {
    CheckBoxrWrData->setEnabled(ee);
    // The run box for writing data is ticked whenever the part has EEPROM.
    CheckBoxrWrData->setChecked(ee);
  }
}

void TPicCatalogueFrame::TakePackage(const std::vector<PicPackageRow>& table, bool zeroSaysBadPackage) {
  PicPackage = DevParam("pkg=");
  // Only a warning; the lookup below still runs, and code 0 then matches no row.
  if (PicPackage == 0 && zeroSaysBadPackage) platform::ShowBox("Bad Package! ");
  for (const PicPackageRow& p : table) {
    if (p.Code != PicPackage) continue;
    if (p.Caption) Package->setText(QString::fromUtf8(p.Caption));
    if (p.Picture) ShowPlacePicture(p.Picture);
    const auto diagram = [&p] {
      // A diagram is drawn only when its second entry is nonzero, either before or after the
      // bitstream load as DiagramFirst says.
      if (p.Diagram[1] != 0) ShowPlaceDiagram(p.Diagram[0], p.Diagram[1], p.Diagram[2], p.Diagram[3]);
    };
    if (p.DiagramFirst) diagram();
    LoadOwnBitstream(p.Bitstream);
    if (!p.DiagramFirst) diagram();
    PicDeviceRow& row = Devices.At(CurrentRow());
    row.VppPin = p.VppPin;
    row.VccPin = p.VccPin;
    row.GndPin = p.GndPin;
    row.MaskLo = p.MaskLo;
    row.MaskHi = p.MaskHi;
    // The first row with the code wins, and an unmatched code changes nothing.
    return;
  }
}

void TPicCatalogueFrame::TakeCaptions(const PicCaptionTable& table) {
  int cfg = DevParam("cfg=");
  // Values outside 0..9 use row 0; null captions show as empty text.
  if (cfg < 0 || cfg > 9) cfg = 0;
  const PicCaptionRow& captions = table[static_cast<std::size_t>(cfg)];
  for (int b = 0; b < 16 && b < static_cast<int>(ConfigBoxes.size()); ++b) {
    const char* c = captions[static_cast<std::size_t>(b)];
    ConfigBoxes[static_cast<std::size_t>(b)]->setText(QString::fromUtf8(c ? c : ""));
  }
}

bool TPicCatalogueFrame::TakeVcc(int minimum, int& level) {
  int vcc = 0;
  if (!ParamReader(*this).RawLevel("vcc=", vcc)) return false;
  // Falls back to 5 V when the value is below the minimum or not positive. Example: minimum 1 and
  // vcc=3300 gives 3300; vcc=0 gives 5000.
  level = vcc >= minimum && vcc > 0 ? vcc : 5000;
  return true;
}

void TPicCatalogueFrame::AddCheckBoxConfig(const QString& title, int count, std::initializer_list<int> disabled) {
  GroupBox1->setTitle(title);
  ConfigBoxes.clear();
  for (int n = 1; n <= count; ++n) ConfigBoxes.push_back(AddConfigBox(QString(), false));
  for (int n : disabled)
    if (n >= 1 && n <= count) ConfigBoxes[static_cast<std::size_t>(n - 1)]->setEnabled(false);
  QCheckBox** named[8] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6, &CheckBox7, &CheckBox8};
  // The first eight boxes are also reachable by their own names.
  for (int i = 0; i < 8 && i < count; ++i) *named[i] = ConfigBoxes[static_cast<std::size_t>(i)];
  Label3 = new QLabel("Config = ffff", GroupBox1);
  ConfigColumn->addWidget(Label3);
}

void TPicCatalogueFrame::AddEraseModeGroup(const QString& title, const QStringList& items, int index) {
  RadioGroup2 = AddRadioGroup(title, items, index);
  // Clicking the group runs the TPicFrame Radio1Click slot.
  connect(RadioGroup2, &TRadioGroup::Click, this, &TPicFrame::Radio1Click);
}

void TPicCatalogueFrame::LoadTableAndOptions() {
  InitDeviceTable();
  LoadOptionFile();
  // Table, then option file, then boxes, so the boxes show the file's word.
  ConfigWordToBoxes();
}

void TPicCatalogueFrame::FinishStart(int vccMinimum, StartGnd gnd) {
  // Fixed extent 0x4300, no matter the row's sizes.
  ShowBufferExtent(0x4300);
  show();
  ShowDeviceName();
  if (gnd == StartGnd::BeforeVcc) Ep3->SelectGndPin(Row().GndPin);
  VccLevel = 5000;
  // A failed "vcc=" read returns before Vcc and Vpp are set; a minimum of 0 skips the read and
  // keeps 5 V.
  if (vccMinimum > 0 && !TakeVcc(vccMinimum, VccLevel)) return;
  Ep3->SetVcc(VccLevel);
  if (gnd == StartGnd::AfterVcc) Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVpp(VppLevel);
}

void TPicCatalogueFrame::AddSpeedBox(const QStringList& items) {
  SpeedBox = new QComboBox(this);
  SpeedBox->setEditable(true);
  SpeedBox->addItems(items);
  SpeedBox->setEditText("Quick");
  OptionColumn->addWidget(SpeedBox);
}

int TPicCatalogueFrame::WordWaits(int minimum, bool speedCounts) const {
  // A count below 1 uses the minimum. Example: dly=0 with minimum 1 gives 1, or 2 when Slow is
  // chosen; dly=5 gives 5 or 10.
  int n = Row().WriteWaits < 1 ? minimum : Row().WriteWaits;
  if (speedCounts && SpeedBox && SpeedBox->currentText() == "Slow") n *= 2;
  return n;
}

// Every box counts as shown, the disabled ones too: they hold what the chip
// or the file gave.
int TPicCatalogueFrame::BuildConfigWord() const {
  // Example: all boxes unticked gives 0xFFFF; only box 1 ticked gives 0xFFFE.
  int w = 0;
  for (int b = 0; b < 16 && b < static_cast<int>(ConfigBoxes.size()); ++b)
    if (!ConfigBoxes[static_cast<std::size_t>(b)]->isChecked()) w |= 1 << b;
  return w;
}

void TPicCatalogueFrame::ShowConfigWord(int word) {
  for (int b = 0; b < 16 && b < static_cast<int>(ConfigBoxes.size()); ++b)
    ConfigBoxes[static_cast<std::size_t>(b)]->setChecked((word & (1 << b)) == 0);
  ShowConfigLabel(word);
}

void TPicCatalogueFrame::ShowConfigLabel(int word) {
  // Only the low 16 bits are shown, and nothing happens when the window has no label.
  if (Label3) Label3->setText(QString::asprintf("Config = %04x ", word & 0xFFFF));
}

void TPicCatalogueFrame::AfterBitstreamReload() {
  Ep3->SetVcc(VccLevel);
  // Restores the supplies after a bitstream reload; ground is selected here only when the entry
  // steps do not select it.
  if (!EntrySelectsGnd) Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVpp(VppLevel);
}

void TPicCatalogueFrame::OptionsFromFile(const std::string& bytes) {
  // A byte the file does not hold reads as end of file (0xFF): every bit of it
  // stays unprogrammed.
  ConfigWord = static_cast<int>(optfile::DecodeWords(bytes, {0xFFFF}).at(0));
}

std::string TPicCatalogueFrame::OptionsToFile() const {
  // One word, masked to 16 bits.
  return optfile::EncodeWords({static_cast<unsigned>(ConfigWord) & 0xFFFF});
}
