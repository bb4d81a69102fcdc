/*
 * Drives the one-time-programmable CR80P100, CR80P200 and JS991 through numbered register lines
 * and a data port taken from the selected row. Each chip operation starts with EnterProgramMode,
 * which checks contacts, sets the lines to rest, applies VCC and gives three clocks. It then calls
 * EnterMode, which puts the mode on the data port, applies VPP and clocks to word 0. Words move in
 * two halves per word, and finished paths end with Release. Read, Blank and Verify share a loop of
 * 32-word blocks. Option, security and the OTP row are written in their own modes. Run stamps the
 * soft-security value before chaining the operations.
 */
#include "families/othermcu/cr80/Cr80px00.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BufferExtent.h"
#include "families/kit/ControlColumns.h"
#include "families/kit/SoftSerial.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/Cr80Bits.h"

BURNIX_FAMILY_WINDOW("CR80PX00", TCr80px00x)

namespace {
using namespace Cr80Bits;

// Each row gives the VPP, VCC and GND pins, lines A to E, the clock line, the data port, the
// sample command, the last image byte and the contact masks. CodeLast 2047 is 1K words of two
// buffer bytes and 4095 is 2K; the P100 and JS991 rows hold the same values.
const std::array<Cr80Row, 4> kRows = {{
    {"Exit"},
    {"1: CR80P100 (1k)", 14, 25, 16, 5, 6, 8, 3, 4, 7, 0, SampleA, 2047, 0, 0},
    {"2: CR80P200 (2k)", 7, 8, 10, 2, 11, 3, 5, 6, 10, 1, SampleB, 4095, 0xFFFFFAC0, 0x3},
    {"3: JS991 (1k)", 14, 25, 16, 5, 6, 8, 3, 4, 7, 0, SampleA, 2047, 0, 0},
}};

constexpr int kVpp = 12000;
constexpr int kVcc = 3300;
// Each word comes back as two reply bytes, so one 64-byte reply holds 32 words.
constexpr int kBlockBytes = 64;  // 32 words a reply
constexpr int kWordMask = 0x3FFF;
// An unprogrammed word reads as all 14 bits set; Blank compares every word against this.
constexpr int kErased = 0x3FFF;
// WriteClick shows progress and flushes when the low 8 bits of the byte offset are zero, which is
// every 256 bytes or 128 words.
constexpr int kProgressFlushMask = 0xFF;
// The rows of the CR80 parts reach word 0 three clock pulses later than the JS991's.
constexpr int kLastCr80Row = 2;
// The soft-security value goes into the low bytes of the four program words
// from "add=" + 8 on.
constexpr int kSoftSecurityOffset = 8;

const char* const kNoBuffer = "必须打开文件才能执行写操作！";

// The item text is compared exactly, so any text other than "Verify2.5V" falls to 3300.
int VerifyLevel(const QString& choice) {
  if (choice == "Verify2.5V") return 2500;
  // "Verify4.5V" too: every part runs at 3.3 V.
  return kVcc;
}
}  // namespace

void TCr80px00x::SetLine(int n) const { SetReg12Flag(n); }
void TCr80px00x::ClearLine(int n) const { SetReg12(n); }

void TCr80px00x::Release() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

