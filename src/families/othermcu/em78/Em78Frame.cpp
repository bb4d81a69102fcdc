/*
 * Provides the base for EM78 windows: a serial word protocol on numbered register lines, the
 * buffer-window operations, the configuration word and the Run table. Two kinds of window build on
 * it: serial windows, whose options are radio groups and boxes, and grid windows, whose option
 * bits are a two-column table. A chip operation opens either the program area or the configuration
 * area and moves words in 32-word blocks. Each word arrives as two reply bytes that are swapped
 * into buffer order, and finished paths end with Release. ConfigWord is built from the controls
 * and shown back while Read CFG is disabled. It is also stored to and loaded from the .EMC option
 * file.
 */
#include "families/othermcu/em78/Em78Frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BufferExtent.h"
#include "families/kit/OptionFile.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/Place.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/Em78Bits.h"

namespace {
constexpr int kBlockWords = 32;
constexpr int kBlockBytes = 2 * kBlockWords;
constexpr int kFlushMask = 0xFF;  // a flush every 128 words (256 buffer bytes)
// An unprogrammed word reads as 13 ones; after the byte swap the buffer sees 0xFF, 0x1F.
constexpr int kErased = 0x1FFF;

void SetLine(int n) { SetReg1DFlag(n); }
void ClearLine(int n) { SetReg1D(n); }
}  // namespace

// --- the ".EMC" file ---------------------------------------------------------------

std::string EncodeEmc(int configWord) { return optfile::EncodeWords({static_cast<unsigned>(configWord) & 0xFFFF}); }

// current supplies the value for anything the file lacks; only the first decoded word is returned.
int DecodeEmc(const std::string& bytes, int current) {
  return static_cast<int>(optfile::DecodeWords(bytes, {static_cast<unsigned>(current) & 0xFFFF})[0]);
}

// --- window ------------------------------------------------------------------------------

