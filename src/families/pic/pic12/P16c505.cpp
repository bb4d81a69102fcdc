/*
 * Builds the window for the one-time-programmable PIC16C505 in a 14-pin socket on the 12-bit
 * layer. Its seven configuration boxes map one to one onto the low bits of the configuration word,
 * ticked for a 0. The start loads the 14-pin bitstream and shows the placement diagram. AfterEntry
 * routes VPP after the shared program-mode entry. The options file stores the seven box states and
 * four characters of the user ID in the kConForm layout.
 */
#include "families/pic/pic12/P16c505.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include "families/kit/OptionFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("P16C505", TP16c505x)

namespace {
namespace p16c505 {
// VPP 30, VCC 27, GND 14; every leg but the VPP pin in the contact mask.
const std::array<PicDeviceRow, 2> kRows = {{
    {"Exit"},
    {" PIC1C505 DIP14", 30, 27, 14, 2047, 0, 0xDC003F80, 0x1},
}};
}  // namespace p16c505

// Seven boxes, then four characters of the user ID.
const optfile::CharacterForm kConForm({{optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Text, 4}});
}  // namespace

TP16c505x::TP16c505x(QWidget* parent) : TPic12TableFrame(parent) {
  setWindowTitle("P16c505x");
  Texts.notConnected = "No find VELA programmer!";
  NotConnectedText = Texts.notConnected;
  Texts.configNotBlank = "Config error!";
  Texts.configReadStart = "Read config...";
  Texts.configStart = "Config...";
  Texts.configDone = "OK";
  UseOtpSwitches();
  // VCC, a 10 ms wait, then 0x34: the skeleton's program mode with its wait.
  WaitBeforeStart = true;
  GroupBox1->setTitle("Config (Cheoked=0)");
  const char* names[7] = {"FOSC0", "FOSC1", "FOSC2", "WTD", "CP ", "MCLRE", "CP (Bit6-11)"};
  // Box i is kept at boxes_[i] and stands for bit i, so the loops in BuildConfigWord,
  // ShowConfigWord and the option-file pair index it directly. The numbered CheckBox fields alias
  // the same widgets.
  for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i] = AddConfigBox(names[i], false);
  CheckBox1 = boxes_[0];
  CheckBox2 = boxes_[1];
  CheckBox3 = boxes_[2];
  CheckBox4 = boxes_[3];
  CheckBox5 = boxes_[4];
  CheckBox6 = boxes_[5];
  CheckBox7 = boxes_[6];
  AddRunBoxes(nullptr, "Blank", "Program", "Verify", nullptr, "Config");
  InitDeviceTable();
  LoadOptionFile();
}

void TP16c505x::InitDeviceTable() { Devices.Fill(p16c505::kRows); }

void TP16c505x::StartSession() {
  if (!AcceptStart()) return;
  Ep3->ResetPinSetup();
  LoadOwnBitstream("pic16dip14.bit");
  ShowPlaceDiagram(8, 14, 0, 1);
  SetMessage("OK ");
  ShowTableStart();
}

// This runs after the shared entry, so VPP is routed only after VCC and the start byte. For every
// operation except Read, the VPP pin is also driven high.
void TP16c505x::AfterEntry(PicOp op) {
  Ep3->SelectVppPin(Row().VppPin);
  if (op != PicOp::Read) Ep3->PinHigh(Row().VppPin);
}

void TP16c505x::ProgramWord(int word) {
  ProgramWordWith(word, [] { Ep3->Pause100us(); });
}

// A 0 bit is shown ticked, so each unticked box among the first six sets its bit. For example,
// with only CP (bit 4) and the top box ticked, the result is 0x3F & ~0x10 = 0x2F.
int TP16c505x::BuildConfigWord() const {
  int w = 0;
  for (int b = 0; b < 6; ++b)
    if (!boxes_[static_cast<std::size_t>(b)]->isChecked()) w |= 1 << b;
  // An unticked "CP (Bit6-11)" leaves the whole upper part unprogrammed.
  if (!boxes_[6]->isChecked()) w |= 0xFFC0;
  return w;
}

void TP16c505x::ShowConfigWord(int word) {
  // On read-back only bit 6 decides the top box, although BuildConfigWord sets or clears bits 6 to
  // 15 together.
  for (int b = 0; b < 7; ++b) boxes_[static_cast<std::size_t>(b)]->setChecked((word & (1 << b)) == 0);
}

// An empty value leaves its box as it is. The bound on boxes_ keeps the eighth, text field away
// from the boxes.
void TP16c505x::OptionsFromFile(const std::string& bytes) {
  const auto values = kConForm.Decode(bytes);
  for (std::size_t i = 0; i < values.size() && i < boxes_.size(); ++i)
    if (values[i]) boxes_[i]->setChecked(*values[i] != 0);
}

// The seven box states are written, then a 0 in the slot of the text field. The text field itself
// gets at most the first four characters of Edit1.
std::string TP16c505x::OptionsToFile() const {
  std::vector<int> values;
  for (const QCheckBox* box : boxes_) values.push_back(box->isChecked());
  values.push_back(0);
  return kConForm.Encode(values, {Edit1->text().left(4).toStdString()});
}
