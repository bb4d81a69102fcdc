/*
 * Implements the two MDT window frames on a shared base. TMdtFrame lays out the grid and the
 * button, option and run columns, and reads 64-byte reply blocks. TMdtOtpFrame drives the
 * one-time-programmable chips in parallel mode, sending each 14-bit word as two 7-bit halves
 * through a latch with strobe, half, read and clock lines. TMdtIspFrame sends 5-bit commands with
 * 8-bit data over ports 0 and 1. Each button handler opens an Operation, checks contacts or enters
 * program mode, queues commands, flushes, reads replies and releases VCC and VPP; Program and
 * Config first make sure the buffer file is a ".BIN" image.
 */
#include "families/othermcu/mdt/MdtFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/StoredInBuffer.h"
#include "families/othermcu/mdt/MdtConvert.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/MdtBits.h"

namespace {
// One reply block holds 32 words of two bytes each.
constexpr int kBlockWords = 32;
constexpr int kBlockBytes = 2 * kBlockWords;
// An erased 14-bit word reads with all of its bits set.
constexpr int kErased = 0x3FFF;

void SetLine(int n) { SetReg12Flag(n); }
void ClearLine(int n) { SetReg12(n); }

// The buffer window shown with the chosen row's extent (a new one when none is).
void ShowBufferExtent(QWidget& window, int lastAddress) {
  // With a main form a new buffer file is started; otherwise only a buffer window is opened.
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  window.show();
  if (FileWin) {
    FileWin->SetLastAddress(lastAddress);
    FileWin->ShowBuffer();
  }
}

// Without a main form the name is "noname.bin", whose extension counts as ".BIN" in the converter
// flow.
std::string BufferFileName() { return MainForm ? MainForm->FileName : std::string("noname.bin"); }
void SetBufferFileName(const std::string& name) {
  // With no main form the new name is dropped.
  if (MainForm) MainForm->FileName = name;
}

bool Confirmed(const char* question) {
  // Only a Yes answer confirms; any other result gives false.
  return platform::Dialogs().MessageDlg(question, platform::DlgType::Confirmation, platform::mbYes | platform::mbNo) ==
         platform::mrYes;
}

}  // namespace

int MdtItemOf(const int* values, int count, int field) {
  // The first matching item wins. A field in no item gives -1, which the callers pass on as no
  // selection.
  for (int i = 0; i < count; ++i)
    if (values[i] == field) return i;
  return -1;
}

// === the one-time-programmable frame ===================================================

// === what both frames share ===============================================================

