/*
 * Programs 4051-type 20-pin flash chips through a byte-serial command interface. Each handler
 * opens an Operation, then enters program mode: a contact check, the pin set-up, VCC, RST/VPP high
 * and 100 XTAL1 pulses. Reads, blank checks and verifies run through the frame's block walks,
 * which call ReadStep (here ReadStrobe) once per address. Writes send each byte with its own
 * address through WriteByteAt. Erase and security clock a lone command byte and hold pin 17 low
 * for a timed run. CommandSetUp must follow EnterProgramMode before any of these write-type
 * commands, and queued steps go out only on UsbFlush.
 */
#include "families/mcs51/twentypin/Sm894051.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TSm894051x* Sm894051x = nullptr;

BURNIX_FAMILY_WINDOW("SM894051", TSm894051x)

namespace {

// Supply levels in mV: reads at 4.4 V, erase at 5.0 V, VPP at 10.5 V.
constexpr int kReadVcc = 4400, kEraseVcc = 5000, kVpp = 10500;

}  // namespace

TSm894051x::TSm894051x(QWidget* parent) : TMcs51TwentyPin(parent) {
  Sm894051x = this;
  setWindowTitle("Syncmos 4051");
  NotConnectedText = QString::fromUtf8("Error!");
  ID->hide();
  RadioGroup1->hide();
  // Only the texts that differ from the frame's shared ones are set; the rest stay as the frame
  // left them.
  Texts.blankError = "Not a blank chip!";
  Texts.verifyError = "%04x:Error! (file=%02x,chip=%02x)";
  Texts.runDone = "Alright!";
  InitDeviceTable();
}

TSm894051x::~TSm894051x() {
  // The global is cleared only while it still points at this window, so a newer window's pointer
  // survives an older one's destruction.
  if (Sm894051x == this) Sm894051x = nullptr;
}

void TSm894051x::InitDeviceTable() { Fill89cx051Rows(); }

// The socket layout is fixed, so only the ground pin is taken and the package entry is ignored.
void TSm894051x::TakeSocketSetUp(const Mcs51Package&) { SocketGndPin = GndPin; }

void TSm894051x::StartLevels() {
  Ep3->SetVcc(kReadVcc);
  Ep3->SetVpp(kVpp);
}

// Returns 0 when the contact check fails, otherwise 1. RST and XTAL1 stay low until VCC is
// selected, and RST rises only after the 10 ms pause, before the clock pulses and the flush.
int TSm894051x::EnterProgramMode() {
  if (!ContactCheck()) return 0;
  Ep3->SelectGndPin(GndPin);
  Ep3->SetBusMode(15);
  Ep3->SelectClockPin(0);
  Ep3->SetBusMode(15);
  Ep3->SetPinControl(19, 1);
  Ep3->SetPinControl(14, 1);
  Ep3->SetPinControl(15, 0);
  Ep3->PinLow(RstVppPin);
  Ep3->PinLow(Xtal1Pin);
  Ep3->PinHigh(21);
  Ep3->PinLow(16);
  DrivePins(1, {18, 19, 17});
  Ep3->SelectVccPin(VccPin);
  Ep3->Pause10ms();
  Ep3->PinHigh(RstVppPin);
  for (int i = 0; i < 100; ++i) PulseXtal1();
  UsbFlush();
  return 1;
}

void TSm894051x::ByteClock(std::uint8_t byte) {
  UsbPut2(BaseBits::BusByte, byte);
  PulseXtal1();
}

// Pin 12 low selects the high byte and high selects the low byte; pin 13 ends high for the command
// byte. For example, address 0x0123 clocks 0x01 and then 0x23.
void TSm894051x::ClockAddress(int address) {
  Ep3->SetBusMode(15);
  Ep3->PinHigh(17);
  Ep3->PinLow(13);
  Ep3->PinLow(12);
  ByteClock(static_cast<std::uint8_t>(address >> 8));
  Ep3->PinHigh(12);
  ByteClock(static_cast<std::uint8_t>(address));
  Ep3->PinHigh(13);
}

