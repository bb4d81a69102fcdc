/*
 * Drives the P87LP76x chips through "lp76x.bit". A cell is reached by queuing engine bytes (load
 * address, program, read, next) after EnterProgramMode puts VCC on the row's pin and VPP on its
 * reset pin. One 16-bit ConfigWord is shared by the option controls, the buffer file's ".EMC"
 * option file and the chip's two configuration cells; ControlsWord and ConfigWordToControls
 * convert in each direction. StartSession must run first to load the bitstream, open the buffer
 * window and set the levels. Read, Blank and Verify walk the code in BlockSize blocks built by
 * CodeWalk, Program writes cell by cell, and Button2Click runs the ticked steps once.
 */
#include "families/mcs51/phi87lp/Phi87lp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/OptionFile.h"
#include "families/kit/OptionFollow.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

TPhi87lpx* Phi87lpx = nullptr;

BURNIX_FAMILY_WINDOW("PHI87LP", TPhi87lpx)

namespace {

constexpr std::uint32_t kMaskLo = 0xe0000300;  // socket pins 9, 10, 30, 31, 32
const std::array<TPhi87lpx::LpRow, 8> kRows = {{
    {"", 0, 0, 0, {0, 0, 0}, 0, {0, 0}, 0, 0, 14},
    {"1: P87LP760  (1k)", 9, 30, 10, {11, 12, 0}, 0x3ff, {32, 31}, kMaskLo, 0, 14},
    {"2: P87LP761  (2k)", 9, 30, 10, {11, 12, 0}, 0x7ff, {32, 31}, kMaskLo, 0, 16},
    {"3: P87LP762  (2k)", 9, 30, 10, {11, 12, 0}, 0x7ff, {32, 31}, kMaskLo, 0, 20},
    {"4: P87LP764  (4k)", 9, 30, 10, {11, 12, 0}, 0xfff, {32, 31}, kMaskLo, 0, 20},
    {"5: P87LP767  (4k)", 9, 30, 10, {11, 12, 0}, 0xfff, {32, 31}, kMaskLo, 0, 20},
    {"6: P87LP768  (4k)", 9, 30, 10, {11, 12, 0}, 0xfff, {32, 31}, kMaskLo, 0, 20},
    {"7: P87LP769  (4k)", 9, 30, 10, {11, 12, 0}, 0xfff, {32, 31}, kMaskLo, 0, 20},
}};

// The oscillator code of each "Osc Mode" item.
constexpr int kOscCodes[5] = {7, 3, 2, 1, 0};

// Two bytes read, then read and expected pairs; FormatTexts declares their kinds.
const char* const IdShownText = "ID = %02x,%02x";
const char* const SignatureText = "R=(%02x,%02x)  S=(%02x,%02x)";
const char* const ConfigShownText = "Config = %04x";
const char* const ConfigReadText = "Config =%04x";
// Shown by Verify, Program and the Run pass when no buffer window is open.
const char* const NoBufferText = "必须打开文件才能执行写操作！";

}  // namespace

