/*
 * Implements the forms and instruction layer shared by the serial AVR windows. TAvrSerialFrame
 * lays out the lock boxes and two columns of fuse boxes, keeps a number-to-box table, turns the
 * lock boxes into a byte, and shows read bytes in the boxes. TAvrSpiFrame turns each instruction
 * into queued USB shift commands. Reads only queue a shift-in, and their answers arrive together
 * at the next FetchReply in UsbReply, so callers queue every read first and fetch once. Entry must
 * succeed before any primitive is used.
 */
#include "families/avr/serial/AvrSerial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

namespace {

// Entry sends 0xAC and then EnableEcho, and accepts the chip only once the first received byte
// equals EnableEcho.
constexpr int EnableAttempts = 32;
constexpr std::uint8_t EnableEcho = 0x53;
constexpr int LineReset = 3;     // a pulse on it resets the chip
constexpr int LineHoldLow = 2;   // held low through the entry
// Four calibration reads are always queued, whatever CalibrationBytes is; only CalibrationBytes of
// them are stored.
constexpr int CalibrationReads = 4;

}  // namespace

// --- the serial windows' common form ---------------------------------------------------------

TAvrSerialFrame::TAvrSerialFrame(QWidget* parent) : TAvrFrame(parent) {
  RadioGroup1->hide();
  GroupBox3 = new QGroupBox(this);
  auto* lockLayout = new QVBoxLayout(GroupBox3);
  Lb1 = new QCheckBox("LB1", GroupBox3);
  Lb2 = new QCheckBox("LB2", GroupBox3);
  // Both lock boxes start ticked, so LockByte starts as 0xF9.
  for (QCheckBox* box : {Lb1, Lb2}) {
    box->setChecked(true);
    lockLayout->addWidget(box);
  }
  AddOption(GroupBox3);
  auto* fuseGrid = new QGridLayout;
  // The fuse grid goes under GroupBox1's layout: column 0 holds boxes 1 to 8, and column 1 holds
  // boxes 9 to 16.
  static_cast<QVBoxLayout*>(GroupBox1->layout())->addLayout(fuseGrid);
  for (int c = 0; c < 2; ++c) {
    fuseColumns_[c] = new QWidget(GroupBox1);
    new QVBoxLayout(fuseColumns_[c]);
    fuseGrid->addWidget(fuseColumns_[c], 0, c);
  }
  RunRepeats = false;
  StopAfterSecurity = true;
  EraseWithoutCurrentCheck = true;
  IdWithoutCurrentCheck = true;
  FuseBase = 0xFF;
}

// boxes_ has 17 slots so n indexes it directly; slot 0 is never filled.
QCheckBox* TAvrSerialFrame::Box(int n) const { return n >= 1 && n <= 16 ? boxes_[static_cast<std::size_t>(n)] : nullptr; }

// n must be 1 to 16, because it also selects CheckBoxn. A negative bit leaves the box unbound. For
// example, n = 12 with bit 3 goes to column 1 as CheckBox12 with mask 0x08.
QCheckBox* TAvrSerialFrame::AddFuseBox(int n, const char* caption, ConfigBinding& binding, int bit, bool safeTicked) {
  QWidget* column = fuseColumns_[n > 8 ? 1 : 0];
  auto* box = new QCheckBox(QString::fromUtf8(caption), column);
  column->layout()->addWidget(box);
  boxes_[static_cast<std::size_t>(n)] = box;
  QCheckBox** named[] = {&CheckBox1,  &CheckBox2,  &CheckBox3,  &CheckBox4,  &CheckBox5,  &CheckBox6,
                         &CheckBox7,  &CheckBox8,  &CheckBox9,  &CheckBox10, &CheckBox11, &CheckBox12,
                         &CheckBox13, &CheckBox14, &CheckBox15, &CheckBox16};
  *named[n - 1] = box;
  if (bit >= 0) binding.AddBox(box, 1u << bit, ConfigBinding::TickedIsZero, safeTicked);
  return box;
}

// Both boxes ticked give 0xFF & ~0x02 & ~0x04 = 0xF9. LB1 alone gives 0xFD.
std::uint8_t TAvrSerialFrame::LockByte() const {
  std::uint8_t lock = 0xFF;
  if (Lb1->isChecked()) lock &= static_cast<std::uint8_t>(~0x02);
  if (Lb2->isChecked()) lock &= static_cast<std::uint8_t>(~0x04);
  return lock;
}