TMdtFrame::TMdtFrame(QWidget* parent) : TFamilyWindow(parent) {
  AddressFormat = "%04x";
  GroupBox1 = new QGroupBox(this);
  ConfigColumn = new QVBoxLayout(GroupBox1);
  GroupBox2 = new QGroupBox("Run Item", this);
  runColumn_ = new QVBoxLayout(GroupBox2);
  auto* buttons = new QWidget(this);
  buttonColumn_ = new QVBoxLayout(buttons);
  buttonColumn_->setContentsMargins(0, 0, 0, 0);
  Grid = new QGridLayout(this);
  // The buttons span rows 0-1 of column 0. The option box sits at row 1 of column 1, under the
  // oscillator group the subclasses put at (0, 1), and the run box spans column 3. The fields, the
  // message, the progress bar and Cancel take rows 2 to 4.
  Grid->addWidget(buttons, 0, 0, 2, 1);
  Grid->addWidget(GroupBox1, 1, 1);
  Grid->addWidget(GroupBox2, 0, 3, 2, 1);
  Fields = new QHBoxLayout;
  Fields->addWidget(Edit6);
  Fields->addWidget(Edit7);
  Grid->addLayout(Fields, 2, 0, 1, 4);
  Grid->addWidget(Msg, 3, 0, 1, 4);
  Grid->addWidget(RdBar, 4, 0, 1, 3);
  Grid->addWidget(CancelBtn, 4, 3);
  // The window takes the size its widgets need and cannot be resized.
  Grid->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* TMdtFrame::AddButton(const char* text) {
  auto* b = new QPushButton(text, this);
  // Buttons appear in the column in the order of these calls; the same holds for option and run
  // boxes.
  buttonColumn_->addWidget(b);
  return b;
}

QCheckBox* TMdtFrame::AddOptionBox(const char* text) {
  auto* b = new QCheckBox(QString::fromUtf8(text), GroupBox1);
  ConfigColumn->addWidget(b);
  return b;
}

QCheckBox* TMdtFrame::AddRunBox(const char* text, bool ticked) {
  auto* b = new QCheckBox(text, GroupBox2);
  b->setChecked(ticked);
  runColumn_->addWidget(b);
  return b;
}

QPushButton* TMdtFrame::AddRunButton(const char* text) {
  auto* b = new QPushButton(text, GroupBox2);
  runColumn_->addWidget(b);
  return b;
}

void TMdtFrame::Release() {
  // VPP is taken off its pin before VCC.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

bool TMdtFrame::ReadBlock64(unsigned char* dest) {
  // Each of the 32 word reads queues its answers. Reply64 then asks for the collected 64 bytes,
  // and the flush sends the whole batch before ReadBlock waits for them.
  for (int k = 0; k < kBlockWords; ++k) QueueWordRead();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  return ReadBlock(dest, kBlockBytes);
}

// === the one-time-programmable frame ===================================================

TMdtOtpFrame::TMdtOtpFrame(QWidget* parent) : TMdtFrame(parent) {
  NotConnectedText = "No find VELA programmer!";
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  GroupBox1->setTitle("Others");
  RadioGroup1 = new TRadioGroup("OSC Mode", 4, this);
  const char* osc[] = {" LP", " XT", " HS", " RC"};
  for (int i = 0; i < 4; ++i) RadioGroup1->SetItem(i, osc[i]);
  // XT is the starting oscillator item, and WTD starts ticked below.
  RadioGroup1->SetItemIndex(1);
  Grid->addWidget(RadioGroup1, 0, 1);
  CheckBox1 = AddOptionBox("Sec");
  CheckBox2 = AddOptionBox("WTD");
  CheckBox2->setChecked(true);
  CheckBox3 = AddOptionBox("PED");
  for (QCheckBox* b : {CheckBox1, CheckBox2, CheckBox3}) connect(b, &QCheckBox::clicked, this, &TMdtOtpFrame::Radio1Click);
  connect(RadioGroup1, &TRadioGroup::Click, this, &TMdtOtpFrame::Radio1Click);
  // The ID text starts as "ffff"; only its first four characters reach the option file.
  Edit1 = new QLineEdit("ffff", this);
  Fields->addWidget(Edit1);

  CheckBoxBlank = AddRunBox("Blank", true);
  CheckBoxWrite = AddRunBox("Program", true);
  CheckBoxVer = AddRunBox("Verify", false);
  CheckBoxConfig = AddRunBox("Config", true);
  Button2 = AddRunButton("Run");
  ReadToFile = AddButton("Read");
  Blank = AddButton("Blank");
  Write = AddButton("Program");
  Verify = AddButton("Verify");
  RdConfig = AddButton("Read CFG");
  WtConfig = AddButton("Config");

  connect(ReadToFile, &QPushButton::clicked, this, &TMdtOtpFrame::ReadToFileClick);
  connect(Blank, &QPushButton::clicked, this, &TMdtOtpFrame::BlankClick);
  connect(Write, &QPushButton::clicked, this, &TMdtOtpFrame::WriteClick);
  connect(Verify, &QPushButton::clicked, this, &TMdtOtpFrame::VerifyClick);
  connect(RdConfig, &QPushButton::clicked, this, &TMdtOtpFrame::RdConfigClick);
  connect(WtConfig, &QPushButton::clicked, this, &TMdtOtpFrame::WtConfigClick);
  connect(Button2, &QPushButton::clicked, this, &TMdtOtpFrame::Button2Click);
}

std::uint64_t TMdtOtpFrame::ContactMask() const {
  // The older models make no contact check for the 18-pin wiring.
  const int model = Ep3 ? Ep3->ProgrammerModel : 0;
  if (Row().VccPin == 25 && (model == 3200 || model == 3300 || model == 3800)) return 0;
  return (std::uint64_t{Row().MaskHi} << 32) | Row().MaskLo;
}

std::vector<FormatText> TMdtOtpFrame::FormatTexts() const {
  return {{"config word", "Config = %04x", "i"}, {"address", "%04x", "i"}};
}

// --- building blocks ----------------------------------------------------------------------

void TMdtOtpFrame::SetReadMode(bool read) {
  if (read)
    SetLine(MdtBits::ModeLine);
  else
    ClearLine(MdtBits::ModeLine);
}

void TMdtOtpFrame::WriteLatch(int value) {
  // The latch port follows the wiring: rows with VCC on pin 25 use the 18-pin latch, rows with VCC
  // on pin 8 the 28-pin one. A row with any other VCC pin gets no write.
  if (Row().VccPin == 25) Ep3->WritePort(MdtBits::Latch18, value & 0xFF);
  if (Row().VccPin == 8) Ep3->WritePort(MdtBits::Latch28, value & 0xFF);
}

void TMdtOtpFrame::QueueLatchRead() {
  if (Row().VccPin == 25) UsbPut1(MdtBits::Sample18);
  if (Row().VccPin == 8) UsbPut1(MdtBits::Sample28);
}

void TMdtOtpFrame::ClockPulses(int n) {
  for (int k = 0; k < n; ++k) {
    // Each pulse raises and then lowers the row's clock line.
    SetLine(Row().ClockPin);
    ClearLine(Row().ClockPin);
  }
}

void TMdtOtpFrame::SelectArea(int value) {
  ClearLine(MdtBits::ModeLine);
  WriteLatch(value);
}

void TMdtOtpFrame::ApplyVpp() {
  // On this frame four clock pulses follow VPP; the MDT2051 override leaves them out.
  Ep3->SelectVppPin(Row().VppPin);
  ClockPulses(4);
}

void TMdtOtpFrame::ProgramPulse() {
  for (int k = 0; k < 8; ++k) UsbPut1(Cmd::Pause1ms);
}

// A 14-bit word goes in two halves: bits 6-0 with the half line low, then bits 13-7 with it high.
// Each half is latched, clocked four times and programmed by one strobe-low pulse. For 0x1234 the
// halves are 0x34 and 0x24.
void TMdtOtpFrame::WriteWord(int v) {
  ClearLine(MdtBits::ModeLine);
  ClearLine(Row().HalfPin);
  WriteLatch(v & 0x7F);
  ClockPulses(4);
  ClearLine(Row().StrobePin);
  ProgramPulse();
  SetLine(Row().StrobePin);
  SetLine(Row().HalfPin);
  WriteLatch((v >> 7) & 0xFF);
  ClearLine(Row().StrobePin);
  ProgramPulse();
  SetLine(Row().StrobePin);
}

// Queues two latch samples, the low half with the half line low and then the high half, each taken
// while the read line is low; ReadToFileClick folds them back into one word.
void TMdtOtpFrame::ReadWord() {
  ClearLine(Row().HalfPin);
  ClockPulses(4);
  ClearLine(Row().ReadPin);
  QueueLatchRead();
  SetLine(Row().ReadPin);
  SetLine(Row().HalfPin);
  ClearLine(Row().ReadPin);
  QueueLatchRead();
  SetLine(Row().ReadPin);
}

void TMdtOtpFrame::EnterProgramMode() {
  // The supply levels are set before any pin is switched. GND, the idle strobe and read lines, the
  // half line and VCC come next, and only then is the VPP line pulsed low and high.
  Ep3->SetVpp(12000);
  Ep3->SetVcc(4400);
  ClearLine(MdtBits::ModeLine);
  Ep3->SelectGndPin(Row().GndPin);
  SetLine(Row().StrobePin);
  SetLine(Row().ReadPin);
  ClearLine(Row().HalfPin);
  Ep3->SelectVccPin(Row().VccPin);
  ClearLine(Row().VppPin);
  SetLine(Row().VppPin);
}

// Area 1 is the configuration word and area 0 the program words. The area is latched before VPP
// comes on, and read or write mode is set last.
void TMdtOtpFrame::OpenArea(bool configWord, bool reading) {
  EnterProgramMode();
  SelectArea(configWord ? 1 : 0);
  ApplyVpp();
  SetReadMode(reading);
}

void TMdtOtpFrame::StopUnprogrammed() { Refuse(); }

// --- the converter flow ------------------------------------------------------------------

int TMdtOtpFrame::ConvertToBin() {
  // Returns 1 only when the buffer file is already ".BIN". Every other path returns 0, so Program
  // and Config stop. Past the conversions, even after a declined question or for another
  // extension, the buffer file is renamed to ".BIN" and that file is loaded at 0 if it opens; for
  // example, "prog.hex" declined still loads "prog.BIN".
  const std::string file = BufferFileName();
  const QString ext = mdt::UpperExtension(file);
  if (ext == ".BIN") return 1;
  const auto objToBin = [&] {
    const bool ok = mdt::RunObjToBin(file);
    // On success the message is Texts.objToBinDone, which subclasses set.
    SetMessage(ok ? Texts.objToBinDone : QString("Failured!"));
    return ok;
  };
  if (ext == ".OBJ" && Confirmed("Change *.OBJ to *.BIN of MICON?")) {
    if (!objToBin()) return 0;
  } else if (ext == ".HEX" && Confirmed("Change *.HEX to *.BIN of MICON?")) {
    // A HEX file that did not convert must not let a stale ".OBJ" of an
    // earlier run be converted and programmed in its place.
    if (!mdt::RunHexToObj(file)) {
      SetMessage("Failured!");
      return 0;
    }
    if (!objToBin()) return 0;
  }
  const std::string bin = mdt::WithExtension(file, ".BIN");
  SetBufferFileName(bin);
  mdt::LoadImageAtZero(bin);
  return 0;
}

// --- the window ----------------------------------------------------------------------------

void TMdtOtpFrame::StartSession() {
  // The device rows are filled before the programmer check, so the row table exists even when no
  // programmer answers.
  InitDeviceTable();
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  if (!AcceptSelectedRow()) return;
  OwnBitstream = "mdt2000.bit";
  LoadBitstream(OwnBitstream);
  SetMessage("OK ");
  // Its result is not used here; the session opens on whatever image the conversion left in the
  // buffer.
  ConvertToBin();
  // The buffer window is shown with the selected row's extent before this window itself.
  ShowBufferExtent(*this, LastAddress());
  show();
  setWindowTitle(QString::fromUtf8(Row().Name));
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
}

void TMdtOtpFrame::Radio1Click() {
  if (RdConfig->isEnabled()) BuildConfigWord();
}

void TMdtOtpFrame::BuildConfigWord() {
  // Stores the word that Config writes, built from the controls as they stand, and shows it in
  // hex.
  ConfigWord = ConfigFromControls();
  SetMessage(QString::asprintf("Config = %04x", ConfigWord));
}

// Read CFG stays disabled while the controls change, so Radio1Click leaves
// the word as read.
void TMdtOtpFrame::ShowConfigWord() {
  RdConfig->setEnabled(false);
  ShowConfigControls(ConfigWord);
  CheckBox3->setEnabled(true);
  RdConfig->setEnabled(true);
}

void TMdtOtpFrame::ReadToFileClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  const int last = LastAddress();
  // The buffer must hold addresses 0 to last; otherwise nothing is read.
  if (!CheckBufferRange(0, last + 1)) return;
  SetMessage("Read code...");
  OpenArea(false, true);
  // 64-byte blocks go straight into the buffer; a last address of 0x7FF reads 32 blocks.
  for (int a = 0; a < last; a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlock64(DataBuffer + a)) return;
  }
  // The halves (bits 6-0, bits 13-7) into the buffer's layout.
  for (int i = 0; i < last; i += 2) {
    // Bit 0 of the high sample is word bit 7, so it moves into the low byte. Samples 0x34 and 0x24
    // become 0x34 and 0x12, the word 0x1234; samples 0x7F and 0x7F become 0xFF and 0x3F.
    if (DataBuffer[i + 1] & 1) DataBuffer[i] |= 0x80;
    DataBuffer[i + 1] = static_cast<unsigned char>(DataBuffer[i + 1] >> 1);
  }
  ShowProgress(last);
  Release();
  op.Done("OK");
  // The buffer file is named ".BIN", so Program and Config take the read image without a
  // conversion question.
  SetBufferFileName(mdt::WithExtension(BufferFileName(), ".BIN"));
  ShowStoredInBuffer(last);
}

