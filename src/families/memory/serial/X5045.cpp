/*
 * Reads, verifies, programs, erases and blank-checks the 512-byte X5045/43 EEPROM and reads or
 * writes its status register. It drives chip select, clock and data as single engine lines through
 * SetReg12Flag and SetReg12. Every operation opens through Open: a valid Operation, then a passing
 * contact check, then BeginOperation. It then works one address at a time over 0..LastAddress with
 * ReadByte or WriteByte, and ends with PowerDown and op.Done. The two radio groups mirror the
 * status register's protect and watchdog bits in both directions, through StatusValue and
 * ReadStatusClick.
 */
#include "families/memory/serial/X5045.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("X5045", TX5045x)

namespace {
// The "Exit" row carries no device data. Both device rows have LastAddress 511, which is 512 bytes
// needing nine address bits. They differ in bitstream, Vcc pin and contact mask.
const std::array<X5045Row, 3> kRows = {{
    {.Name = "Exit"},
    {.Name = "1: X5045/43(8pin)", .Bitstream = "x5045dip08.bit", .LastAddress = 511, .VccPin = 24, .GndPin = 20,
     .ContactMask = 0xB70000},
    {.Name = "1: X5045/43(14pin)", .Bitstream = "x5045dip14.bit", .LastAddress = 511, .VccPin = 27, .GndPin = 20,
     .ContactMask = 0x4346000},
}};
// Engine lines the window drives bit by bit.
constexpr int kClock = 1, kData = 2, kSelect = 3;
constexpr std::uint8_t kWren = 0x06, kRdsr = 0x05, kWrsr = 0x01, kRead = 0x03, kWrite = 0x02;
// Address bit 8 rides in bit 3 of READ and WRITE.
std::uint8_t WithA8(std::uint8_t op, int address) {
  // Address 0x1A5 has bit 8 set, so READ goes out as 0x03 | 0x08 = 0x0B and the low byte 0xA5
  // follows. Address 0x0A5 leaves READ at 0x03.
  return static_cast<std::uint8_t>(op | ((address & 0x100) ? 0x08 : 0));
}
}  // namespace

TX5045x::TX5045x(QWidget* parent) : TSerialMemoryFrame(parent) {
  setWindowTitle("X5045");
  Start.supplies = StartOptions::Supplies::AtEnd;
  Start.connectedText.clear();
  CancelBtn->hide();
  Write->setText("Programe");
  ReadStatus = new QPushButton("Read Status", ExtraRow);
  WriteStatus = new QPushButton("Pro status", ExtraRow);
  ExtraLayout->addWidget(ReadStatus);
  ExtraLayout->addWidget(WriteStatus);
  GroupBox2 = AddSideGroup("Status");
  auto* status = new QHBoxLayout(GroupBox2);
  RadioGroup1 = new TRadioGroup("Protect", 4, GroupBox2);
  const char* protect[4] = {"No used", "180h-1ffh", "100h-1ffh", "000h-1fffh"};
  for (int i = 0; i < 4; ++i) RadioGroup1->SetItem(i, protect[i]);
  RadioGroup1->SetItemIndex(0);
  RadioGroup2 = new TRadioGroup("WDT time", 4, GroupBox2);
  const char* wdt[4] = {"1.4秒", "600ms", "200ms", "No"};
  for (int i = 0; i < 4; ++i) RadioGroup2->SetItem(i, QString::fromUtf8(wdt[i]));
  // With these defaults, Protect 0 and WDT 3, StatusValue yields 3 * 16 = 0x30.
  RadioGroup2->SetItemIndex(3);
  status->addWidget(RadioGroup1);
  status->addWidget(RadioGroup2);
  GroupBox1 = RunGroup;
  CheckBox3 = AddRunBox("Programe");
  CheckBox1 = AddRunBox("Pro status");
  CheckBox4 = AddRunBox("Verify");
  Texts.readStart = "Reading...";
  Texts.blankError = "Not blank!";
  Texts.runDone = "Achieved";
  connect(ReadStatus, &QPushButton::clicked, this, &TX5045x::ReadStatusClick);
  connect(WriteStatus, &QPushButton::clicked, this, &TX5045x::WriteStatusClick);
  InitDeviceTable();
}