void TAvrSerialFrame::ShowFuseLock(std::uint8_t value) {
  // Only boxes listed in ReadBits change. For example, 0x21 unticks the boxes for bits 0 and 5 and
  // ticks the rest.
  for (const auto& [box, bit] : ReadBits) box->setChecked((value >> bit & 1) == 0);
}

// No VCC pin is selected here; PowerAndReset does that at entry.
void TAvrSerialFrame::StartLevels() {
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(StartVpp);
}

void TAvrSerialFrame::SecrityClick() {
  Operation op(*this);
  // Each step must pass in turn, or Done is never reached and the supplies stay as they are.
  if (!op || !Guard() || !WriteLockBits(LockByte())) return;
  op.Done(Texts.securityDone);
  // Low-voltage windows drop only VCC, and the others switch off all supplies.
  if (LockEndsVccOnly)
    Ep3->SelectVccPin(0);
  else
    SuppliesOff();
}

// Each argument string gives the count of integers its text takes; calibration takes four when
// four bytes are shown.
std::vector<FormatText> TAvrSerialFrame::FormatTexts() const {
  return {{"note", Texts.note, "i"},
          {"fuseRead", Texts.fuseRead, "i"},
          {"id", Texts.id, "iii"},
          {"calibration", Texts.calibration, CalibrationBytes == 4 ? "iiii" : "i"}};
}

// --- the serial engine ------------------------------------------------------------------------

TAvrSpiFrame::TAvrSpiFrame(QWidget* parent) : TAvrSerialFrame(parent) { LockEndsVccOnly = true; }

// Each byte becomes one queued USB command; nothing is sent until a flush or fetch.
void TAvrSpiFrame::SpiSendByte(std::uint8_t b) { UsbPut2(SerialBits::ShiftOutByte, b); }

void TAvrSpiFrame::SpiReceiveByte() { UsbPut1(SerialBits::ShiftInByte); }

void TAvrSpiFrame::SetCtlLine(int line) { SetReg12Flag(line); }

void TAvrSpiFrame::ClearCtlLine(int line) { SetReg12(line); }

// Nothing is read back, so write instructions add nothing to the pending reply.
void TAvrSpiFrame::Instruction(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
  for (std::uint8_t b : {b1, b2, b3, b4}) SpiSendByte(b);
}

// Exactly one byte joins the pending reply per call.
void TAvrSpiFrame::ReadInstruction(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  for (std::uint8_t b : {b1, b2, b3}) SpiSendByte(b);
  SpiReceiveByte();
}

// For example, a row count of 5 with "Slow" selected gives 10 one-millisecond pauses.
void TAvrSpiFrame::WriteDelay() {
  int n = Row().WriteDelayCount;
  if (Speed->currentText() == QString::fromUtf8(SlowText)) n *= 2;
  for (int i = 0; i < n; ++i) Ep3->Pause1ms();
}

// The hold line is cleared before VCC comes on, and RESET is pulsed once VCC is selected.
bool TAvrSpiFrame::PowerAndReset() {
  ClearCtlLine(LineHoldLow);
  Ep3->SelectVccPin(Row().VccPin);
  SetCtlLine(LineReset);
  ClearCtlLine(LineReset);
  return true;
}

// Each attempt queues the enable and two shift-ins, then fetches them. Success shows the echo in
// decimal: 0x53 prints as 83.
int TAvrSpiFrame::EnterProgramMode() {
  if (!PowerAndReset()) return 0;
  for (int attempt = 0; attempt < EnableAttempts; ++attempt) {
    SpiSendByte(0xAC);
    SpiSendByte(EnableEcho);
    SpiReceiveByte();
    SpiReceiveByte();
    // A failed fetch ends entry at once, without the dialog or Refuse.
    if (!FetchReply(UsbReply)) return 0;
    if (UsbReply[0] != EnableEcho) continue;
    SetMessage(QString("Reset OK of %1").arg(static_cast<int>(UsbReply[0])));
    return 1;
  }
  // No chip answered: this pass has nothing to count, and VCC leaves the
  // socket with the operation.
  platform::ShowBox(NoDeviceText);
  Refuse();
  return 0;
}

void TAvrSpiFrame::ReadFlashWord(int byteAddress) {
  // The byte address is halved to a word address and sent high byte first. For example, 0x1234
  // gives word 0x091A, sent as 0x09 and then 0x1A.
  const int w = byteAddress / 2;
  ReadInstruction(0x20, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF));
  ReadInstruction(0x28, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF));
}

