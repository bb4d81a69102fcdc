/*
 * Builds the common window of the serial-memory families and runs the steps their operations
 * share. StartSession takes the window through a fixed order: engine set-up when First, pin reset,
 * table fill, row acceptance, parameters, supplies before or after the bitstream, the buffer
 * window and the window's own hooks. Operation handlers open an Operation, call BeginOperation,
 * and end through CheckFailed, VerifyPassed or PowerDown. The bit-bang helpers queue pin commands
 * whose samples TakeSamples collects from one reply, and EngineReadBlocks reads a chip in 64-byte
 * replies into or against DataBuffer.
 */
#include "families/memory/serial/SerialMemoryFrame.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

namespace {
// Bytes per engine reply; EngineReadBlocks reads, stores and range-checks the buffer in whole
// blocks of this size.
constexpr int kEngineBlock = 64;
}  // namespace

TSerialMemoryFrame::TSerialMemoryFrame(QWidget* parent) : TFamilyWindow(parent) {
  AddressFormat = "%04x";
  Read1 = new QPushButton("Read", this);
  Write = new QPushButton("Program", this);
  Verify = new QPushButton("Verify", this);
  Erase = new QPushButton("Erase", this);
  Blank = new QPushButton("Blank", this);
  RunGroup = new QGroupBox("Run item", this);
  Button1 = new QPushButton("Run", RunGroup);
  Edit6->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  ExtraRow = new QWidget(this);
  ExtraLayout = new QHBoxLayout(ExtraRow);
  ExtraLayout->setContentsMargins(0, 0, 0, 0);

  auto* runLayout = new QVBoxLayout(RunGroup);
  runLayout->addWidget(Button1);
  auto* side = new QWidget(this);
  SideLayout = new QVBoxLayout(side);
  SideLayout->setContentsMargins(0, 0, 0, 0);

  // Rows 0 to 4 hold the five buttons, with the Run group in column 1 and the side column in
  // column 2 spanning them. ExtraRow, Cancel, the Edit6/Edit7 pair, Msg and the progress bar
  // follow, each on its own row.
  auto* grid = new QGridLayout(this);
  int row = 0;
  for (QPushButton* b : {Read1, Write, Verify, Erase, Blank}) grid->addWidget(b, row++, 0);
  grid->addWidget(ExtraRow, row++, 0, 1, 3);
  grid->addWidget(CancelBtn, row++, 0);
  grid->addWidget(RunGroup, 0, 1, 5, 1);
  grid->addWidget(side, 0, 2, 5, 1);
  grid->addWidget(Edit6, row, 0);
  grid->addWidget(Edit7, row++, 1, 1, 2);
  grid->addWidget(Msg, row++, 0, 1, 3);
  grid->addWidget(RdBar, row, 0, 1, 3);
  // The window stays at the size its layout asks for, so groups a window adds later enlarge it.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // Each button calls the virtual slot, so the click reaches the window's override.
  connect(Read1, &QPushButton::clicked, this, [this] { ReadRom(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Button1, &QPushButton::clicked, this, &TSerialMemoryFrame::Button1Click);
}

QCheckBox* TSerialMemoryFrame::AddRunBox(const QString& text) {
  auto* box = new QCheckBox(text, RunGroup);
  box->setChecked(true);
  auto* layout = static_cast<QVBoxLayout*>(RunGroup->layout());
  // Run is the only widget the constructor puts in this layout, and each box is inserted just
  // before it, so the boxes keep their order, all above Run.
  layout->insertWidget(layout->count() - 1, box);
  return box;
}

QGroupBox* TSerialMemoryFrame::AddSideGroup(const QString& title) {
  auto* group = new QGroupBox(title, this);
  SideLayout->addWidget(group);
  return group;
}

long long TSerialMemoryFrame::ProgressMax() const { return BufferLast(); }

std::vector<FormatText> TSerialMemoryFrame::FormatTexts() const {
  return {{"readStart", Texts.readStart, ""},         {"readDone", Texts.readDone, ""},
          {"verifyStart", Texts.verifyStart, ""},     {"verifyDone", Texts.verifyDone, ""},
          {"verifyError", Texts.verifyError, ""},     {"programStart", Texts.programStart, ""},
          {"programDone", Texts.programDone, ""},     {"eraseStart", Texts.eraseStart, ""},
          {"eraseDone", Texts.eraseDone, ""},         {"blankStart", Texts.blankStart, ""},
          {"blankDone", Texts.blankDone, ""},         {"blankError", Texts.blankError, ""},
          {"runDone", Texts.runDone, ""},             {"noBufferForWrite", Texts.noBufferForWrite, ""},
          {"noBufferForVerify", Texts.noBufferForVerify, ""}};
}

// --- start ---------------------------------------------------------------------------

void TSerialMemoryFrame::StartSession() {
  if (!ProgrammerConnected()) return;
  // Engine::First sets the engine up before the pins and the table; AfterBitstream waits until the
  // window's bitstream is loaded.
  if (Start.engine == StartOptions::Engine::First) EngineSetup();
  Ep3->ResetPinSetup();
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  // The row's name without its number, until the start names the device.
  const QString name = RowName();
  // "1: 93c46    128x8" shows as "93c46    128x8"; a name without ": " shows whole.
  const int colon = name.indexOf(": ");
  Edit7->setText(colon >= 0 ? name.mid(colon + 2) : name);
  if (!StartParameters()) return;
  // With BeforeBitstream, VCC is set here and StartSupplies is skipped at the end; with AtEnd, VPP
  // 0 and VCC come only after the window is shown.
  const bool suppliesFirst = Start.supplies == StartOptions::Supplies::BeforeBitstream;
  if (suppliesFirst) Ep3->SetVcc(VccLevel);
  if (!OwnBitstream.empty()) LoadBitstream(OwnBitstream);
  AfterBitstreamLoaded();
  if (Start.engine == StartOptions::Engine::AfterBitstream) EngineSetup();
  if (!Start.connectedText.isEmpty()) SetMessage(Start.connectedText);
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  // The buffer window gets the layout's last offset before it shows the buffer.
  if (FileWin) {
    FileWin->SetLastAddress(BufferLast());
    FileWin->ShowBuffer();
  }
  show();
  raise();
  // This replaces the row name set above.
  if (Start.showDeviceName) Edit7->setText(QString::fromStdString(SelectedDeviceName));
  if (!suppliesFirst) StartSupplies();
  AfterStartSupplies();
}

void TSerialMemoryFrame::StartSupplies() {
  Ep3->SetVpp(0);
  Ep3->SetVcc(VccLevel);
}

void TSerialMemoryFrame::AfterBitstreamReload() {
  // After a reload, the engine is set up again for either engine mode, and VCC returns in the way
  // the start's Supplies option chose.
  if (Start.engine != StartOptions::Engine::None) EngineSetup();
  if (Start.supplies == StartOptions::Supplies::AtEnd)
    StartSupplies();
  else
    Ep3->SetVcc(VccLevel);
  AfterStartSupplies();
}

// --- operations -----------------------------------------------------------------------

bool TSerialMemoryFrame::BeginOperation(Operation& op, const QString& text, MessageAt at) {
  if (!op) return false;
  if (at == MessageAt::First && !text.isEmpty()) SetMessage(text);
  bool entered = true;
  // PowerUp runs the program-mode entry, then the current check.
  if (!op.PowerUp([&] { entered = EnterProgramMode(); }) || !entered) return false;
  if (at == MessageAt::AfterPowerUp && !text.isEmpty()) SetMessage(text);
  return true;
}

void TSerialMemoryFrame::PowerDown() { Ep3->SelectVccPin(0); }

void TSerialMemoryFrame::CheckFailed(const char* text, long long at) {
  SetMessage(text);
  if (at >= 0) ShowProgress(at);
  OpAbort = 1;
  PowerDown();
}

void TSerialMemoryFrame::VerifyPassed(Operation& op) {
  OpAbort = 0;
  ShowProgress(ProgressMax());
  PowerDown();
  op.Done(Texts.verifyDone);
}

bool TSerialMemoryFrame::HaveBufferWindow(const char* text) {
  if (FileWin) return true;
  platform::ShowBox(text);
  return false;
}

void TSerialMemoryFrame::ShowReadResult() {
  ShowStoredInBuffer(BufferLast());
  show();
  raise();
}

void TSerialMemoryFrame::Button1Click() { Run(RunItems()); }

// --- bit-bang ------------------------------------------------------------------------

void TSerialMemoryFrame::ShiftOut(const PinBus& bus, unsigned value, int n) {
  // Bits go out from bit n-1 down to bit 0: value 0b110 with n 3 sets DI to 1, 1, 0, each followed
  // by a clock pulse.
  for (int i = n - 1; i >= 0; --i) {
    SetPin(static_cast<int>((value >> i) & 1), bus.di);
    Ep3->PinHigh(bus.sk);
    Ep3->PinLow(bus.sk);
  }
}

void TSerialMemoryFrame::ClockAndSample(const PinBus& bus, int n) {
  for (int i = 0; i < n; ++i) {
    Ep3->PinHigh(bus.sk);
    Ep3->PinLow(bus.sk);
    // One sample command per pulse; each one fills one byte of the next reply.
    UsbPut1(bus.sampleOp);
  }
}

unsigned TSerialMemoryFrame::TakeSamples(const PinBus& bus, int n) {
  UsbRead64(UsbReply);
  unsigned value = 0;
  // Reply byte i holds sample i, and its sampleBit becomes bit n-1-i of the result: samples 1, 0,
  // 1 give 5.
  for (int i = 0; i < n; ++i) value = value * 2 + ((UsbReply[i] >> bus.sampleBit) & 1u);
  return value;
}

// --- engine ----------------------------------------------------------------------------

void TSerialMemoryFrame::EngineSetup() {
  UsbPut2(SerialBits::EngineSetup1, SerialBits::EngineSetupValue);
  UsbPut2(SerialBits::EngineSetup2, SerialBits::EngineSetupValue);
}

void TSerialMemoryFrame::EngineSelect() { SetReg12(EngineChipSelectLine); }
void TSerialMemoryFrame::EngineDeselect() { SetReg12Flag(EngineChipSelectLine); }
void TSerialMemoryFrame::EngineOut(std::uint8_t b) { UsbPut2(SerialBits::ShiftOutByte, b); }
void TSerialMemoryFrame::EngineIn(int count) {
  for (int i = 0; i < count; ++i) UsbPut1(SerialBits::ShiftInByte);
}

bool TSerialMemoryFrame::EngineReadBlocks(const EngineBlocks& blocks, long long* mismatchAt) {
  if (mismatchAt) *mismatchAt = -1;
  // Rounded up to whole blocks because Store copies all 64 bytes of the last block: size 100
  // checks 128 bytes from offset 0.
  const long long whole = (blocks.size + kEngineBlock - 1) / kEngineBlock * kEngineBlock;
  if (!CheckBufferRange(0, whole)) return false;
  unsigned char block[kEngineBlock];
  for (long long offset = 0; offset < blocks.size; offset += kEngineBlock) {
    ShowProgress(offset);
    EngineIn(kEngineBlock);
    // Each reply overwrites block, so only the last of repliesPerBlock is kept.
    for (int r = 0; r < blocks.repliesPerBlock; ++r)
      if (!UsbTryRead64(block)) return FailShortRead();
    if (blocks.shape) blocks.shape(block, kEngineBlock);
    if (blocks.use == BlockUse::Store) {
      std::copy_n(block, kEngineBlock, DataBuffer + offset);
      continue;
    }
    // Comparison stops at size, so bytes of a partial last block beyond it are not checked.
    for (int i = 0; i < kEngineBlock && offset + i < blocks.size; ++i) {
      const unsigned char want = blocks.use == BlockUse::Blank ? 0xFF : DataBuffer[offset + i];
      if (block[i] == want) continue;
      if (mismatchAt) *mismatchAt = offset + i;
      return false;
    }
  }
  return true;
}

// --- buffer layouts --------------------------------------------------------------------

unsigned TSerialMemoryFrame::BufferWord(long long offset, bool wide) {
  if (!wide) return DataBuffer[offset];
  // Wide words are low byte first: 0x34 at offset and 0x12 at offset + 1 give 0x1234.
  return DataBuffer[offset] | static_cast<unsigned>(DataBuffer[offset + 1]) << 8;
}

void TSerialMemoryFrame::StoreBufferWord(long long offset, unsigned value, bool wide) {
  DataBuffer[offset] = static_cast<unsigned char>(value);
  // A byte layout keeps only the low 8 bits of value.
  if (wide) DataBuffer[offset + 1] = static_cast<unsigned char>(value >> 8);
}