TCr80px00x::TCr80px00x(QWidget* parent) : TFamilyWindow(parent) {
  setWindowTitle("CR80200/100");
  NotConnectedText = "Link error!";
  AddressFormat = "%04x";
  Random = [] { return std::rand(); };

  ButtonColumn buttons(this);
  ReadToFile = buttons.Add("Read");
  Blank = buttons.Add("Blank");
  Write = buttons.Add("Program");
  Verify = buttons.Add("Verify");
  RdConfig = buttons.Add("Statns");
  WtConfig = buttons.Add("Config");
  Security = buttons.Add("Security");
  WrOTProw = buttons.Add("OTPROW");
  SoftSecu = buttons.Add("SoftSecu");
  buttons.Layout->addWidget(CancelBtn);

  GroupBox1 = new QGroupBox("Config", this);
  auto* config = new QVBoxLayout(GroupBox1);
  // Builds a radio group with the items in order, selects the given index and adds it to the
  // Config column. It also connects Click to Radio1Click, so a user's change rebuilds OptionValue.
  const auto group = [&](const char* title, std::initializer_list<const char*> items, int index) {
    auto* g = new TRadioGroup(title, static_cast<int>(items.size()), GroupBox1);
    int i = 0;
    for (const char* item : items) g->SetItem(i++, item);
    g->SetItemIndex(index);
    config->addWidget(g);
    connect(g, &TRadioGroup::Click, this, &TCr80px00x::Radio1Click);
    return g;
  };
  // The defaults HF, All and 88mS build 3 | 3<<2 | 3<<4 = 0x3F, the same value OptionValue starts
  // with.
  RadioGroup2 = group("Osc Mode", {" RC", " LF", " XT", " HF"}, 3);
  RadioGroup1 = group("WTD", {"NO", "No in sleep", "All"}, 2);
  RadioGroup3 = group("Osc Delan", {"172uS", "22mS", "44mS", "88mS"}, 3);

  GroupBox3 = new QGroupBox("OTPROW", this);
  auto* otprow = new QGridLayout(GroupBox3);
  Label2 = new QLabel("ID:  ", GroupBox3);
  Edit1 = new QLineEdit("3100", GroupBox3);
  Label3 = new QLabel("Sum:", GroupBox3);
  Edit2 = new QLineEdit("ffff", GroupBox3);
  ProtectBox1 = new QCheckBox("Protect", GroupBox3);
  otprow->addWidget(Label2, 0, 0);
  otprow->addWidget(Edit1, 0, 1);
  otprow->addWidget(Label3, 1, 0);
  otprow->addWidget(Edit2, 1, 1);
  otprow->addWidget(ProtectBox1, 2, 0, 1, 2);

  VeriyVolt = new QComboBox(this);
  VeriyVolt->addItems({"Verify4.5V", "Verify3.3V", "Verify2.5V"});
  VeriyVolt->setCurrentIndex(1);

  GroupBox2 = new QGroupBox("Run Item", this);
  CheckColumn run(GroupBox2);
  // Config and Security start ticked and Otprow does not, so Run writes the OTP row only when
  // asked.
  CheckBoxBlank = run.Add("Blank", true);
  CheckBoxWrite = run.Add("Program", true);
  CheckBoxVer = run.Add("Verify", true);
  CheckBoxConfig = run.Add("Config", true);
  CheckBoxSec = run.Add("Security", true);
  CheckBoxID = run.Add("Otprow", false);
  Button2 = new QPushButton("Run", GroupBox2);
  run.Layout->addWidget(Button2);

  auto* grid = new QGridLayout(this);
  grid->addWidget(buttons.Widget, 0, 0, 3, 1);
  grid->addWidget(GroupBox1, 0, 1, 3, 1);
  grid->addWidget(GroupBox3, 0, 2);
  grid->addWidget(VeriyVolt, 1, 2);
  grid->addWidget(GroupBox2, 2, 2);
  auto* fields = new QHBoxLayout;
  fields->addWidget(Edit6);
  fields->addWidget(Edit7);
  grid->addLayout(fields, 3, 0, 1, 3);
  grid->addWidget(Msg, 4, 0, 1, 3);
  grid->addWidget(RdBar, 5, 0, 1, 3);

  connect(ReadToFile, &QPushButton::clicked, this, &TCr80px00x::ReadToFileClick);
  connect(Blank, &QPushButton::clicked, this, &TCr80px00x::BlankClick);
  connect(Write, &QPushButton::clicked, this, &TCr80px00x::WriteClick);
  connect(Verify, &QPushButton::clicked, this, &TCr80px00x::VerifyClick);
  connect(RdConfig, &QPushButton::clicked, this, &TCr80px00x::RdConfigClick);
  connect(WtConfig, &QPushButton::clicked, this, &TCr80px00x::WtConfigClick);
  connect(Security, &QPushButton::clicked, this, &TCr80px00x::SecurityClick);
  connect(WrOTProw, &QPushButton::clicked, this, &TCr80px00x::WrOTProwClick);
  connect(SoftSecu, &QPushButton::clicked, this, &TCr80px00x::SoftSecuClick);
  connect(Button2, &QPushButton::clicked, this, &TCr80px00x::Button2Click);
  InitDeviceTable();
}

