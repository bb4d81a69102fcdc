/*
 * Drives dsPIC30F programming from a TPicCatalogueFrame window. StartSession checks the device's
 * fla=, ee=, cfg=, package and vcc= values and lays out the buffer: the program image starts at 0
 * with four bytes for each two program addresses, and the EEPROM image starts at EeImageBase = 2 x
 * fla. Each chip operation powers the socket through EnterProgramMode, queues Pic30Six runs,
 * flushes, reads 64-byte replies and calls ReleaseChip. The configuration words move between the
 * chip, ConfigBytes and the StringGrid1 cells, whose captions come from the Pic30ConfigBitNames
 * row chosen by cfg=. ReadHexRange lets the configuration and EEPROM data be taken from the main
 * HEX file instead.
 */
#include "families/pic/catalogue/pic30/Pic30f.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "devicelist/Selection.h"
#include "families/kit/OptionFile.h"
#include "families/kit/StoredInBuffer.h"
#include "families/pic/catalogue/pic30/Pic30Six.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/FileBytes.h"
#include "protocol/Pic30Bytes.h"

// Set by the constructor; the destructor clears it only if it still points at that window.
TPic30fx* Pic30fx = nullptr;

BURNIX_FAMILY_WINDOW("PIC30F", TPic30fx)

namespace {

using Word = std::array<const char*, 16>;
// A "-" caption gets no "1" when the grid is first filled, and clicking its cell blanks the cell
// with "No used".
constexpr const char* D = "-";
constexpr Word kUnnamed = {D, D, D, D, D, D, D, D, D, D, D, D, D, D, D, D};
constexpr Word kOsc = {"FCKSM1", "FCKSM0", D, D, D, D, "FOSC1", "FOSC0", D, D, D, D, "FPR3", "FPR2", "FPR1", "FPR0"};
constexpr Word kOsc3 = {"FCKSM1", "FCKSM0", D, D, D, "FOSC2", "FOSC1", "FOSC0",
                        D,        D,        D, D, "FPR3", "FPR2", "FPR1",  "FPR0"};
constexpr Word kWdt = {"FWDTEN", D, D, D, D, D, D, D, D, D, "FWPSA1", "FWPSA0", "FWPSB3", "FWPSB2", "FWPSB1", "FWPSB0"};
constexpr Word kBorMotor = {"MCRREN", D, D, D, D, "PWMPIN", "HPOL", "LPOL",
                            "BOREN",  D, "BORV1", "BORV0", D, D, "FPWRT1", "FPWRT0"};
constexpr Word kBor = {"MCRREN", D, D, D, D, D, D, D, "BOREN", D, "BORV1", "BORV0", D, D, "FPWRT1", "FPWRT0"};
constexpr Word kBoot = {D, D, "RBS1", "RBS0", D, D, D, "EBS-", D, D, D, D, "BSS2", "BSS1", "BSS0", "BWRP"};
constexpr Word kSecure = {D, D, "RSS1", "RSS0", D, D, D, D, D, D, D, D, "SSS2", "SSS1", "SSS0", "SWRP"};
constexpr Word kGeneral = {D, D, D, D, D, D, D, D, D, D, D, D, D, D, "GCP", "GWRP"};
constexpr Word kIcd = {"BKBUG", "COE", D, D, D, D, D, D, D, D, D, D, D, D, "ICS1", "ICS0"};
// These are empty strings, not "-", so every bit of a kEmpty row counts as named: it is set to "1"
// and toggles like a real bit.
constexpr Word kEmpty = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};

// Flattens the seven words into 112 entries, with word i, column j at 16 x i + j.
Pic30CaptionRow CaptionsOf(const std::array<Word, 7>& words) {
  Pic30CaptionRow r{};
  for (std::size_t i = 0; i < 7; ++i)
    for (std::size_t j = 0; j < 16; ++j) r[16 * i + j] = words[i][j];
  return r;
}

const std::vector<PicPackageRow>& Packages() {
  static const std::vector<PicPackageRow> rows = {
      {44, nullptr, "p44b.bmp", "pic30plcc44.bit", 22, 11, 10, 0, 0},
      {45, nullptr, nullptr, "pic30qfp44.bit", 22, 11, 10, 0, 0},
      {40, nullptr, nullptr, "pic30dip40.bit", 1, 32, 31, 0xC2000001, 0},
      {28, nullptr, nullptr, "pic30dip28.bit", 7, 26, 25, 0x03800040, 0},
      {18, nullptr, nullptr, "pic30dip18.bit", 15, 25, 16, 0, 0},
  };
  return rows;
}