TPhi87lpx::TPhi87lpx(QWidget* parent) : TFamilyWindow(parent) {
  Phi87lpx = this;
  setWindowTitle("P87LP762/4");
  AddressFormat = "%04x";
  NotConnectedText = "No find VELA programmer!";
  OwnBitstream = "lp76x.bit";
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  CancelBtn->hide();
  ReadToFile = new QPushButton("Read", this);
  Blank = new QPushButton("Blank", this);
  Verify = new QPushButton("Verify", this);
  Write = new QPushButton("Program", this);
  ID = new QPushButton("ID", this);
  RdConfig = new QPushButton("Read CFG", this);
  WtConfig = new QPushButton("Config", this);

  GroupBox1 = new QGroupBox("Config", this);
  auto* configLayout = new QVBoxLayout(GroupBox1);
  CheckSec = new QCheckBox("Security", GroupBox1);
  CheckWtd = new QCheckBox("WDTE", GroupBox1);
  CheckRPD = new QCheckBox("RPD", GroupBox1);
  CheckPRHI = new QCheckBox("PRHI", GroupBox1);
  CheckBO25 = new QCheckBox("BO2.5", GroupBox1);
  for (QCheckBox* box : {CheckSec, CheckWtd, CheckRPD, CheckPRHI, CheckBO25}) {
    // Every box except Security starts ticked.
    box->setChecked(box != CheckSec);
    configLayout->addWidget(box);
    // Each box click re-encodes the word through RadioGroup1Click.
    connect(box, &QCheckBox::clicked, this, [this] { RadioGroup1Click(); });
  }
  RadioGroup1 = new TRadioGroup("Osc Mode", 5, this);
  int i = 0;
  for (const char* item : {"Exterior", "RC(6MHZ)", "32-100KHZ", "100KHZ-4MHZ", "4-20MHZ"}) RadioGroup1->SetItem(i++, item);
  // Item 0 gives oscillator code 7 and CLKS item 1 sets bit 3. With the ticked boxes the starting
  // controls encode 0xFF00|7|0x80|0x40|0x20|0x10|8 = 0xFFFF.
  RadioGroup1->SetItemIndex(0);
  RadioGroup2 = new TRadioGroup("CLKS", 2, this);
  RadioGroup2->SetItem(0, "12 Clocks");
  RadioGroup2->SetItem(1, " 6 Clocks");
  RadioGroup2->SetItemIndex(1);
  for (TRadioGroup* group : {RadioGroup1, RadioGroup2})
    connect(group, &TRadioGroup::Click, this, [this] { RadioGroup1Click(); });

  GroupBox2 = new QGroupBox("Run Item", this);
  auto* runLayout = new QVBoxLayout(GroupBox2);
  CheckBoxBlank = new QCheckBox("Blank", GroupBox2);
  CheckBoxWrite = new QCheckBox("Program", GroupBox2);
  CheckBoxVer = new QCheckBox("Verify", GroupBox2);
  CheckBoxConfig = new QCheckBox("Config", GroupBox2);
  Button2 = new QPushButton("Run", GroupBox2);
  for (QCheckBox* box : {CheckBoxBlank, CheckBoxWrite, CheckBoxVer, CheckBoxConfig}) {
    box->setChecked(true);
    runLayout->addWidget(box);
  }
  runLayout->addWidget(Button2);

  auto* grid = new QGridLayout(this);
  int row = 0;
  for (QPushButton* b : {ReadToFile, Blank, Verify, Write, ID, RdConfig, WtConfig}) grid->addWidget(b, row++, 0);
  // The Run group spans every button row in column 1, and the option column sits in column 2.
  // Below them come the model edit, the address and message edits, and the bar.
  grid->addWidget(GroupBox2, 0, 1, row, 1);
  auto* options = new QWidget(this);
  auto* optionColumn = new QVBoxLayout(options);
  optionColumn->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, RadioGroup1, RadioGroup2}) optionColumn->addWidget(w);
  optionColumn->addStretch();
  grid->addWidget(options, 0, 2, row, 1);
  grid->addWidget(Edit7, row, 0, 1, 3);
  grid->addWidget(Edit6, row + 1, 0);
  grid->addWidget(Msg, row + 1, 1, 1, 2);
  grid->addWidget(RdBar, row + 2, 0, 1, 3);
  // A fixed size keeps the window at its layout's size.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(ReadToFile, &QPushButton::clicked, this, [this] { ReadToFileClick(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(ID, &QPushButton::clicked, this, [this] { IDClick(); });
  connect(RdConfig, &QPushButton::clicked, this, [this] { RdConfigClick(); });
  connect(WtConfig, &QPushButton::clicked, this, [this] { WtConfigClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  InitDeviceTable();
  // The word of the buffer file's ".EMC", when there is one, over the word the
  // controls show: with no file (or an empty one) the close writes what the
  // window showed, not a word of 0 that would tick every box.
  ConfigWord = ControlsWord();
  // Any word read from the file replaces the 0xFFFF the default controls give.
  LoadOptionFile();
}

TPhi87lpx::~TPhi87lpx() {
  if (Phi87lpx == this) Phi87lpx = nullptr;
}

void TPhi87lpx::InitDeviceTable() {
  Rows.Fill(kRows);
  // The name's first three characters are skipped: "1: P87LP760  (1k)" shows as "P87LP760  (1k)".
  // An index that is no device leaves the edit as it was.
  if (Rows.IsDevice(SelectedDeviceIndex)) Edit7->setText(QString::fromUtf8(Rows[SelectedDeviceIndex].Name + 3));
}

std::uint64_t TPhi87lpx::ContactMask() const { return PinMask(ChosenRow().PinMaskLo, ChosenRow().PinMaskHi); }

// --- the ".EMC" file -------------------------------------------------------------------

void TPhi87lpx::OptionsFromFile(const std::string& bytes) {
  // A byte the file does not hold keeps its value: an empty file changes nothing.
  if (bytes.empty()) return;
  // The current word, cut to 16 bits, is the fallback DecodeWords gets, and the controls are then
  // brought in line with the result.
  ConfigWord = static_cast<int>(optfile::DecodeWords(bytes, {static_cast<unsigned>(ConfigWord) & 0xFFFF})[0]);
  ConfigWordToControls();
}

// Only the low 16 bits go into the file.
std::string TPhi87lpx::OptionsToFile() const { return optfile::EncodeWords({static_cast<unsigned>(ConfigWord) & 0xFFFF}); }

// --- configuration word ------------------------------------------------------------------

void TPhi87lpx::ConfigWordToControls() {
  // RdConfig disabled keeps the control clicks from encoding while the controls change.
  RdConfig->setEnabled(false);
  // Item 4 is the fallback. Low bits 7, 3, 2, 1 and 0 pick items 0 to 4, and 4, 5 and 6 match no
  // code and show item 4.
  int item = 4;
  for (int i = 0; i < 5; ++i)
    if ((ConfigWord & 7) == kOscCodes[i]) item = i;
  RadioGroup1->SetItemIndex(item);
  RadioGroup2->SetItemIndex(ConfigWord & 8 ? 1 : 0);
  CheckWtd->setChecked(ConfigWord & 0x80);
  CheckRPD->setChecked(ConfigWord & 0x40);
  CheckPRHI->setChecked(ConfigWord & 0x20);
  CheckBO25->setChecked(ConfigWord & 0x10);
  // Security shows ticked only when bits 14 and 15 are both clear; 0x4000 alone leaves it
  // unticked.
  CheckSec->setChecked((ConfigWord & 0xC000) == 0);
  RdConfig->setEnabled(true);
}

int TPhi87lpx::ControlsWord() const {
  // Bits 8..15 start set and Security clears 14 and 15. Ticking Security on the defaults turns
  // 0xFFFF into 0x3FFF. Choosing "4-20MHZ" (code 0) and "12 Clocks" with the other boxes ticked
  // gives 0xFFF0.
  int word = 0xFF00;
  const int item = RadioGroup1->ItemIndex();
  if (item >= 0 && item < 5) word |= kOscCodes[item];
  if (CheckWtd->isChecked()) word |= 0x80;
  if (CheckRPD->isChecked()) word |= 0x40;
  if (CheckPRHI->isChecked()) word |= 0x20;
  if (CheckBO25->isChecked()) word |= 0x10;
  if (RadioGroup2->ItemIndex() == 1) word |= 8;
  if (CheckSec->isChecked()) word &= ~0xC000;
  return word;
}

void TPhi87lpx::ControlsToConfigWord() {
  ConfigWord = ControlsWord();
  SetMessage(QString::asprintf(ConfigShownText, ConfigWord));
}

void TPhi87lpx::RadioGroup1Click() {
  // Every option control ends here.
  if (RdConfig->isEnabled()) ControlsToConfigWord();
}

// --- engine -------------------------------------------------------------------------------------

void TPhi87lpx::SendEngine(std::uint8_t b) { UsbPut2(Lp76xBits::Engine, b); }

// The address goes out in two halves: 0x0123 queues 8, 0x23, 0x0A, 0x01.
void TPhi87lpx::LoadCellAddress(int a) {
  SendEngine(8);
  SendEngine(static_cast<std::uint8_t>(a & 0xFF));
  SendEngine(0x0A);
  SendEngine(static_cast<std::uint8_t>((a >> 8) & 0xFF));
}

// Three 100 µs pauses sit between 0x0C and 0x0E.
void TPhi87lpx::ProgramCell(std::uint8_t d) {
  SendEngine(2);
  SendEngine(d);
  SendEngine(0x0C);
  for (int i = 0; i < 3; ++i) Ep3->Pause100us();
  SendEngine(0x0E);
}

// The capture queues one reply byte per read cell.
void TPhi87lpx::ReadCell() {
  SendEngine(4);
  UsbPut1(Lp76xBits::ReadCell);
}

void TPhi87lpx::NextCell() { SendEngine(6); }

// --- start and helpers ---------------------------------------------------------------------

void TPhi87lpx::StartSession() {
  if (!ProgrammerConnected()) return;
  // The pin setup is reset before the row is accepted.
  Ep3->ResetPinSetup();
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  LoadBitstream(OwnBitstream);
  ShowPlacePicture("87lpc762.bmp");
  SetMessage("OK ");
  // With a main form the buffer comes from FileNew; without one a buffer window is opened here.
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  show();
  if (FileWin) {
    FileWin->SetLastAddress(ChosenRow().LastAddress);
    FileWin->ShowBuffer();
  }
  show();
  // The word belongs to the file whose ".EMC" was last read: another file
  // loaded since gets the word under the old name, then its own is read.
  FollowBufferFile(*this, [this] { return SaveOptionFile(); }, [this] { return LoadOptionFile(); });
  // The word is taken from the controls after any option file was loaded into them, and the
  // message shows it.
  ControlsToConfigWord();
  // All 40 pins are put under control before the levels are set. EnterProgramMode only selects the
  // pins that carry them.
  for (int pin = 1; pin <= 40; ++pin) Ep3->SetPinControl(pin, 1);
  Ep3->SetVpp(10800);
  Ep3->SetVcc(5000);
}

void TPhi87lpx::EnterProgramMode() {
  const LpRow& row = ChosenRow();
  Ep3->SelectGndPin(row.GndPin);
  Ep3->SelectVccPin(row.VccPin);
  Ep3->PinLow(row.ResetPin);
  // VPP on the reset pin after VCC enters the programming state.
  Ep3->SelectVppPin(row.ResetPin);
  Ep3->PinHigh(row.ResetPin);
  UsbFlush();
}

int TPhi87lpx::CheckSignature() {
  EnterProgramMode();
  // The two signature cells are read in one queue, so the reply holds them in order.
  LoadCellAddress(SignatureAt);
  ReadCell();
  LoadCellAddress(SignatureAt + 1);
  ReadCell();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return 0;
  }
  // VPP and VCC go off only after a full reply.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  // The third ID byte is cleared because this chip gives two.
  ReadIdBytes[2] = 0;
  SetMessage(QString::asprintf(IdShownText, ReadIdBytes[0], ReadIdBytes[1]));
  SetMessage(QString::asprintf(SignatureText, ReadIdBytes[0], ReadIdBytes[1], ExpectedIdBytes[0], ExpectedIdBytes[1]));
  // An entry whose first expected byte is 0 is accepted without comparing.
  if (ExpectedIdBytes[0] == 0 || (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]))
    return 1;
  if (platform::Dialogs().MessageDlg("Type error!\nContinue?", platform::DlgType::Confirmation,
                                     platform::mbYes | platform::mbNo) == platform::mrYes)
    return 1;
  OpAbort = 1;
  return 0;
}

