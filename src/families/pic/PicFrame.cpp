/*
 * Provides the base shared by the 14-bit PIC family windows. It holds helpers that queue ICSP
 * packets over USB, a builder for 28- and 40-pin device rows, and TPicFrame, the window with its
 * controls and the handlers for Blank, Read, Program, Verify, configuration, EEPROM, Erase and
 * Run. Subclasses supply the rows, ProgramWord, Guard, BuildConfigWord and ShowConfigWord, and
 * they steer the shared code through flags such as WaitBeforeStart and ProgramEndsVccOff. Each
 * handler opens an Operation, passes Guard, powers up through EnterProgramMode, queues commands,
 * reads 64-byte replies through ReadWords and then powers down. Code words sit at the start of
 * DataBuffer, two bytes each with the low byte first, and the EEPROM image sits at 0x4200.
 */
#include "families/pic/PicFrame.h"

#include "families/kit/OptionFile.h"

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
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

// The fields run in this order: load configuration, load program, load data, read program, read
// data, increment. Commands outside the form, such as BeginProgramOnly or the erase setups, are
// sent exactly as each caller passes them.
const PicCommandForm PicPlainForm = {Pic14::LoadConfiguration, Pic14::LoadProgram, Pic14::LoadData,
                                     Pic14::ReadProgram,       Pic14::ReadData,    Pic14::Increment};
// Holds the same six commands with FormF0 ORed in. The F0 cycle in Pic14Words and BulkEraseF0 add
// FormF0 to their other commands themselves.
const PicCommandForm PicF0Form = {
    PicBits::FormF0 | Pic14::LoadConfiguration, PicBits::FormF0 | Pic14::LoadProgram,
    PicBits::FormF0 | Pic14::LoadData,          PicBits::FormF0 | Pic14::ReadProgram,
    PicBits::FormF0 | Pic14::ReadData,          PicBits::FormF0 | Pic14::Increment};

namespace {
// Offset of the EEPROM image in DataBuffer, one byte per location.
constexpr int kEeImage = 0x4200;
// Thirty-two two-byte words fill one 64-byte reply, the block that ReadWords reads.
constexpr int kReplyWords = 32;
}  // namespace

// --- packets -------------------------------------------------------------------------

void IcspCommand(int command) { UsbPut2(PicBits::Command, static_cast<unsigned char>(command)); }

// Only queues the read; its word comes back in the next 64-byte reply that ReadWords asks for.
void IcspReadWord(int command) { UsbPut2(PicBits::ReadWord, static_cast<unsigned char>(command)); }

void IcspLoadWord(int command, int word) {
  // The frame's bit 0 is the start bit.
  const int frame = word * 2;
  // Example: word 0x3FFF gives frame 0x7FFE, sent as 0xFE and then 0x7F. Bit 15 of a word does not
  // fit in the two bytes.
  UsbPut4(PicBits::LoadWord, static_cast<unsigned char>(command), static_cast<unsigned char>(frame & 0xFF),
          static_cast<unsigned char>((frame >> 8) & 0xFF));
}

void EnablePicIcsp() { SetRegister(PicBits::IcspRegister, PicBits::IcspOn); }

// Row indexes follow the names, and a pin count of 0 gives a row that carries only its name. With
// eeprom false, every EeLast is 0. Example: row 4 is 28-pin with CodeLast 0x1FFF (4k words) and
// EeLast 0x7F (128 bytes), and ContactMask combines its masks to 0x3FFFFFF80.
std::array<PicDeviceRow, 9> PicDip28And40Rows(const std::array<const char*, 9>& names, bool eeprom) {
  // 28-pin: VPP 7, VCC 26, GND 25; 40-pin: VPP 1, VCC 32, GND 31.
  const auto row = [&](int i, int pins, int codeLast, int eeLast) {
    PicDeviceRow r;
    r.Name = names[static_cast<std::size_t>(i)];
    if (pins == 0) return r;
    r.VppPin = pins == 40 ? 1 : 7;
    r.VccPin = pins == 40 ? 32 : 26;
    r.GndPin = pins == 40 ? 31 : 25;
    r.CodeLast = codeLast;
    r.EeLast = eeprom ? eeLast : 0;
    r.MaskLo = pins == 40 ? 0xFFFFFFFF : 0xFFFFFF80;
    r.MaskHi = pins == 40 ? 0xFF : 0x3;
    return r;
  };
  return {row(0, 0, 0, 0),          row(1, 28, 0xFFF, 0x3F),  row(2, 40, 0xFFF, 0x3F),
          row(3, 28, 0xFFF, 0x3F),  row(4, 28, 0x1FFF, 0x7F), row(5, 40, 0x1FFF, 0x7F),
          row(6, 0, 0, 0),          row(7, 28, 0x3FFF, 0xFF), row(8, 40, 0x3FFF, 0xFF)};
}

// --- window -------------------------------------------------------------------------------