namespace pic30f {
// Same as the Mov helper in Pic30Six.cpp, which is not visible from this file because it sits in
// an anonymous namespace there.
void Mov(int k, int n) { SixInstruction(Pic30::MovLiteral(k, n)); }
}  // namespace pic30f

void Nop() { SixInstruction(Pic30::Nop); }
// SetLine and ClearLine only rename the two register calls. SetLine goes through SetReg12Flag and
// ClearLine through SetReg12.
void SetLine(int line) { SetReg12Flag(line); }
void ClearLine(int line) { SetReg12(line); }

const char* const kOk = "OK";

}  // namespace

// Indexed by cfg= (0-9). Rows 0 and 2 have words 3 and 4 unnamed and use the motor-control BOR
// layout; row 2 also has three FOSC bits. Rows 1 and 3 are identical, and rows 4-9 are all empty.
const std::array<Pic30CaptionRow, 10> Pic30ConfigBitNames = {
    CaptionsOf({kOsc, kWdt, kBorMotor, kUnnamed, kUnnamed, kGeneral, kIcd}),
    CaptionsOf({kOsc, kWdt, kBor, kBoot, kSecure, kGeneral, kIcd}),
    CaptionsOf({kOsc3, kWdt, kBorMotor, kUnnamed, kUnnamed, kGeneral, kIcd}),
    CaptionsOf({kOsc, kWdt, kBor, kBoot, kSecure, kGeneral, kIcd}),
    CaptionsOf({kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
    CaptionsOf({kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
    CaptionsOf({kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
    CaptionsOf({kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
    CaptionsOf({kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
    CaptionsOf({kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
};

TPic30fx::TPic30fx(QWidget* parent) : TPicCatalogueFrame(parent) {
  Pic30fx = this;
  setWindowTitle("Pic30fx");
  NotConnectedText = "conect error!";
  EntrySelectsGnd = false;
  AutoRunLoop = true;
  VppLevel = 12000;
  Texts.runDone = "Complete";
  CancelBtn->hide();
  // The address field stands where the ID field of the other PIC windows does.
  delete Edit1;
  Edit1 = Edit6;
  Label1->hide();
  ReadToFile->setText("ReadCode");
  Write->setText("Programe");
  RdConfig->setText("ReadCfg");
  WtConfig->setText("WriteCfg");
  AddEraseButton();
  AddDataButtons("ReadEE", "WriteEE");
  ID = AddButton("Device ID");
  Isp = AddButton("Isp");
  ReadCfgFromFile = AddButton("Read Config from file");
  ReadEEFromFile = AddButton("Read EE from file");
  connect(ID, &QPushButton::clicked, this, [this] { IDClick(); });
  connect(Isp, &QPushButton::clicked, this, [this] { IspClick(); });
  connect(ReadCfgFromFile, &QPushButton::clicked, this, [this] { ReadCfgFromFileClick(); });
  connect(ReadEEFromFile, &QPushButton::clicked, this, [this] { ReadEEFromFileClick(); });

  GroupBox1->setTitle(QString());
  Label2 = new QLabel("Config(Click setting 0 or 1)", GroupBox1);
  ConfigColumn->addWidget(Label2);
  // Row 0 is the bit-number header and column 0 holds the word addresses. Rows 1-7 are the seven
  // configuration words, and columns 1-16 are bits 15 to 0.
  StringGrid1 = new QTableWidget(8, 17, GroupBox1);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 17; ++c) StringGrid1->setItem(r, c, new QTableWidgetItem());
  // The grid stays disabled until the first StartSession fills it.
  StringGrid1->setEnabled(false);
  ConfigColumn->addWidget(StringGrid1);
  connect(StringGrid1, &QTableWidget::cellClicked, this, &TPic30fx::StringGrid1Click);
  ConfigMsg = new QLabel("Name", GroupBox1);
  ConfigColumn->addWidget(ConfigMsg);
  Label3 = new QLabel(GroupBox1);
  ConfigColumn->addWidget(Label3);
  speed = new QCheckBox("Quick verify", this);
  speed->setChecked(true);
  OptionColumn->addWidget(speed);
  AddRunBoxes("Erase", "Blank", "Programe", "Verify", "WriteEE", "WriteCfg");
  GroupBox2->setTitle("Run item");
  InitDeviceTable();
}

TPic30fx::~TPic30fx() {
  if (Pic30fx == this) Pic30fx = nullptr;
}

// A single "all" row. StartSession writes its CodeLast and EeLast from the device's fla= and ee=
// values.
void TPic30fx::InitDeviceTable() {
  PicDeviceRow all;
  all.Name = "all";
  Devices.Fill(std::array<PicDeviceRow, 1>{all});
}

// --- start -------------------------------------------------------------------------------

void TPic30fx::StartSession() {
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  InitDeviceTable();
  if (!ProgrammerConnected()) return;
  const int index = SelectedDeviceIndex;
  if (!DeviceRowFilled(index)) {
    RefuseStart(BadRowText(index));
    return;
  }
  const int ee = DevParam("ee=");
  // fla is in program addresses. The image takes 2 x fla bytes; for example, fla = 0x4000 needs
  // 0x8000 bytes and puts EeImageBase at 0x8000.
  const int fla = DevParam("fla=");
  // The program image (four bytes an instruction) and the EEPROM image after
  // it, with the two bytes the buffer view reaches past it.
  if (fla <= 0 || fla % 64 != 0 || !InDataBuffer(0, 2LL * fla)) {
    RefuseStart(QString("fla=%1 does not fit the data buffer!").arg(fla));
    return;
  }
  // ee must be a multiple of 64 because RdDataClick fills the image 64 bytes at a time and
  // WrDataClick writes 32 at a time.
  if (ee < 0 || ee > 0x10000 || ee % 64 != 0 || !InDataBuffer(2LL * fla, ee + 2LL)) {
    RefuseStart(QString("ee=%1 does not fit the data buffer!").arg(ee));
    return;
  }
  PicDeviceRow& row = Devices.At(index);
  row.CodeLast = fla - 1;
  row.EeLast = ee - 1;
  if (!AcceptSelectedRow()) return;
  ShowEepromControls();
  EeImageBase = 2 * fla;
  // With ee = 0 the label is empty. With fla = 0x4000 and ee = 0x400 it reads 08000h to 083ffh.
  Label3->setText(ee ? QString::asprintf("EE data buffer at:%05xh to %05xh", EeImageBase, EeImageBase + ee - 1)
                     : QString());
  if (FileWin) FileWin->SetLastAddress(static_cast<long long>(EeImageBase) + ee + 1);
  // The caption table has rows 0 to 9; any other value takes row 0.
  const int cfg = DevParam("cfg=");
  ConfigNameRow = cfg < 0 || cfg > 9 ? 0 : cfg;
  // Only the first session fills the grid. Later sessions keep the user's cells and the captions
  // of that first fill.
  if (!StringGrid1->isEnabled()) {
    StringGrid1->setEnabled(true);
    for (int r = 1; r <= 7; ++r)
      for (int c = 1; c <= 16; ++c)
        if (std::strcmp(Caption(r, c), "-") != 0) StringGrid1->item(r, c)->setText("1");
    StringGrid1->item(0, 0)->setText("Config");
    // Column c is labelled bit 16 - c, so column 1 is bit 15.
    for (int c = 1; c <= 16; ++c) StringGrid1->item(0, c)->setText(QString::number(16 - c));
    for (int r = 1; r <= 7; ++r)
      StringGrid1->item(r, 0)->setText(QString::asprintf("%06X", Pic30::ConfigBase + 2 * (r - 1)));
  }
  TakePackage(Packages());
  // Without supply pins every operation would work an unpowered socket that
  // reads as all ones, and Blank would pass.
  if (Row().VccPin == 0 || Row().VppPin == 0) {
    RefuseStart(QString("pkg=%1: no socket pins for this package!").arg(PicPackage));
    return;
  }
  if (!DeviceLevel("vcc=", 5000, 2500, 5500, VccLevel)) return;
  Ep3->SelectVppPin(0);
  SetMessage("");
  if (FileWin) FileWin->ShowBuffer();
  show();
  ShowDeviceName();
  // Only GND is connected here. VCC and VPP are set as levels but stay on pin 0 until
  // EnterProgramMode selects them.
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(VppLevel);
}

// --- the chip's supplies and ID ----------------------------------------------------------

void TPic30fx::EnterProgramMode() {
  // Clears any abort left by the previous operation.
  OpAbort = 0;
  // Deselecting VCC and waiting 10 ms restarts the chip from unpowered before the lines are set.
  Ep3->SelectVccPin(0);
  UsbPut1(Cmd::Pause10ms);
  ClearLine(Pic30Bits::IdleLine);
  SetLine(Pic30Bits::DriveLine);
  ClearLine(Pic30Bits::ResetLine);
  // VDD before VPP: the chip enters programming as MCLR rises.
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
  UsbPut1(Cmd::Pause1ms);
  // The flush sends the whole power-up before the caller's first instruction packet.
  UsbFlush();
}

// VPP is removed before VDD, the reverse of EnterProgramMode.
void TPic30fx::ReleaseChip() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

bool TPic30fx::ReadDeviceId() {
  EnterProgramMode();
  SetLine(Pic30Bits::DriveLine);
  SixResetVector();
  pic30f::Mov(Pic30::DeviceIdPage, 0);
  SixInstruction(Pic30::MovW0Tblpag);
  SixInstruction(Pic30::ClrW6);
  SixInstruction(Pic30::ClrW7);
  // Two table reads from the ID page, with W6 advancing between them. Reply bytes 0-1 are the ID
  // (low, high) and bytes 2-3 are the version.
  for (int k = 0; k < 2; ++k) {
    SixInstruction(Pic30::TblrdlW6IncToW7);
    Nop();
    Nop();
    SixInstruction(Pic30::MovToVisi(0));
    Nop();
    RegOutRead();
    Nop();
    SixGoto100();
  }
  UsbFlush();
  unsigned char r[64];
  if (!UsbTryRead64(r)) return FailShortRead();
  ReleaseChip();
  ReadIdBytes[0] = r[0];
  ReadIdBytes[1] = r[1];
  // Each value is printed high byte first.
  SetMessage(QString::asprintf("Device ID: %02x%02x,  Version:%02x%02x", r[1], r[0], r[3], r[2]));
  return true;
}

void TPic30fx::IDClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  ReadDeviceId();
}

int TPic30fx::CheckSignature() {
  if (!ContactCheck() || !ReadDeviceId()) return 0;
  // An expected low byte of 0 or 1 means no ID to check, so the operation proceeds.
  if (ExpectedIdBytes[0] <= 1) return 1;
  // This fixed ID pair is accepted whatever the expected ID.
  if (ReadIdBytes[0] == 0x06 && ReadIdBytes[1] == 0x0C) return 1;
  // The low five bits of the ID's low byte are the part's variant within its kind.
  if ((ReadIdBytes[0] & 0xE0) == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return 1;
  const int answer =
      platform::Dialogs().MessageDlg("Error type,contine?", platform::DlgType::Confirmation, platform::mbYes | platform::mbNo);
  // Only Yes proceeds. Any other answer marks the operation aborted and refuses it.
  if (answer == platform::mrYes) return 1;
  OpAbort = 1;
  Refuse();
  return 0;
}

// The same check guards every operation; op is not used.
bool TPic30fx::Guard(PicOp) { return ContactCheck() && CheckSignature() != 0; }

void TPic30fx::IspClick() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  SetLine(Pic30Bits::DriveLine);
  SixResetVector();
  pic30f::Mov(Pic30::ExecutivePage, 0);
  SixInstruction(Pic30::MovW0Tblpag);
  // W0 holds the marker's address and W1 the VISI address, so the table read puts that word into
  // VISI for the REGOUT read.
  pic30f::Mov(Pic30::ExecutiveMarker, 0);
  pic30f::Mov(Pic30::Visi, 1);
  SixInstruction(Pic30::TblrdlW0ToW1);
  Nop();
  Nop();
  RegOutRead();
  Nop();
  UsbFlush();
  unsigned char r[64];
  if (!UsbTryRead64(r)) {
    FailShortRead();
    return;
  }
  // Nothing follows that needs the chip powered: it is not left under VPP.
  ReleaseChip();
  // Only reply byte 0 is compared with ExecutivePresent. Either message shows that byte.
  SetMessage(r[0] == Pic30::ExecutivePresent ? QString::asprintf("有内部下载程序: %02x", r[0])
                                             : QString::asprintf("没有内部下载程序!!!(%02x)", r[0]));
}

// --- program memory -----------------------------------------------------------------------

bool TPic30fx::ReadPass(unsigned char* image) {
  // Four groups of twelve reply bytes make 48 bytes, which fit one 64-byte reply. They unpack to
  // 64 image bytes: sixteen instructions, or 32 program addresses, which is the step callers use.
  for (int g = 0; g < 4; ++g) ReadInstructionGroup();
  unsigned char r[64];
  if (!UsbTryRead64(r)) return FailShortRead();
  for (int g = 0; g < 4; ++g) UnpackInstructionGroup(r + 12 * g, image + 16 * g);
  return true;
}

void TPic30fx::CheckCode(bool verify) {
  EnterProgramMode();
  SixResetVector();
  SetReadPointer(0);
  for (int a = 0; a < CodeLast(); a += 32) {
    ShowProgress(a);
    // "Quick verify" thins Verify alone: a blank check that skipped passes
    // would call a programmed chip blank.
    if (verify && speed->isChecked() && a % 256 != 0) continue;
    // The pointer is reloaded on every pass because a skipped Quick-verify pass leaves W6 where
    // the last read stopped.
    SetReadPointer(a);
    if (!verify) SetReadPointer(a);
    unsigned char image[64];
    if (!ReadPass(image)) return;
    for (int i = 0; i < 64; ++i) {
      // Pad bytes are skipped because the unpack always writes 0 there, which would fail both the
      // 0xFF test and the buffer compare.
      if (i % 4 == 3) continue;
      // Image index 2a + i: for example, program address 0x40 starts at image byte 0x80.
      if (image[i] == (verify ? DataBuffer[2 * a + i] : 0xFF)) continue;
      OpAbort = 1;
      SetMessage(verify ? "Error!" : "No blank chip!");
      ReleaseChip();
      return;
    }
  }
  // Reached only when every compared byte matched.
  ShowProgress(CodeLast());
  SetMessage(kOk);
  ReleaseChip();
}

void TPic30fx::BlankClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Blank)) return;
  SetMessage("Blank...");
  CheckCode(false);
}

void TPic30fx::VerifyClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Verify)) return;
  if (!CheckBufferRange(0, 2LL * (CodeLast() + 1))) return;
  SetMessage("Verify...");
  CheckCode(true);
}

void TPic30fx::ReadToFileClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Read)) return;
  if (!CheckBufferRange(0, 2LL * (CodeLast() + 1))) return;
  SetMessage("Readding(Code)...");
  EnterProgramMode();
  SixResetVector();
  SetReadPointer(0);
  for (int a = 0; a < CodeLast(); a += 32) {
    ShowProgress(a);
    // Between reloads, each pass starts where the previous pass's post-incremented W6 stopped.
    if (a % 0x1000 == 0) SetReadPointer(a);
    // The reply is unpacked straight into the buffer at the image position of address a.
    if (!ReadPass(DataBuffer + 2 * a)) return;
  }
  ShowProgress(CodeLast());
  ReleaseChip();
  SetMessage(kOk);
  if (FileWin && FileWin->ViewStart >= 0x4000) FileWin->SetViewStart(0);
  ShowStoredInBuffer(2LL * (CodeLast() + 1) - 1);
  show();
  raise();
}

void TPic30fx::WriteClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Program)) return;
  if (!CheckBufferRange(0, 2LL * (CodeLast() + 1))) return;
  SetMessage("Programming(code)...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetLine(Pic30Bits::DriveLine);
  SixResetVector();
  // Each row is 64 program addresses, or 32 instructions: eight groups of 16 image bytes, four
  // instructions each, loaded through W7.
  for (int a = 0; a < CodeLast(); a += 64) {
    ShowProgress(a);
    pic30f::Mov(Pic30::ProgramRow, 10);
    SixInstruction(Pic30::MovW10Nvmcon);
    pic30f::Mov(a >> 16, 0);
    SixInstruction(Pic30::MovW0Tblpag);
    pic30f::Mov(a & 0xFFFF, 7);
    for (int k = 0; k < 8; ++k) WriteLatchesRow(PackInstructionRow(DataBuffer + 2 * a + 16 * k));
    // Four NOPs around WR and two 1 ms waits for the row write. The flush sends each row as it is
    // queued.
    FlashStart(4, 2, Cmd::Pause1ms);
    SixGoto100();
    UsbFlush();
  }
  ShowProgress(CodeLast());
  ReleaseChip();
  op.Done(kOk);
}

