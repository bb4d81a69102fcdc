/*
 * Runs the page-mode programming window that the RA2 to RD2 style windows share. The constructor
 * lays out the Run boxes, the Soft Reg edits and the extra buttons, and each handler then follows
 * the same path. It opens an Operation, checks contact, calls GuardChip, powers up again through
 * EnterProgramMode and then drives mode patterns and PROG pulses through Ep3. Writes start with
 * the unlock bytes, then load bytes into the page latch and end with commit pulses. The extra row
 * is read into UsbReply, patched in place and written back as one page. A window must set LastRow
 * before calling InitDeviceTable.
 */
#include "families/mcs51/rd2/Rd2Frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <span>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

namespace {

// The 17-character names cut to the 16 characters a row holds.
const std::array<TMcs51Frame::DeviceRow, 5> kRows = {{
    {"Exit", {12, 19, 1}, 0, 0},
    {"1: P89C51RA2 8Kx", {12, 19, 1}, 0x1FFF, 0},
    {"2:P89C51RB2 16Kx", {12, 19, 1}, 0x3FFF, 0},
    {"3:P89C51RC2 32Kx", {12, 19, 1}, 0x7FFF, 0},
    {"4:P89C51RD2 64Kx", {12, 19, 1}, 0xFFFF, 0},
}};

// Each of these format strings is also listed in FormatTexts with one kind letter per placeholder,
// so changing a placeholder means changing that list too.
const char* const HsbSetText = "Set HSB = %02x";
const char* const HsbWrittenText = "HSB=%02x OK";
// The seven values are UsbReply bytes 0, 1, 4 and 5 of the extra row, then the signature bytes at
// 0x30, 0x31 and 0x60.
const char* const ExtraRowText = "BSB=%02x,BSV=%02x,HSB=%02x,SSB=%02x; ID=%02x,%02x,%02x";
const char* const HsbShownText = "HSB = %02x";

}  // namespace

TRd2Frame::TRd2Frame(QWidget* parent) : TMcs51Frame(parent) {
  ConnectedText = "OK ";
  NotConnectedText = QString::fromUtf8("Comunication failured!");
  AddressPins = {21, 22, 23, 24, 25, 26, 14, 15};
  ModePins = {27, 28, 16, 17, 13, 0};
  CancelBtn->show();
  RadioGroup1->hide();
  Erase->setEnabled(true);
  // The qualifier is needed because this class declares its own CheckBox1 to CheckBox8, which hide
  // the base's names and stay null until AddHsbGroup fills them with HSB boxes.
  CheckEra = TMcs51Frame::CheckBox1;
  CheckBla = TMcs51Frame::CheckBox2;
  CheckWri = TMcs51Frame::CheckBox3;
  CheckWri->setText("Program");
  CheckVer = TMcs51Frame::CheckBox4;
  CheckVer->setText("Verife");
  CheckSec = TMcs51Frame::CheckBox5;
  CheckSec->setText("Sec");
  // Config is the only Run box this frame creates itself; it starts ticked, and RunItems runs it
  // after Program and before Verify.
  CheckCon = new QCheckBox("Config", GroupBox1);
  CheckCon->setChecked(true);
  GroupBox1->layout()->addWidget(CheckCon);
  Texts.readDone = "OK";
  Texts.blankDone = "Blank OK";
  Texts.blankError = "Blank error!";
  Texts.verifyDone = "OK";
  Texts.verifyError = "Error!!!";
  Texts.runDone = "Achieved!";

  RdSec = new QPushButton("Read Secu", this);
  WrConfig = new QPushButton("Config", this);
  ReadXAF = new QPushButton("Read Config", this);
  RdIDSub = new QPushButton("RdIDSub", this);
  auto* soft = SoftRegGroup = new QGroupBox("Soft Reg Config", this);
  auto* grid = new QGridLayout(soft);
  Edit1 = new QLineEdit("ff", soft);
  Edit2 = new QLineEdit("fc", soft);
  Edit3 = new QLineEdit("40", soft);
  // Edit3 is display only: WrConfigClick takes byte 4 from the HSB boxes and never reads this
  // edit.
  Edit3->setReadOnly(true);
  Edit4 = new QLineEdit("ff", soft);
  SsbLabel = new QLabel("SSB(Soft Secu)", soft);
  int row = 0;
  // Each pair takes one grid row, label in column 0 and edit in column 1, so row is 4 after the
  // loop; WrConfig then spans row 4 and RdIDSub spans row 5.
  for (auto [label, edit] : std::initializer_list<std::pair<QLabel*, QLineEdit*>>{
           {new QLabel("BSB(Boot Sta)", soft), Edit1},
           {new QLabel("BSV(Vect)", soft), Edit2},
           {new QLabel("HSB(Hard Secu)", soft), Edit3},
           {SsbLabel, Edit4}}) {
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row++, 1);
  }
  grid->addWidget(WrConfig, row++, 0, 1, 2);
  grid->addWidget(RdIDSub, row++, 0, 1, 2);
  // The HSB group is added later by the window's AddHsbGroup call, so it comes after these two
  // option groups.
  AddOptionGroup(soft);
  AddOptionGroup(ReadXAF);
  connect(RdSec, &QPushButton::clicked, this, [this] { RdSecClick(); });
  connect(WrConfig, &QPushButton::clicked, this, [this] { WrConfigClick(); });
  connect(ReadXAF, &QPushButton::clicked, this, [this] { ReadXAFClick(); });
  connect(RdIDSub, &QPushButton::clicked, this, [this] { RdIDSubClick(); });
}