TPicFrame::TPicFrame(QWidget* parent) : TFamilyWindow(parent) {
  AddressFormat = "%04x";
  // Holds the user ID as hex. BoxesToConfigWord parses it, and OptionsToFile stores its first four
  // characters.
  Edit1 = new QLineEdit("ffff", this);
  Label1 = new QLabel("ID", this);
  Package = new QLabel(this);
  GroupBox1 = new QGroupBox("Config", this);
  ConfigColumn = new QVBoxLayout(GroupBox1);
  GroupBox2 = new QGroupBox("Run Item", this);
  RunColumn = new QVBoxLayout(GroupBox2);
  Button1 = new QPushButton("Run", GroupBox2);

  auto* buttons = new QWidget(this);
  ButtonColumn = new QVBoxLayout(buttons);
  ButtonColumn->setContentsMargins(0, 0, 0, 0);
  ReadToFile = AddButton("Read");
  Blank = AddButton("Blank");
  Write = AddButton("Program");
  Verify = AddButton("Verify");
  RdConfig = AddButton("Read CFG");
  WtConfig = AddButton("Config");
  auto* options = new QWidget(this);
  OptionColumn = new QVBoxLayout(options);
  OptionColumn->setContentsMargins(0, 0, 0, 0);
  OptionColumn->addWidget(Package);

  // The options stand beside the configuration, not below it: with the
  // longest configuration and run columns the window still fits a 1366x768
  // screen.
  auto* grid = new QGridLayout(this);
  grid->addWidget(buttons, 0, 0, 3, 1);
  grid->addWidget(GroupBox1, 0, 1, 3, 1);
  grid->addWidget(options, 0, 2, 3, 1, Qt::AlignTop);
  grid->addWidget(GroupBox2, 0, 3, 3, 1);
  auto* fields = new QHBoxLayout;
  fields->addWidget(Label1);
  fields->addWidget(Edit1);
  fields->addWidget(Edit6);
  fields->addWidget(Edit7);
  grid->addLayout(fields, 3, 0, 1, 4);
  grid->addWidget(Msg, 4, 0, 1, 4);
  grid->addWidget(RdBar, 5, 0, 1, 3);
  grid->addWidget(CancelBtn, 5, 3);
  // The window takes its layout's size and cannot be resized.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(ReadToFile, &QPushButton::clicked, this, [this] { ReadToFileClick(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(RdConfig, &QPushButton::clicked, this, [this] { RdConfigClick(); });
  connect(WtConfig, &QPushButton::clicked, this, [this] { WtConfigClick(); });
  connect(Button1, &QPushButton::clicked, this, &TPicFrame::Button1Click);
  connect(GroupBox1, &QGroupBox::clicked, this, &TPicFrame::GB1Click);
}

// Buttons stack in call order, so the ones that subclasses add appear after Config.
QPushButton* TPicFrame::AddButton(const QString& text) {
  auto* b = new QPushButton(text, this);
  ButtonColumn->addWidget(b);
  return b;
}

QCheckBox* TPicFrame::AddConfigBox(const QString& text, bool checked) {
  auto* box = new QCheckBox(text, GroupBox1);
  box->setChecked(checked);
  ConfigColumn->addWidget(box);
  // Raised by the program's own changes too, as the controls' click handler was.
  connect(box, &QCheckBox::toggled, this, &TPicFrame::Radio1Click);
  return box;
}

TRadioGroup* TPicFrame::AddRadioGroup(const QString& title, const QStringList& items, int index) {
  auto* group = new TRadioGroup(title, static_cast<int>(items.size()), this);
  for (int i = 0; i < items.size(); ++i) group->SetItem(i, items[i]);
  group->SetItemIndex(index);
  OptionColumn->addWidget(group);
  return group;
}

QCheckBox* TPicFrame::AddRunBox(const QString& text) {
  auto* box = new QCheckBox(text, GroupBox2);
  box->setChecked(true);
  RunColumn->addWidget(box);
  RunColumn->addWidget(Button1);  // Run stays below the boxes
  return box;
}

void TPicFrame::AddEraseButton() {
  Erase = AddButton("Erase");
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
}

void TPicFrame::AddDataButtons(const QString& readText, const QString& writeText) {
  RdData = AddButton(readText);
  WrData = AddButton(writeText);
  connect(RdData, &QPushButton::clicked, this, [this] { RdDataClick(); });
  connect(WrData, &QPushButton::clicked, this, [this] { WrDataClick(); });
}

void TPicFrame::AddFlashConfigBoxes() {
  CheckBox1 = AddConfigBox("Sec", false);
  CheckBox2 = AddConfigBox("WTD", true);
  CheckBox3 = AddConfigBox("PWRT3", false);
  CheckBox4 = AddConfigBox("BODEN", true);
  CheckBox5 = AddConfigBox("LVP", true);
  CheckBox6 = AddConfigBox("CPD", false);
}