void TCr80px00x::InitDeviceTable() {
  Devices.Fill(kRows);
  // mid(2) drops the two-character row number, so "1: CR80P100 (1k)" shows as " CR80P100 (1k)"
  // with its leading space.
  Edit7->setText(QString::fromUtf8(Devices[SelectedDeviceIndex].Name).mid(2));
}

// The table is refilled before anything else. The session stops without a programmer or without an
// accepted row. The bitstream loads before AfterBitstreamReload sets pins and levels, and the
// buffer opens sized to CodeLast.
void TCr80px00x::StartSession() {
  InitDeviceTable();
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  if (!AcceptSelectedRow()) return;
  OwnBitstream = "cr80px00.bit";
  LoadBitstream(OwnBitstream);
  SetMessage("OK ");
  OpenBufferAtExtent(*this, Row().CodeLast);
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
  AfterBitstreamReload();
  // Only the low 16 bits of the buffer window's sum are shown: a sum of 0x12345 shows as 2345.
  if (FileWin) Edit2->setText(QString::asprintf("%04x", FileWin->Sum & 0xFFFF));
}

// Sets the ground pin, VCC at 3.3 V and VPP at 12 V; StartSession calls it after loading the
// bitstream.
void TCr80px00x::AfterBitstreamReload() {
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(kVcc);
  Ep3->SetVpp(kVpp);
}

// --- the chip's protocol ---------------------------------------------------------------

int TCr80px00x::EnterProgramMode() {
  // Clearing OpAbort first keeps an earlier failure from stopping this operation. A bad contact
  // check returns 0 after it has reported.
  OpAbort = 0;
  if (!ContactCheck()) return 0;
  ClearLine(LineRead);
  ClearLine(LineRead);
  // Lines E, D and C go high and the clock, A and B go low before VCC is selected, so the chip
  // powers up with its clock low; the three pulses follow.
  SetLine(Row().LineE);
  SetLine(Row().LineD);
  SetLine(Row().LineC);
  ClearLine(Row().ClockLine);
  ClearLine(Row().LineA);
  ClearLine(Row().LineB);
  Ep3->SelectVccPin(Row().VccPin);
  ClockPulses(3);
  UsbFlush();
  return 1;
}

// LineB is raised and the mode value is put on the data port, then there is a 100 ms wait, VPP is
// applied, and there is another 100 ms wait. Two clocks follow. Rows up to kLastCr80Row add three
// more clocks, 5 in all, while the JS991 row gets only 2.
void TCr80px00x::EnterMode(int mode) {
  SetLine(Row().LineB);
  Ep3->WritePort(Row().DataPort, mode);
  Ep3->Pause100ms();
  Ep3->SelectVppPin(Row().VppPin);
  Ep3->Pause100ms();
  ClockPulses(2);
  if (CurrentRow() <= kLastCr80Row) ClockPulses(3);
  UsbFlush();
}

// Each pulse raises and then lowers the clock line; n of 0 or less gives none.
void TCr80px00x::ClockPulses(int n) {
  for (int k = 0; k < n; ++k) {
    SetLine(Row().ClockLine);
    ClearLine(Row().ClockLine);
  }
}

// LineE is held low with LineD high for about 100 µs; that span is the program pulse.
void TCr80px00x::ProgramPulse() {
  SetLine(Row().LineD);
  ClearLine(Row().LineE);
  Ep3->Pause100us();
  SetLine(Row().LineE);
  ClearLine(Row().LineD);
}

// The low byte goes out with LineC low and the bits from 7 upward go out with LineC high, each
// half latched by a program pulse. Four clocks then step to the next word. A word of 0x2A85 sends
// 0x85, then 0x55.
void TCr80px00x::WriteWord(int w) {
  ClearLine(Row().LineC);
  Ep3->WritePort(Row().DataPort, w & 0xFF);
  ProgramPulse();
  SetLine(Row().LineC);
  Ep3->WritePort(Row().DataPort, (w >> 7) & 0xFF);
  ProgramPulse();
  ClockPulses(4);
}