// Row 0 ("Exit") plus rows 1 to LastRow: LastRow 4 keeps all five rows, while 3 drops the 64K row.
// LastRow must stay between 0 and 4, or first() exceeds the table.
void TRd2Frame::InitDeviceTable() { Devices.Fill(std::span(kRows).first(static_cast<std::size_t>(LastRow + 1))); }

void TRd2Frame::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  // VPP at 4500 and VCC at 5000, with the same units as SetVcc's other callers.
  Ep3->SetVpp(4500);
  Ep3->SetVcc(5000);
}

// --- building blocks ------------------------------------------------------------

void TRd2Frame::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(19, 1);
  Ep3->SelectClockPin(19);
  Ep3->SetBusMode(7);
  // Selecting no VCC pin before the socket's pin drops the supply first, so every call is a fresh
  // power-up; keyed parts then get their key again each time.
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(SocketVccPin);
  if (KeyedPowerUp) SelectAuxSupplyPin(SocketVppPin);
  SetModePins(ReadPattern);
  Ep3->PinHigh(RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(EaVppPin);
  // Pin 10 goes high on every power-up; pin 11 goes high only on keyed parts.
  Ep3->PinHigh(10);
  if (KeyedPowerUp) Ep3->PinHigh(11);
  SetAddress(0);
  Ep3->PinHigh(ProgPin);
  // Pin 28 low ends the read set-up that ReadPatternSet repeats before each walk.
  Ep3->PinLow(28);
  if (KeyedPowerUp) {
    SetModePins(KeyPattern);
    ProgramByte(KeyByte);
  }
  UsbFlush();
}

int TRd2Frame::GuardChip() {
  // GuardChip always returns 1, so the handlers' !GuardChip() test never stops them; what matters
  // is the power-up and the LegacyCheck on the two clock pins. Each handler then calls
  // EnterProgramMode again, so the chip is powered up twice.
  EnterProgramMode();
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->SetPinControl(Xtal1Pin, 0);
  Ep3->SetPinControl(Xtal2Pin, 1);
  Ep3->LegacyCheck(Xtal1Pin, Xtal2Pin);
  return 1;
}

void TRd2Frame::ProgramByte(std::uint8_t data) {
  // This is a short PROG low-to-high pulse with no pause, as used for latch loads and the unlock
  // bytes; the timed pulses are LongProgPulse and CommitPulse.
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  Ep3->PinHigh(ProgPin);
}

void TRd2Frame::LongProgPulse() {
  // Both halves last 10 ms, so the next step starts only after PROG has been high for 10 ms.
  Ep3->PinLow(ProgPin);
  Ep3->Pause10ms();
  Ep3->PinHigh(ProgPin);
  Ep3->Pause10ms();
}

void TRd2Frame::CommitPulse() {
  // Unlike LongProgPulse there is no pause after PROG returns high, so CommitPage's flush follows
  // the last pulse directly.
  Ep3->PinLow(ProgPin);
  Ep3->Pause10ms();
  Ep3->PinHigh(ProgPin);
}

void TRd2Frame::CommitPage() {
  // A window sets CommitPulses; with the default 1, a page ends after one 10 ms low pulse.
  for (int i = 0; i < CommitPulses; ++i) CommitPulse();
  UsbFlush();
}