// Starts at index 3, the last item, which EraseByMode treats as erase everything and then data.
void TPicFrame::AddEraseModes(const QString& title, const char* lastItem) {
  RadioGroup2 = AddRadioGroup(title, {"Code", "Data", "Code+Data", lastItem}, 3);
}

void TPicFrame::AddOscGroup(const QString& title, const QStringList& items) {
  // Starts on index 1, which is XT in the families' lists. Every change of choice goes to
  // Radio1Click, like the config boxes.
  RadioGroup1 = AddRadioGroup(title, items, 1);
  connect(RadioGroup1, &TRadioGroup::Click, this, &TPicFrame::Radio1Click);
}

void TPicFrame::AddRunBoxes(const char* erase, const char* blank, const char* program, const char* verify,
                            const char* writeData, const char* config) {
  // A null text adds no box and leaves the pointer null, and Button1Click skips such steps.
  const auto box = [this](const char* text) { return text ? AddRunBox(QString::fromUtf8(text)) : nullptr; };
  CheckBoxErase = box(erase);
  CheckBoxBlank = box(blank);
  CheckBoxWrite = box(program);
  CheckBoxVer = box(verify);
  CheckBoxrWrData = box(writeData);
  CheckBoxConfig = box(config);
}

bool TPicFrame::AcceptStart() {
  // Because of the short-circuit, the selected row is not checked when no programmer answers.
  InitDeviceTable();
  return ProgrammerConnected() && AcceptSelectedRow();
}

void TPicFrame::ShowBufferExtent(int lastAddress) {
  if (!FileWin) return;
  FileWin->SetLastAddress(lastAddress);
  FileWin->ShowBuffer();
}

void TPicFrame::ShowDeviceName() { Edit7->setText(QString::fromStdString(SelectedDeviceName)); }

void TPicFrame::AddVerifyVolt(const QStringList& items, const QString& text) {
  VeriyVolt = new QComboBox(this);
  VeriyVolt->setEditable(true);
  VeriyVolt->addItems(items);
  VeriyVolt->setEditText(text);
  OptionColumn->addWidget(VeriyVolt);
}

void TPicFrame::AddDeviceIdField() {
  Label2 = new QLabel("MFG", this);
  Edit2 = new QLineEdit(this);
  Edit2->setReadOnly(true);
  OptionColumn->addWidget(Label2);
  OptionColumn->addWidget(Edit2);
}

std::uint64_t TPicFrame::ContactMask() const {
  // A nonzero FixedContactMask takes priority. Otherwise MaskHi supplies pins 33 to 40: a 28-pin
  // row gives 0x3FFFFFF80.
  if (FixedContactMask) return FixedContactMask;
  return (std::uint64_t{Row().MaskHi} << 32) | Row().MaskLo;
}

// --- options -----------------------------------------------------------------------------

namespace {
// Five fields: three boxes, the oscillator choice and a text of four characters.
const optfile::CharacterForm kConForm({{optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Choice},
                                       {optfile::CharacterField::Text, 4}});
}  // namespace

void TPicFrame::OptionsFromFile(const std::string& bytes) {
  const auto values = kConForm.Decode(bytes);
  QCheckBox* boxes[3] = {CheckBox1, CheckBox2, CheckBox3};
  // Missing values and boxes that do not exist are skipped.
  for (std::size_t i = 0; i < values.size() && i < 3; ++i)
    if (values[i] && boxes[i]) boxes[i]->setChecked(*values[i] != 0);
  // An index the group does not have leaves the choice as it was.
  if (values.size() > 3 && values[3] && *values[3] >= 0 && *values[3] < RadioGroup1->ItemCount())
    RadioGroup1->SetItemIndex(*values[3]);
}

std::string TPicFrame::OptionsToFile() const {
  const int osc = RadioGroup1->ItemIndex() < 0 ? 0 : RadioGroup1->ItemIndex();
  // The fifth value is always 0, and when no oscillator is chosen it is saved as 0.
  return kConForm.Encode({CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked(), osc, 0},
                         {Edit1->text().left(4).toStdString()});
}

void TPicFrame::AfterBitstreamReload() {
  Ep3->SetVcc(5000);
  Ep3->SetVpp(VppLevel);
}

// --- configuration controls ------------------------------------------------------------------

void TPicFrame::Radio1Click() {
  // Ignored while ConfigWordToBoxes is setting the controls, so that ConfigWord and UserId are not
  // rebuilt from boxes that are being filled from a word just read. Also ignored while Read CFG is
  // disabled.
  if (!showingWord_ && RdConfig->isEnabled()) BoxesToConfigWord();
}

void TPicFrame::GB1Click() { Radio1Click(); }

// Each call rebuilds ConfigWord and, if Edit1 parses, UserId. "%04x" takes at most four hex
// digits, so "12345" gives 0x1234. Text with no leading hex digit sets OpAbort and returns false,
// which stops WtConfigClick before power-up.
bool TPicFrame::BoxesToConfigWord() {
  ConfigWord = BuildConfigWord();
  ConfigWordBuilt();
  SetMessage(ConfigWordText());
  unsigned id = 0;
  if (std::sscanf(Edit1->text().toLatin1().constData(), "%04x", &id) != 1) {
    SetMessage(BadHexText);
    OpAbort = 1;
    return false;
  }
  UserId = static_cast<int>(id);
  return true;
}