// Queues the sample command twice, with LineC low and then high, so each word adds two bytes to
// the reply. Four clocks then step to the next word.
void TCr80px00x::ReadWord() {
  ClearLine(Row().LineC);
  UsbPut1(static_cast<unsigned char>(Row().SampleCommand));
  SetLine(Row().LineC);
  UsbPut1(static_cast<unsigned char>(Row().SampleCommand));
  ClearLine(Row().LineC);
  ClockPulses(4);
}

void TCr80px00x::BuildOption() {
  int wdt = RadioGroup1->ItemIndex();
  // Item 2 becomes 3, so the two WDT bits take 0, 1 or 3. The oscillator is in bits 2-3 and the
  // delay in bits 4-5. The choices No in sleep, LF and 22mS give 1 | 4 | 16 = 0x15.
  if (wdt == 2) wdt = 3;  // "All"
  OptionValue = wdt | RadioGroup2->ItemIndex() << 2 | RadioGroup3->ItemIndex() << 4;
  SetMessage(QString::asprintf("Option = %04x", OptionValue));
}

void TCr80px00x::ShowOption() {
  // Setting the groups must not rebuild the value from them.
  RdConfig->setEnabled(false);
  const int wdt = OptionValue & 3;
  // Both 2 and 3 in the low bits show as "All"; BuildOption would rebuild a read value of 2 as 3.
  RadioGroup1->SetItemIndex(wdt == 3 ? 2 : wdt);
  RadioGroup2->SetItemIndex((OptionValue >> 2) & 3);
  RadioGroup3->SetItemIndex((OptionValue >> 4) & 3);
  SetMessage(QString::asprintf("option=%04x", OptionValue));
  RdConfig->setEnabled(true);
}

void TCr80px00x::Radio1Click() {
  // The RdConfig enabled state is the flag ShowOption clears while it sets the groups.
  if (RdConfig->isEnabled()) BuildOption();
}

// The security and OTP-row reads skip the current check. The result is false when program mode
// stops or the current check fails.
bool TCr80px00x::OpenMode(int mode, bool checkCurrent) {
  if (!EnterProgramMode()) return false;
  EnterMode(mode);
  return !checkCurrent || Ep3->CheckCurrent();
}

bool TCr80px00x::NeedBufferWindow() {
  if (FileWin) return true;
  // Setting OpAbort makes a Run stop at this step.
  OpAbort = 1;
  platform::ShowBox(kNoBuffer);
  return false;
}

// Each word is rebuilt as first byte | second byte << 7 and passed to want with its byte offset.
// The inner bound stops at CodeLast. With 2047 there are 32 blocks, and the last block ends at
// byte 2046. A short reply returns FailShortRead's result. The caller releases power.
bool TCr80px00x::CompareWords(const std::function<int(int)>& want, const char* failText) {
  SetLine(LineRead);
  ClearLine(Row().LineD);
  OpAbort = 0;
  for (int off = 0; off < Row().CodeLast; off += kBlockBytes) {
    ShowProgress(off);
    for (int k = 0; k < kBlockBytes / 2; ++k) ReadWord();
    if (!UsbTryRead64(UsbReply)) return FailShortRead();
    for (int k = 0; k < kBlockBytes / 2 && off + 2 * k <= Row().CodeLast; ++k) {
      const int word = UsbReply[2 * k] | UsbReply[2 * k + 1] << 7;
      if (word == want(off + 2 * k)) continue;
      OpAbort = 1;
      SetMessage(failText);
      return false;
    }
  }
  ShowProgress(Row().CodeLast);
  return true;
}

// --- handlers ------------------------------------------------------------------------------