TEm78Frame::TEm78Frame(QWidget* parent) : TFamilyWindow(parent) {
  AddressFormat = "%04x";
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  Edit1 = new QLineEdit(this);
  Edit1->hide();
  GroupBox1 = new QGroupBox("Config", this);
  ConfigColumn = new QVBoxLayout(GroupBox1);
  GroupBox2 = new QGroupBox("Run Item", this);
  RunColumn = new QVBoxLayout(GroupBox2);
  Button2 = new QPushButton("Run", GroupBox2);
  RunColumn->addWidget(Button2);

  auto* buttons = new QWidget(this);
  ButtonColumn = new QVBoxLayout(buttons);
  ButtonColumn->setContentsMargins(0, 0, 0, 0);
  ReadToFile = AddButton("Read");
  Blank = AddButton("Blank");
  Write = AddButton("Program");
  Verify = AddButton("Verify");
  RdConfig = AddButton("Read CFG");
  WtConfig = AddButton("Config");

  auto* grid = new QGridLayout(this);
  grid->addWidget(buttons, 0, 0);
  grid->addWidget(GroupBox1, 0, 1);
  grid->addWidget(GroupBox2, 0, 2);
  FieldRow = new QHBoxLayout;
  FieldRow->addWidget(Edit6);
  FieldRow->addWidget(Edit7);
  grid->addLayout(FieldRow, 1, 0, 1, 3);
  grid->addWidget(Msg, 2, 0, 1, 3);
  grid->addWidget(RdBar, 3, 0, 1, 2);
  grid->addWidget(CancelBtn, 3, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(ReadToFile, &QPushButton::clicked, this, [this] { ReadToFileClick(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(RdConfig, &QPushButton::clicked, this, [this] { RdConfigClick(); });
  connect(WtConfig, &QPushButton::clicked, this, [this] { WtConfigClick(); });
  connect(Button2, &QPushButton::clicked, this, &TEm78Frame::Button2Click);
}

QPushButton* TEm78Frame::AddButton(const QString& text) {
  auto* b = new QPushButton(text, this);
  ButtonColumn->addWidget(b);
  return b;
}

QCheckBox* TEm78Frame::AddRunBox(const QString& text, bool checked) {
  auto* box = new QCheckBox(text, GroupBox2);
  box->setChecked(checked);
  // Inserting at count - 1 puts each box just above the Run button.
  RunColumn->insertWidget(RunColumn->count() - 1, box);  // Run stays below the boxes
  return box;
}

// The boxes come in the order Blank, Program, Verify, Config. Blank and Config start ticked; the
// caller chooses the Program label and whether Verify is ticked.
void TEm78Frame::AddRunBoxes(const char* program, bool verifyTicked) {
  CheckBoxBlank = AddRunBox("Blank", true);
  CheckBoxWrite = AddRunBox(program, true);
  CheckBoxVer = AddRunBox("Verify", verifyTicked);
  CheckBoxConfig = AddRunBox("Config", true);
}

// Returns false without a programmer or an accepted row; the bitstream is loaded only after the
// row is accepted.
bool TEm78Frame::AcceptStart(const char* bitstream) {
  if (!ProgrammerConnected()) return false;
  Ep3->ResetPinSetup();
  if (!AcceptSelectedRow()) return false;
  OwnBitstream = bitstream;
  LoadBitstream(OwnBitstream);
  return true;
}

void TEm78Frame::ShowBufferExtent() {
  OpenBufferAtExtent(*this, LastAddress());
  show();
}

void TEm78Frame::LoadOptions() {
  // ConfigWord takes the controls' value before the option file is read.
  ConfigWord = ControlsWord();
  LoadOptionFile();
}

void TEm78Frame::OptionsFromFile(const std::string& bytes) {
  if (bytes.empty()) return;
  // A byte the file does not hold keeps the bits the controls show for it.
  ConfigWord = DecodeEmc(bytes, static_cast<int>(Config.Word(static_cast<unsigned>(ConfigWord))));
  ShowConfigWord();
}

std::string TEm78Frame::OptionsToFile() const { return EncodeEmc(ConfigWord); }

// --- the serial word protocol ----------------------------------------------------------

void TEm78Frame::NextAddress() {
  for (int k = 0; k < 2; ++k) {
    SetLine(6);
    ClearLine(6);
  }
}

void TEm78Frame::WriteWord(int w) {
  Ep3->ShiftOutBits(w >> 5, 5);
  Ep3->ShiftOutBits(w, 8);
  ClearLine(3);
  Ep3->Pause100us();
  SetLine(3);
  NextAddress();
}

void TEm78Frame::ReadWord() {
  ClearLine(5);
  Ep3->ShiftInBits(5);
  Ep3->ShiftInBits(8);
  SetLine(5);
  NextAddress();
}

void TEm78Frame::ReadLines() { ClearLine(5); }
void TEm78Frame::WriteLines() { SetLine(5); }

// The serial reply carries each word high part first.
void TEm78Frame::ToBufferLayout(unsigned char* block, int words) {
  // Reply bytes 0x1F, 0xFF become buffer bytes 0xFF, 0x1F, the layout the blank check expects.
  for (int k = 0; k < words; ++k) std::swap(block[2 * k], block[2 * k + 1]);
}

// Queues 32 reads, asks for the 64-byte reply and swaps it into buffer order. A short reply
// returns false with power still on.
bool TEm78Frame::ReadBlock(unsigned char* dest) {
  for (int k = 0; k < kBlockWords; ++k) ReadWord();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  if (!ReadBlock(dest, kBlockBytes)) return false;
  ToBufferLayout(dest, kBlockWords);
  return true;
}

void TEm78Frame::Release() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

bool TEm78Frame::ReadConfigWords(int count, int* words) {
  // The count is clamped to 1..32 so one 64-byte reply holds every word. Power is released only
  // when the reply arrives. Each word is assembled as high << 8 | low after the swap.
  count = std::clamp(count, 1, kBlockWords);
  Open(true);
  ReadLines();
  for (int k = 0; k < count; ++k) ReadWord();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  unsigned char reply[kBlockBytes];
  if (!ReadBlock(reply, kBlockBytes)) return false;
  Release();
  ToBufferLayout(reply, count);
  for (int k = 0; k < count; ++k) words[k] = reply[2 * k + 1] << 8 | reply[2 * k];
  return true;
}

void TEm78Frame::WriteConfigWords(const std::vector<int>& words) {
  Open(true);
  WriteLines();
  // Words are written in the given order from the start of the configuration area.
  for (int w : words) WriteWord(w);
  Release();
}

// The base opens the program area without a current check.
bool TEm78Frame::OpenForProgram() {
  Open(false);
  return true;
}

// Reads one configuration word first, discards its value, then opens the program area.
bool TEm78Frame::OpenForVerify() {
  int unused = 0;
  if (!ReadConfigWords(1, &unused)) return false;
  Open(false);
  return true;
}

int TEm78Frame::CheckCdsExtension() {
  const std::string file = MainForm ? MainForm->FileName : std::string();
  const auto dot = file.find_last_of('.');
  // The extension is upper-cased, so ".cds" passes without a question.
  QString ext = dot == std::string::npos ? QString() : QString::fromStdString(file.substr(dot)).toUpper();
  if (ext == ".CDS") return 1;
  const int answer = platform::Dialogs().MessageDlg(Texts.cdsQuestion.toStdString(), platform::DlgType::Confirmation,
                                                    platform::mbYes | platform::mbNo);
  // Only a Yes answer goes on; any other answer refuses.
  if (answer == platform::mrYes) return 1;
  // No chip was programmed: Run must neither go on to the configuration word
  // nor count the chip.
  Refuse();
  return 0;
}

// --- handlers ------------------------------------------------------------------------------

void TEm78Frame::ReadToFileClick() {
  Operation op(*this);
  // ChecksContacts is set in grid windows; the others skip the contact check.
  if (!op || (ChecksContacts && !ContactCheck())) return;
  // The buffer must hold bytes 0 to LastAddress inclusive.
  if (!CheckBufferRange(0, LastAddress() + 1)) return;
  SetMessage(Texts.readStart);
  // PeeksConfigFirst reads and discards one configuration word before the program area is opened.
  if (PeeksConfigFirst) {
    int unused = 0;
    if (!ReadConfigWords(1, &unused)) return;
  }
  Open(false);
  ReadLines();
  // With LastAddress 2047, 32 blocks of 64 bytes cover bytes 0 to 2047.
  for (int a = 0; a < LastAddress(); a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlock(DataBuffer + a)) return;
  }
  ShowProgress(LastAddress());
  Release();
  op.Done(Texts.done);
  ShowStoredInBuffer(LastAddress());
  show();
}

void TEm78Frame::BlankClick() {
  Operation op(*this);
  if (!op || (ChecksContacts && !ContactCheck())) return;
  SetMessage(Texts.blankStart);
  int config = 0;
  if (!ReadConfigWords(1, &config)) return;
  // The configuration word must be blank before program memory is checked.
  if (config != kErased) {
    OpAbort = 1;
    SetMessage(Texts.configNotBlank);
    return;
  }
  Open(false);
  // Each word must read 0x1FFF, which is 0xFF, 0x1F in buffer order.
  if (!CheckProgramMemory([](const unsigned char* word, int) { return word[0] == 0xFF && word[1] == 0x1F; },
                          Texts.codeNotBlank))
    return;
  op.Done(Texts.done);
  ShowProgress(LastAddress());
  Release();
}

// good receives the word's two bytes and its byte offset. The first failure sets OpAbort, shows
// failText and releases power. A short read returns false without a message. On success OpAbort is
// cleared and the caller releases.
bool TEm78Frame::CheckProgramMemory(const std::function<bool(const unsigned char*, int)>& good,
                                    const QString& failText) {
  ReadLines();
  unsigned char block[kBlockBytes];
  for (int a = 0; a < LastAddress(); a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlock(block)) return false;
    for (int k = 0; k < kBlockBytes; k += 2) {
      if (good(block + k, a + k)) continue;
      OpAbort = 1;
      SetMessage(failText);
      Release();
      return false;
    }
  }
  OpAbort = 0;
  return true;
}

void TEm78Frame::WriteClick() {
  Operation op(*this);
  if (!op || (ChecksContacts && !ContactCheck())) return;
  // The extension question comes before the buffer checks, and refusing ends the write.
  if (!CheckCdsExtension()) return;
  if (ProgramNeedsBufferWindow && !FileWin) {
    platform::ShowBox(Texts.noBuffer.toStdString());
    return;
  }
  if (!CheckBufferRange(0, LastAddress() + 1)) return;
  SetMessage(Texts.programStart);
  if (!OpenForProgram()) return;
  WriteLines();
  // Each word is the little-endian buffer pair masked to 13 bits, so 0xFF, 0xFF programs 0x1FFF.
  // The flush follows the word at offset 0 and then every 128 words.
  for (int i = 0; i <= LastAddress(); i += 2) {
    WriteWord((DataBuffer[i + 1] << 8 | DataBuffer[i]) & 0x1FFF);
    if ((i & kFlushMask) == 0) {
      ShowProgress(i);
      UsbFlush();
    }
  }
  OpAbort = 0;
  ShowProgress(LastAddress());
  Release();
  op.Done(Texts.done);
}

void TEm78Frame::VerifyClick() {
  Operation op(*this);
  if (!op || (ChecksContacts && !ContactCheck())) return;
  if (!CheckBufferRange(0, LastAddress() + 1)) return;
  // AfterVerify runs on every return, the early ones included; in the serial windows it puts VCC
  // back to 5 V.
  struct After {
    TEm78Frame& w;
    ~After() { w.AfterVerify(); }
  } after{*this};
  SetMessage(Texts.verifyStart);
  if (!OpenForVerify()) return;
  // Bits 15-13 of a word are no bits of the chip: the high byte counts under
  // 0x1F only.
  const auto same = [](const unsigned char* word, int at) {
    // Buffer bytes 0x34, 0xF2 match chip bytes 0x34, 0x12.
    return word[0] == DataBuffer[at] && word[1] == (DataBuffer[at + 1] & 0x1F);
  };
  if (!CheckProgramMemory(same, Texts.verifyError)) return;
  op.Done(Texts.done);
  ShowProgress(LastAddress());
  Release();
}

void TEm78Frame::Button2Click() {
  RunTable table;
  table.steps = {{CheckBoxBlank, [this] { BlankClick(); }},
                 {CheckBoxWrite, [this] { WriteClick(); }},
                 {CheckBoxVer, [this] { VerifyClick(); }},
                 {CheckBoxConfig, [this] { WtConfigClick(); }, false}};
  table.opener = RunOpener;
  // Passes repeat only when an opener is set; grid windows wait before each pass.
  table.repeat = RunOpener != PassOpener::None;
  table.count = RunCount;
  table.successText = Texts.runDone;
  Run(table);
}

void TEm78Frame::AutoClick() {
  if (ProgramNeedsBufferWindow && !FileWin) {
    platform::ShowBox(Texts.noBuffer.toStdString());
    return;
  }
  // Programs only when no earlier step set OpAbort.
  if (OpAbort == 0) WriteClick();
}

// --- the serial windows with option controls -----------------------------------------------

TEm78SerialFrame::TEm78SerialFrame(QWidget* parent) : TEm78TableFrame<8>(parent) {
  VeriyVolt = new QComboBox(this);
  // The box is editable and VerifyVcc compares text, so typed text other than the 3.3 V and 2.5 V
  // items verifies at 5 V.
  VeriyVolt->setEditable(true);
  VeriyVolt->addItems({"Verify4.5V", "Verify3.3V", "Verify2.5V"});
  VeriyVolt->setEditText("Verify3.3V");
  FieldRow->addWidget(VeriyVolt);
  AddRunBoxes("Program", false);
  NotConnectedText = "No find VELA programmer!";
}

void TEm78SerialFrame::StartOn(const char* bitstream, int nameFrom) {
  if (!AcceptStart(bitstream)) return;
  SetMessage("OK ");
  ShowBufferExtent();
  const QString name = QString::fromUtf8(Row().Name);
  // nameFrom is the number of leading characters dropped from the row name.
  Edit7->setText(name.mid(nameFrom));
  BuildConfigWord();
}

void TEm78SerialFrame::EnterProgramMode() {
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12000);
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVccPin(Row().VccPin);
  SetLine(3);
  for (int n : {5, 6, 2, 1}) ClearLine(n);
}

void TEm78SerialFrame::EnterArea(bool configArea) {
  SetLine(5);
  ClearLine(4);
  SetLine(4);
  ClearLine(2);
  ClearLine(1);
  if (configArea)
    SetLine(6);
  else
    ClearLine(6);
  Ep3->SelectVppPin(Row().VppPin);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  NextAddress();
  // The 28-pin parts count one word more before word 0.
  if (Row().VccPin == 8) NextAddress();
}

void TEm78SerialFrame::Open(bool configArea) {
  EnterProgramMode();
  EnterArea(configArea);
}

bool TEm78SerialFrame::OpenForProgram() {
  EnterProgramMode();
  // A failed current check returns false before VPP is applied.
  if (!Ep3->CheckCurrent()) return false;
  EnterArea(false);
  return true;
}

int TEm78SerialFrame::VerifyVcc() const {
  const QString text = VeriyVolt->currentText();
  if (text == "Verify3.3V") return 3300;
  if (text == "Verify2.5V") return 2500;
  return 5000;
}

// Both passes run at the chosen level: the comparison is what the level is for.
bool TEm78SerialFrame::OpenForVerify() {
  // The first pass reads one configuration word and discards its value; power is then cycled and
  // the program area is opened at the same level.
  EnterProgramMode();
  Ep3->SetVcc(VerifyVcc());
  Ep3->Pause100ms();
  EnterArea(true);
  ReadLines();
  ReadWord();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  unsigned char reply[kBlockBytes];
  if (!ReadBlock(reply, kBlockBytes)) return false;
  Release();
  EnterProgramMode();
  Ep3->SetVcc(VerifyVcc());
  Ep3->Pause100ms();
  EnterArea(false);
  return true;
}

void TEm78SerialFrame::AfterVerify() { Ep3->SetVcc(5000); }

void TEm78SerialFrame::RdConfigClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Read config...");
  int word = 0;
  if (!ReadConfigWords(1, &word)) return;
  // Only the 13 bits the chip holds are kept.
  ConfigWord = word & 0x1FFF;
  ShowConfigWord();
  op.Done(QString::asprintf("Config =%04x", ConfigWord));
}