QString TPicFrame::ConfigWordText() const {
  // ConfigShownFormat is a printf format that takes the word.
  return QString::asprintf(ConfigShownFormat.toLatin1().constData(), ConfigWord);
}

void TPicFrame::PutConfigBits(int& word, const QCheckBox* box, int bits, bool setWhenChecked) {
  // Example with bits 0x0008 and setWhenChecked false: an unchecked box sets the bits and a
  // checked box clears them. A null or disabled box leaves the word unchanged.
  if (!box || !box->isEnabled()) return;
  if (box->isChecked() == setWhenChecked)
    word |= bits;
  else
    word &= ~bits;
}

void TPicFrame::ConfigWordToBoxes() {
  // The flag is held across the whole update, so Radio1Click ignores the toggles that the update
  // causes.
  showingWord_ = true;
  ShowConfigWord(ConfigWord);
  Edit1->setText(QString::asprintf("%04x", UserId & 0xFFFF));
  showingWord_ = false;
}

void TPicFrame::ShowDefaultUserId() {
  // The low 16 bits of the buffer window's Sum become the default user ID.
  if (FileWin) Edit1->setText(QString::asprintf("%04x", FileWin->Sum & 0xFFFF));
}

void TPicFrame::ChoosePackage(const char* const labels[3], const char* const bitstreams[3]) {
  const int vcc = Row().VccPin;
  // VCC pin 32 gives index 0, pin 26 index 1 and pin 25 index 2. Any other pin leaves the label
  // and the bitstream untouched, and null labels leave only the label untouched.
  const int i = vcc == 32 ? 0 : vcc == 26 ? 1 : vcc == 25 ? 2 : -1;
  if (i < 0) return;
  if (labels) Package->setText(QString::fromUtf8(labels[i]));
  LoadOwnBitstream(bitstreams[i]);
}

void TPicFrame::LoadOwnBitstream(const char* name) {
  OwnBitstream = name;
  LoadBitstream(OwnBitstream);
}

bool TPicFrame::NeedsBufferWindow(const QString& text) {
  // A true result means the caller must stop: there is no buffer window, and the text has been
  // shown in a box.
  if (FileWin) return false;
  platform::ShowBox(text.toStdString());
  return true;
}

void TPicFrame::SerialLinesOn() {
  if (SendsIcsp) EnablePicIcsp();
}

// --- skeleton --------------------------------------------------------------------------------

bool TPicFrame::Guard(PicOp) { return CheckSignature(true) != 0; }

void TPicFrame::EnterProgramMode() {
  // Each entry into program mode clears OpAbort, including the ones made by CheckSignature and the
  // bulk erase.
  OpAbort = 0;
  if (EntrySelectsGnd) Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVccPin(Row().VccPin);
  if (WaitBeforeStart) Ep3->Pause10ms();
  UsbPut1(PicBits::Start);
  UsbFlush();
}

bool TPicFrame::PowerUp(bool supplyCheck) {
  EnterProgramMode();
  if (PowerUpSelectsVpp) {
    Ep3->SelectVppPin(Row().VppPin);
    SerialLinesOn();
  }
  // Without a supply check this always returns true.
  return !supplyCheck || Ep3->CheckCurrent() != 0;
}

void TPicFrame::PowerDown() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

// Queues n reads, each followed by an increment, then asks for one 64-byte reply and copies its
// first 2n bytes. n must be at most 32 to fit in the reply. The chip address ends n words further
// on.
bool TPicFrame::ReadWords(int n, int readCommand, unsigned char* dest) {
  for (int k = 0; k < n; ++k) {
    IcspReadWord(readCommand);
    IcspCommand(Form.Increment);
  }
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  unsigned char reply[64];
  if (!ReadBlock(reply, 64)) return false;
  std::memcpy(dest, reply, static_cast<std::size_t>(2 * n));
  return true;
}

void TPicFrame::MaskImage() {
  // Clears the top two bits of each word's high byte so that every word is 14-bit: 0xFFFF becomes
  // 0x3FFF. The loop stops at CodeLast or at the buffer size.
  for (int i = 1; i <= CodeLast() && i < DataBufferSize; i += 2) DataBuffer[i] &= 0x3F;
}

// Takes the configuration area from a reply of eight words.
static void TakeConfigArea(const unsigned char* b, int& userId, int* configWord) {
  // The user ID comes from the low nibbles of words 0 to 3: low bytes 0x01, 0x02, 0x03 and 0x04
  // give 0x1234. Word 6 holds the ID bytes, and word 7 holds the 14-bit configuration word.
  userId = (b[0] & 0xF) << 12 | (b[2] & 0xF) << 8 | (b[4] & 0xF) << 4 | (b[6] & 0xF);
  ReadIdBytes[0] = b[13] & 0x3F;
  ReadIdBytes[1] = b[12] & 0xE0;
  if (configWord) *configWord = (b[15] & 0x3F) * 256 + b[14];
}