void TPic30fx::EraseClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  // Code protection off first: the erase leaves the configuration words.
  std::array<unsigned char, 64> blank;
  blank.fill(0xFF);
  // WriteConfigWords powers up and releases by itself, so the erase that follows enters program
  // mode again.
  WriteConfigWords(blank.data());
  EnterProgramMode();
  SetLine(Pic30Bits::DriveLine);
  SixResetVector();
  pic30f::Mov(Pic30::EraseAll, 10);
  SixInstruction(Pic30::MovW10Nvmcon);
  // One 10 ms wait for the whole-chip erase.
  FlashStart(2, 1, Cmd::Pause10ms);
  ReleaseChip();
  op.Done("Erase OK");
}

// --- configuration ------------------------------------------------------------------------

void TPic30fx::WriteConfigWords(const unsigned char* bytes) {
  EnterProgramMode();
  SetLine(Pic30Bits::DriveLine);
  SixResetVector();
  SixResetVector();
  // W7 is the write pointer on the configuration page. It starts at 0 and advances with each table
  // write, so the words go to consecutive addresses.
  pic30f::Mov(0, 7);
  for (int i = 0; i < 2 * Pic30::ConfigWords; i += 2) {
    pic30f::Mov(Pic30::WriteConfig, 10);
    SixInstruction(Pic30::MovW10Nvmcon);
    pic30f::Mov(Pic30::ConfigPage, 0);
    SixInstruction(Pic30::MovW0Tblpag);
    // The bytes are taken high byte first: {0xC3, 0x0F} becomes 0xC30F, the order GridToConfig
    // stores.
    pic30f::Mov(BigEndianLiteral(bytes + i), 6);
    SixInstruction(Pic30::TblwtlW6ToW7Inc);
    Nop();
    Nop();
    FlashStart(2, 2, Cmd::Pause1ms);
    SixGoto100();
    UsbFlush();
  }
  SixResetVector();
  ReleaseChip();
}