int TAvrSpiFrame::WriteFlashWord(int byteAddress, unsigned word) {
  const int w = byteAddress / 2;
  Instruction(0x40, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF),
              static_cast<std::uint8_t>(word & 0xFF));
  WriteDelay();
  Instruction(0x48, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF),
              static_cast<std::uint8_t>(word >> 8));
  WriteDelay();
  return 1;
}

// Only the low 8 bits of address are sent, so 0x105 reads address 0x05.
void TAvrSpiFrame::ReadEepromByte(int address) { ReadInstruction(0xA0, 0x00, static_cast<std::uint8_t>(address)); }

void TAvrSpiFrame::WriteEepromByte(int address, std::uint8_t value) {
  Instruction(0xC0, 0x00, static_cast<std::uint8_t>(address), value);
  // The byte gets EepromDelays full write delays; the ATtiny windows set 2.
  for (int i = 0; i < EepromDelays; ++i) WriteDelay();
}

void TAvrSpiFrame::ReadSignatureByte(int index) { ReadInstruction(0x30, 0x00, static_cast<std::uint8_t>(index)); }

void TAvrSpiFrame::ReadCalibrationByte(int index) { ReadInstruction(0x38, 0x00, static_cast<std::uint8_t>(index)); }

bool TAvrSpiFrame::ReadFuseLock(std::uint8_t& value) {
  ReadInstruction(FuseReadInstruction[0], FuseReadInstruction[1], FuseReadInstruction[2]);
  // The power-off is queued before the fetch, so it is part of the queue on both the success and
  // failure paths.
  Ep3->SelectVccPin(0);
  if (!FetchReply(UsbReply)) return false;
  value = UsbReply[0];
  return true;
}

bool TAvrSpiFrame::WriteLockBits(std::uint8_t lock) {
  // The lock byte travels as the instruction's second byte.
  Instruction(0xAC, lock, 0x00, 0x00);
  WriteDelay();
  return true;
}

void TAvrSpiFrame::EraseChip() {
  Instruction(0xAC, 0x80, 0x00, 0x00);
  // Erase waits a fixed 100 ms, whatever the Speed setting.
  Ep3->Pause100ms();
}

void TAvrSpiFrame::ReadFuseClick() {
  Operation op(*this);
  std::uint8_t value = 0;
  // A chip that never answered has told nothing: the boxes stay.
  if (!op || !EnterProgramMode() || !ReadFuseLock(value)) return;
  ShowFuseLock(value);
  char text[32];
  // For example, value 0xE1 is formatted with Texts.fuseRead; the boxes are updated before the
  // text.
  std::snprintf(text, sizeof text, Texts.fuseRead, value);
  op.Done(QString::fromLatin1(text));
}

void TAvrSpiFrame::RdCalibrateClick() {
  if (!Edit1) return;
  Operation op(*this);
  if (!op) return;
  // The address first: a text that is no address stores nothing and powers nothing.
  int address = 0;
  // A failed parse aborts silently, and an address over 0xFFFF also shows BadHexText.
  if (!TakeHexEdit(Edit1, address) || address > 0xFFFF) {
    if (address > 0xFFFF) SetMessage(BadHexText);
    OpAbort = 1;
    return;
  }
  if (!EnterProgramMode()) return;
  LetRepaint();
  for (int i = 0; i < CalibrationReads; ++i) ReadCalibrationByte(i);
  // Supplies go off before the fetch, so the chip is unpowered whether or not the reply arrives.
  SuppliesOff();
  if (!FetchReply(UsbReply)) return;
  char text[64];
  if (CalibrationBytes == 4)
    std::snprintf(text, sizeof text, Texts.calibration, UsbReply[0], UsbReply[1], UsbReply[2], UsbReply[3]);
  else
    std::snprintf(text, sizeof text, Texts.calibration, UsbReply[0]);
  SetMessage(QString::fromLatin1(text));
  // Address 0 is refused only after the read, so the values stay visible until the error text
  // replaces them.
  if (address == 0) {
    SetMessage(Texts.calibrationError);
    OpAbort = 1;
    return;
  }
  // For example, address 0x7FC with four bytes needs 0x7FC to 0x7FF inside the buffer.
  if (!CheckBufferRange(address, CalibrationBytes)) return;
  std::copy_n(UsbReply, CalibrationBytes, DataBuffer + address);
  // OpAbort is cleared only after the bytes are stored.
  OpAbort = 0;
  op.Done(QString::fromLatin1(text));
}