void TMdtOtpFrame::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Blank...");
  unsigned char block[kBlockBytes];
  OpenArea(true, true);
  // One configuration word is queued before Reply64, and its first reply byte is tested.
  ReadWord();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  if (!ReadBlock(block, kBlockBytes)) return;
  Release();
  // Only the low half of the configuration word is looked at.
  if ((block[0] & 0x7F) != 0x7F) {
    SetMessage("CONFIG error!");
    OpAbort = 1;
    return;
  }
  OpenArea(false, true);
  // OpAbort is cleared only once the configuration check has passed. The first program word other
  // than 0x3FFF ends the check with an error.
  OpAbort = 0;
  for (int a = 0; a < LastAddress(); a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlock64(block)) return;
    for (int k = 0; k < kBlockWords; ++k) {
      if (ReplyWord(block, k) == kErased) continue;
      OpAbort = 1;
      SetMessage("Blank error!");
      Release();
      return;
    }
  }
  op.Done("OK");
  ShowProgress(LastAddress());
  Release();
}

void TMdtOtpFrame::WriteClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  // ConvertToBin gives 1 only for a ".BIN" buffer file. A HEX or OBJ file is converted and loaded
  // here, but it is programmed only on the next click.
  if (!ConvertToBin()) {
    StopUnprogrammed();
    return;
  }
  if (!FileWin) {
    // A buffer window must be open; otherwise a box is shown and the operation is refused.
    platform::ShowBox("必须打开文件才能执行写操作！");
    StopUnprogrammed();
    return;
  }
  const int last = LastAddress();
  if (!CheckBufferRange(0, last + 1)) return;
  SetMessage(Texts.programStart);
  OpenArea(false, false);
  int i = 0;
  // The loop runs while i <= last, so an odd last address gets its final word. The queue is
  // flushed and progress shown every 64 bytes.
  for (; i <= last; i += 2) {
    if (i % kBlockBytes == 0) {
      UsbFlush();
      ShowProgress(i);
    }
    // Byte i is the low byte of the word and byte i + 1 the high byte.
    WriteWord(DataBuffer[i + 1] << 8 | DataBuffer[i]);
  }
  OpAbort = 0;
  // i ends one past the last word's high byte, so for a last address of 0x3FF the bar shows 0x3FF.
  ShowProgress(i - 1);
  Release();
  op.Done("OK");
}