QString TPic30fx::ConfigText() const {
  QString text;
  // Shows the seven words as fourteen bytes in array order: low byte first after a chip read, high
  // byte first after GridToConfig.
  for (int i = 0; i < 2 * Pic30::ConfigWords; ++i) text += QString::asprintf("%02x,", ConfigBytes[static_cast<std::size_t>(i)]);
  return text;
}

void TPic30fx::RdConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadCfg)) return;
  EnterProgramMode();
  SetLine(Pic30Bits::DriveLine);
  SixResetVector();
  pic30f::Mov(Pic30::ConfigPage, 0);
  SixInstruction(Pic30::MovW0Tblpag);
  // W6 = 0 on the configuration page. ReadDataWords16 reads sixteen words, 32 bytes, and the grid
  // uses the first fourteen.
  pic30f::Mov(0, 6);
  ReadDataWords16();
  SixResetVector();
  // The 64-byte reply lands directly in ConfigBytes, which is 64 bytes long for this reason.
  if (!UsbTryRead64(ConfigBytes.data())) {
    FailShortRead();
    return;
  }
  ReleaseChip();
  ConfigToGrid();
  SetMessage(ConfigText());
}

void TPic30fx::WtConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Config)) return;
  SetMessage("Write config...");
  GridToConfig();
  WriteConfigWords(ConfigBytes.data());
  op.Done(kOk);
}

