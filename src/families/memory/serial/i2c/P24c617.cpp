/*
 * Drives the I2C EEPROM rows on the model 617 with one pin command per bus edge through Ep3, and
 * reads back through queued sample commands. Each byte read is its own random read that queues
 * eight SDA samples. ReadGroups collects eight such bytes per 64-byte reply and either stores them
 * or compares them with the buffer. A write sends one byte per write cycle followed by the Speed
 * pauses. WriteClick marks the chip unconfirmed before its first byte, and only a passing
 * VerifyClick confirms it again.
 */
#include "families/memory/serial/i2c/P24c617.h"

#include <QLineEdit>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("P24C617", TP24c0x617)

namespace {
// Eight reads of eight samples each fill exactly one 64-byte reply, the size UsbTryRead64 takes.
constexpr int kGroup = 8;        // bytes per reply
constexpr int kSdaSampleBit = 3;  // SDA in the sample byte
}  // namespace

TP24c0x617::TP24c0x617(QWidget* parent) : TI2cMemoryFrame(parent) {
  NotConnectedText = "Error!!!";
  Start.supplies = StartOptions::Supplies::AtEnd;
  CancelBtn->hide();
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  Texts.readStart = "Read...";
  Texts.readDone = "OK!";
  Texts.programStart = "Programing...";
  Texts.runDone = "OK!";
  // Item 3 is checked, so by default each written byte is followed by SpeedDelays[3] = 10 pauses.
  Speed = AddRadioGroup("Speed", {"1  ms/byte", "2  ms/byte", "5  ms/byte ", "10 ms/byte", "20 ms/byte", "50 ms/byte "},
                        3);
  InitDeviceTable();
}

void TP24c0x617::InitDeviceTable() {
  FillFromChips([](const I2cChip& chip, int i) {
    if (i == 0) return I2cExitRow;
    // Every other chip row keeps the default socket pins (VCC 24, GND 20, SDA 21, SCL 22) and the
    // standard device-byte addressing.
    I2cRow row{.Name = chip.Name, .LastAddress = chip.LastAddress};
    // Only the X24C01 row is addressed in the X24C01 manner here; its chip
    // has no WP or chip-select inputs.
    if (i == 12) row = {.Name = chip.Name, .LastAddress = chip.LastAddress, .WpPin = 0, .A0Pin = 0, .A1Pin = 0,
                        .A2Pin = 0, .Addressing = I2cAddressing::X24c01};
    return row;
  });
}

void TP24c0x617::StartSupplies() { Ep3->SetVcc(VccLevel); }

int TP24c0x617::SpeedDelay() const {
  const int i = Speed->ItemIndex();
  // An index outside the six items, as when none is checked, falls back to item 3, which is ten
  // pauses.
  return SpeedDelays[i >= 0 && i < 6 ? i : 3];
}

// --- bus steps ------------------------------------------------------------------------------------

void TP24c0x617::I2cStart() {
  // SDA is driven low then high while SCL is still low, so it is high when SCL rises. SDA then
  // falls with SCL high, which is the START condition, and SCL goes low for the first bit.
  const I2cRow& r = Row();
  Ep3->PinLow(r.SdaPin);
  Ep3->PinHigh(r.SdaPin);
  Ep3->PinHigh(r.SclPin);
  Ep3->PinLow(r.SdaPin);
  Ep3->PinLow(r.SclPin);
}

void TP24c0x617::I2cStop() {
  // SDA goes low before SCL rises, so its rise with SCL high is a STOP; the bus is left with both
  // lines high.
  const I2cRow& r = Row();
  Ep3->PinLow(r.SdaPin);
  Ep3->PinHigh(r.SclPin);
  Ep3->PinHigh(r.SdaPin);
}

// One clock with SDA released; the acknowledge is not sampled.
void TP24c0x617::I2cAck() {
  const I2cRow& r = Row();
  Ep3->PinHigh(r.SdaPin);
  Ep3->PinHigh(r.SclPin);
  Ep3->PinLow(r.SclPin);
}

void TP24c0x617::I2cWriteByte(std::uint8_t b) {
  const I2cRow& r = Row();
  // Bits go out most significant first, with SDA changing only while SCL is low: 0xA1 puts
  // 1,0,1,0,0,0,0,1 on SDA over eight clocks.
  for (int bit = 7; bit >= 0; --bit) {
    SetPin((b >> bit) & 1, r.SdaPin);
    Ep3->PinHigh(r.SclPin);
    Ep3->PinLow(r.SclPin);
  }
}