void TEm78SerialFrame::WtConfigClick() {
  Operation op(*this);
  if (!op) return;
  BuildConfigWord();
  ShowProgress(0);
  SetMessage(ConfigStartText);
  // Masking before the write keeps the shown word equal to the one written.
  ConfigWord &= 0x1FFF;
  WriteConfigWords({ConfigWord});
  ShowConfigWord();
  op.Done(QString::fromUtf8("终止"));
}

void TEm78SerialFrame::AddOptionControls(const QString& oscTitle, const QStringList& oscItems, int oscIndex,
                                         const QString& lowPower) {
  // Builds a radio group with the items in order and selects index; the caller titles RadioGroup1.
  const auto group = [this](const QString& title, const QStringList& items, int index) {
    auto* g = new TRadioGroup(title, static_cast<int>(items.size()), this);
    for (int i = 0; i < items.size(); ++i) g->SetItem(i, items[i]);
    g->SetItemIndex(index);
    ConfigColumn->addWidget(g);
    return g;
  };
  RadioGroup1 = group(oscTitle, oscItems, oscIndex);
  RadioGroup2 = group("CLKS", {"2 Clocks", "4 Clocks"}, 1);
  RadioGroup3 = group("HLF", {"LF", "HF"}, 1);
  const auto box = [this](const QString& text) {
    auto* b = new QCheckBox(text, GroupBox1);
    ConfigColumn->addWidget(b);
    return b;
  };
  CheckSec = box("Sec");
  CheckWtd = box("WTD");
  CheckHLP = box(lowPower);
}