bool TPicFrame::ReadConfigArea(int loadWord, bool supplyCheck) {
  if (!PowerUp(supplyCheck)) return false;
  IcspLoadWord(Form.LoadConfiguration, loadWord);
  unsigned char* b = ConfigArea;
  // Words beyond those read stay 0xFF.
  std::fill(std::begin(ConfigArea), std::end(ConfigArea), 0xFF);
  // Reads between 8 and 16 words, whatever ConfigAreaWords says.
  if (!ReadWords(std::clamp(ConfigAreaWords, 8, 16), Form.ReadProgram, b)) return false;
  PowerDown();
  TakeConfigArea(b, UserId, &ConfigWord);
  // Shows the ID word from word 6, masked with DeviceIdMask.
  if (Edit2) Edit2->setText(QString::asprintf("%04x", (b[13] * 256 + b[12]) & DeviceIdMask));
  return true;
}

int TPicFrame::CheckSignature(bool withContact) {
  // Returns 1 to go on and 0 to stop.
  if (withContact && !ContactCheck()) return 0;
  EnterProgramMode();
  Ep3->SelectVppPin(Row().VppPin);
  SerialLinesOn();
  if (!Ep3->CheckCurrent()) return 0;
  // Loading the configuration address and then issuing eight read-and-increment pairs covers words
  // 0 to 7.
  IcspLoadWord(Form.LoadConfiguration, 0x00FF);
  for (int k = 0; k < 8; ++k) {
    IcspReadWord(Form.ReadProgram);
    IcspCommand(Form.Increment);
  }
  // The pin changes send the queued reads while the chip is still powered.
  PowerDown();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  unsigned char b[64];
  if (!ReadBlock(b, 64)) return 0;
  TakeConfigArea(b, UserId, nullptr);
  // An expected first ID byte of 0 or 1 accepts any chip. Otherwise a mismatch asks the user, and
  // answering No sets OpAbort and refuses.
  if (ExpectedIdBytes[0] <= 1) return 1;
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return 1;
  const int answer = platform::Dialogs().MessageDlg(Texts.idQuestion.toStdString(), platform::DlgType::Confirmation,
                                                    platform::mbYes | platform::mbNo);
  if (answer == platform::mrYes) return 1;
  OpAbort = 1;
  Refuse();
  return 0;
}

void TPicFrame::WriteConfigArea() {
  // Writes eight words from the configuration address: four user ID words, three of 0x3FFF, and
  // the configuration word eighth, which TakeConfigArea reads as word 7. Each ProgramWord ends
  // with an increment, so the caller must load the configuration address first.
  ProgramWord((UserId >> 12) & 0xFF);
  ProgramWord((UserId >> 8) & 0xFF);
  ProgramWord((UserId >> 4) & 0xFF);
  ProgramWord(UserId & 0xFF);
  ProgramWord(0x3FFF);
  ProgramWord(0x3FFF);
  ProgramWord(0x3FFF);
  ProgramWord(ConfigWord);
}

bool TPicFrame::ReadEeprom(unsigned char* dest) {
  // Reads EeLast + 1 locations at 32 words per reply and keeps each word's low byte: EeLast 0x7F
  // takes four replies.
  const int count = Row().EeLast + 1;
  unsigned char words[2 * kReplyWords];
  for (int k = 0; k < count; k += kReplyWords) {
    if (!ReadWords(kReplyWords, Form.ReadData, words)) return false;
    for (int j = 0; j < kReplyWords && k + j < count; ++j) dest[k + j] = words[2 * j];
  }
  return true;
}

int TPicFrame::VerifyVcc() const {
  // Only exact matches count; any other text, edited or not, verifies at 5 V.
  if (!VeriyVolt) return 5000;
  const QString text = VeriyVolt->currentText();
  if (text == "Verify3.3V" || text == QString::fromUtf8("校对电压3.3V")) return 3300;
  if (text == "Verify2.5V" || text == QString::fromUtf8("校对电压2.5V")) return 2500;
  return 5000;
}

// --- handlers ----------------------------------------------------------------------------------

