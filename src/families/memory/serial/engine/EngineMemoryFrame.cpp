/*
 * Base window for serial memories driven through an engine bitstream. StartParameters reads size,
 * supply and, as the subclass's Reads flags ask, timings and page size from the device list. Each
 * operation opens through Open, which shows a message, runs the contact check, then powers up
 * through PowerUpEngine. It then exchanges byte commands with EngineSelect, EngineOut and
 * EngineDeselect, reading through EngineReadBlocks or EngineIn and UsbTryRead64, and ends with
 * PowerDown and op.Done. Subclasses add controls with AddStatusControls and AddFlashControls and
 * may override SendAddress and SizeAddressable.
 */
#include "families/memory/serial/engine/EngineMemoryFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "buffer/DataBuffer.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TEngineMemoryFrame::TEngineMemoryFrame(QWidget* parent) : TSerialMemoryFrame(parent) {
  Start.engine = StartOptions::Engine::First;
  Start.supplies = StartOptions::Supplies::AtEnd;
  Write->setText("Programe");
  CancelBtn->hide();
  GroupBox2 = RunGroup;
  CheckBoxWrite = AddRunBox("Programe");
  CheckBoxVer = AddRunBox("Verify");
}

void TEngineMemoryFrame::AddFlashControls() {
  Button5 = new QPushButton("ID", ExtraRow);
  ExtraLayout->insertWidget(0, Button5);
  CheckBox6 = AddRunBox("Erase");
  CheckBox7 = AddRunBox("Blank");
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
}

// Builds a single pass with no opener and no repeat.
RunTable TEngineMemoryFrame::OnePass(std::vector<RunStep> steps) const {
  RunTable run;
  run.steps = std::move(steps);
  run.opener = PassOpener::None;
  run.repeat = false;
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}

void TEngineMemoryFrame::AddStatusControls(const StatusControls& c) {
  Button3 = new QPushButton(c.read, ExtraRow);
  Button2 = new QPushButton(c.write, ExtraRow);
  ExtraLayout->addWidget(Button3);
  ExtraLayout->addWidget(Button2);
  if (c.unprotect) {
    Button4 = new QPushButton(c.unprotect, ExtraRow);
    ExtraLayout->addWidget(Button4);
    connect(Button4, &QPushButton::clicked, this, &TEngineMemoryFrame::Button4Click);
  }
  GroupBox1 = AddSideGroup(c.title);
  auto* bits = new QVBoxLayout(GroupBox1);
  CheckBox2 = new QCheckBox("BP0", GroupBox1);
  CheckBox3 = new QCheckBox("BP1", GroupBox1);
  // In StatusFromBoxes, BP0 maps to 0x04, BP1 to 0x08 and the third box to 0x80.
  CheckBox4 = new QCheckBox(c.third, GroupBox1);
  for (QCheckBox* b : {CheckBox2, CheckBox3, CheckBox4}) bits->addWidget(b);
  connect(Button3, &QPushButton::clicked, this, &TEngineMemoryFrame::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &TEngineMemoryFrame::Button2Click);
}