const char* TPic30fx::Caption(int row, int column) const {
  // Row 1-7 and column 1-16 map to entry 16 x (row - 1) + column - 1. ConfigNameRow was already
  // limited to 0-9.
  return Pic30ConfigBitNames[static_cast<std::size_t>(ConfigNameRow)][static_cast<std::size_t>(16 * (row - 1) + column - 1)];
}

void TPic30fx::ConfigToGrid() {
  for (int i = 0; i < Pic30::ConfigWords; ++i) {
    // The read order is low byte first. For example, w = 0xC30F shows "1" in column 1 and "0" in
    // column 3.
    const int w = ConfigBytes[static_cast<std::size_t>(2 * i)] | ConfigBytes[static_cast<std::size_t>(2 * i + 1)] << 8;
    for (int j = 0; j < 16; ++j) StringGrid1->item(i + 1, j + 1)->setText(w >> (15 - j) & 1 ? "1" : "0");
  }
}

void TPic30fx::GridToConfig() {
  // Bytes 14-63 stay 0xFF.
  ConfigBytes.fill(0xFF);
  for (int i = 0; i < Pic30::ConfigWords; ++i) {
    int w = 0;
    // Only a cell that says "0" is a 0: an empty or unused cell leaves the bit unprogrammed.
    for (int j = 0; j < 16; ++j)
      if (StringGrid1->item(i + 1, j + 1)->text() != "0") w |= 1 << (15 - j);
    // The word is stored high byte first, the order WriteConfigWords expects. With every cell "1"
    // except column 16, the bytes are FF FE.
    ConfigBytes[static_cast<std::size_t>(2 * i)] = static_cast<unsigned char>(w >> 8);
    ConfigBytes[static_cast<std::size_t>(2 * i + 1)] = static_cast<unsigned char>(w & 0xFF);
  }
}