// The caller must supply count readable bytes. The address advances once per byte, so after a
// 128-byte load it stands 128 past its start.
void TRd2Frame::LoadBytes(const std::uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    ProgramByte(bytes[i]);
    NextAddress();
  }
}

void TRd2Frame::WriteUnlock() {
  SetModePins(UnlockPattern);
  // Each unlock byte is pulsed at whatever address is currently driven; callers set address 0
  // first.
  ProgramByte(0x55);
  ProgramByte(0xAA);
}

QGroupBox* TRd2Frame::AddHsbGroup(const char* caption, std::initializer_list<HsbBox> boxes) {
  auto* group = new QGroupBox(QString::fromUtf8(caption), this);
  auto* column = new QVBoxLayout(group);
  // HsbBoxes and HsbBits grow together, so index i of one always matches index i of the other; a
  // second call would append rather than replace.
  for (const HsbBox& b : boxes) {
    auto* box = new QCheckBox(QString::fromUtf8(b.caption), group);
    column->addWidget(box);
    HsbBoxes.push_back(box);
    HsbBits.push_back(b.bit);
    // Boxes with clickShows false get no slot; their state is read only when HsbFromBoxes runs at
    // Security or Config.
    if (b.clickShows) connect(box, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  }
  // Secrity and RdSec are moved into this group's column below the boxes.
  column->addWidget(Secrity);
  column->addWidget(RdSec);
  AddOptionGroup(group);
  QCheckBox** named[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4,
                         &CheckBox5, &CheckBox6, &CheckBox7, &CheckBox8};
  // With five boxes CheckBox6 to CheckBox8 stay null, and with six boxes CheckBox7 and CheckBox8
  // stay null.
  for (std::size_t i = 0; i < HsbBoxes.size() && i < 8; ++i) *named[i] = HsbBoxes[i];
  HsbGroup = group;
  return group;
}

std::uint8_t TRd2Frame::HsbFromBoxes() const {
  // Starting at 0xFF, ticking LB0 (bit 0) and LB1 (bit 1) gives 0xFF & ~0x01 & ~0x02 = 0xFC; a
  // ticked but disabled box leaves its bit at 1.
  std::uint8_t hsb = 0xFF;
  for (std::size_t i = 0; i < HsbBoxes.size(); ++i)
    if (HsbBoxes[i]->isChecked() && HsbBoxes[i]->isEnabled()) hsb &= static_cast<std::uint8_t>(~(1 << HsbBits[i]));
  return hsb;
}

bool TRd2Frame::ChipContact() { return Ep3->CheckPinContact(SocketGndPin, 0, 0, ContactMask()) != 0; }

void TRd2Frame::ReadPatternSet() {
  SetModePins(ReadPattern);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(28);
}

// --- handlers -----------------------------------------------------------------------

void TRd2Frame::ReadRom() {
  // Every handler opens with an Operation and returns at once when it tests false.
  Operation op(*this);
  if (!op || !ChipContact() || !GuardChip()) return;
  SetMessage(ReadText);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  ReadPatternSet();
  // Bus mode 7 is used in each read path here, while the write paths use 15.
  Ep3->SetBusMode(7);
  ReadBlocks();
}

void TRd2Frame::BlankClick() {
  Operation op(*this);
  if (!op || !ChipContact() || !GuardChip()) return;
  SetMessage("Blank...");
  EnterProgramMode();
  Ep3->SetBusMode(7);
  // Blank and Verify set pin 14's control to 0 before reading; ReadRom does not.
  Ep3->SetPinControl(14, 0);
  ReadPatternSet();
  if (!Ep3->CheckCurrent()) return;
  // The success text appears only when BlankBlocks reports true; a failing walk reports on its
  // own.
  if (BlankBlocks()) WalkPassed(Texts.blankDone);
}

void TRd2Frame::VerifyClick() {
  Operation op(*this);
  // Verify also needs the buffer window, since that holds the data the chip is compared against.
  if (!op || !NeedBufferWindow() || !ChipContact() || !GuardChip()) return;
  SetMessage("Verify...");
  EnterProgramMode();
  Ep3->SetBusMode(7);
  Ep3->SetPinControl(14, 0);
  ReadPatternSet();
  if (!Ep3->CheckCurrent()) return;
  if (VerifyBlocks()) WalkPassed(Texts.verifyDone);
}

void TRd2Frame::EraseClick() {
  Operation op(*this);
  if (!op || !ChipContact() || !GuardChip()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  SetAddress(0);
  Ep3->SetBusMode(15);
  // EraseSequence ends by writing the HSB as 0x7F, so after an erase the HSB boxes' choice is not
  // kept.
  EraseSequence();
  SuppliesOff();
  op.Done("END");
}

void TRd2Frame::EraseSequence() {
  WriteUnlock();
  SetModePins(ErasePattern);
  LongProgPulse();
  SetModePins(HsbWritePattern);
  // The HSB value is placed on the data port before the long pulse programs it.
  UsbPut2(Mcs51Bits::DataOut, 0x7F);
  LongProgPulse();
}

void TRd2Frame::WriteClick() {
  Operation op(*this);
  if (!op) return;
  // Without the buffer window there is nothing of the user's to program, and
  // Run must not go on to a chip that was not programmed.
  if (!FileWin) {
    if (NoFileInBox)
      platform::ShowBox(NoFileText);
    else
      platform::Dialogs().MessageDlg(NoFileText, platform::DlgType::Information, platform::mbOK);
    OpAbort = 1;
    return;
  }
  // The unlock is sent once at address 0 before the page loop, not before each page.
  if (!ChipContact() || !GuardChip() || !CheckSignature()) return;
  SetMessage(ProgramText);
  EnterProgramMode();
  Ep3->SetBusMode(15);
  SetAddress(0);
  WriteUnlock();
  UsbFlush();
  const int last = RowLastAddress();
  const int limit = WalkLimit();
  // Pages start at multiples of 128 below the row's last address and no further than WalkLimit.
  // For the 8K row (last 0x1FFF) this gives pages 0x0000 to 0x1F80, which is 64 pages.
  for (int p = 0; p < last && p <= limit; p += PageSize) {
    ShowProgress(p);
    SetAddress(p);
    SetModePins(PageLoadPattern);
    LoadBytes(DataBuffer + p, PageSize);
    SetModePins(PageCommitPattern);
    // The address is set back to the page start because LoadBytes moved it 128 places ahead.
    SetAddress(p);
    CommitPage();
  }
  // Progress is set to the last address even when WalkLimit ended the loop earlier.
  ShowProgress(last);
  SuppliesOff();
  op.Done("OK");
}

int TRd2Frame::CheckSignature() { return 1; }

void TRd2Frame::SecrityClick() {
  Operation op(*this);
  if (!op || !ChipContact() || !GuardChip()) return;
  if (SecurityText) SetMessage(SecurityText);
  // Hsb is recomputed from the boxes at the moment of the click, so unticked boxes clear any
  // earlier choice.
  Hsb = HsbFromBoxes();
  EnterProgramMode();
  SetAddress(0);
  Ep3->SetBusMode(15);
  WriteUnlock();
  WriteHsb(Hsb);
  SuppliesOff();
  op.Done(QString::asprintf(HsbWrittenText, Hsb));
}

void TRd2Frame::WriteHsb(std::uint8_t hsb) {
  SetModePins(HsbWritePattern);
  UsbPut2(Mcs51Bits::DataOut, hsb);
  LongProgPulse();
}

void TRd2Frame::CheckBox1Click() {
  // WrConfigClick also calls this, so byte 4 of the written row takes the boxes' HSB.
  Hsb = HsbFromBoxes();
  SetMessage(QString::asprintf(HsbSetText, Hsb));
}

bool TRd2Frame::ReadSignatureRow() {
  EnterProgramMode();
  Ep3->SetBusMode(7);
  SetModePins(SignatureReadPattern);
  SetAddress(0);
  Ep3->PinLow(28);
  // On a short reply the supplies are left as they are and the caller stops.
  if (!ReadChip256(UsbReply)) return false;
  SuppliesOff();
  return true;
}

void TRd2Frame::RdIDSubClick() {
  Operation op(*this);
  if (op) ReadSignatureRow();
}

void TRd2Frame::WrConfigClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Config...");
  CheckBox1Click();
  // A Soft Reg text that is no hexadecimal number writes nothing: the byte it
  // stands for would be undefined. A larger number gives its low byte.
  int bsb = 0, bsv = 0, ssb = 0;
  if (!TakeHexEdit(Edit1, bsb) || !TakeHexEdit(Edit2, bsv) || (SsbEdit && !TakeHexEdit(Edit4, ssb))) {
    OpAbort = 1;
    return;
  }
  // The whole row is read first so that every byte not replaced below, such as the signature, is
  // written back as read.
  if (!ChipContact() || !GuardChip() || !ReadSignatureRow()) return;
  UsbReply[0] = static_cast<unsigned char>(bsb);
  UsbReply[1] = static_cast<unsigned char>(bsv);
  UsbReply[4] = Hsb;
  if (SsbEdit) UsbReply[5] = static_cast<unsigned char>(ssb);
  // WriteRow powers the chip up again and sends all 128 bytes of UsbReply, starting at address 0.
  WriteRow();
  SuppliesOff();
  op.Done("OK");
}

void TRd2Frame::WriteRow() {
  EnterProgramMode();
  Ep3->SetBusMode(15);
  SetAddress(0);
  WriteUnlock();
  UsbFlush();
  SetModePins(RowLoadPattern);
  LoadBytes(UsbReply, PageSize);
  SetModePins(RowCommitPattern);
  SetAddress(0);
  CommitPage();
}

void TRd2Frame::ReadXAFClick() {
  Operation op(*this);
  if (!op || !ChipContact() || !GuardChip()) return;
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  // This read differs from ReadSignatureRow in its pattern (all five pins low) and in also driving
  // ALE/PROG high.
  SetModePins(ExtraRowReadPattern);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(28);
  Ep3->SetBusMode(7);
  SetAddress(0);
  if (!ReadChip256(UsbReply)) return;
  SuppliesOff();
  SetMessage(QString::asprintf(ExtraRowText, UsbReply[0], UsbReply[1], UsbReply[4], UsbReply[5], UsbReply[0x30],
                               UsbReply[0x31], UsbReply[0x60]));
}

void TRd2Frame::RdSecClick() {
  Operation op(*this);
  if (!op || !ChipContact() || !GuardChip()) return;
  EnterProgramMode();
  HsbReadSetUp();
  // Only byte 0 of the 256-byte reply is shown; it is the HSB as read in the HSB read pattern.
  if (!ReadChip256(UsbReply)) return;
  Ep3->PinHigh(28);
  SuppliesOff();
  SetMessage(QString::asprintf(HsbShownText, UsbReply[0]));
}

void TRd2Frame::HsbReadSetUp() {
  Ep3->SetBusMode(7);
  SetModePins(HsbReadPattern);
  Ep3->PinLow(28);
}

void TRd2Frame::IDClick() {
  Operation op(*this);
  // Here GuardChip's result is not tested, but contact must still pass.
  if (!op || !ChipContact()) return;
  if (IdText) SetMessage(IdText);
  GuardChip();
  EnterProgramMode();
  Ep3->SetBusMode(7);
  SetModePins(SignatureReadPattern);
  SetAddress(0);
  Ep3->PinLow(28);
  if (!ReadChip256(UsbReply)) return;
  // The three ID bytes are kept in ReadIdBytes; byte 0x61 is shown but not stored.
  ReadIdBytes[0] = UsbReply[0x30];
  ReadIdBytes[1] = UsbReply[0x31];
  ReadIdBytes[2] = UsbReply[0x60];
  Ep3->PinHigh(28);
  SuppliesOff();
  SetMessage(QString::asprintf(IdShownText, UsbReply[0x30], UsbReply[0x31], UsbReply[0x60], UsbReply[0x61]));
}

RunTable TRd2Frame::RunItems() {
  RunTable table;
  // Steps run in this order: Erase, Blank, Program, Config, Verify, Security. This puts Config
  // after Program and before Verify.
  table.steps = {{CheckEra, [this] { EraseClick(); }},   {CheckBla, [this] { BlankClick(); }},
                 {CheckWri, [this] { WriteClick(); }},   {CheckCon, [this] { WrConfigClick(); }},
                 {CheckVer, [this] { VerifyClick(); }},  {CheckSec, [this] { SecrityClick(); }}};
  // Since GuardChip always returns 1, this check never blocks a run; it only powers the chip up.
  table.beforeRun = [this] { return GuardChip() != 0; };
  table.opener = PassOpener::WaitBeforeEachPass;
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}

std::vector<FormatText> TRd2Frame::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  // The kind strings must match the placeholders: ExtraRowText has seven, and any IdShownText a
  // window sets must keep four.
  texts.insert(texts.end(), {{"HsbSetText", HsbSetText, "i"},
                             {"HsbWrittenText", HsbWrittenText, "i"},
                             {"ExtraRowText", ExtraRowText, "iiiiiii"},
                             {"HsbShownText", HsbShownText, "i"},
                             {"IdShownText", IdShownText, "iiii"}});
  return texts;
}