void TEm78SerialFrame::BindCommonBits() {
  // A ticked WDT or Sec box clears its bit. The second CLKS and HLF items set theirs. The defaults
  // with both boxes unticked give 0x0F00 in these bits.
  Config.AddBox(CheckWtd, 0x0800, ConfigBinding::TickedIsZero);
  Config.AddField(RadioGroup2, 0x0400, {0, 0x0400}, 0x0400);
  Config.AddBox(CheckSec, 0x0200, ConfigBinding::TickedIsZero);
  Config.AddField(RadioGroup3, 0x0100, {0, 0x0100}, 0x0100);
  Config.OnUserChange(this, [this] { BuildConfigWord(); });
}

void TEm78Frame::BuildConfigWord() {
  ConfigWord = ControlsWord();
  SetMessage(QString::asprintf("Config = %04x", ConfigWord));
}

// Read CFG stays disabled while the controls change, so their handlers leave
// the word as read.
void TEm78Frame::ShowConfigWord() {
  RdConfig->setEnabled(false);
  Config.Show(static_cast<unsigned>(ConfigWord));
  // ConfigWordShown runs while Read CFG is still disabled.
  ConfigWordShown();
  RdConfig->setEnabled(true);
}

std::vector<FormatText> TEm78Frame::FormatTexts() const {
  // Must match the texts of BuildConfigWord and RdConfigClick.
  return {{"config shown", "Config = %04x", "i"}, {"config read", "Config =%04x", "i"}};
}