void TX5045x::InitDeviceTable() { Devices.Fill(kRows); }

std::string TX5045x::DeviceRowName(int index) const {
  // Strips the prefix up to ": ", so "1: X5045/43(8pin)" becomes "X5045/43(8pin)". "Exit" has no
  // prefix and is returned whole.
  const std::string name(family::RowName(Devices[index]));
  const auto colon = name.find(": ");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

bool TX5045x::StartParameters() {
  OwnBitstream = Row().Bitstream;
  VccLevel = 5000;
  return true;
}

void TX5045x::StartSupplies() {
  // Vpp is held at 0 with no Vpp pin. The row's ground and Vcc pins are selected only in
  // EnterProgramMode.
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(0);
  Ep3->SelectVppPin(0);
}

// --- the lines --------------------------------------------------------------------------

void TX5045x::ShiftOut(unsigned value, int n) {
  // Sends the most significant bit first: 0x0B with n = 8 goes out as 0,0,0,0,1,0,1,1. A 1 uses
  // SetReg12Flag(kData) and a 0 uses SetReg12(kData), and each bit is followed by one clock pulse.
  for (int i = n - 1; i >= 0; --i) {
    if ((value >> i) & 1)
      SetReg12Flag(kData);
    else
      SetReg12(kData);
    SetReg12Flag(kClock);
    SetReg12(kClock);
  }
}

int TX5045x::ShiftIn() {
  for (int i = 0; i < 8; ++i) {
    SetReg12Flag(kClock);
    UsbPut1(SerialBits::PinSample);
    SetReg12(kClock);
  }
  // ShiftIn ends the command itself with SetReg12Flag(kSelect) before reading the reply, so its
  // callers do not close select.
  SetReg12Flag(kSelect);
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return -1;
  }
  int value = 0;
  // Only bit 0 of each of the first eight reply bytes counts, with the first sample as the top
  // bit: samples 1,0,1,0,0,0,0,0 give 0xA0.
  for (int i = 0; i < 8; ++i) value = value * 2 + (UsbReply[i] & 1);
  return value;
}

int TX5045x::ReadByte(int address) {
  SetReg12(kSelect);
  ShiftOut(WithA8(kRead, address), 8);
  ShiftOut(static_cast<unsigned>(address & 0xFF), 8);
  return ShiftIn();
}

void TX5045x::WriteByte(int address, std::uint8_t data) {
  SetReg12(kSelect);
  // WREN is a command of its own: select is released and taken again before WRITE follows.
  ShiftOut(kWren, 8);
  SetReg12Flag(kSelect);
  SetReg12(kSelect);
  ShiftOut(WithA8(kWrite, address), 8);
  ShiftOut(static_cast<unsigned>(address & 0xFF), 8);
  ShiftOut(data, 8);
  // Releasing select after the data byte ends the WRITE command. The 10 ms pause then runs before
  // the next byte, so a full 512-byte fill spends about 5.12 s in pauses alone.
  SetReg12Flag(kSelect);
  Ep3->Pause10ms();
}

bool TX5045x::EnterProgramMode() {
  // The three lines are set to their idle levels before the row's ground and Vcc pins are
  // selected.
  SetReg12Flag(kSelect);
  SetReg12(kData);
  SetReg12(kClock);
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVccPin(Row().VccPin);
  UsbFlush();
  return true;
}

std::uint8_t TX5045x::StatusValue() const {
  // Protect 2 and WDT 1 give 2 * 4 | 1 * 16 = 0x08 | 0x10 = 0x18.
  return static_cast<std::uint8_t>((RadioGroup1->ItemIndex() * 4) | (RadioGroup2->ItemIndex() * 16));
}

// --- operations ---------------------------------------------------------------------------

bool TX5045x::Open(Operation& op, const QString& text, MessageAt at) {
  // Evaluation short-circuits: an invalid op skips the contact check, and a failed contact check
  // skips BeginOperation.
  return op && ContactCheck() && BeginOperation(op, text, at);
}