void TCr80px00x::ReadToFileClick() {
  Operation op(*this);
  if (!op) return;
  // The words go into the hex buffer window, which a JEDEC load may have
  // replaced; a new one must not blank what it is about to show.
  OpenBufferKeepingData();
  SetMessage("Read...");
  if (!OpenMode(ModeProgram, true)) return;
  SetLine(LineRead);
  ClearLine(Row().LineD);
  const int last = Row().CodeLast;
  // Replies go straight into DataBuffer at the block offset; with CodeLast 2047, 32 replies fill
  // bytes 0 to 2047.
  for (int off = 0; off < last; off += kBlockBytes) {
    ShowProgress(off);
    for (int k = 0; k < kBlockBytes / 2; ++k) ReadWord();
    if (!UsbTryRead64(DataBuffer + off)) {
      FailShortRead();
      return;
    }
  }
  // The halves of 7 bits each into the image's bytes.
  for (int i = 0; i < last; i += 2) {
    // Bit 0 of the second byte is bit 7 of the word, so it moves into the first byte and the rest
    // shifts down: 0x05, 0x55 becomes 0x85, 0x2A.
    if (DataBuffer[i + 1] & 1) DataBuffer[i] |= 0x80;
    DataBuffer[i + 1] = static_cast<unsigned char>(DataBuffer[i + 1] >> 1);
  }
  ShowProgress(last);
  Release();
  op.Done("OK");
  ShowStoredInBuffer(last);
  show();
}

void TCr80px00x::BlankClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Blank...");
  if (!OpenMode(ModeProgram, true)) return;
  // Blank passes only when every word reads 0x3FFF.
  const bool blank = CompareWords([](int) { return kErased; }, "Blank error!");
  Release();
  if (blank) op.Done("OK");
}

void TCr80px00x::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Programing...");
  const int last = Row().CodeLast;
  // Bits 15-14 are no bits of a word: the buffer keeps what the chip will.
  for (int i = 1; i <= last; i += 2) DataBuffer[i] &= 0x3F;
  FileWin->ShowBuffer();
  if (!OpenMode(ModeProgram, true)) return;
  // last is odd, so i stops at last - 1 and each step sends one little-endian word from two buffer
  // bytes.
  for (int i = 0; i <= last; i += 2) {
    if ((i & kProgressFlushMask) == 0) {
      ShowProgress(i);
      UsbFlush();
    }
    WriteWord(DataBuffer[i] | DataBuffer[i + 1] << 8);
  }
  // LineD low ends programming mode, and the 10 ms wait is flushed before power goes off.
  ClearLine(Row().LineD);
  Ep3->Pause10ms();
  UsbFlush();
  ShowProgress(last);
  op.Done("OK");
  Release();
}

void TCr80px00x::VerifyClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Verify...");
  if (!EnterProgramMode()) return;
  // The chip is judged at the chosen level; every way out puts 3.3 V back.
  struct Level {
    ~Level() { Ep3->SetVcc(kVcc); }
  } level;
  Ep3->SetVcc(VerifyLevel(VeriyVolt->currentText()));
  EnterMode(ModeProgram);
  // The buffer pair is read little-endian and masked to 14 bits: bytes 0x85, 0xEA compare as
  // 0x2A85.
  const bool same = CompareWords([](int i) { return (DataBuffer[i + 1] << 8 | DataBuffer[i]) & kWordMask; }, "Error!");
  Release();
  if (same) op.Done("OK");
}

void TCr80px00x::WtConfigClick() {
  Operation op(*this);
  if (!op || !EnterProgramMode()) return;
  BuildOption();
  SetMessage("Option...");
  EnterMode(ModeOption);
  // The option area keeps the complement, then the value.
  WriteWord(~OptionValue);
  WriteWord(OptionValue);
  UsbFlush();
  ClearLine(Row().LineD);
  Release();
  op.Done("OK");
}

void TCr80px00x::RdConfigClick() {
  Operation op(*this);
  if (!op) return;
  // Option byte: the value is the second word's low half.
  if (!OpenMode(ModeOption, true)) return;
  SetLine(LineRead);
  ClearLine(Row().LineD);
  UsbFlush();
  for (int k = 0; k < 2; ++k) ReadWord();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  // The second word's first byte is the value written after the complement.
  OptionValue = UsbReply[2];
  ShowOption();
  Release();
  // Security.
  if (!OpenMode(ModeSecurity, false)) return;
  SetLine(LineRead);
  ClearLine(Row().LineD);
  UsbFlush();
  ReadWord();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  const int security = UsbReply[0];
  Release();
  // OTPROW.
  if (!OpenMode(ModeOtpRow, false)) return;
  SetLine(LineRead);
  ClearLine(Row().LineD);
  // Eight words give 16 reply bytes. ID comes from words 0 and 1, Sum from words 2 and 3, and
  // Protect from word 4's first byte, which matches what WrOTProwClick writes.
  for (int k = 0; k < 8; ++k) ReadWord();
  UsbFlush();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  Release();
  // The first byte is masked to 7 bits before the second is placed from bit 7.
  const auto word = [](int k) { return (UsbReply[2 * k] & 0x7F) | UsbReply[2 * k + 1] << 7; };
  op.Done(QString::asprintf("Config=%02x, ID=%02x%02x, Sum=%04x,Protect=%02x,Secu=%02x", OptionValue & 0xFF,
                            word(0) & 0xFF, word(1) & 0xFF, (word(3) & 0xFF) << 8 | (word(2) & 0xFF), UsbReply[8],
                            security));
}