// --- the grid windows ----------------------------------------------------------------------

TEm78GridFrame::TEm78GridFrame(const std::vector<const char*>& bitNames, QWidget* parent)
    : TEm78TableFrame<3>(parent) {
  Texts.readStart = "Reading...";
  Texts.programStart = "Programming...";
  Texts.cdsQuestion = QString::fromUtf8("文件后缀不是“*.CDS”\n烧写以后可能不能运行!\n继续烧写吗？\n");
  // Grid windows check contacts before each operation, and Run waits before each pass.
  ChecksContacts = true;
  RunOpener = PassOpener::WaitBeforeEachPass;
  CancelBtn->hide();
  Edit7->hide();
  Write->setText("Programe");
  RdConfig->setText("Read Con");
  GroupBox2->setTitle("Run item");
  Label1 = new QLabel("Config", GroupBox1);
  Label2 = new QLabel("ID", this);
  Label2->hide();
  ConfigColumn->addWidget(Label1);
  const int rows = static_cast<int>(bitNames.size());
  StringGrid1 = new QTableWidget(rows, 2, GroupBox1);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < rows; ++r) {
    auto* name = new QTableWidgetItem(QString::fromUtf8(bitNames[static_cast<std::size_t>(r)]));
    name->setFlags(Qt::ItemIsEnabled);
    StringGrid1->setItem(r, 0, name);
    StringGrid1->setItem(r, 1, new QTableWidgetItem("1"));
  }
  ConfigColumn->addWidget(StringGrid1);
  connect(StringGrid1, &QTableWidget::cellClicked, this, &TEm78GridFrame::StringGrid1Click);
  // Verify starts unticked in grid windows.
  AddRunBoxes("Programe", false);
}

