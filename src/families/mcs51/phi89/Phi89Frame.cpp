/*
 * Carries out what the Philips P89C5x flash windows share on top of the MCS-51 frame: the form
 * changes, the device-row tables, the supply and XTAL set-up, and the Blank, Verify, Config, Read
 * CFG and signature sequences. Each sequence opens an Operation and returns early when it refuses
 * or the contact check fails. It then drives modes and pins through Ep3 and the frame's helpers.
 * The window's own EnterProgramMode, GuardChip, ReadSetup and ErasePulse supply the per-part steps
 * these sequences call.
 */
#include "families/mcs51/phi89/Phi89Frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

// Renames the frame's five Run boxes and then nulls CheckBox1 to CheckBox5, so BuildSecurityGroup
// and BuildControlGroup can reuse CheckBox1 to CheckBox4 for the security and clock boxes without
// disturbing the Run items.
TPhi89Frame::TPhi89Frame(QWidget* parent) : TMcs51Frame(parent) {
  AddressPins = {21, 22, 23, 24, 25, 26, 14, 15};
  ModePins = {27, 17, 11, 10, 0, 0};
  RadioGroup1->hide();
  Erase->setEnabled(true);
  // The frame's Run boxes keep their places under these forms' names;
  // CheckBox1 to CheckBox3 are the security bits here.
  CheckEra = CheckBox1;
  CheckBla = CheckBox2;
  CheckWri = CheckBox3;
  CheckVer = CheckBox4;
  CheckSec = CheckBox5;
  CheckBox1 = CheckBox2 = CheckBox3 = CheckBox4 = CheckBox5 = nullptr;
  CheckWri->setText("Program");
  Write->setText("Program");
  GroupBox1->setTitle("Run Item");
  NotConnectedText = "Comunication failured!";
  Texts.blankError = "Blank error!";
  Texts.verifyError = "Error!!!";
}

// Inserts the box just above Button1, so boxes added in sequence keep their call order before the
// Run button; the static_cast relies on GroupBox1's layout being a QVBoxLayout.
QCheckBox* TPhi89Frame::AddRunBox(const char* caption, bool ticked) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), GroupBox1);
  box->setChecked(ticked);
  auto* layout = static_cast<QVBoxLayout*>(GroupBox1->layout());
  layout->insertWidget(layout->indexOf(Button1), box);
  return box;
}

// Secrity moves into the new group as its first entry. The captions fill CheckBox1, CheckBox2 and
// CheckBox3 in order, each starting ticked, so at most three captions may be given.
void TPhi89Frame::BuildSecurityGroup(const char* title, std::initializer_list<const char*> captions) {
  GroupBox2 = new QGroupBox(QString::fromUtf8(title), this);
  auto* layout = new QVBoxLayout(GroupBox2);
  Secrity->setParent(GroupBox2);
  Secrity->show();
  layout->addWidget(Secrity);
  QCheckBox** boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3};
  int i = 0;
  for (const char* caption : captions) {
    *boxes[i] = new QCheckBox(QString::fromUtf8(caption), GroupBox2);
    (*boxes[i])->setChecked(true);
    layout->addWidget(*boxes[i++]);
  }
  AddOptionGroup(GroupBox2);
}