void TPic30fx::StringGrid1Click(int row, int column) {
  if (row < 1 || row > Pic30::ConfigWords || column < 1 || column > 16) return;
  const QString caption = QString::fromUtf8(Caption(row, column));
  QTableWidgetItem* cell = StringGrid1->item(row, column);
  if (caption == "-") {
    ConfigMsg->setText("No used");
    cell->setText(" ");
    return;
  }
  // Only "0" and "1" toggle. A blanked " " cell stays as it is.
  if (cell->text() == "0")
    cell->setText("1");
  else if (cell->text() == "1")
    cell->setText("0");
  if (caption == "GCP" && cell->text() == "0")
    ConfigMsg->setText("GCP=0,code locked");
  else if (caption == "GCP" && cell->text() == "1")
    ConfigMsg->setText("GCP=1,code unlocked!");
  else
    ConfigMsg->setText(caption + " = " + cell->text());
}

// --- data EEPROM --------------------------------------------------------------------------

void TPic30fx::ShowEepromImage() {
  if (FileWin) FileWin->SetViewStart(EeImageBase);
  // The last byte shown is the final byte of the EEPROM image.
  ShowStoredInBuffer(static_cast<long long>(EeImageBase) + EeBytes() - 1);
}

void TPic30fx::RdDataClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadData)) return;
  const int ee = EeBytes();
  if (!CheckBufferRange(EeImageBase, ee)) return;
  SetMessage("Read(EEPROM)...");
  RdBar->setMaximum(ee);
  EnterProgramMode();
  SetLine(Pic30Bits::DriveLine);
  SixResetVector();
  pic30f::Mov(Pic30::EepromPage, 0);
  SixInstruction(Pic30::MovW0Tblpag);
  // The EEPROM sits at the top of its page: ee = 0x400 starts the reads at W6 = 0xFC00.
  pic30f::Mov((0x10000 - ee) & 0xFFF0, 6);
  int v = 0;
  for (; v < ee; v += 64) {
    RdBar->setValue(v);
    // Two runs of sixteen words make 64 reply bytes. Each read stores them at EeImageBase + v, and
    // since ee is a multiple of 64 the last read ends at the image's end.
    ReadDataWords16();
    ReadDataWords16();
    if (!UsbTryRead64(DataBuffer + EeImageBase + v)) {
      FailShortRead();
      return;
    }
  }
  RdBar->setValue(v);
  SixResetVector();
  UsbFlush();
  ReleaseChip();
  SetMessage(QString::asprintf("OK,EE Data 存放在%06x", EeImageBase));
  ShowEepromImage();
  show();
  raise();
}