void TMdtOtpFrame::VerifyClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  const int last = LastAddress();
  if (!CheckBufferRange(0, last + 1)) return;
  SetMessage("Verify...");
  OpenArea(false, true);
  OpAbort = 0;
  unsigned char block[kBlockBytes];
  const auto end = [&] {
    Release();
    // VCC is set back to 4400 after the release on both the error path and the success path.
    Ep3->SetVcc(4400);
  };
  for (int a = 0; a < last; a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlock64(block)) return;
    for (int k = 0; k < kBlockWords; ++k) {
      // Only 14 bits of the buffer word count, so buffer bytes 0xFF and 0xFF expect 0x3FFF.
      const int want = (DataBuffer[a + 2 * k + 1] << 8 | DataBuffer[a + 2 * k]) & kErased;
      if (ReplyWord(block, k) == want) continue;
      OpAbort = 1;
      SetMessage("Error!");
      end();
      return;
    }
  }
  ShowProgress(last);
  end();
  op.Done("OK");
}

void TMdtOtpFrame::RdConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Read config...");
  OpenArea(true, true);
  ReadWord();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  unsigned char reply[kBlockBytes];
  if (!ReadBlock(reply, kBlockBytes)) return;
  // The first word of the reply is the configuration word.
  ConfigWord = ReplyWord(reply, 0);
  // The controls now show the word read, and the word stays in ConfigWord.
  ShowConfigWord();
  Release();
  op.Done(QString::asprintf("Config = %04x", ConfigWord));
}

