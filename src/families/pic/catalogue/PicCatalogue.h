#pragma once
// The catalogue of the serial PIC windows that take the chip from the chosen
// device-list entry instead of one row per device: default rows that the
// entry's parameters overwrite ("ee=", "fla=", "dly=", "cfg=", "pkg=",
// "vcc="), the package tables (bitstream, pins, contact mask, picture), the
// configuration-bit captions and the sixteen check boxes they label (ticked
// means the bit is 0), and the two-byte option file of the configuration word.
#include <array>
#include <cstdint>
#include <vector>

#include "families/pic/PicFrame.h"

class QComboBox;

// A package of a catalogue window.
struct PicPackageRow {
  int Code = 0;                  // "pkg=" value
  const char* Caption = nullptr;  // label text; nullptr: the label is left alone
  const char* Picture = nullptr;  // placement picture shown first; nullptr: none
  const char* Bitstream = nullptr;
  int VppPin = 0, VccPin = 0, GndPin = 0;
  std::uint32_t MaskLo = 0, MaskHi = 0;
  // Placement diagram (first row, pin count, -, pin-1 side); pin count 0: none.
  std::array<int, 4> Diagram = {0, 0, 0, 0};
  bool DiagramFirst = false;     // the diagram comes before the bitstream
};

// Sixteen captions, bit 0 first; a row of nullptr entries is not filled.
using PicCaptionRow = std::array<const char*, 16>;
using PicCaptionTable = std::array<PicCaptionRow, 10>;

// The rows every catalogue table starts from: "Exit" and the eight 16F87x
// rows of the 28- and 40-pin parts under the window's names.
std::array<PicDeviceRow, 9> PicCatalogueDefaultRows(const std::array<const char*, 9>& names, bool eeprom);
// The 16F870 to 16F877 names most catalogue windows give those rows.
extern const std::array<const char*, 9> Pic16F87xRowNames;
// The packages of the check-box windows (PLCC44, QFP44, DIP40, DIP28, DIP18,
// and DIP8 where the window has it).
std::vector<PicPackageRow> PicCheckBoxPackages(bool eightPin);

// Caption rows the windows share.
namespace piccaption {
extern const PicCaptionRow Flash16F87x;    // FOSC0 FOSC1 WDTEN PWRTE CP0 CP1 BODEN LVP CPD WRT - RESV CP0 CP1
extern const PicCaptionRow Flash16F87xA;   // ... WRT0 WRT1 DEBUG - CP
extern const PicCaptionRow Flash16F7x;     // FOSC0 FOSC1 WDTEN PWRTE CP0 - BODEN
extern const PicCaptionRow CodeProtect;    // CP in bits 4-13
extern const PicCaptionRow CodeProtectDp;  // as CodeProtect, bit 7 DP
extern const PicCaptionRow Flash16F62x;    // FOSC0 FOSC1 WDTEN PWRTE FOSC2 MCLRE BODEN LVP CPD - CP0 CP1 CP0 CP1
extern const PicCaptionRow Flash16F62xA;   // ... CPD - - - - CP
extern const PicCaptionRow Flash16F87;     // ... WRT0 WRT1 DEBUG CCPMX CP (FOS2)
extern const PicCaptionRow Calibrated;     // FOSC0 FOSC1 FOSC2 WDTEN PWRTE MCLRE BODEN CP CPD - - - BG0 BG1
}  // namespace piccaption

// The window half every catalogue window shares.
class TPicCatalogueFrame : public TPicTableFrame<20> {
  Q_OBJECT
 public:
  explicit TPicCatalogueFrame(QWidget* parent = nullptr);

  // The package code of the last start.
  int PicPackage = 0;
  // The VCC level of the last start.
  int VccLevel = 5000;
  QLabel* Label3 = nullptr;        // "Config = ffff", where present
  QComboBox* SpeedBox = nullptr;   // "Quick" / "Slow", where present
  // CheckBox1 to CheckBox16 (and 17 to 19 where present).
  std::vector<QCheckBox*> ConfigBoxes;

  // Any row 1 to 19: the entry's parameters make the device.
  bool DeviceRowFilled(int index) const override { return index >= 1 && index < 20; }

 protected:
  // The start's first half, as every catalogue window has it: pins reset,
  // buffer window, the row from the entry, EEPROM controls (where the window
  // reads "ee="), captions, package, default user ID, VPP off its pin and an
  // empty message. False: the start was refused.
  bool StartFromEntry(bool readsEeprom, const PicCaptionTable& captions, const std::vector<PicPackageRow>& packages);
  // Start step: fills the table, refuses a row outside 1 to 19 and sizes
  // that do not fit the buffer, then writes "fla=" (and "ee=", "dly=" where
  // the window reads them) into the chosen row and accepts it. False: the
  // start ends (message shown).
  bool TakeCatalogueRow(bool readsEeprom, bool readsDelay);
  // EEPROM controls by "ee=": the data buttons, the erase modes and the
  // "Write Data" step enabled (and the step ticked) exactly when there is an EEPROM.
  void ShowEepromControls();
  // "pkg=": a code of 0 says "Bad Package! "; the first matching row of the
  // table sets the label, shows its picture or diagram, loads its bitstream
  // and writes its pins and mask into the chosen row.
  void TakePackage(const std::vector<PicPackageRow>& table, bool zeroSaysBadPackage = true);
  // "cfg=" (above 9 or below 0: row 0) labels the sixteen boxes.
  void TakeCaptions(const PicCaptionTable& table);
  // "vcc=" below minimum (absent included) gives 5000 mV; one above what the
  // programmer's level byte holds refuses the start (false).
  bool TakeVcc(int minimum, int& level);

  // The "Config" group with n boxes (ticked = 0); the boxes from 15 on that
  // the window lists are disabled.
  void AddCheckBoxConfig(const QString& title, int count, std::initializer_list<int> disabled);
  // The erase-mode group RadioGroup2, whose click rebuilds the word.
  void AddEraseModeGroup(const QString& title, const QStringList& items, int index);
  // The constructor's end: the default rows, then the option file's word
  // shown in the boxes.
  void LoadTableAndOptions();
  // The start's second half: the buffer view to the EEPROM image's end, the
  // window shown again with the device name, then the levels. "vcc=" counts
  // from vccMinimum on (0: always 5000 mV; one the level byte cannot hold
  // refuses the start); the ground pin is selected where the window does it.
  enum class StartGnd { None, BeforeVcc, AfterVcc };
  void FinishStart(int vccMinimum, StartGnd gnd = StartGnd::None);
  // The "Quick" / "Slow" speed choice.
  void AddSpeedBox(const QStringList& items);
  // Waits after a program word: WriteWaits, below 1 the minimum, doubled by "Slow".
  int WordWaits(int minimum, bool speedCounts = true) const;

  // The sixteen boxes: ticked means 0, all sixteen bits.
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
  // "Config = %04x " beside the boxes, where the window has the label.
  void ShowConfigLabel(int word);
  void ConfigWordBuilt() override { ShowConfigLabel(ConfigWord); }

  // The start's levels (and its ground pin, where program mode leaves it).
  void AfterBitstreamReload() override;

  // The two-byte option file: ConfigWord high byte first.
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;
};
