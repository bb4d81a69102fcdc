/*
 * Drives the EM78P451 on the table-driven EM78 frame. The constructor builds three radio groups
 * and six boxes and binds them to bits 12 to 4 of the configuration word. StartSession refuses row
 * 2; otherwise it loads em78p451.bit and sets the supply levels. Every access first runs
 * EnterProgramMode and EnterArea, which switch on VCC, choose the area and bring up VPP. Words
 * then move through WriteWord or ReadWord, and each one ends with NextAddress. The config handlers
 * read or write the single word in area 2.
 */
#include "families/othermcu/em78/Em78p451.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/Em78Bits.h"

BURNIX_FAMILY_WINDOW("EMC78P451", TEm78p451x)

namespace {
namespace em78p451 {
// Row 2's package has no pins known: the row stays in the table, refused at start.
const std::array<Em78Row, 3> kRows = {{
    {"Exit", 0, 0, 0, 0},
    {"EM78P451P (4Kx13)", 2, 38, 1, 8191, 0xF8003003, 0xAB},
    {"EM78P451AQ (4Kx13)", 0, 0, 0, 8191, 0, 0},
}};
}  // namespace em78p451

constexpr const char* kNoPinsText = "EM78P451AQ: package pins not known, choose EM78P451P";

namespace em78p451 {
void SetLine(int n) { SetReg12Flag(n); }
void ClearLine(int n) { SetReg12(n); }
}  // namespace em78p451

// Only the low 8 bits reach the port. WriteWord's halves are at most 7 bits wide once the word is
// masked to 13 bits.
void Port(int v) { Ep3->WritePort(Em78Bits::DataPort, v & 0xFF); }
}  // namespace

TEm78p451x::TEm78p451x(QWidget* parent) : TEm78TableFrame<3>(parent) {
  setWindowTitle("EM78P451");
  NotConnectedText = QString::fromUtf8("连接错误!");
  Texts.readStart = "Reading...";
  Texts.programStart = QString::fromUtf8("写程序...");
  Texts.configNotBlank = "Config not blank!";
  Texts.codeNotBlank = "Code not blank!";
  Texts.runDone = "OK";
  ChecksContacts = true;
  PeeksConfigFirst = false;
  RunOpener = PassOpener::WaitBeforeEachPass;
  CancelBtn->hide();
  ReadToFile->setText("Read code");
  Write->setText("Programe");
  GroupBox2->setTitle("Run item");

  // Each group starts on its second item (index 1), so a fresh window reads XT, 4 Clocks and
  // Hight.
  const auto group = [this](const QString& title, const QStringList& items) {
    auto* g = new TRadioGroup(title, static_cast<int>(items.size()), this);
    for (int i = 0; i < items.size(); ++i) g->SetItem(i, items[i]);
    g->SetItemIndex(1);
    ConfigColumn->addWidget(g);
    return g;
  };
  RadioGroup1 = group("(MS)", {"RC", "XT"});
  RadioGroup2 = group(QString::fromUtf8("(CLKS）"), {"2 Clocks", "4 Clocks"});
  RadioGroup3 = group("(HLF)", {"Lower", "Hight"});
  const auto box = [this](const char* text) {
    auto* b = new QCheckBox(text, GroupBox1);
    ConfigColumn->addWidget(b);
    return b;
  };
  CheckWtd = box("ENWDTB");
  CheckSec = box("PTB");
  CheckBox0 = box("RCT");
  CheckBox1 = box("HLP");
  CheckBox2 = box("DEL1");
  CheckBox3 = box("DEL0");
  // The three groups set their bit on item 1, and the six boxes clear theirs when ticked. With the
  // default items and no box ticked, bits 12 to 4 are all set (0x1FF0).
  Config.AddField(RadioGroup1, 0x1000, {0, 0x1000}, 0x1000);
  Config.AddBox(CheckWtd, 0x0800, ConfigBinding::TickedIsZero);
  Config.AddField(RadioGroup2, 0x0400, {0, 0x0400}, 0x0400);
  Config.AddBox(CheckSec, 0x0200, ConfigBinding::TickedIsZero);
  Config.AddField(RadioGroup3, 0x0100, {0, 0x0100}, 0x0100);
  Config.AddBox(CheckBox0, 0x0080, ConfigBinding::TickedIsZero);
  Config.AddBox(CheckBox1, 0x0040, ConfigBinding::TickedIsZero);
  Config.AddBox(CheckBox2, 0x0020, ConfigBinding::TickedIsZero);
  Config.AddBox(CheckBox3, 0x0010, ConfigBinding::TickedIsZero);
  // Any user change rebuilds the word at once, so ConfigWord always follows the controls.
  Config.OnUserChange(this, [this] { BuildConfigWord(); });
  AddRunBoxes("Programe", true);
  InitDeviceTable();
  LoadOptions();
}

