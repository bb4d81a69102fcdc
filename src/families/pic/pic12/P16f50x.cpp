/*
 * Builds the catalogue-driven window for 12-bit flash parts. The start takes a device-list row,
 * its caption layout and its package, then sets VCC, GND and VPP once. Configuration appears as
 * sixteen boxes named from kCaptions. The fixed table keeps the PIC12F508 to 510 rows, and their
 * contact masks carry over when the table is refilled. With Auto run ticked, PassPrelude makes
 * each pass wait for a chip swap on the package's pins, falling back to an 8-pin mask when the
 * package has none.
 */
#include "families/pic/pic12/P16f50x.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "buffer/FileWin.h"
#include "link/AutoRunLink.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("PIC16F5XX", TP16f50x1)

namespace {
const PicCaptionRow kDash = {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"};
// The row starts as sixteen dashes and is overwritten from the front, so callers must give at most
// sixteen names.
PicCaptionRow Captions(std::initializer_list<const char*> first) {
  PicCaptionRow row = kDash;
  std::size_t i = 0;
  for (const char* c : first) row[i++] = c;
  return row;
}
// There are five named layouts and five empty rows. A name's place in its row is the box it
// captions.
const PicCaptionTable kCaptions = {
    Captions({"FOSC0", "FOSC1", "FOSC2", "WDTEN", "CP", "MCLRE"}),
    Captions({"FOSC0", "FOSC1", "FOSC2", "WDTEN", "CP", "MCLRE", "IOSCFS"}),
    Captions({"FOSC0", "FOSC1", "WDTEN", "CP", "MCLRE"}),
    Captions({"FOSC0", "FOSC1", "WDTEN", "CP", "MCLRE", "IOSCFS"}),
    Captions({"-", "-", "WDTEN", "CP", "MCLRE"}),
    PicCaptionRow{}, PicCaptionRow{}, PicCaptionRow{}, PicCaptionRow{}, PicCaptionRow{},
};

// Each row gives the pin count, the bitstream, the VPP, VCC and GND pins, and the contact masks.
// The 14- and 20-pin rows share a bitstream and pins and differ only in their last field.
const std::vector<PicPackageRow> kPackages = {
    {40, nullptr, nullptr, "pic16dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0xFF},
    {28, nullptr, nullptr, "pic16dip28.bit", 7, 26, 25, 0xFFFFFF80, 0x3},
    {18, nullptr, nullptr, "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0},
    {14, nullptr, nullptr, "pic16dip14.bit", 30, 27, 14, 0x1C003C00, 0, {8, 14, 0, 1}},
    {20, nullptr, nullptr, "pic16dip14.bit", 30, 27, 14, 0x1C003C00, 0, {5, 20, 0, 1}},
    {8, nullptr, nullptr, "pic16dip08.bit", 20, 17, 24, 0, 0},
};

namespace p16f50x {
// The pins and sizes of TP12f508x; the contact mask is the last start's.
const std::array<PicDeviceRow, 4> kRows = {{
    {"Exit"},
    {"1: PIC12F508 (.5k)", 20, 17, 24, 1023},
    {"2: PIC12F509 (1k)", 20, 17, 24, 2047},
    {"3: PIC12F510 (1k)", 20, 17, 24, 2047},
}};
}  // namespace p16f50x

// PassPrelude uses this mask when ContactMask() is 0, as it is for the 8-pin package row. It
// equals the mask of the fixed 8-pin rows in TP12f508x.
constexpr std::uint64_t kEightPinMask = 0x00FF0000;
}  // namespace

TP16f50x1::TP16f50x1(QWidget* parent) : TPic12Layer<TPicCatalogueFrame>(parent) {
  setWindowTitle("P16f50x1");
  Texts.notConnected = "Error!";
  NotConnectedText = Texts.notConnected;
  Texts.configNotBlank = "CONFIG not blank!";
  Texts.codeNotBlank = "Code not blank!";
  Texts.configStart = "Config...";
  ConfigDoneFormat = "%02x OK";
  // With this set to false, Read config fills only the user ID field and sets no "Config ="
  // message.
  ConfigReadShowsWord = false;
  UseFlashSwitches();
  // StartSession selects GND once, so StartThenSupplies does not select it again on each entry.
  EntrySelectsGnd = false;
  ReadToFile->setText("Read");
  Write->setText("Programe");
  RdConfig->setText("Read cfg");
  AddEraseButton();
  CancelBtn->hide();
  GroupBox2->setTitle("Run item");
  AddCheckBoxConfig("Config(Cheoked==0)", 16, {15, 16});
  // The eleventh box has no click handler on the form.
  disconnect(ConfigBoxes[10], nullptr, this, nullptr);
  Label1->setText("User ID");
  AddRunBoxes("Erase", "Blank", "Program", "Verify", nullptr, "Config");
  InitDeviceTable();
  ConfigWordToBoxes();
}

void TP16f50x1::InitDeviceTable() {
  // Rows keep the contact mask the last start wrote.
  std::array<PicDeviceRow, 4> rows = p16f50x::kRows;
  // Only rows 1 to 3 are refilled, because row 0 is Exit and has no pins or mask.
  for (int i = 1; i < 4; ++i) {
    rows[static_cast<std::size_t>(i)].MaskLo = Devices[i].MaskLo;
    rows[static_cast<std::size_t>(i)].MaskHi = Devices[i].MaskHi;
  }
  Devices.Fill(rows);
}

void TP16f50x1::StartSession() {
  OpenBuffer();
  show();
  if (!TakeCatalogueRow(false, true)) return;
  TakeCaptions(kCaptions);
  TakePackage(kPackages);
  ShowDefaultUserId();
  Ep3->SelectVppPin(0);
  SetMessage("");
  if (FileWin) FileWin->ShowBuffer();
  show();
  ShowDeviceName();
  // If TakeVcc fails, the start stops here before VCC, GND and VPP are set.
  if (!TakeVcc(2500, VccLevel)) return;
  Ep3->SetVcc(VccLevel);
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVpp(VppLevel);
}

void TP16f50x1::ProgramWord(int word) {
  // The pulse is always two 1 ms pauses, with no speed choice.
  ProgramWordWith(word, [] {
    Ep3->Pause1ms();
    Ep3->Pause1ms();
  });
}

bool TP16f50x1::PassPrelude() {
  if (!AutoRunTicked()) return true;
  // For example, the 8-pin package has mask 0, so the chip-swap wait watches 0x00FF0000 on the
  // row's GND pin.
  const std::uint64_t mask = ContactMask() ? ContactMask() : kEightPinMask;
  return Ep3->WaitAutoRun(Row().GndPin, 0, 0, mask) != 0;
}