void TSm894051x::ReadStrobe(int address) {
  ClockAddress(address);
  ByteClock(ReadCommand);
  // The bus switches to mode 9 before pin 17 drops and the capture is queued.
  Ep3->SetBusMode(9);
  Ep3->PinLow(17);
  UsbPut1(BaseBits::ReadStep);
}

void TSm894051x::WriteByteAt(int address, std::uint8_t data) {
  ClockAddress(address);
  Ep3->PinLow(12);
  ByteClock(data);
  Ep3->PinHigh(12);
  ByteClock(ProgramCommand);
  // Pin 17 is held low for two 100 µs pauses to run the program command, then returns high before
  // the next address.
  Ep3->PinLow(17);
  Ep3->Pause100us();
  Ep3->Pause100us();
  Ep3->PinHigh(17);
}

bool TSm894051x::CommandSetUp() {
  DrivePins(1, {16, 18, 19});
  UsbFlush();
  VppOn();
  // VPP goes on first; a current check that returns 0 ends the calling handler.
  return Ep3->CheckCurrent() != 0;
}

void TSm894051x::RunCommand(std::uint8_t command, int pauses, void (*pause)()) {
  Ep3->SetBusMode(15);
  DrivePins(1, {17, 13, 12});
  ByteClock(command);
  Ep3->PinLow(17);
  // The pause count times the pause: erase holds pin 17 low for 5 × 100 ms, security for 2 × 100
  // µs.
  for (int i = 0; i < pauses; ++i) pause();
  Ep3->PinHigh(17);
  Ep3->Pause10ms();
}

void TSm894051x::ReadRom() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Read...");
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(9);
  VppOn();
  ReadBlocks();
}

void TSm894051x::BlankClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Blank...");
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  UsbFlush();
  OpAbort = 0;
  VppOn();
  if (BlankBlocks()) WalkPassed(Texts.blankDone);
}

void TSm894051x::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Verify...");
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  VppOn();
  if (VerifyBlocks()) WalkPassed(Texts.verifyDone);
}

void TSm894051x::WriteClick() {
  Operation op(*this);
  // Without the buffer window there is nothing of the user's to program.
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Programming...");
  if (!EnterProgramMode()) return;
  Ep3->SetBusMode(15);
  if (!CommandSetUp()) return;
  OpAbort = 0;
  // Every address from 0 to the row's last is written, whatever the file's size; the 2k row writes
  // 0x000 to 0x7FF, 2048 bytes.
  const int last = RowLastAddress();
  for (int i = 0; i <= last; ++i) {
    WriteByteAt(i, DataBuffer[i]);
    // Progress is shown and the queued writes are flushed at i = 0, 256, 512 and so on.
    if ((i & 0xFF) == 0) {
      ShowProgress(i);
      UsbFlush();
    }
  }
  // last + 1 shows the bar full.
  ShowProgress(last + 1);
  SuppliesOff();
  op.Done("OK");
}

void TSm894051x::EraseClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Erase...");
  // The erase runs at its own level; whatever way it ends, the reads and
  // writes after it run at theirs again.
  struct ReadLevelAgain {
    // The destructor runs on every return path, including a failed entry or setup.
    ~ReadLevelAgain() { Ep3->SetVcc(kReadVcc); }
  } readLevelAgain;
  Ep3->SetVcc(kEraseVcc);
  if (!EnterProgramMode() || !CommandSetUp()) return;
  RunCommand(EraseCommand, 5, &TEp3::Pause100ms);
  UsbFlush();
  SuppliesOff();
  op.Done("OK");
  // OpAbort is cleared only when WriteFailed reports false after Done.
  if (!op.WriteFailed()) OpAbort = 0;
}

void TSm894051x::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  if (!EnterProgramMode() || !CommandSetUp()) return;
  RunCommand(SecurityCommand, 2, &TEp3::Pause100us);
  SuppliesOff();
  op.Done("OK");
}

RunTable TSm894051x::RunItems() {
  // Takes the frame's Run table and changes only its needsBufferWindow setting.
  RunTable table = TMcs51TwentyPin::RunItems();
  table.needsBufferWindow = CheckBox3;
  return table;
}