void TEm78p451x::InitDeviceTable() {
  Devices.Fill(em78p451::kRows);
  // mid(2) drops the first two characters of the selected row's name, for example "EM78P451P"
  // becomes "78P451P".
  Edit7->setText(QString::fromUtf8(Devices[SelectedDeviceIndex].Name).mid(2));
}

void TEm78p451x::StartSession() {
  InitDeviceTable();
  // Row 2 has zero pins in its table row, so it is refused before any bitstream is loaded or any
  // pin is driven.
  if (SelectedDeviceIndex == 2) {
    RefuseStart(kNoPinsText);
    return;
  }
  if (!AcceptStart("em78p451.bit")) return;
  SetMessage("OK ");
  ShowBufferExtent();
  // The full row name replaces the shortened text that InitDeviceTable put into Edit7.
  Edit7->setText(QString::fromUtf8(Row().Name));
  BuildConfigWord();
  AfterBitstreamReload();
}

// Runs at start and after each bitstream reload, so the ground pin and both levels are set again
// whenever the bitstream comes back.
void TEm78p451x::AfterBitstreamReload() {
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12000);
}

// --- the port protocol -------------------------------------------------------------

void TEm78p451x::NextAddress() {
  for (int k = 0; k < 2; ++k) {
    em78p451::SetLine(1);
    em78p451::ClearLine(1);
  }
}

void TEm78p451x::WriteWord(int w) {
  Port(w >> 7);
  em78p451::ClearLine(2);
  Port(w & 0x7F);
  em78p451::ClearLine(4);
  Ep3->Pause100us();
  em78p451::SetLine(4);
  em78p451::SetLine(2);
  NextAddress();
}

void TEm78p451x::ReadWord() {
  em78p451::ClearLine(2);
  UsbPut1(Em78Bits::PortSample);
  em78p451::SetLine(2);
  UsbPut1(Em78Bits::PortSample);
  NextAddress();
}

// Bits 6-0, then bits 12-7 in bits 5-0.
void TEm78p451x::ToBufferLayout(unsigned char* d, int words) {
  // Works in place. Byte 2k keeps its 7 low bits and takes bit 0 of byte 2k+1 as bit 7; byte 2k+1
  // keeps its bits 5 to 1, shifted down. Example: 0x70, 0x3F becomes 0xF0, 0x1F, which is the word
  // 0x1FF0.
  for (int k = 0; k < words; ++k) {
    d[2 * k] = static_cast<unsigned char>((d[2 * k] & 0x7F) | (d[2 * k + 1] & 1) << 7);
    d[2 * k + 1] = static_cast<unsigned char>((d[2 * k + 1] >> 1) & 0x1F);
  }
}

void TEm78p451x::EnterProgramMode() { Ep3->SelectVccPin(Row().VccPin); }

void TEm78p451x::EnterArea(int area) {
  em78p451::SetLine(3);
  em78p451::SetLine(2);
  em78p451::SetLine(4);
  UsbFlush();
  em78p451::ClearLine(1);
  Port(area);
  Ep3->Pause10ms();
  Ep3->SelectVppPin(Row().VppPin);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  em78p451::ClearLine(3);
  NextAddress();
  UsbFlush();
}

void TEm78p451x::Open(bool configArea) {
  EnterProgramMode();
  EnterArea(configArea ? 2 : 0);
}

void TEm78p451x::ReadLines() { em78p451::ClearLine(3); }

void TEm78p451x::WriteLines() {
  em78p451::SetLine(3);
  em78p451::SetLine(2);
}

bool TEm78p451x::OpenForProgram() {
  EnterProgramMode();
  // Stops before area 0 is entered, and so before VPP is selected, when the current check fails.
  if (!Ep3->CheckCurrent()) return false;
  EnterArea(0);
  return true;
}

bool TEm78p451x::OpenForVerify() {
  EnterProgramMode();
  Ep3->SetVcc(5000);
  Open(false);
  return true;
}

// --- the configuration word ------------------------------------------------------------

void TEm78p451x::RdConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  int word = 0;
  // Reads one word from the configuration area; a failed read leaves ConfigWord unchanged.
  if (!ReadConfigWords(1, &word)) return;
  ConfigWord = word;
  ShowConfigWord();
  op.Done(QString::asprintf("Config =%04x", ConfigWord));
}

// Only line 3 is set before the word: line 2 is still high from the opening.
void TEm78p451x::WtConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  BuildConfigWord();
  ShowProgress(0);
  // Masked to 13 bits so that WriteWord's upper half, w >> 7, fits in 6 bits.
  ConfigWord &= 0x1FFF;
  Open(true);
  em78p451::SetLine(3);
  WriteWord(ConfigWord);
  Release();
  ShowConfigWord();
  op.Done("OK");
}