void TPicFrame::BlankClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Blank)) return;
  SetMessage(Texts.blankStart);
  if (!PowerUp(BlankSupplyCheck)) return;
  IcspLoadWord(Form.LoadConfiguration, 0x00FF);
  unsigned char b[16];
  if (!ReadWords(8, Form.ReadProgram, b)) return;
  PowerDown();
  // Every bit of BlankConfigMask in the configuration word (word 7) must read 1.
  if (((b[15] * 256 + b[14]) & BlankConfigMask) != BlankConfigMask) {
    SetMessage(Texts.configNotBlank);
    OpAbort = 1;
    return;
  }
  // A second power-up re-enters program mode before the code reads, which leaves the configuration
  // area that the first read moved to.
  if (!PowerUp(BlankSupplyCheck && BlankRecheckSupply)) return;
  OpAbort = 0;
  UsbFlush();
  const int step = 2 * WordsPerRead;
  // With ChecksSkipLastWord and CodeLast 0xFFF, the word at 0xFFE is left out (a + k < 0xFFE);
  // otherwise it is checked.
  const int checkEnd = ChecksSkipLastWord ? CodeLast() - 1 : CodeLast();
  for (int a = 0; a < CodeLast(); a += step) {
    ShowProgress(a);
    if (!ReadWords(WordsPerRead, Form.ReadProgram, UsbReply)) return;
    for (int k = 0; k < step && a + k < checkEnd; k += 2) {
      // A blank word reads 0x3FFF: low byte 0xFF and the low six bits of the high byte set.
      if (UsbReply[k] == 0xFF && (UsbReply[k + 1] & 0x3F) == 0x3F) continue;
      SetMessage(Texts.codeNotBlank);
      ShowProgress(a);
      OpAbort = 1;
      PowerDown();
      return;
    }
  }
  SetMessage(Texts.blankDone);
  PowerDown();
}

void TPicFrame::ReadToFileClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Read)) return;
  if (!CheckBufferRange(0, CodeLast() + 1)) return;
  SetMessage(Texts.readStart);
  if (!PowerUp(ReadSupplyCheck)) return;
  UsbFlush();
  const int step = 2 * WordsPerRead;
  for (int a = 0; a < CodeLast(); a += step) {
    ShowProgress(a);
    unsigned char words[2 * kReplyWords];
    if (!ReadWords(WordsPerRead, Form.ReadProgram, words)) return;
    // The min keeps the copy within CodeLast + 1 bytes on the last reply.
    std::memcpy(DataBuffer + a, words, static_cast<std::size_t>(std::min(step, CodeLast() + 1 - a)));
  }
  MaskImage();
  ShowProgress(CodeLast());
  PowerDown();
  SetMessage(Texts.readDone);
  // When the window asks for it, an EEPROM view (0x4000 and up) gives way to the code just read.
  if (FileWin && ReadMovesViewFromEeprom && FileWin->ViewStart >= 0x4000) FileWin->SetViewStart(0);
  ShowStoredInBuffer(CodeLast());
  show();
  raise();
}

void TPicFrame::WriteClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Program)) return;
  if (ProgramChecksBufferWindow && NeedsBufferWindow(Texts.noBufferProgram)) return;
  if (!CheckBufferRange(0, CodeLast() + 1)) return;
  // Programming works on the masked 14-bit words, and the buffer view shows them.
  MaskImage();
  if (FileWin) FileWin->ShowBuffer();
  SetMessage(Texts.programStart);
  if (ProgramVppOffFirst) Ep3->SelectVppPin(0);
  if (!PowerUp(ProgramSupplyCheck)) return;
  // With ProgramSkipsLastWord and CodeLast 0xFFF the loop ends at i = 0xFFC and leaves the word at
  // 0xFFE; otherwise it reaches 0xFFE.
  const int programEnd = ProgramSkipsLastWord ? CodeLast() - 2 : CodeLast();
  for (int i = 0; i <= programEnd; i += 2) {
    ProgramWord(DataBuffer[i + 1] * 256 + DataBuffer[i]);
    // Shows progress and flushes whenever i & ProgramFlushMask is 0: a mask of 0xFF means every
    // 128 words.
    if ((i & ProgramFlushMask) == 0) {
      ShowProgress(i);
      UsbFlush();
    }
  }
  ShowProgress(CodeLast());
  Ep3->SelectVppPin(0);
  if (ProgramEndsVccOff)
    Ep3->SelectVccPin(0);
  else
    op.KeepVccOn();
  SetMessage(Texts.programDone);
}