std::string TEngineMemoryFrame::DeviceRowName(int index) const {
  const std::string name(family::RowName(Devices[index]));
  const auto colon = name.find(": ");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// --- start -----------------------------------------------------------------------------

bool TEngineMemoryFrame::StartParameters() {
  ParamReader p(*this);
  int size = 0;
  // A chip of no size would be read and written as nothing and reported good.
  if (!p.Size("len=", 0, 0, size) || !SizeAddressable(size)) return false;
  // Nor is a chip to be powered at 0 mV: the supply is required too.
  if (!p.Level("vcc=", 0, 1800, 6500, VccLevel)) return false;
  if (Reads.delay && !p.Timing("dly=", 0, 0, 1000, WriteDelay)) return false;
  // Without a page size the page loop would never advance.
  if (Reads.page && !p.PageSize("pag=", 0, 256, PageSize)) return false;
  if (Reads.erase && !p.Timing("era=", 0, 0, 600000, EraseTime)) return false;
  // The size is stored into the current row, and a row that names a bitstream replaces the
  // window's own.
  Devices.At(CurrentRow()).Size = size;
  if (Row().Bitstream) OwnBitstream = Row().Bitstream;
  return true;
}

void TEngineMemoryFrame::StartSupplies() {
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(0);
}

void TEngineMemoryFrame::SendAddress(std::uint8_t opcode, long long address) {
  // By default the address is three bytes: 0x012345 goes out as opcode, 0x01, 0x23, 0x45.
  EngineOut(opcode);
  EngineOut(static_cast<std::uint8_t>(address >> 16));
  EngineOut(static_cast<std::uint8_t>(address >> 8));
  EngineOut(static_cast<std::uint8_t>(address));
}

// --- power-up ----------------------------------------------------------------------------

bool TEngineMemoryFrame::EnterProgramMode() {
  if (!ContactCheck()) return false;
  PowerUpEngine();
  return true;
}

void TEngineMemoryFrame::PowerUpEngine() {
  SetReg12(2);
  EngineDeselect();
  // The Vcc pin is released for 10 ms and then reconnected, so every power-up starts with the
  // supply off. PowerUpPauses100ms pauses of 100 ms follow.
  Ep3->SelectVccPin(0);
  Ep3->Pause10ms();
  Ep3->SelectVccPin(Row().VccPin);
  for (int i = 0; i < PowerUpPauses100ms; ++i) Ep3->Pause100ms();
}

bool TEngineMemoryFrame::Open(Operation& op, const QString& text, bool currentCheck) {
  if (!op) return false;
  if (!text.isEmpty()) SetMessage(text);
  if (!ContactCheck()) return false;
  // With currentCheck, the result of op.PowerUp decides success. Without it, the power-up is
  // queued, flushed and Open succeeds.
  if (currentCheck) return op.PowerUp([this] { PowerUpEngine(); });
  PowerUpEngine();
  UsbFlush();
  return true;
}

bool TEngineMemoryFrame::NeedBufferWindow() {
  if (HaveBufferWindow(Texts.noBufferForWrite)) return true;
  OpAbort = 1;
  return false;
}

// --- sequences -----------------------------------------------------------------------------

void TEngineMemoryFrame::Command(std::uint8_t opcode) {
  EngineSelect();
  EngineOut(opcode);
  EngineDeselect();
}

void TEngineMemoryFrame::ReadRom() { ReadChip({.size = Size()}); }

void TEngineMemoryFrame::VerifyClick() {
  CheckChip({.size = Size(), .use = BlockUse::Compare, .repliesPerBlock = 2}, true);
}

void TEngineMemoryFrame::BlankClick() {
  CheckChip({.size = Size(), .use = BlockUse::Blank}, false);
}

void TEngineMemoryFrame::Button3Click() { ShowStatus("Status..."); }

void TEngineMemoryFrame::Button2Click() {
  WriteStatusValue("Write Status...", StatusFromBoxes());
}

void TEngineMemoryFrame::Button4Click() {
  WriteStatusValue("Unprotect...", 0);
}

void TEngineMemoryFrame::ReadChip(const EngineBlocks& blocks) {
  Operation op(*this);
  // If op or the buffer range check fails, Open and its power-up are never reached.
  if (!op || !CheckBufferRange(0, Size()) || !Open(op, Texts.readStart)) return;
  UsbFlush();
  EngineSelect();
  StartStream();
  if (!EngineReadBlocks(blocks)) return;
  EngineDeselect();
  ShowProgress(Size());
  PowerDown();
  op.Done(Texts.readDone);
  ShowReadResult();
}

void TEngineMemoryFrame::CheckChip(const EngineBlocks& blocks, bool verify) {
  Operation op(*this);
  if (!op || !CheckBufferRange(0, Size()) || !Open(op, verify ? Texts.verifyStart : Texts.blankStart)) return;
  UsbFlush();
  EngineSelect();
  StartStream();
  long long at = -1;
  if (!EngineReadBlocks(blocks, &at)) {
    // A non-negative at is the failing address. Verify reports the start of its 64-byte block, so
    // 130 is reported as 128.
    if (at < 0) return;  // a short reply: reported
    // The chip is left selected: the next operation's power-up deselects it.
    if (!verify) EngineDeselect();
    if (verify)
      CheckFailed(Texts.verifyError, at / 64 * 64);
    else
      CheckFailed(Texts.blankError);
    return;
  }
  EngineDeselect();
  if (verify) return VerifyPassed(op);
  ShowProgress(Size());
  PowerDown();
  op.Done(Texts.blankDone);
}

void TEngineMemoryFrame::ProgramPages(const QString& start, const QString& done) {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  // Rounds up to whole pages, because the last page always sends PageSize bytes: size 300 with
  // page 64 gives 320, and the buffer must reach that far.
  const long long whole = (Size() + PageSize - 1) / PageSize * PageSize;
  if (!CheckBufferRange(0, whole) || !Open(op, start)) return;
  for (long long page = 0; page < Size(); page += PageSize) {
    ShowProgress(page);
    // Each page gets its own write enable, and releasing select after the data ends the page's
    // write command.
    Command(SpiOp::WriteEnable);
    EngineSelect();
    SendAddress(SpiOp::Write, page);
    for (int i = 0; i < PageSize; ++i) EngineOut(DataBuffer[page + i]);
    EngineDeselect();
    // The chip times its own page write; its busy bit is not polled.
    for (int i = WriteDelay + 2; i > 0; --i) Ep3->Pause1ms();
    // WriteDelay + 2 pauses of 1 ms precede this flush, so dly=5 gives 7 ms. The WriteFailed check
    // stops at the failing page.
    UsbFlush();
    if (op.WriteFailed()) return;
  }
  UsbFlush();
  ShowProgress(Size());
  PowerDown();
  op.Done(done);
}

// Reads one byte after the read-status opcode and returns reply byte 0. It returns -1 after a
// short reply, which FailShortRead reports.
int TEngineMemoryFrame::StatusByte() {
  EngineSelect();
  EngineOut(SpiOp::ReadStatus);
  EngineIn();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return -1;
  }
  EngineDeselect();
  return UsbReply[0];
}