int TEm78GridFrame::GridRows() const { return StringGrid1->rowCount(); }

void TEm78GridFrame::StringGrid1Click(int row, int column) {
  // Only the value column toggles; each click rebuilds the word.
  if (column != 1 || row < 0 || row >= GridRows()) return;
  QTableWidgetItem* cell = StringGrid1->item(row, column);
  cell->setText(cell->text() == "0" ? "1" : "0");
  BuildConfigWord();
}

// Each row shifts earlier bits down and enters at bit rows - 1, so row r ends at bit r. Three rows
// "1", "0", "1" give 4, then 2, then 5, which is 0b101.
unsigned TEm78GridFrame::GridWord() const {
  const int rows = GridRows();
  unsigned word = 0;
  for (int r = 0; r < rows; ++r) {
    word >>= 1;
    if (StringGrid1->item(r, 1)->text() == "1") word |= 1u << (rows - 1);
  }
  return word;
}

void TEm78GridFrame::ShowWordInGrid(unsigned word) {
  // Bit r goes to row r; rows past 31 are left unchanged.
  for (int r = 0; r < GridRows() && r < 32; ++r) StringGrid1->item(r, 1)->setText((word >> r) & 1 ? "1" : "0");
}

void TEm78GridFrame::BuildConfigWord() {
  ConfigWord = ControlsWord();
  // Shows the built word instead of the base message.
  ShowBuiltWord();
}

void TEm78GridFrame::StartOn(const char* bitstream, const char* picture) {
  if (!AcceptStart(bitstream)) return;
  // A null picture skips the place picture.
  if (picture) ShowPlacePicture(picture);
  ShowBufferExtent();
  BuildConfigWord();
  AfterBitstreamReload();
}

void TEm78GridFrame::AfterBitstreamReload() {
  // Uses VccLevel instead of the fixed 5 V of the serial windows.
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(12000);
  Ep3->SelectGndPin(Row().GndPin);
}