void TPicFrame::VerifyClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Verify)) return;
  if (!CheckBufferRange(0, CodeLast() + 1)) return;
  SetMessage(Texts.verifyStart);
  EnterProgramMode();
  // The combo's voltage applies only when the window sets VerifyAtChosenVolt. Once VCC has been
  // changed, each exit after that point sets it back to 5 V.
  const bool chosenVolt = VeriyVolt && VerifyAtChosenVolt;
  const bool restoreVcc = chosenVolt || VerifyRestoresVcc;
  if (chosenVolt) Ep3->SetVcc(VerifyVcc());
  if (PowerUpSelectsVpp) {
    Ep3->SelectVppPin(Row().VppPin);
    SerialLinesOn();
  }
  if (VerifySupplyCheck && !Ep3->CheckCurrent()) {
    // The next operation powers the chip at the working level again.
    if (restoreVcc) Ep3->SetVcc(5000);
    return;
  }
  OpAbort = 0;
  UsbFlush();
  const int step = 2 * WordsPerRead;
  const int checkEnd = ChecksSkipLastWord ? CodeLast() - 1 : CodeLast();
  const auto finish = [this, restoreVcc] {
    PowerDown();
    if (restoreVcc) Ep3->SetVcc(5000);
  };
  for (int a = 0; a < CodeLast(); a += step) {
    ShowProgress(a);
    if (!ReadWords(WordsPerRead, Form.ReadProgram, UsbReply)) {
      if (restoreVcc) Ep3->SetVcc(5000);
      return;
    }
    for (int k = 0; k < step && a + k < checkEnd; k += 2) {
      // Both sides are compared as 14-bit words, so the top two bits of each high byte are
      // ignored.
      if (UsbReply[k] == DataBuffer[a + k] && (UsbReply[k + 1] & 0x3F) == (DataBuffer[a + k + 1] & 0x3F)) continue;
      SetMessage(Texts.verifyError);
      ShowProgress(a + k);
      OpAbort = 1;
      finish();
      return;
    }
  }
  SetMessage(Texts.verifyDone);
  ShowProgress(CodeLast());
  finish();
}

void TPicFrame::RdConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadCfg)) return;
  // Reads with the supply check, using ConfigLoadWord as the load data.
  if (!ReadConfigArea(ConfigLoadWord, true)) return;
  ConfigWordToBoxes();
  SetMessage(QString::asprintf("Config = %04x", ConfigWord));
}

void TPicFrame::WtConfigClick() {
  Operation op(*this);
  if (!op) return;
  // ConfigTextBeforeGuard puts the start text before or after Guard, and an empty text is never
  // shown.
  if (ConfigTextBeforeGuard && !Texts.configStart.isEmpty()) SetMessage(Texts.configStart);
  if (!Guard(PicOp::Config)) return;
  if (!ConfigTextBeforeGuard && !Texts.configStart.isEmpty()) SetMessage(Texts.configStart);
  if (!BoxesToConfigWord()) return;
  if (!PowerUp(true)) return;
  // Moves to the configuration address, where WriteConfigArea writes its eight words.
  IcspLoadWord(Form.LoadConfiguration, 0x3FFF);
  WriteConfigArea();
  PowerDown();
  if (!Texts.configDone.isEmpty()) SetMessage(Texts.configDone);
}

void TPicFrame::RdDataClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadData)) return;
  SetMessage(Texts.eeReadStart);
  if (!PowerUp(true)) return;
  UsbFlush();
  // The EEPROM image takes EeLast + 1 bytes from 0x4200.
  if (!CheckBufferRange(kEeImage, Row().EeLast + 1)) return;
  if (!ReadEeprom(DataBuffer + kEeImage)) return;
  UsbFlush();
  PowerDown();
  SetMessage(Texts.eeReadDone);
  if (FileWin) FileWin->SetViewStart(kEeImage);
  ShowStoredInBuffer(kEeImage + Row().EeLast);
  show();
  raise();
}

void TPicFrame::WrDataClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::WriteData)) return;
  if (EeWriteChecksBufferWindow && NeedsBufferWindow(Texts.noBufferData)) return;
  if (!CheckBufferRange(kEeImage, Row().EeLast + 1)) return;
  SetMessage(Texts.eeWriteStart);
  Ep3->SelectVppPin(0);
  if (!PowerUp(true)) return;
  OpAbort = 0;
  for (int k = 0; k <= Row().EeLast; ++k) EeWriteLocation(DataBuffer[kEeImage + k]);
  UsbFlush();
  PowerDown();
  // A fresh entry into program mode starts the read-back, which is compared byte for byte with the
  // image. Any difference sets OpAbort and shows the error text.
  EnterProgramMode();
  Ep3->SelectVppPin(Row().VppPin);
  SerialLinesOn();
  std::vector<unsigned char> chip(static_cast<std::size_t>(Row().EeLast + 1));
  if (!ReadEeprom(chip.data())) return;
  const bool same = std::memcmp(chip.data(), DataBuffer + kEeImage, chip.size()) == 0;
  if (!same) OpAbort = 1;
  SetMessage(same ? Texts.eeWriteDone : Texts.eeWriteError);
  PowerDown();
}

void TPicFrame::EeWriteLocation(int value) {
  // Sends load, the program-only begin, a 10 ms pause and increment, then flushes so that each
  // location goes out before the next is queued.
  IcspLoadWord(Form.LoadData, value);
  IcspCommand(Pic14::BeginProgramOnly);
  Ep3->Pause10ms();
  IcspCommand(Form.Increment);
  UsbFlush();
}

void TPicFrame::OpenBuffer() {
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
}