// The signature is read only when the contact check passes.
bool TPhi87lpx::CheckedChip() { return ContactCheck() && CheckSignature(); }

BlockWalk TPhi87lpx::CodeWalk() {
  const int last = ChosenRow().LastAddress;
  BlockWalk walk;
  // The region holds last + 1 bytes. Each cell is read and then stepped past, so the walk goes on
  // from the address StartAtCell0 loaded.
  walk.region.size = last + 1;
  walk.first = 0;
  walk.last = last;
  walk.blockWords = BlockSize;
  walk.before = [this](long long a) { ShowProgress(a); };
  walk.fetch = Reply64Read(
      *this,
      [] {
        ReadCell();
        NextCell();
      },
      BlockSize);
  return walk;
}

bool TPhi87lpx::StartAtCell0(const char* text) {
  SetMessage(text);
  EnterProgramMode();
  LoadCellAddress(0);
  UsbFlush();
  // Address 0 is loaded and flushed before the current check; false stops the caller.
  return Ep3->CheckCurrent();
}

bool TPhi87lpx::CompareCells(bool blank) {
  BlockWalk walk = CodeWalk();
  walk.visit = [this, blank](long long a, const unsigned char* data, int words) {
    for (int i = 0; i < words; ++i) {
      // Blank expects 0xFF in every cell, and Verify expects the buffer byte at the same address.
      // The first mismatch removes VPP and VCC, puts the bar at that address and stops the walk.
      if (data[i] == (blank ? 0xFF : DataBuffer[a + i])) continue;
      Ep3->SelectVppPin(0);
      Ep3->SelectVccPin(0);
      SetMessage(blank ? "Blank error!" : "Error!");
      ShowProgress(a + i);
      OpAbort = 1;
      return false;
    }
    return true;
  };
  return WalkBlocks(walk);
}