void TMdtOtpFrame::WtConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  // Like Program, Config is refused unless the buffer file is ".BIN".
  if (!ConvertToBin()) {
    StopUnprogrammed();
    return;
  }
  // The word comes from the controls as they stand, not from a word read earlier.
  BuildConfigWord();
  ShowProgress(0);
  SetMessage(Texts.configStart);
  OpenArea(true, false);
  WriteWord(ConfigWord);
  // The controls are redrawn from the word written; a field found in no table shows as no item.
  ShowConfigWord();
  Release();
  op.Done("OK");
}

void TMdtOtpFrame::Button2Click() {
  RunTable table;
  // Ticked steps run in this order: Blank, Program, Verify, Config.
  table.steps = {{CheckBoxBlank, [this] { BlankClick(); }},
                 {CheckBoxWrite, [this] { WriteClick(); }},
                 {CheckBoxVer, [this] { VerifyClick(); }},
                 {CheckBoxConfig, [this] { WtConfigClick(); }}};
  // The chip-swap wait and the repeat belong to the 28-pin rows (GND pin 10).
  const bool swap = AutoRunBy28PinRows && CurrentRow() >= 0 && Row().GndPin == 10;
  // CurrentRow() is checked before Row(), so with no row there is no wait; rows with another GND
  // pin get one pass with no wait.
  table.opener = swap ? PassOpener::WaitBeforeEachPass : PassOpener::None;
  table.repeat = swap;
  table.successText = "Achieved!";
  Run(table);
}

// === the in-system frame =================================================================

TMdtIspFrame::TMdtIspFrame(const QString& oscTitle, const QStringList& oscItems, int oscIndex, QWidget* parent)
    : TMdtFrame(parent) {
  // The size and items of the oscillator group come from the subclass.
  RadioGroup1 = new TRadioGroup(oscTitle, static_cast<int>(oscItems.size()), this);
  for (int i = 0; i < oscItems.size(); ++i) RadioGroup1->SetItem(i, oscItems[i]);
  RadioGroup1->SetItemIndex(oscIndex);
  Grid->addWidget(RadioGroup1, 0, 1);
  GroupBox1->setTitle("Option");
  CheckBox1 = AddOptionBox("PRD");
  CheckBox2 = AddOptionBox("PUT");
  CheckBox3 = AddOptionBox("WDT");
  CheckBox4 = AddOptionBox("PED");
  CheckBox5 = AddOptionBox("Security");
  CheckBoxBlank = AddRunBox("Blank", true);
  CheckBoxWrite = AddRunBox("Programe", true);
  CheckBoxVer = AddRunBox("Verify", true);
  CheckBoxOp = AddRunBox("Option", true);
  Button1 = AddRunButton("Run");
  Read1 = AddButton("Read");
  Blank = AddButton("Blank");
  Write = AddButton("Programe");
  Verify = AddButton("Verify");
  WrOption = AddButton("Option");
  Button2 = AddButton("Read Opt");
  // This frame shows no Cancel button.
  CancelBtn->hide();
  Edit7->setReadOnly(true);

  connect(Read1, &QPushButton::clicked, this, &TMdtIspFrame::ReadRom);
  connect(Blank, &QPushButton::clicked, this, &TMdtIspFrame::BlankClick);
  connect(Write, &QPushButton::clicked, this, &TMdtIspFrame::WriteClick);
  connect(Verify, &QPushButton::clicked, this, &TMdtIspFrame::VerifyClick);
  connect(WrOption, &QPushButton::clicked, this, &TMdtIspFrame::WrOptionClick);
  connect(Button2, &QPushButton::clicked, this, &TMdtIspFrame::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &TMdtIspFrame::Button1Click);
}

bool TMdtIspFrame::DeviceRowFilled(int index) const {
  // Rows() returns a copy on each call. Row 0 is never a device, and a row counts only with a last
  // address above 0.
  const std::vector<MdtIspRow> rows = Rows();
  return index >= 1 && index < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(index)].LastAddress > 0;
}

std::string TMdtIspFrame::DeviceRowName(int row) const {
  const std::vector<MdtIspRow> rows = Rows();
  return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)].Name : "";
}