void TPic30fx::WrDataClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::WriteData)) return;
  const int ee = EeBytes();
  if (!CheckBufferRange(EeImageBase, ee)) return;
  SetMessage("Write data(EEPROM)...");
  RdBar->setMaximum(ee);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetLine(Pic30Bits::DriveLine);
  SixResetVector();
  pic30f::Mov(Pic30::EepromPage, 0);
  SixInstruction(Pic30::MovW0Tblpag);
  // The write pointer starts at the same top-of-page address the read uses, masked to 16 bits.
  pic30f::Mov((0x10000 - ee) & 0xFFFF, 7);
  // Each row is 32 bytes: four batches of four words in W0-W3. W6 is cleared so the table writes
  // take from W0 onward, with W7 advancing.
  for (int v = 0; v < ee; v += 32) {
    RdBar->setValue(v);
    pic30f::Mov(Pic30::ProgramEeRow, 10);
    SixInstruction(Pic30::MovW10Nvmcon);
    const unsigned char* d = DataBuffer + EeImageBase + v;
    for (int k = 0; k < 4; ++k, d += 8) {
      // Each word low byte first, as the read stores it and HEX files carry
      // it: an image read from one chip writes the next unchanged.
      for (int j = 0; j < 4; ++j) pic30f::Mov(d[2 * j] | d[2 * j + 1] << 8, j);
      SixInstruction(Pic30::ClrW6);
      Nop();
      for (int j = 0; j < 4; ++j) {
        SixInstruction(Pic30::TblwtlW6IncToW7Inc);
        Nop();
        Nop();
      }
    }
    // Two 1 ms waits for each EEPROM row.
    FlashStart(2, 2, Cmd::Pause1ms);
    SixGoto100();
    UsbFlush();
  }
  SixResetVector();
  UsbFlush();
  ReleaseChip();
  RdBar->setValue(ee);
  op.Done(kOk);
}