// With clockCaption null no clock box is made and Button2 takes row 3 instead of row 4. When
// readInGroup is false, Button2 is parented to the window and added as its own option entry after
// the group. The connects call the virtual ConfigClick and Button2Click, so each window's
// overrides run.
void TPhi89Frame::BuildControlGroup(const char* clockCaption, const char* readCaption, bool readInGroup) {
  GroupBox3 = new QGroupBox("Cortrol byte", this);
  auto* grid = new QGridLayout(GroupBox3);
  Edit1 = new QLineEdit("00", GroupBox3);
  Edit2 = new QLineEdit("00", GroupBox3);
  grid->addWidget(new QLabel("Status:", GroupBox3), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(new QLabel("Boot Ver:", GroupBox3), 1, 0);
  grid->addWidget(Edit2, 1, 1);
  Config = new QPushButton("Config", GroupBox3);
  grid->addWidget(Config, 2, 0, 1, 2);
  int row = 3;
  if (clockCaption) {
    CheckBox4 = new QCheckBox(QString::fromUtf8(clockCaption), GroupBox3);
    grid->addWidget(CheckBox4, row++, 0, 1, 2);
  }
  Button2 = new QPushButton(QString::fromUtf8(readCaption), readInGroup ? static_cast<QWidget*>(GroupBox3) : this);
  if (readInGroup) grid->addWidget(Button2, row, 0, 1, 2);
  AddOptionGroup(GroupBox3);
  if (!readInGroup) AddOptionGroup(Button2);
  connect(Config, &QPushButton::clicked, this, [this] { ConfigClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
}

namespace {

// The table keeps the first 16 characters of a name.
constexpr TPhi89Frame::PhiRow kRxRows[] = {
    TPhi89Frame::Device("5: P89C51RA+ 8Kx", 0x1fff),  TPhi89Frame::Device("6: P89C51RB+ 16K", 0x3fff),
    TPhi89Frame::Device("7: P89C51RC+ 32K", 0x7fff),  TPhi89Frame::Device("8: P89C51RD+ 64K", 0xffff),
    TPhi89Frame::Device("9: P89C51RA2 8Kx", 0x1fff),  TPhi89Frame::Device("10:P89C51RB2 16K", 0x3fff),
    TPhi89Frame::Device("11:P89C51RC2 32K", 0x7fff),  TPhi89Frame::Device("12:P89C51RD2 64K", 0xffff),
};
// Row 0 is an "Exit" entry with zero last address and XTAL pins, so the four Rx2 parts sit at
// indexes 1 to 4.
constexpr TPhi89Frame::PhiRow kRx2Rows[] = {
    {"Exit", {0, 0, 0, 0}, 0, 0, 0},
    TPhi89Frame::Device("1: P89C51RA2 8Kx", 0x1fff),
    TPhi89Frame::Device("2:P89C51RB2 16Kx", 0x3fff),
    TPhi89Frame::Device("3:P89C51RC2 32Kx", 0x7fff),
    TPhi89Frame::Device("4:P89C51RD2 64Kx", 0xffff),
};

}  // namespace

// Clears first, so a refill replaces the table rather than extending it. Own rows come first, then
// the eight kRxRows when asked: with five own rows (0 to 4), these take 5 to 12 and fill all 13
// places.
void TPhi89Frame::FillRows(std::span<const PhiRow> own, bool rxRowsAfter) {
  Rows.Clear();
  for (const PhiRow& row : own) Rows.Append(row);
  if (rxRowsAfter)
    for (const PhiRow& row : kRxRows) Rows.Append(row);
}

void TPhi89Frame::FillRx2Rows() { FillRows(kRx2Rows, false); }

void TPhi89Frame::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  // A StartVppMv of 0 leaves only the ground selected; otherwise VPP is set before VCC.
  if (StartVppMv == 0) return;
  Ep3->SetVpp(StartVppMv);
  Ep3->SetVcc(5000);
}

// XTAL1 gets pin control 0 and XTAL2 gets control 1 before the check, whose result is returned
// unchanged.
int TPhi89Frame::XtalCheck() {
  Ep3->SetPinControl(PhiDevice().Xtal1Pin, 0);
  Ep3->SetPinControl(PhiDevice().Xtal2Pin, 1);
  return Ep3->LegacyCheck(PhiDevice().Xtal1Pin, PhiDevice().Xtal2Pin);
}

// Five 100 ms pauses per level keep ALE/PROG low about 0.5 s and then high another 0.5 s before
// P3.3 is raised again; P2.7 stays high throughout.
void TPhi89Frame::ErasePulse() {
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  Ep3->PinLow(ProgPin);
  for (int i = 0; i < 5; ++i) Ep3->Pause100ms();
  Ep3->PinHigh(ProgPin);
  for (int i = 0; i < 5; ++i) Ep3->Pause100ms();
  Ep3->PinHigh(P33);
}

// Runs the Operation guard, contact check, GuardChip, the window's read set-up and then the block
// walk; any false return leaves without the pass message.
void TPhi89Frame::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Blank...");
  if (!ReadSetup(false) || !BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
}

void TPhi89Frame::VerifyClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  GuardChip();
  SetMessage("Verify...");
  if (!ReadSetup(true) || !VerifyBlocks()) return;
  WalkPassed(Texts.verifyDone);
}

// Reads the boxes made by BuildSecurityGroup, so that group must be built first. The bit numbers
// stay 0 to 2 whatever the captions say.
void TPhi89Frame::ForTickedSecurityBits(const std::function<void(int)>& write) {
  const QCheckBox* bits[] = {CheckBox1, CheckBox2, CheckBox3};
  for (int bit = 0; bit < 3; ++bit)
    if (bits[bit]->isChecked()) write(bit);
}

void TPhi89Frame::Edit1Exit() {
  unsigned value = 0;
  (void)std::sscanf(Edit1->text().toStdString().c_str(), "%x", &value);
}

// A row whose name contains "OTP" disables Erase; any other row enables it.
void TPhi89Frame::StartControls() {
  const bool erasable = std::string(PhiDevice().Name).find("OTP") == std::string::npos;
  Erase->setEnabled(erasable);
}

// Both edits must parse before either output is written, so a bad boot-vector edit leaves status
// untouched as well. Wider values keep only the low byte, e.g. "1A5" gives 0xA5.
bool TPhi89Frame::TakeControlBytes(std::uint8_t& status, std::uint8_t& vector) {
  int s = 0, v = 0;
  if (!TakeHexEdit(Edit1, s) || !TakeHexEdit(Edit2, v)) {
    OpAbort = 1;
    return false;
  }
  status = static_cast<std::uint8_t>(s & 0xFF);
  vector = static_cast<std::uint8_t>(v & 0xFF);
  return true;
}

void TPhi89Frame::ShowIdBytes(const char* format) {
  SetMessage(QString::asprintf(format, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2]));
}

