/*
 * Host-mode programming of the SST89-type and related 8051s. EnterProgramMode powers and resets
 * the chip, and ReadIdInMode repeats a reset in signature mode and reads two bytes. Every
 * operation pattern, one-byte command and block select is built on that call. Each handler opens
 * an Operation, checks the socket, enters program mode, sets its pattern and walks the window's
 * spans with WalkSpans. WalkSpans reselects block 1 where a span asks, shows progress, and stops
 * on a failed callback or a lost USB write. Config and Security send lists of one-byte commands
 * built from ticked boxes.
 */
#include "families/mcs51/sst89/Sst89Frame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "protocol/CommandBytes.h"

namespace {
// Socket pins of P3.7, P3.6, P2.7, P2.6 and P3.3 in the 40-pin layout; SetModePins drives the
// first four.
constexpr int P37 = 17, P36 = 16, P27 = 28, P26 = 27, P33 = 13;
// A strobe read gets one byte per strobe, 64 per reply.
constexpr int StrobesPerReply = 64;
}  // namespace

TSst89Frame::TSst89Frame(QWidget* parent) : TMcs51Frame(parent) {
  // The last two address lines go to pins 14 and 15, since pins 27 and 28 carry the P2.6 and P2.7
  // mode levels.
  AddressPins = {21, 22, 23, 24, 25, 26, 14, 15};
  RadioGroup1->hide();
  Edit7->hide();
  Erase->setEnabled(true);
  ReadID = ID;
  Config = new QPushButton("Config", this);
  AddOptionGroup(Config);
  connect(Config, &QPushButton::clicked, this, [this] { ConfigClick(); });
  CheckBox5->setText("Config");
}

QGroupBox* TSst89Frame::AddBoxGroup(const char* title, std::initializer_list<QCheckBox**> boxes,
                                    std::initializer_list<const char*> captions) {
  // Captions pair with boxes in order, so there must be at least as many captions as boxes.
  auto* group = new QGroupBox(QString::fromUtf8(title), this);
  auto* layout = new QVBoxLayout(group);
  auto caption = captions.begin();
  for (QCheckBox** box : boxes) {
    // The option boxes start clear: the chip's bits stay as they are unless asked.
    *box = new QCheckBox(QString::fromUtf8(*caption++), group);
    layout->addWidget(*box);
  }
  AddOptionGroup(group);
  return group;
}

QCheckBox* TSst89Frame::AddRunBox(const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), GroupBox1);
  // Run boxes start ticked and are placed just above Button1 in the Run group.
  box->setChecked(true);
  auto* layout = static_cast<QVBoxLayout*>(GroupBox1->layout());
  layout->insertWidget(layout->indexOf(Button1), box);
  return box;
}

void TSst89Frame::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVpp(VppLevel);
  Ep3->SetVcc(VccLevel);
}

std::uint64_t TSst89Frame::ContactMask() const {
  // The package's pins: on the 44-pin adapter three socket pins have no leg,
  // and the DIP40 mask would call a good chip badly seated.
  return PinMask(ContactMaskLo, ContactMaskHi);
}

// --- host-mode sequences ----------------------------------------------------------------