std::vector<FormatText> TMdtIspFrame::FormatTexts() const {
  return {{"option word", Texts.optionShown, "i"}, {"option read", "Option = %04x", "i"}};
}

// Boxes whose layout caption is "-" are disabled in StartSession, so they never count as on.
bool TMdtIspFrame::On(const QCheckBox* box) { return box->isChecked() && box->isEnabled() && !box->isHidden(); }

// --- the command protocol ---------------------------------------------------------------

void TMdtIspFrame::SendCommandData(int cmd, int data) {
  // The command's five bits, reversed, sit below the data byte: data 0xFF with reversed command r
  // gives 0x1FE0 | r, so port 0 gets 0xE0 | r and port 1 gets 0x1F. The data line high marks a
  // command with data, and the strobe rises once both ports hold it.
  const int v = (data & 0xFF) << 5 | MdtBits::Reverse5(cmd);
  ClearLine(MdtBits::IspStrobeLine);
  SetLine(MdtBits::IspDataLine);
  Ep3->WritePort(0, v & 0xFF);
  Ep3->WritePort(1, v >> 8);
  SetLine(MdtBits::IspStrobeLine);
  UsbPut1(Cmd::Pause50us);
}

void TMdtIspFrame::SendCommand(int cmd) {
  ClearLine(MdtBits::IspStrobeLine);
  ClearLine(MdtBits::IspDataLine);
  // Without data, only port 0 is written and the data line stays low.
  Ep3->WritePort(0, MdtBits::Reverse5(cmd));
  SetLine(MdtBits::IspStrobeLine);
  for (int k = 0; k < ZeroWaitsPerCommand; ++k) UsbPut1(Cmd::Filler);
}

void TMdtIspFrame::SelectArea(int area) {
  // As the handlers use it, area 0 holds the program words and area 1 the option word.
  SendCommandData(MdtBits::Isp::Area, area);
  SendCommand(MdtBits::Isp::AreaDone);
}

void TMdtIspFrame::ReadOneWord() {
  // Each half's answer is queued right after its read command, low half first; NextWord then moves
  // on to the next address.
  SendCommandData(MdtBits::Isp::ReadLow, 0xFF);
  UsbPut1(MdtBits::IspAnswer);
  SendCommandData(MdtBits::Isp::ReadHigh, 0xFF);
  UsbPut1(MdtBits::IspAnswer);
  SendCommand(MdtBits::Isp::NextWord);
}

void TMdtIspFrame::ProgramOneWord(int v) {
  // SendCommandData keeps only the low 8 bits, so the high load gets v >> 7 and the low load v &
  // 0xFF; for 0x1234 these are 0x24 and 0x34. Two 1 ms pulses then program the word.
  SendCommandData(MdtBits::Isp::LoadHigh, v >> 7);
  SendCommandData(MdtBits::Isp::LoadLow, v);
  for (int pulse = 0; pulse < 2; ++pulse) {
    SendCommand(MdtBits::Isp::PulseOn);
    UsbPut1(Cmd::Pause1ms);
    SendCommand(MdtBits::Isp::PulseOff);
  }
  SendCommand(MdtBits::Isp::NextWord);
}

int TMdtIspFrame::EnterProgramMode() {
  // Returns 0 before any pin is switched when the contact check or the current check fails.
  if (!ContactCheck()) return 0;
  if (!Ep3->CheckCurrent()) return 0;
  Ep3->SelectGndPin(row_.GndPin);
  // VCC is taken off and reset held low for 5 ms, then VCC returns and reset is released. The
  // eight-pin entry enables the supplies first and skips the 1 ms wait before VPP.
  Ep3->SelectVccPin(0);
  if (EightPinEntry) Ep3->EnableSupplies(1);
  ClearLine(MdtBits::IspResetLine);
  for (int k = 0; k < 5; ++k) UsbPut1(Cmd::Pause1ms);
  Ep3->SelectVccPin(row_.VccPin);
  SetLine(MdtBits::IspResetLine);
  if (!EightPinEntry) UsbPut1(Cmd::Pause1ms);
  Ep3->SelectVppPin(row_.VppPin);
  for (int k = 0; k < 100; ++k) UsbPut1(Cmd::Pause1ms);
  // The flush sends the 100 ms wait after VPP before the callers queue any command.
  UsbFlush();
  return 1;
}

int TMdtIspFrame::BuildOptionWord() {
  int osc = 15;
  // A hidden oscillator group, or no chosen item, leaves the low nibble at 15.
  if (!RadioGroup1->isHidden()) {
    const int item = RadioGroup1->ItemIndex();
    if (item >= 0 && item < 4) osc = kMdtOscValues[item];
  }
  const int w = osc | OptionBits();
  SetMessage(QString::asprintf(Texts.optionShown, w));
  return w;
}

void TMdtIspFrame::ShowOptionWord(int w) {
  RadioGroup1->SetItemIndex(-1);
  // Clearing first means a nibble found in no table leaves the group with no item.
  RadioGroup1->SetItemIndex(MdtItemOf(kMdtOscValues, 4, w & 0xF));
  ShowOptionBits(w);
}