// --- handlers ---------------------------------------------------------------------------------

void TPhi87lpx::BlankClick() {
  Operation op(*this);
  if (!op || !CheckedChip()) return;
  // The signature check powers the chip off, so StartAtCell0 powers it up again.
  if (!StartAtCell0("Blank...")) return;
  if (!CompareCells(true)) return;
  op.Done("OK!");
}

void TPhi87lpx::VerifyClick() {
  Operation op(*this);
  if (!op || !CheckedChip()) return;
  // Without the buffer window there is no image to compare with.
  if (!FileWin) {
    platform::ShowBox(NoBufferText);
    OpAbort = 1;
    return;
  }
  if (!StartAtCell0("Verify...")) return;
  if (!CompareCells(false)) return;
  // OpAbort is cleared only after every cell matched.
  OpAbort = 0;
  ShowProgress(ChosenRow().LastAddress);
  op.Done("OK");
}

void TPhi87lpx::WriteClick() {
  Operation op(*this);
  if (!op || !CheckedChip()) return;
  if (!FileWin) {
    platform::ShowBox(NoBufferText);
    OpAbort = 1;
    return;
  }
  if (!StartAtCell0("Programing...")) return;
  const int last = ChosenRow().LastAddress;
  // For a 4k row (last 0xFFF) the buffer must hold 0x1000 bytes from 0.
  if (!CheckBufferRange(0, last + 1)) return;
  for (int a = 0; a <= last; ++a) {
    ProgramCell(DataBuffer[a]);
    NextCell();
    // The queue is flushed and the bar moved at 0, 0x100, 0x200 …; the final flush sends the tail.
    if ((a & 0xFF) == 0) {
      UsbFlush();
      ShowProgress(a);
    }
  }
  UsbFlush();
  OpAbort = 0;
  ShowProgress(last);
  op.Done("OK");
}