int TSst89Frame::EnterProgramMode() {
  Ep3->SetBusMode(7);
  // All pins go low first, so the entry starts from the same levels whatever the last operation
  // left.
  Ep3->SetAllPins(0);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(P33, 1);
  Ep3->SelectClockPin(XtalPin);
  // VCC on the package's supply pin: on the 44-pin adapter pin 40 is a signal pin.
  Ep3->SelectVccPin(SocketVccPin);
  // Reset is held low while EA and ALE/PROG go high, then raised; the return value is always 1.
  Ep3->PinLow(RstPin);
  Ep3->PinHigh(EaVppPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(RstPin);
  return 1;
}

int TSst89Frame::CheckSocket() {
  // A failed contact check returns 0 with no supply routed; a passing one routes only ground.
  if (Ep3->CheckPinContact(SocketGndPin, 0, 0, ContactMask()) == 0) return 0;
  Ep3->SelectGndPin(SocketGndPin);
  return 1;
}

// Only these four levels come from the pattern; other pins keep what earlier steps set.
void TSst89Frame::SetModePins(const Pattern& pattern) {
  Ep3->SetPinControl(P33, 1);
  SetPin(pattern.p37, P37);
  SetPin(pattern.p36, P36);
  SetPin(pattern.p27, P27);
  SetPin(pattern.p26, P26);
}

bool TSst89Frame::ReadIdInMode() {
  // Each call repeats the reset with PSEN low and a 100 us settle, so every command and operation
  // pattern starts from a fresh signature mode.
  Ep3->PinHigh(PsenPin);
  Ep3->PinLow(RstPin);
  Ep3->PinHigh(RstPin);
  Ep3->PinHigh(EaVppPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(PsenPin);
  Ep3->Pause100us();
  SetModePins(SignaturePattern);
  SetAddress(SignatureAddress);
  // The signature set-up goes out before the reply is asked for, so the
  // request leaves in a write of its own.
  UsbFlush();
  // A failed reply read returns false and leaves ReadIdBytes as they were.
  if (!ReadChip256(UsbReply)) return false;
  // Windows whose entry shows the signature put it in the message; the others keep the two bytes
  // for ReadIDClick.
  if (EntryShowsSignature) {
    SetMessage(QString::asprintf(EntryShownText, UsbReply[0], UsbReply[1]));
  } else {
    ReadIdBytes[0] = UsbReply[0];
    ReadIdBytes[1] = UsbReply[1];
  }
  return true;
}

void TSst89Frame::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  // One ALE/PROG low-high edge writes the byte; the 100 us wait follows the pulse and has no user
  // choice here.
  Ep3->PinLow(ProgPin);
  Ep3->PinHigh(ProgPin);
  Ep3->Pause100us();
}

bool TSst89Frame::OneByteCommand(const Pattern& pattern, int address) {
  if (!ReadIdInMode()) return false;
  SetModePins(pattern);
  // For EntryAddress no address is sent, so the one set by ReadIdInMode stays on the bus.
  if (address != EntryAddress) SetAddress(address);
  // The data byte is 0xFF: the command lies in the pattern and the address.
  ProgramByte(0xFF);
  return true;
}

bool TSst89Frame::SelectBlock(int n) {
  if (!SendsBlockSelect()) return true;
  // Windows without block select return true at once, so callers need no test of their own.
  return OneByteCommand(BlockSelectPattern, n == 0 ? Block0SelectAddress : Block1SelectAddress);
}

bool TSst89Frame::StrobeRead64(int address, unsigned char* dest) {
  SetAddress(address);
  // Each strobe samples one byte and steps the address.
  for (int i = 0; i < StrobesPerReply; ++i) {
    Ep3->PinHigh(StrobePin);
    UsbPut1(Mcs51Bits::StrobeSample);
    Ep3->PinLow(StrobePin);
    NextAddress();
  }
  // A short reply goes to FailShortRead, whose result is returned.
  return UsbTryRead64(dest) || FailShortRead();
}

std::vector<TSst89Frame::Span> TSst89Frame::GapWalk(int lastAddress, int block1Start) {
  // Example: lastAddress 0x7FFF and block1Start 0xE000 give 0x0000 to 0x7FFF, then 0xE000 to
  // 0xFFFF; when the first block reaches the second, one span covers 0 to 0xFFFF.
  if (lastAddress + 1 >= block1Start) return {{0, 0x10000, false}};
  return {{0, lastAddress + 1, false}, {block1Start, 0x10000, false}};
}

std::vector<TSst89Frame::Span> TSst89Frame::Spans() const { return GapWalk(SstRow().LastAddress, SstRow().Block1Start); }

// The last span's end is exclusive, so a walk to 0x10000 shows 0xFFFF.
long long TSst89Frame::ProgressMax() const { return Spans().back().end - 1; }

bool TSst89Frame::OperationPattern(const Pattern& pattern, bool selectBlock0) {
  if (!ReadIdInMode()) return false;
  // Block 0 is selected before the pattern only in two-block windows, and only when the caller
  // asks.
  if (selectBlock0 && TwoBlockWindow && !SelectBlock(0)) return false;
  SetModePins(pattern);
  return true;
}

bool TSst89Frame::WalkSpans(int blockSize, const Pattern& pattern, const std::function<bool(int a)>& block) {
  // Only write failures after this point count, so failures of an earlier operation do not stop
  // this walk.
  const unsigned failuresAtStart = UsbWriteFailures;
  for (const Span& span : Spans()) {
    if (span.reselect) {
      // The block select goes through ReadIdInMode, which changes the mode pins, so the walk's
      // pattern is set again.
      if (!SelectBlock(1)) return false;
      SetModePins(pattern);
    }
    // Example: a span 0 to 0x8000 with 256-byte blocks makes 128 callback calls, each with its
    // start address.
    for (int a = span.first; a < span.end; a += blockSize) {
      ShowProgress(a);
      if (!block(a)) return false;
      // The stream did not arrive: the rest would not either.
      if (UsbWriteFailures != failuresAtStart) {
        OpAbort = 1;
        return false;
      }
    }
  }
  return true;
}

bool TSst89Frame::CompareBlock(int a, const unsigned char* data, int length, bool blank, const char* text) {
  for (int i = 0; i < length; ++i) {
    // A blank check compares with 0xFF; a verify compares with the buffer byte at the same
    // address.
    const std::uint8_t want = blank ? 0xFF : DataBuffer[a + i];
    if (data[i] == want) continue;
    char message[128];
    // The text takes the address, the expected byte and the read byte, in that order.
    std::snprintf(message, sizeof message, text, a + i, want, data[i]);
    SetMessage(QString::fromUtf8(message));
    OpAbort = 1;
    // The bar and the address stay at the failing byte.
    ShowProgress(a + i);
    // Supplies go off here, so a handler whose walk returns false only returns.
    SuppliesOff();
    return false;
  }
  return true;
}

// A missing box counts as unticked, so windows without that box skip its command.
bool TSst89Frame::Ticked(const QCheckBox* box) { return box && box->isChecked(); }

void TSst89Frame::AuxSupplyOn() { SelectAuxSupplyPin(SocketVppPin); }

// Stops at the first failed command, after the earlier ones have gone out; an empty list succeeds.
bool TSst89Frame::SendCommands(const std::vector<ConfigCommand>& commands) {
  for (const ConfigCommand& c : commands)
    if (!OneByteCommand(*c.pattern, c.address)) return false;
  return true;
}

// --- handlers -------------------------------------------------------------------------------

void TSst89Frame::ReadRom() {
  Operation op(*this);
  if (!op || !CheckSocket()) return;
  SetMessage(Sst.reading);
  EnterProgramMode();
  // Two-block windows check the current before the pattern and the block select; the others check
  // it after the pattern and address.
  if (TwoBlockWindow && !Ep3->CheckCurrent()) return;
  if (!OperationPattern(ReadPattern, true)) return;
  SetAddress(0);
  if (!TwoBlockWindow && !Ep3->CheckCurrent()) return;
  // Reply reads take BlockSize bytes per call, strobe reads 64.
  const int blockSize = ReadsByReplies ? BlockSize : StrobesPerReply;
  const bool read = WalkSpans(blockSize, ReadPattern, [this](int a) {
    if (ReadsByReplies) {
      SetAddress(a);
      // The reply lands straight in DataBuffer at its own address.
      return ReadChip256(DataBuffer + a);
    }
    return StrobeRead64(a, DataBuffer + a);
  });
  if (!read) return;
  ShowProgress(ProgressMax());
  // Two-block windows take off only VCC; the others take off every supply.
  if (TwoBlockWindow)
    Ep3->SelectVccPin(0);
  else
    SuppliesOff();
  op.Done(QString::fromUtf8(Texts.readDone));
  ShowStoredInBuffer(ProgressMax());
  show();
}

void TSst89Frame::EraseClick() {
  Operation op(*this);
  if (!op || !CheckSocket()) return;
  EnterProgramMode();
  if (AuxSupplyForErase) AuxSupplyOn();
  // ReadIdInMode gives a fresh reset and mode before the erase pattern is laid over it.
  if (!Ep3->CheckCurrent() || !ReadIdInMode()) return;
  SetModePins(ChipErasePattern);
  SetMessage("Erase...");
  // A single ALE/PROG pulse starts the erase.
  Ep3->PinLow(ProgPin);
  Ep3->PinHigh(ProgPin);
  // The chip erases after the pulse; it must keep its supply meanwhile.
  Ep3->Pause10ms();
  // Together with the 10 ms wait, about 210 ms pass before the supplies go off.
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  SuppliesOff();
  op.Done("OK!");
}

void TSst89Frame::BlankClick() {
  Operation op(*this);
  if (!op || !CheckSocket()) return;
  SetMessage("Blank...");
  EnterProgramMode();
  // No block 0 select here; a span that asks for it still reselects block 1.
  if (!OperationPattern(ReadPattern, false)) return;
  SetAddress(0);
  if (AuxSupplyForBlank) AuxSupplyOn();
  if (!Ep3->CheckCurrent()) return;
  const bool blank = WalkSpans(BlockSize, ReadPattern, [this](int a) {
    SetAddress(a);
    // The reply goes to UsbReply, not the buffer, so a blank check leaves the loaded data in
    // place.
    return ReadChip256(UsbReply) && CompareBlock(a, UsbReply, BlockSize, true, Texts.blankError);
  });
  if (!blank) return;
  WalkPassed(Texts.blankDone);
}

void TSst89Frame::VerifyClick() {
  Operation op(*this);
  if (!op || !CheckSocket()) return;
  SetMessage("Verify...");
  if (!TwoBlockWindow) Ep3->SetBusMode(7);
  EnterProgramMode();
  if (!OperationPattern(ReadPattern, true)) return;
  SetAddress(0);
  // Two-block windows drive the socket's VPP pin low during the verify.
  if (TwoBlockWindow) Ep3->PinLow(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  const bool same = WalkSpans(ReadsByReplies ? BlockSize : StrobesPerReply, ReadPattern, [this](int a) {
    if (ReadsByReplies) {
      SetAddress(a);
      return ReadChip256(UsbReply) && CompareBlock(a, UsbReply, BlockSize, false, Texts.verifyError);
    }
    return StrobeRead64(a, UsbReply) && CompareBlock(a, UsbReply, StrobesPerReply, false, Texts.verifyError);
  });
  if (!same) return;
  WalkPassed(Texts.verifyDone);
}

void TSst89Frame::WriteClick() {
  Operation op(*this);
  if (!op) return;
  // The two-block windows test for the buffer window before the socket, the
  // others after it, as each did; both refuse the same way.
  if (TwoBlockWindow && !NeedBufferWindow()) return;
  if (!CheckSocket()) return;
  if (!TwoBlockWindow && !NeedBufferWindow()) return;
  SetMessage(Sst.programming);
  EnterProgramMode();
  if (!OperationPattern(ProgramPattern, true)) return;
  // Bus mode 15 is set after the pattern for the data-byte writes.
  Ep3->SetBusMode(15);
  Ep3->SetPinControl(P33, 1);
  SetAddress(0);
  if (AuxSupplyForProgram) AuxSupplyOn();
  if (!Ep3->CheckCurrent()) return;
  const bool written = WalkSpans(BlockSize, ProgramPattern, [this](int a) {
    SetAddress(a);
    // Every byte goes out, 0xFF included: the chip is not assumed erased.
    for (int i = 0; i < BlockSize; ++i) {
      ProgramByte(DataBuffer[a + i]);
      NextAddress();
    }
    // Each block is flushed once queued, so a lost write is counted before the next block starts.
    UsbFlush();
    return true;
  });
  if (!written) return;
  SuppliesOff();
  op.Done("OK");
}

std::vector<TSst89Frame::ConfigCommand> TSst89Frame::ConfigCommands() const {
  std::vector<ConfigCommand> commands;
  // Sc0 goes before the clock command; an unticked box sends nothing.
  if (Ticked(CheckBox9)) commands.push_back({&Sc0Pattern, Sc0Address});
  if (Ticked(CheckBox11)) commands.push_back({&ClockPattern, ClockAddress});
  return commands;
}

std::vector<TSst89Frame::ConfigCommand> TSst89Frame::SecurityCommands() const {
  std::vector<ConfigCommand> commands;
  // Every security bit uses EntryAddress, so each keeps the address ReadIdInMode set.
  if (Ticked(CheckBox6)) commands.push_back({&Sb1Pattern, EntryAddress});
  if (Ticked(CheckBox7)) commands.push_back({&Sb2Pattern, EntryAddress});
  if (Ticked(CheckBox8)) commands.push_back({&Sb3Pattern, EntryAddress});
  return commands;
}

void TSst89Frame::ConfigClick() {
  Operation op(*this);
  if (!op || !CheckSocket()) return;
  SetMessage("Config...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent() || !SendCommands(ConfigCommands())) return;
  UsbFlush();
  // The success text is shown before VCC goes off.
  op.Done("OK");
  Ep3->SelectVccPin(0);
}

void TSst89Frame::SecuClick() {
  Operation op(*this);
  if (!op || !CheckSocket()) return;
  if (Sst.securityStep) SetMessage(Sst.securityStep);
  EnterProgramMode();
  if (!Ep3->CheckCurrent() || !SendCommands(SecurityCommands())) return;
  UsbFlush();
  op.Done("OK");
  Ep3->SelectVccPin(0);
}

void TSst89Frame::ReadIDClick() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  if (!ReadIdInMode()) return;
  // ReadIdInMode has already shown the signature; only VCC goes off.
  if (EntryShowsSignature) {
    Ep3->SelectVccPin(0);
    return;
  }
  const QString shown = QString::asprintf(Sst.idShown, ReadIdBytes[0], ReadIdBytes[1]);
  // idAfterVccOff decides whether the text appears before or after VCC goes off.
  if (!Sst.idAfterVccOff) SetMessage(shown);
  Ep3->SelectVccPin(0);
  if (Sst.idAfterVccOff) SetMessage(shown);
}

RunTable TSst89Frame::RunItems() {
  RunTable table;
  table.steps = {{CheckBox1, [this] { EraseClick(); }},  {CheckBox2, [this] { BlankClick(); }},
                 {CheckBox3, [this] { WriteClick(); }},  {CheckBox4, [this] { VerifyClick(); }},
                 {CheckBox5, [this] { ConfigClick(); }}, {CheckBox10, [this] { SecuClick(); }}};
  // Each box is paired with its handler in this order; with repeat false the table makes one pass.
  table.opener = PassOpener::None;
  table.repeat = false;
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}

std::vector<FormatText> TSst89Frame::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  // Each text is listed with the argument types its format expects, "ii" for two integers.
  texts.push_back({"idShown", Sst.idShown, "ii"});
  texts.push_back({"EntryShownText", EntryShownText, "ii"});
  return texts;
}