void TP24c0x617::ReadByteAt(long long a) {
  const I2cRow& r = Row();
  UsbFlush();
  // The standard path is a random read: the address is written with no data, then a repeated START
  // sends the device byte with bit 0 set. The X24C01 takes the read flag in its single transfer.
  if (r.Addressing == I2cAddressing::X24c01) {
    SendX24c01Address(a, true);
  } else {
    SendStandardAddress(a);
    I2cStart();
    I2cWriteByte(static_cast<std::uint8_t>(DeviceByte(a) | 1));
    I2cAck();
  }
  // SDA's pin control is changed for the eight sampled clocks and set back to 0 only after the
  // STOP; no acknowledge clock follows the data byte.
  Ep3->SetPinControl(r.SdaPin, 1);
  for (int i = 0; i < 8; ++i) {
    Ep3->PinHigh(r.SclPin);
    // Each sample is queued while SCL is high, giving eight sample bytes per read byte, most
    // significant bit first.
    UsbPut1(BaseBits::DataSample);
    Ep3->PinLow(r.SclPin);
  }
  I2cStop();
  Ep3->SetPinControl(r.SdaPin, 0);
}

void TP24c0x617::WriteByteAt(long long a, std::uint8_t d) {
  if (Row().Addressing == I2cAddressing::X24c01)
    SendX24c01Address(a, false);
  else
    SendStandardAddress(a);
  I2cWriteByte(d);
  I2cAck();
  I2cStop();
  // The chip times its own write; nothing tells when it is done.
  for (int i = SpeedDelay(); i > 0; --i) Ep3->Pause1ms();
  // Flushing here sends each byte with its pauses before the caller checks op.WriteFailed().
  UsbFlush();
}

bool TP24c0x617::EnterProgramMode() {
  const I2cRow& r = Row();
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(0);
  Ep3->SetAllPins(0xFF);
  Ep3->SelectGndPin(r.GndPin);
  Ep3->SelectVccPin(r.VccPin);
  Ep3->PinHigh(r.VccPin);
  // WP low leaves the array writable, and A0 to A2 low match the device byte 0xA0 that the larger
  // chips take.
  for (int pin : {r.A0Pin, r.A1Pin, r.A2Pin, r.WpPin}) Ep3->PinLow(pin);
  return true;
}

// --- operations -------------------------------------------------------------------------------------

bool TP24c0x617::ReadGroups(bool store, long long* mismatchAt) {
  const long long last = Row().LastAddress;
  unsigned char samples[64];
  // With last = 255 (a 256-byte chip), b runs 0, 8, ... 248: that is 32 groups, each covering b to
  // b + 7.
  for (long long b = 0; b < last; b += kGroup) {
    if (b % 16 == 0) ShowProgress(b);
    for (int i = 0; i < kGroup; ++i) ReadByteAt(b + i);
    if (!UsbTryRead64(samples)) return FailShortRead();
    for (int k = 0; k < kGroup; ++k) {
      unsigned value = 0;
      // Bit 3 of the eight samples of byte k forms its value, first sample highest: sampled bits
      // 1,0,1,0,0,1,0,1 give 0xA5.
      for (int s = 0; s < 8; ++s) value = value << 1 | ((samples[8 * k + s] >> kSdaSampleBit) & 1u);
      if (store) {
        DataBuffer[b + k] = static_cast<unsigned char>(value);
      } else if (value != DataBuffer[b + k]) {
        *mismatchAt = b;
        return false;
      }
    }
  }
  return true;
}

void TP24c0x617::ReadRom() {
  Operation op(*this);
  if (!op || !CheckBufferRange(0, Row().LastAddress + 1)) return;
  if (!BeginOperation(op, Texts.readStart, MessageAt::AfterPowerUp)) return;
  // What the box holds from before the read is thrown away.
  unsigned char stale[64];
  if (!UsbTryRead64(stale)) {
    FailShortRead();
    return;
  }
  if (!ReadGroups(true, nullptr)) return;
  ShowProgress(Row().LastAddress);
  // A read leaves no chip powered in the socket either.
  PowerDown();
  op.Done(Texts.readDone);
  ShowReadResult();
}

void TP24c0x617::VerifyClick() {
  Operation op(*this);
  if (!BufferReady(op, Texts.noBufferForVerify)) return;
  if (!BeginOperation(op, Texts.verifyStart)) return;
  long long at = -1;
  if (!ReadGroups(false, &at)) {
    // at stays -1 when ReadGroups failed on a short reply, so only a data difference reaches
    // CheckFailed.
    if (at >= 0) CheckFailed(Texts.verifyError, at);
    return;
  }
  VerifyDone(op);
}

void TP24c0x617::WriteClick() {
  Operation op(*this);
  if (!BufferReady(op, Texts.noBufferForWrite)) return;
  if (!BeginOperation(op, Texts.programStart)) return;
  // The mark is set before the first byte, so a write that stops part way also stays unconfirmed.
  WriteBegins();
  const long long last = Row().LastAddress;
  for (long long a = 0; a <= last; ++a) {
    if (a % 16 == 0) ShowProgress(a);
    WriteByteAt(a, DataBuffer[a]);
    // A failed write returns here, so the chip stays unconfirmed and WriteFinished is not reached.
    if (op.WriteFailed()) return;
  }
  PowerDown();
  Ep3->PinLow(Row().VccPin);
  WriteFinished(op, last);
}