void TEngineMemoryFrame::SendStatus(std::uint8_t value) {
  Command(SpiOp::WriteEnable);
  EngineSelect();
  EngineOut(SpiOp::WriteStatus);
  EngineOut(value);
  EngineDeselect();
  // Actrans25 sets StatusEndsWith100ms; without it the wait is 10 ms.
  if (StatusEndsWith100ms)
    Ep3->Pause100ms();
  else
    Ep3->Pause10ms();
}

void TEngineMemoryFrame::ShowStatus(const QString& start) {
  Operation op(*this);
  if (!Open(op, start)) return;
  const int status = StatusByte();
  if (status < 0) return;
  PowerDown();
  op.Done(QString::asprintf("Status=%02x", status));
}

void TEngineMemoryFrame::WriteStatusValue(const QString& start, std::uint8_t value) {
  Operation op(*this);
  if (!op) return;
  // The message is shown before Open, which gets no text, so it appears before the contact check.
  SetMessage(start);
  if (!Open(op, QString())) return;
  SendStatus(value);
  PowerDown();
  op.Done("OK");
}

void TEngineMemoryFrame::ShowId(std::uint8_t opcode) {
  Operation op(*this);
  // Opens without the current check. The ID opcode goes through SendAddress with address 0, so it
  // uses the subclass's address format, and four bytes are read back.
  if (!Open(op, QString(), false)) return;
  EngineSelect();
  SendAddress(opcode, 0);
  EngineIn(4);
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  EngineDeselect();
  PowerDown();
  op.Done(QString::asprintf("ID=%02x,%02x,%02x,%02x", UsbReply[0], UsbReply[1], UsbReply[2], UsbReply[3]));
}

bool TEngineMemoryFrame::WaitUntilReady(int polls) {
  // A clear Busy bit returns true; otherwise 100 ms pass before the next poll. With Actrans25's
  // 100 polls, that is about 10 s beyond the erase time before EraseTimeoutText is shown and
  // OpAbort is set.
  for (int i = 0; i < polls; ++i) {
    const int status = StatusByte();
    if (status < 0) return false;
    if ((status & SpiOp::Busy) == 0) return true;
    Ep3->Pause100ms();
  }
  SetMessage(EraseTimeoutText);
  OpAbort = 1;
  return false;
}

std::uint8_t TEngineMemoryFrame::StatusFromBoxes() const {
  // Ticking BP0 and the third box gives 0x04 | 0x80 = 0x84.
  return static_cast<std::uint8_t>((CheckBox2->isChecked() ? 0x04 : 0) | (CheckBox3->isChecked() ? 0x08 : 0) |
                                   (CheckBox4->isChecked() ? 0x80 : 0));
}