// --- the window ----------------------------------------------------------------------------

void TMdtIspFrame::StartSession() {
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  if (!AcceptSelectedRow()) return;
  row_ = Rows()[static_cast<std::size_t>(CurrentRow())];
  // The option-box layout of "cfg="; a value outside the table picks row 0.
  const std::vector<MdtBoxLayout> layouts = Layouts();
  const int cfg = DevParam("cfg=");
  const MdtBoxLayout& layout = layouts[cfg >= 0 && cfg < static_cast<int>(layouts.size()) ? cfg : 0];
  RadioGroup1->setVisible(layout.oscillator);
  QCheckBox* boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
  for (int i = 0; i < 5; ++i) {
    boxes[i]->setText(QString::fromUtf8(layout.captions[i]));
    // A caption of "-" disables its box, which then also drops out of On().
    boxes[i]->setEnabled(std::string(layout.captions[i]) != "-");
  }
  OwnBitstream = row_.Bitstream;
  LoadBitstream(OwnBitstream);
  // "len=" counts words.
  const int len = DevParam("len=");
  if (len > 0) {
    // For example, len=1024 checks 2048 bytes and sets the last address to 2047.
    if (const auto refusal = param::CheckSize("len=", 2LL * len, 0)) {
      RefuseStart(*refusal);
      return;
    }
    row_.LastAddress = len * 2 - 1;
  }
  ShowBufferExtent(*this, row_.LastAddress);
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
  // Re-applies the GND pin and the supply levels right after the bitstream load.
  AfterBitstreamReload();
  const Placement place = PlacementOf(CurrentRow());
  // The placement diagram is shown only for rows with a pin count.
  if (place.pins > 0) ShowPlaceDiagram(place.firstRow, place.pins, 0, place.side);
}

void TMdtIspFrame::AfterBitstreamReload() {
  Ep3->SelectGndPin(row_.GndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12000);
}

void TMdtIspFrame::ReadRom() {
  Operation op(*this);
  if (!op) return;
  const int last = LastAddress();
  if (!CheckBufferRange(0, last + 1)) return;
  SetMessage("Read...");
  // Unlike the parallel frame, this frame makes its contact check inside EnterProgramMode.
  if (!EnterProgramMode()) return;
  SelectArea(0);
  for (int a = 0; a < last; a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlock64(DataBuffer + a)) return;
  }
  for (int i = 0; i < last; i += 2) {
    // JoinReplyWord makes one word of the two answer bytes, which go back into the buffer low byte
    // first.
    const int w = JoinReplyWord(DataBuffer[i], DataBuffer[i + 1]);
    DataBuffer[i] = static_cast<unsigned char>(w & 0xFF);
    DataBuffer[i + 1] = static_cast<unsigned char>(w >> 8);
  }
  ShowProgress(last);
  Release();
  op.Done("OK");
  ShowStoredInBuffer(last);
  show();
}

void TMdtIspFrame::BlankClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Blank...");
  if (!EnterProgramMode()) return;
  SelectArea(0);
  unsigned char block[kBlockBytes];
  for (int a = 0; a < LastAddress(); a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlock64(block)) return;
    for (int k = 0; k < kBlockWords; ++k) {
      // Bits above 13 are masked off before the comparison.
      if ((JoinReplyWord(block[2 * k], block[2 * k + 1]) & kErased) == kErased) continue;
      SetMessage(Texts.notBlank);
      OpAbort = 1;
      Release();
      return;
    }
  }
  Release();
  op.Done("OK!");
  OpAbort = 0;
  ShowProgress(LastAddress());
}

void TMdtIspFrame::WriteClick() {
  Operation op(*this);
  if (!op) return;
  if (!FileWin) {
    platform::ShowBox("必须打开文件才能执行写操作！");
    Refuse();
    return;
  }
  // Only a ".MHX" or ".BIN" buffer file is programmed; a HEX or OBJ file is converted and loaded,
  // but this click stops.
  if (!MdtCheckFileFormat(*this)) {
    Refuse();
    return;
  }
  const int last = LastAddress();
  if (!CheckBufferRange(0, last + 1)) return;
  SetMessage("Programming...");
  if (!EnterProgramMode()) return;
  SelectArea(0);
  // The loop stops at i < last and flushes every 32 bytes, that is every 16 words.
  for (int i = 0; i < last; i += 2) {
    if (i % 32 == 0) {
      UsbFlush();
      ShowProgress(i);
    }
    ProgramOneWord(DataBuffer[i + 1] << 8 | DataBuffer[i]);
  }
  UsbFlush();
  ShowProgress(last);
  Release();
  op.Done("OK");
}