void TCr80px00x::SecurityClick() {
  Operation op(*this);
  if (!op || !EnterProgramMode()) return;
  SetMessage("Option...");
  EnterMode(ModeSecurity);
  WriteWord(0);
  UsbFlush();
  ClearLine(Row().LineD);
  Release();
  op.Done("OK");
}

void TCr80px00x::WrOTProwClick() {
  Operation op(*this);
  // The row carries the buffer's sum: without a buffer window there is none.
  if (!op || !NeedBufferWindow() || !EnterProgramMode()) return;
  SetMessage("Option...");
  EnterMode(ModeOtpRow);
  const std::uint32_t sum = FileWin->Sum;
  // Words 0x31 and 0x00 read back as ID=3100, followed by the sum's low and high bytes. Ticking
  // Protect adds two zero words, which RdConfigClick shows as Protect.
  for (int w : {0x31, 0x00, static_cast<int>(sum & 0xFF), static_cast<int>(sum >> 8)}) WriteWord(w);
  if (ProtectBox1->isChecked()) {
    WriteWord(0);
    WriteWord(0);
  }
  UsbFlush();
  ClearLine(Row().LineD);
  Release();
  op.Done("OK");
}

bool TCr80px00x::StampSoftSecurity() {
  if (!NeedBufferWindow()) return false;
  const long a = DevParam("add=");
  // All four bytes land inside the buffer, or the user hears why none did.
  if (a > 0 && !StampSoftSerial(a + kSoftSecurityOffset, Random)) {
    SetMessage(QString("add=%1 lies outside the data buffer!").arg(a));
    OpAbort = 1;
    return false;
  }
  FileWin->ShowBuffer();
  show();
  return true;
}

void TCr80px00x::SoftSecuClick() { StampSoftSecurity(); }

// Each step runs only when its box is ticked. No opener and no repeat gives one pass per click.
// The soft-security stamp runs first, and the Program box decides whether a buffer window is
// required.
void TCr80px00x::Button2Click() {
  RunTable table;
  table.steps = {{CheckBoxBlank, [this] { BlankClick(); }},
                 {CheckBoxWrite, [this] { WriteClick(); }},
                 {CheckBoxVer, [this] { VerifyClick(); }},
                 {CheckBoxConfig, [this] { WtConfigClick(); }, false},
                 {CheckBoxSec, [this] { SecurityClick(); }, false},
                 {CheckBoxID, [this] { WrOTProwClick(); }, false}};
  table.opener = PassOpener::None;
  table.repeat = false;
  table.beforeRun = [this] { return StampSoftSecurity(); };
  table.needsBufferWindow = CheckBoxWrite;
  table.noBufferText = QString::fromUtf8(kNoBuffer);
  table.successText = "Achieved!";
  Run(table);
}

// Lists each format string that SetMessage and Done use in this window, with one "i" per integer
// argument. These must match the asprintf texts in BuildOption, ShowOption and RdConfigClick.
std::vector<FormatText> TCr80px00x::FormatTexts() const {
  return {{"address", "%04x", "i"},
          {"sum", "%04x", "i"},
          {"option built", "Option = %04x", "i"},
          {"option read", "option=%04x", "i"},
          {"status", "Config=%02x, ID=%02x%02x, Sum=%04x,Protect=%02x,Secu=%02x", "iiiiii"}};
}