void TPhi89Frame::ShowReadBack(const char* format) {
  SetMessage(QString::asprintf(format, UsbReply[0], UsbReply[1], UsbReply[2], UsbReply[3]));
}

// Returns 1 to go on and 0 to stop. With no signature it returns 0 at once. A first expected byte
// of 0 accepts any chip, and a full three-byte match passes. Otherwise a read first byte of 0xFF
// asks the protected question and any other mismatch asks the wrong-type one; only a Yes passes.
int TPhi89Frame::CheckSignature() {
  if (!SignatureCame()) return 0;
  SetMessage(QString::asprintf(SignatureText, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2], ExpectedIdBytes[0],
                               ExpectedIdBytes[1], ExpectedIdBytes[2]));
  if (ExpectedIdBytes[0] == 0) return 1;
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1] &&
      ReadIdBytes[2] == ExpectedIdBytes[2])
    return 1;
  if (Confirmed(ReadIdBytes[0] == 0xFF ? ProtectedQuestion : WrongChipQuestion)) return 1;
  // The user kept the chip from being programmed: no good chip in this pass.
  Refuse();
  return 0;
}

// Registers the two signature formats with their argument kinds, six ints and three ints, matching
// the asprintf calls that use them.
std::vector<FormatText> TPhi89Frame::FormatTexts() const {
  std::vector<FormatText> texts = TMcs51Frame::FormatTexts();
  texts.push_back({"SignatureText", SignatureText, "iiiiii"});
  texts.push_back({"IdText", IdText, "iii"});
  return texts;
}

// Keeps the steps in the order given, makes each pass wait before it opens, and uses the run-done
// text on success.
RunTable TPhi89Frame::PhiRun(std::initializer_list<std::pair<QCheckBox*, std::function<void()>>> steps) {
  RunTable table;
  for (const auto& [box, run] : steps) table.steps.push_back({box, run});
  table.opener = PassOpener::WaitBeforeEachPass;
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}

// The bytes are taken before the contact check, so bad edits stop the sequence before anything is
// sent. The erase runs under the erase-control mode; P2.7 high and P3.3 low then set up
// programming. Status goes to address 0 and the vector to 1, and the flush comes before `after`.
void TPhi89Frame::ConfigSequence(const std::function<void()>& after) {
  Operation op(*this);
  std::uint8_t status = 0, vector = 0;
  if (!op || !TakeControlBytes(status, vector) || !ContactCheck()) return;
  GuardChip();
  SetMessage("Config...");
  EnterProgramMode();
  Ep3->SetBusMode(15);
  Ep3->SelectVppPin(SocketVppPin);
  SetModePins(EraseControlBytes);
  ErasePulse();
  Ep3->PinHigh(P27);
  Ep3->PinLow(P33);
  SetModePins(ProgramControlBytes);
  SetAddress(0);
  ProgramByte(status);
  SetAddress(1);
  ProgramByte(vector);
  UsbFlush();
  if (after) after();
  SuppliesOff();
  op.Done("OK");
}

// Unlike Config, this calls no GuardChip and uses bus mode 7 instead of 15; a short read returns
// before the text is shown.
void TPhi89Frame::ReadBackSequence(const char* format) {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  SetModePins(ReadControlBytes);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(P27);
  Ep3->PinLow(P33);
  Ep3->SetBusMode(7);
  Ep3->SelectVppPin(SocketVppPin);
  SetAddress(0);
  if (!ReadReply()) return;
  SuppliesOff();
  ShowReadBack(format);
}

bool TPhi89Frame::ReadReply() { return ReadChip256(UsbReply); }

// The three chosen bytes of the 256-byte reply land in ReadIdBytes, where CheckSignature later
// compares them with the entry's.
void TPhi89Frame::SignatureBlockSequence(const int (&offsets)[3]) {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("ID...");
  EnterProgramMode();
  SetModePins(ReadSignature);
  Ep3->PinLow(P33);
  SetAddress(0);
  if (!ReadReply()) return;
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[offsets[i]];
  EndSignatureRead(IdText);
}

void TPhi89Frame::EndSignatureRead(const char* format) {
  Ep3->PinHigh(P27);
  Ep3->PinHigh(P33);
  SuppliesOff();
  ShowIdBytes(format);
}

// Reads a whole 256-byte block to get one byte; byte keeps its old value when the read fails.
bool TPhi89Frame::ReadFirstByteAt(int address, std::uint8_t& byte) {
  SetAddress(address);
  if (!ReadReply()) return false;
  byte = UsbReply[0];
  return true;
}