// --- the buffer's HEX file ----------------------------------------------------------------

int TPic30fx::ReadHexRange(int start, int count, unsigned char* destination) {
  const std::string name = MainForm ? MainForm->FileName : std::string();
  // Only the first four characters of the extension are compared, in upper case.
  const std::string ext = QString::fromStdString(std::filesystem::path(name).extension().string()).left(4).toUpper().toStdString();
  if (ext != ".HEX") {
    platform::ShowBox("Only readding from .HEX file!!!");
    return 0;
  }
  const auto file = platform::ReadFileBytes(name);
  if (!file) return 0;
  const std::string& f = *file;
  const std::size_t n = f.size();
  const auto byteAt = [&f](std::size_t at) { return HexPairToByte(f[at], f[at + 1]); };
  long long linear = 0, segment = 0;
  int stored = 0, records = 0;
  for (std::size_t i = 0; i < n && stored < count; ++i) {
    // A ':' starts a record only at the file's start or right after a control character.
    if (f[i] != ':' || (i > 0 && static_cast<unsigned char>(f[i - 1]) >= 0x20)) continue;
    // A record cut short by the end of the file ends the scan.
    if (i + 9 > n) break;
    const int length = byteAt(i + 1);
    const int type = byteAt(i + 7);
    // A record of length 0, including an end record written that way, stops the scan.
    if (length == 0) break;
    if (type > 4) {
      // The message counts records of type 0 and 3.
      platform::ShowBox(std::to_string(records + 1) + "bad format！");
      break;
    }
    if (type == 1) break;
    const std::size_t data = i + 9;
    if (data + 2 * static_cast<std::size_t>(length) > n) break;
    if (type == 0 || type == 3) ++records;
    // Types 2 and 4 carry a big-endian value. With fewer than two data bytes it is 0.
    const long long value = length >= 2 ? byteAt(data) * 256 + byteAt(data + 2) : 0;
    if (type == 4) linear = value * 65536;
    if (type == 2) segment = value * 16;
    if (type == 0) {
      // Linear and segment offsets are both added. For example, a type-4 value of 0x00F7 and a
      // record address of 0xFC00 give 0xF7FC00.
      const long long address = byteAt(i + 3) * 256 + byteAt(i + 5) + linear + segment;
      for (int k = 0; k < length && stored < count; ++k) {
        const long long a = address + k;
        // Bytes outside [start, start + count) are skipped. The loop ends once count bytes are
        // stored.
        if (a < start || a >= static_cast<long long>(start) + count) continue;
        destination[a - start] = byteAt(data + 2 * static_cast<std::size_t>(k));
        ++stored;
      }
    }
    // Jumps past the data. The checksum characters that follow are passed over by the ':' test.
    i = data + 2 * static_cast<std::size_t>(length) - 1;
  }
  return stored;
}

void TPic30fx::ReadCfgFromFileClick() {
  // All seven words: fourteen bytes.
  if (ReadHexRange(Pic30::ConfigBase, 2 * Pic30::ConfigWords, ConfigBytes.data()) > 0) {
    ConfigToGrid();
    SetMessage(ConfigText());
  } else {
    platform::ShowBox("No any config message in this file!");
  }
}

void TPic30fx::ReadEEFromFileClick() {
  // With no selected row there is no EEPROM size, so nothing happens.
  if (CurrentRow() < 0) return;
  const int ee = EeBytes();
  if (ee > 0 && !CheckBufferRange(EeImageBase, ee)) return;
  // The file range is 0xF70000 plus the same top-of-page offset as RdDataClick. An ee of 0 reads
  // nothing and shows the no-data message.
  const int n = ee <= 0 ? 0 : ReadHexRange(0xF70000 | ((0x10000 - ee) & 0xFFF0), ee, DataBuffer + EeImageBase);
  if (n > 0) {
    ShowEepromImage();
    SetMessage("Read of " + QString::number(n));
  } else {
    platform::ShowBox("No any EE data in this file!");
  }
}

// --- option file --------------------------------------------------------------------------

std::string TPic30fx::OptionsToFile() const {
  // Only the first sixteen bytes of ConfigBytes are saved, which includes the seven words.
  return optfile::EncodeNamed("Pic30fx", std::vector<unsigned char>(ConfigBytes.begin(), ConfigBytes.begin() + 16));
}