// With toConfigWord, the address goes from the configuration start past seven words to the eighth,
// the configuration word. Otherwise loadCommand loads 0xFFFF at the current address. The setup
// pair is sent both before the begin and after its 10 ms pause.
bool TPicFrame::EraseBySetupPair(int loadCommand, bool toConfigWord, bool supplyCheck) {
  if (!PowerUp(supplyCheck)) return false;
  if (toConfigWord) {
    IcspLoadWord(Form.LoadConfiguration, 0xFFFF);
    for (int k = 0; k < 7; ++k) IcspCommand(Form.Increment);
  } else {
    IcspLoadWord(loadCommand, 0xFFFF);
  }
  IcspCommand(Pic14::EraseSetup1);
  IcspCommand(Pic14::EraseSetup2);
  IcspCommand(Pic14::BeginEraseProgram);
  Ep3->Pause10ms();
  IcspCommand(Pic14::EraseSetup1);
  IcspCommand(Pic14::EraseSetup2);
  return true;
}

// Unlike PowerUp, this always selects both VCC and VPP and always checks the supply.
bool TPicFrame::BulkErasePowerUp() {
  EnterProgramMode();
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
  SerialLinesOn();
  return Ep3->CheckCurrent() != 0;
}

bool TPicFrame::BulkEraseF0() {
  if (!BulkErasePowerUp()) return false;
  IcspCommand(PicBits::FormF0 | Pic14::BulkEraseProgram);
  IcspLoadWord(PicBits::FormF0 | Pic14::LoadProgram, 0xFFFF);
  IcspCommand(PicBits::FormF0 | Pic14::BeginEraseProgram);
  // Three 100 ms pauses give the bulk erase 300 ms.
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  PowerDown();
  SetMessage(Texts.eraseDone);
  return true;
}

bool TPicFrame::EraseProgram() {
  // The result is dropped, but PowerUp without a supply check succeeds anyway.
  EraseBySetupPair(Form.LoadProgram, false, false);
  PowerDown();
  return true;
}

bool TPicFrame::EraseData() {
  if (!EraseBySetupPair(Form.LoadData, false, EraseSupplyChecks)) return false;
  // Only VPP is dropped, so VCC stays on for a following step or for EraseByMode's end.
  Ep3->SelectVppPin(0);
  return true;
}

bool TPicFrame::EraseAll() {
  if (!EraseBySetupPair(Form.LoadConfiguration, true, EraseSupplyChecks)) return false;
  PowerDown();
  return true;
}

void TPicFrame::EraseByMode() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  EnterProgramMode();
  Ep3->SelectVppPin(Row().VppPin);
  SerialLinesOn();
  SetMessage(Texts.eraseStart);
  bool good = true;
  // 0 erases code, 1 data, 2 code then data, and 3 everything from the configuration word and then
  // data. When there is no erase-mode group, the mode counts as 3. A failed first step skips the
  // second.
  switch (RadioGroup2 ? RadioGroup2->ItemIndex() : 3) {
    case 0: good = EraseProgram(); break;
    case 1: good = EraseData(); break;
    case 2: good = EraseProgram() && EraseData(); break;
    case 3: good = EraseAll() && EraseData(); break;
    default: break;
  }
  // A supply fault leaves its message and OpAbort; it is no erased chip.
  if (!good) {
    OpAbort = 1;
    return;
  }
  if (EraseEndsVccOff)
    Ep3->SelectVccPin(0);
  else
    op.KeepVccOn();
  SetMessage(Texts.eraseDone);
}

void TPicFrame::Button1Click() {
  RunTable table;
  const auto add = [&table](QCheckBox* box, std::function<void()> run) {
    if (box) table.steps.push_back({box, std::move(run)});
  };
  add(CheckBoxErase, [this] { EraseClick(); });
  // Erase was just added, so back() is its step, and EraseStepStops false clears its stopAfter.
  if (CheckBoxErase && !EraseStepStops) table.steps.back().stopAfter = false;
  add(CheckBoxBlank, [this] { BlankClick(); });
  add(CheckBoxWrite, [this] { WriteClick(); });
  add(CheckBoxVer, [this] { VerifyClick(); });
  add(CheckBoxrWrData, [this] { WrDataClick(); });
  add(CheckBoxConfig, [this] { WtConfigClick(); });
  // The pass prelude opens the first step that runs (the boxes hold still
  // while Run holds the input off).
  for (RunStep& step : table.steps) {
    // Only the first checked and enabled step is wrapped, so PassPrelude runs once per pass, and a
    // failed prelude sets OpAbort and refuses. With no step checked, nothing is wrapped.
    if (!step.box->isChecked() || !step.box->isEnabled()) continue;
    step.run = [this, run = step.run] {
      if (!PassPrelude()) {
        OpAbort = 1;
        Refuse();
        return;
      }
      run();
    };
    break;
  }
  // Windows with AutoRunLoop repeat their passes through RunOpener, and the others run once with
  // no opener.
  table.opener = AutoRunLoop ? RunOpener() : PassOpener::None;
  table.repeat = AutoRunLoop;
  table.beforeRun = [this] { return RunPrelude(); };
  table.successText = Texts.runDone;
  Run(table);
}