void TPhi87lpx::ReadToFileClick() {
  Operation op(*this);
  if (!op || !CheckedChip()) return;
  if (!StartAtCell0("Read...")) return;
  BlockWalk walk = CodeWalk();
  walk.visit = StoreToBuffer(walk);
  if (!WalkBlocks(walk)) return;
  // The OR moves end to the last address of its block. A last address of 0x3FF stays 0x3FF for any
  // power-of-two BlockSize up to 0x400.
  const int end = (ChosenRow().LastAddress | (BlockSize - 1));
  ShowProgress(end);
  // The buffer window shows what was read (its bytes and its sum).
  ShowStoredInBuffer(end);
  op.Done("Read...");
}

void TPhi87lpx::RdConfigClick() {
  Operation op(*this);
  if (!op || !CheckedChip()) return;
  SetMessage("Read config...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  LoadCellAddress(ConfigAt);
  ReadCell();
  NextCell();
  ReadCell();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  // The first cell is the low byte. Reading 0xF7 then 0xFF gives 0xFFF7, which shows oscillator
  // item 0 and "12 Clocks" because bit 3 is clear.
  ConfigWord = UsbReply[1] << 8 | UsbReply[0];
  ConfigWordToControls();
  op.Done(QString::asprintf(ConfigReadText, ConfigWord));
}

void TPhi87lpx::WtConfigClick() {
  Operation op(*this);
  // Only the contacts are checked; no signature is read before the write.
  if (!op || !ContactCheck()) return;
  ControlsToConfigWord();
  ShowProgress(0);
  SetMessage("Write Config");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  LoadCellAddress(ConfigAt);
  // Each byte gets its own address load: low byte at ConfigAt, high byte at ConfigAt + 1.
  ProgramCell(static_cast<std::uint8_t>(ConfigWord & 0xFF));
  LoadCellAddress(ConfigAt + 1);
  ProgramCell(static_cast<std::uint8_t>((ConfigWord >> 8) & 0xFF));
  UsbFlush();
  ConfigWordToControls();
  op.Done("Write Config");
}

void TPhi87lpx::IDClick() {
  Operation op(*this);
  if (!op) return;
  // The ID goes to the message edit; a wrong type still asks whether to continue.
  CheckedChip();
}

void TPhi87lpx::Button2Click() {
  RunTable table;
  table.steps = {{CheckBoxBlank, [this] { BlankClick(); }},
                 {CheckBoxWrite, [this] { WriteClick(); }},
                 {CheckBoxVer, [this] { VerifyClick(); }},
                 {CheckBoxConfig, [this] { WtConfigClick(); }}};
  // One pass, whatever the settings window's "Auto run" says.
  table.opener = PassOpener::None;
  table.repeat = false;
  // The Program box is handed over as needsBufferWindow, together with the text the handlers show.
  table.needsBufferWindow = CheckBoxWrite;
  table.noBufferText = QString::fromUtf8(NoBufferText);
  table.successText = "Achieved!";
  Run(table);
}

// Each text's argument kinds: two ints, four ints, one int and one int.
std::vector<FormatText> TPhi87lpx::FormatTexts() const {
  return {{"IdShownText", IdShownText, "ii"},
          {"SignatureText", SignatureText, "iiii"},
          {"ConfigShownText", ConfigShownText, "i"},
          {"ConfigReadText", ConfigReadText, "i"}};
}