void TMdtIspFrame::VerifyClick() {
  Operation op(*this);
  if (!op) return;
  const int last = LastAddress();
  if (!CheckBufferRange(0, last + 1)) return;
  SetMessage("Verify...");
  if (!EnterProgramMode()) return;
  SelectArea(0);
  unsigned char block[kBlockBytes];
  for (int a = 0; a < last; a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlock64(block)) return;
    for (int k = 0; k < kBlockWords; ++k) {
      const int w = JoinReplyWord(block[2 * k], block[2 * k + 1]);
      // The chip keeps 14 bits: the buffer's high byte counts under 0x3F, so
      // a blank word verifies against a buffer's 0xFF, 0xFF.
      if ((w & 0xFF) == DataBuffer[a + 2 * k] && (w >> 8) == (DataBuffer[a + 2 * k + 1] & 0x3F)) continue;
      SetMessage("Verify error!");
      OpAbort = 1;
      Release();
      return;
    }
  }
  Release();
  op.Done("OK!");
  OpAbort = 0;
  ShowProgress(last);
}

void TMdtIspFrame::WrOptionClick() {
  Operation op(*this);
  if (!op) return;
  if (!EnterProgramMode()) return;
  SelectArea(1);
  // The option word is loaded in two halves and programmed by one 10 ms pulse, then read back
  // through ReadOneWord. Release comes before the reply is requested.
  const int o = BuildOptionWord();
  SendCommandData(MdtBits::Isp::LoadHigh, o >> 7);
  SendCommandData(MdtBits::Isp::LoadLow, o);
  SendCommand(MdtBits::Isp::PulseOn);
  UsbPut1(Cmd::Pause10ms);
  SendCommand(MdtBits::Isp::PulseOff);
  SendCommandData(MdtBits::Isp::ReadLow, 0xFF);
  SendCommandData(MdtBits::Isp::ReadHigh, 0xFF);
  SendCommand(MdtBits::Isp::PulseOn);
  UsbPut1(Cmd::Pause1ms);
  SendCommand(MdtBits::Isp::PulseOff);
  ReadOneWord();
  UsbPut1(Cmd::Pause1ms);
  UsbPut1(Cmd::Pause10ms);
  Release();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  unsigned char reply[kBlockBytes];
  if (!ReadBlock(reply, kBlockBytes)) return;
  // The whole answer must equal the built word, option bits included.
  if (JoinReplyWord(reply[0], reply[1]) == o) {
    OpAbort = 0;
    op.Done("Option OK");
  } else {
    OpAbort = 1;
    SetMessage("???");
  }
}

void TMdtIspFrame::Button2Click() {
  Operation op(*this);
  if (!op) return;
  if (!EnterProgramMode()) return;
  SelectArea(1);
  // Three words are read from the option area; only the first is shown.
  for (int k = 0; k < 3; ++k) ReadOneWord();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  unsigned char reply[kBlockBytes];
  if (!ReadBlock(reply, kBlockBytes)) return;
  Release();
  const int w = JoinReplyWord(reply[0], reply[1]);
  ShowOptionWord(w);
  Release();
  op.Done(QString::asprintf("Option = %04x", w));
}

void TMdtIspFrame::Button1Click() {
  RunTable table;
  table.steps = {{CheckBoxBlank, [this] { BlankClick(); }},
                 {CheckBoxWrite, [this] { WriteClick(); }},
                 {CheckBoxVer, [this] { VerifyClick(); }},
                 {CheckBoxOp, [this] { WrOptionClick(); }}};
  // Every pass waits before it starts. Ticked steps run Blank, Program, Verify and then Option.
  table.opener = PassOpener::WaitBeforeEachPass;
  table.successText = Texts.runDone;
  Run(table);
}

// --- the file check both in-system windows share ------------------------------------------

bool CheckShortPathName(const std::string&) {
  // Linux has no short (8.3) names and the converters take any path as one
  // argument: no path is refused.
  return false;
}

int MdtCheckFileFormat(TFamilyWindow& window) {
  const std::string file = BufferFileName();
  const QString ext = mdt::UpperExtension(file);
  // ".MHX" and ".BIN" files are programmed as they are.
  if (ext == ".MHX" || ext == ".BIN") return 1;
  const bool hex = ext == ".HEX";
  if (ext != ".OBJ" && !hex) {
    window.SetMessage(kMdtNotAnImageText);
    return 0;
  }
  // Declining leaves the buffer file and its name as they are.
  if (!Confirmed(hex ? "“*.HEX”Can not be writing!\n\nChange it to .BIN?" : "*.OBJ Can not be writing!\n\nChange it to .BIN?"))
    return 0;
  if (CheckShortPathName(file)) return 0;
  // A HEX file whose first conversion fails never reaches the OBJ step, so a stale ".OBJ" is not
  // converted.
  if ((hex && !mdt::RunHexToObj(file)) || !mdt::RunObjToBin(file)) {
    window.SetMessage("Can not Change file!");
    return 0;
  }
  window.SetMessage(".BIN OK");
  const std::string bin = mdt::WithExtension(file, ".BIN");
  SetBufferFileName(bin);
  mdt::LoadImageAtZero(bin);
  // It returns 0 after a conversion too. The image is loaded and the name switched to ".BIN", so
  // the next Program click takes it.
  return 0;
}