void TX5045x::ReadRom() {
  Operation op(*this);
  if (!Open(op, Texts.readStart, MessageAt::AfterPowerUp) || !CheckBufferRange(0, BufferLast() + 1)) return;
  for (int a = 0; a <= Row().LastAddress; ++a) {
    ShowProgress(a);
    const int b = ReadByte(a);
    if (b < 0) return;
    DataBuffer[a] = static_cast<unsigned char>(b);
  }
  ShowProgress(ProgressMax());
  PowerDown();
  op.Done(Texts.readDone);
  ShowReadResult();
}

void TX5045x::VerifyClick() {
  Operation op(*this);
  if (!Open(op, Texts.verifyStart, MessageAt::First) || !CheckBufferRange(0, BufferLast() + 1)) return;
  for (int a = 0; a <= Row().LastAddress; ++a) {
    ShowProgress(a);
    const int b = ReadByte(a);
    if (b < 0) return;
    if (b == DataBuffer[a]) continue;
    CheckFailed(Texts.verifyError, a);
    show();
    return;
  }
  VerifyPassed(op);
  show();
}

void TX5045x::Fill(const QString& start, bool erase) {
  Operation op(*this);
  if (!Open(op, start, MessageAt::First) || !CheckBufferRange(0, BufferLast() + 1)) return;
  for (int a = 0; a <= Row().LastAddress; ++a) {
    ShowProgress(a);
    // Erasing writes 0xFF to each address one byte at a time; no erase command is sent.
    WriteByte(a, erase ? 0xFF : DataBuffer[a]);
    // Flushing after each byte lets WriteFailed stop the fill at the failing address.
    UsbFlush();
    if (op.WriteFailed()) return;
  }
  ShowProgress(ProgressMax());
  PowerDown();
  op.Done(erase ? Texts.eraseDone : Texts.programDone);
}

void TX5045x::WriteClick() { Fill(Texts.programStart, false); }
void TX5045x::EraseClick() { Fill(Texts.eraseStart, true); }

void TX5045x::BlankClick() {
  Operation op(*this);
  if (!Open(op, Texts.blankStart, MessageAt::First)) return;
  for (int a = 0; a <= Row().LastAddress; ++a) {
    ShowProgress(a);
    const int b = ReadByte(a);
    if (b < 0) return;
    if (b == 0xFF) continue;
    // The first byte that is not 0xFF ends the check, and unlike verify no address is reported.
    return CheckFailed(Texts.blankError);
  }
  ShowProgress(ProgressMax());
  PowerDown();
  op.Done(Texts.blankDone);
}

// The supply current is checked as in every other operation, and the chip is
// not left powered after the read.
void TX5045x::ReadStatusClick() {
  Operation op(*this);
  if (!Open(op, QString(), MessageAt::First)) return;
  SetReg12(kSelect);
  ShiftOut(kRdsr, 8);
  const int status = ShiftIn();
  if (status < 0) return;
  PowerDown();
  op.Done(QString::asprintf("Status: %02x", status));
  // Reverses StatusValue: status 0x18 sets Protect to (0x18 >> 2) & 3 = 2 and WDT to (0x18 >> 4) &
  // 3 = 1.
  RadioGroup1->SetItemIndex((status >> 2) & 3);
  RadioGroup2->SetItemIndex((status >> 4) & 3);
}

void TX5045x::WriteStatusClick() {
  // The radio groups are read once, before the operation opens.
  const std::uint8_t value = StatusValue();
  Operation op(*this);
  if (!Open(op, "Programe Status...", MessageAt::First)) return;
  SetReg12(kSelect);
  ShiftOut(kWren, 8);
  SetReg12Flag(kSelect);
  SetReg12(kSelect);
  ShiftOut(kWrsr, 8);
  ShiftOut(value, 8);
  SetReg12Flag(kSelect);
  Ep3->Pause10ms();
  UsbFlush();
  PowerDown();
  op.Done("OK");
}

RunTable TX5045x::RunItems() {
  RunTable run;
  // Ticked steps run in this order: program, then status write, then verify.
  run.steps = {{.box = CheckBox3, .run = [this] { WriteClick(); }},
               {.box = CheckBox1, .run = [this] { WriteStatusClick(); }},
               {.box = CheckBox4, .run = [this] { VerifyClick(); }}};
  run.opener = PassOpener::WaitBeforeEachPass;
  run.repeat = true;
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}
