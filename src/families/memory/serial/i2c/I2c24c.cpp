/*
 * Drives 24-series I2C EEPROMs one bus step at a time: the I2c* overrides queue engine commands,
 * SetWriteAddress and SetReadAddress build the row's addressing from them, and ReadBlocks,
 * ReadRom, VerifyClick and WriteClick run whole operations on top. StartParameters fills
 * WriteDelay, PageSize, protect_ and the read mode from the device list; StartSupplies then sets
 * WP and VCC. Write speed comes from WriteChunk and PausesPerPage, read from the radio groups when
 * an operation runs.
 */
#include "families/memory/serial/i2c/I2c24c.h"

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("P24", TP24c0x)

namespace {

constexpr int kBlock = 64;
// Page size by row index; rows 0 (Exit) and 12 (X24C01) hold 0, so without "pag=" their writes go
// 2 bytes per STOP, the floor in WriteChunk.
constexpr int kPages[13] = {0, 4, 8, 16, 16, 16, 32, 32, 64, 64, 128, 256, 0};
constexpr int kVoltages[3] = {5000, 3300, 2500};

}  // namespace

TP24c0x::TP24c0x(QWidget* parent) : TI2cMemoryFrame(parent) {
  OwnBitstream = "i2c24c.bit";
  NotConnectedText = QString::fromUtf8("连接出错!");
  Start.engine = StartOptions::Engine::AfterBitstream;
  Start.supplies = StartOptions::Supplies::AtEnd;
  CancelBtn->setText("Exit");
  Texts.readStart = "Reading...";
  Texts.readDone = "OK";
  Texts.verifyError = "Verify error!";
  Texts.programStart = "Writing...";
  Texts.runDone = "OK!";
  Speed = AddRadioGroup("Delay", {"10 ms", "20 ms"}, 0);
  RadioGroup1 = AddRadioGroup("Write mode", {"Quick", "Normal", "Slow"}, 1);
  RadioGroup2 = AddRadioGroup("Read mode", {"Slow", "Quick"}, 1);
  RadioGroup3 = AddRadioGroup("Voltage", {"5V", "3.3V", "2.5V"}, 0);
  connect(RadioGroup3, &TRadioGroup::Click, this, &TP24c0x::RadioGroup3Click);
  InitDeviceTable();
}

void TP24c0x::InitDeviceTable() {
  FillFromChips([](const I2cChip& chip, int i) {
    if (i == 0) return I2cExitRow;
    I2cRow row{.Name = chip.Name, .LastAddress = chip.LastAddress, .PageSize = kPages[i]};
    // The X24C01 rows: the 24C01A row sends the X24C01 transfer before its
    // own (which the 24C01A takes); the X24C01 row sends the X24C01's alone,
    // since a second START would make the X24C01 take the device byte as an
    // address and the address as data.
    if (i == 1) row.Addressing = I2cAddressing::X24c01ThenStandard;
    if (i == 12) row.Addressing = I2cAddressing::X24c01;
    if (i == 1 || i == 12) row.A2Pin = 0;
    return row;
  });
}

// --- start -------------------------------------------------------------------------------------

bool TP24c0x::StartParameters() {
  ParamReader p(*this);
  if (!p.Timing("dly=", 10, 1, 1000, WriteDelay)) return false;
  const int size = Row().LastAddress + 1;
  PageSize = Row().PageSize;
  // A page beyond 256 bytes or the chip, or not a power of two, would cut
  // the writes across the chip's pages or past its end.
  if (DevParam("pag=") != 0 && !p.PageSize("pag=", 0, std::min(256, size), PageSize)) return false;
  // A nonzero "p07=" holds WP high at start; "pic=" 1 picks Slow reads, any other value Quick.
  protect_ = DevParam("p07=") != 0;
  RadioGroup2->SetItemIndex(DevParam("pic=") == 1 ? 0 : 1);
  return true;
}

void TP24c0x::StartSupplies() {
  // WP goes high through SetReg12Flag when protected, otherwise it is set with SetReg12.
  if (protect_)
    SetReg12Flag(I2cBits::LineWp);
  else
    SetReg12(I2cBits::LineWp);
  VccLevel = VoltageLevel();
  Ep3->SetVcc(VccLevel);
}

int TP24c0x::VoltageLevel() const {
  const int i = RadioGroup3->ItemIndex();
  // An index outside 0..2, such as -1 with nothing checked, falls back to the first entry, 5000.
  return kVoltages[i >= 0 && i < 3 ? i : 0];
}

void TP24c0x::RadioGroup3Click() {
  VccLevel = VoltageLevel();
  // Applied at once only when connected and idle; otherwise the next StartSupplies sets the stored
  // level.
  if (Ep3 && Ep3->Connected && !Busy()) Ep3->SetVcc(VccLevel);
}

// --- bus steps ----------------------------------------------------------------------------------

void TP24c0x::I2cStart() { UsbPut1(I2cBits::Start); }
void TP24c0x::I2cAck() { UsbPut1(I2cBits::AckClock); }
void TP24c0x::I2cWriteByte(std::uint8_t b) { EngineOut(b); }

void TP24c0x::I2cStop() {
  // SDA is set with SetReg12 before SCL and then SDA get SetReg12Flag, the order of a STOP: SDA
  // rising while SCL is high.
  SetReg12(I2cBits::LineSda);
  SetReg12Flag(I2cBits::LineScl);
  SetReg12Flag(I2cBits::LineSda);
}

void TP24c0x::SetWriteAddress(long long a) {
  const I2cAddressing how = Row().Addressing;
  // Standard rows send only the standard addressing, X24c01 rows only the X24C01 byte,
  // X24c01ThenStandard rows both in that order.
  if (how != I2cAddressing::Standard) SendX24c01Address(a, false);
  if (how != I2cAddressing::X24c01) SendStandardAddress(a);
}

void TP24c0x::SetReadAddress(long long a) {
  const I2cAddressing how = Row().Addressing;
  if (how != I2cAddressing::Standard) SendX24c01Address(a, true);
  if (how != I2cAddressing::X24c01) SendStandardAddress(a);
}

std::uint8_t TP24c0x::ReadDeviceByte(long long a) const {
  // The X24C01 names the address in every read.
  if (Row().Addressing == I2cAddressing::X24c01) return static_cast<std::uint8_t>(((2 * a) & 0xFE) | 1);
  // Other rows set the read bit on the write device byte: 0xA0 becomes 0xA1.
  return static_cast<std::uint8_t>(DeviceByte(a) | 1);
}

bool TP24c0x::Quick() const { return RadioGroup2->ItemIndex() != 0; }

int TP24c0x::WriteChunk() const {
  int n = PageSize;
  // Page 16 gives 16 bytes in Quick, 8 in Normal and 4 in Slow; page 4 in Slow gives 1, raised to
  // 2.
  if (RadioGroup1->ItemIndex() == 1) n /= 2;
  if (RadioGroup1->ItemIndex() == 2) n /= 4;
  return std::max(n, 2);
}

// With "dly=" 10 that is 20 pauses after each STOP, or 30 when "20 ms" is chosen.
int TP24c0x::PausesPerPage() const { return (Speed->ItemIndex() == 1 ? 3 : 2) * WriteDelay; }

bool TP24c0x::EnterProgramMode() {
  const I2cRow& r = Row();
  // VPP and VCC pins are released before ground is chosen, so VCC goes on only once the row's
  // ground is in place.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->SelectGndPin(r.GndPin);
  Ep3->SelectVccPin(r.VccPin);
  Ep3->PinHigh(r.VccPin);
  return true;
}

// --- operations ----------------------------------------------------------------------------------

bool TP24c0x::ReadBlocks(bool store, long long* mismatchAt) {
  const int last = Row().LastAddress;
  unsigned char block[kBlock];
  // Whole 64-byte blocks from 0 while b < LastAddress: LastAddress 0x7F reads blocks 0 and 64, 128
  // bytes.
  for (long long b = 0; b < last; b += kBlock) {
    ShowProgress(b);
    for (int i = 0; i < kBlock; ++i) {
      // Slow makes each byte a random read with its own dummy write; Quick relies on the chip's
      // address counter, set by the caller, and clocks an acknowledge after each byte.
      if (!Quick()) SetReadAddress(b + i);
      I2cStart();
      I2cWriteByte(ReadDeviceByte(b + i));
      I2cAck();
      EngineIn();
      if (Quick()) I2cAck();
    }
    UsbFlush();
    // Read stores the reply straight into the buffer; Verify compares it and stops at the first
    // difference, so mismatchAt stays -1 only after a short reply.
    if (!UsbTryRead64(store ? DataBuffer + b : block)) return FailShortRead();
    if (store) continue;
    for (int k = 0; k < kBlock; ++k) {
      if (block[k] == DataBuffer[b + k]) continue;
      *mismatchAt = b + k;
      return false;
    }
  }
  return true;
}

void TP24c0x::ReadRom() {
  Operation op(*this);
  if (!op || !CheckBufferRange(0, Row().LastAddress + 1) || !ContactCheck()) return;
  if (!BeginOperation(op, Texts.readStart, MessageAt::AfterPowerUp)) return;
  // Only Quick needs the counter at 0; Slow addresses every byte inside ReadBlocks.
  if (Quick()) SetReadAddress(0);
  UsbFlush();
  if (!ReadBlocks(true, nullptr)) return;
  I2cStop();
  ShowProgress(Row().LastAddress);
  PowerDown();
  op.Done(Texts.readDone);
  ShowReadResult();
}

void TP24c0x::VerifyClick() {
  Operation op(*this);
  if (!BufferReady(op, Texts.noBufferForVerify) || !ContactCheck()) return;
  if (!BeginOperation(op, Texts.verifyStart, MessageAt::AfterPowerUp)) return;
  SetReadAddress(0);
  UsbFlush();
  long long at = -1;
  if (!ReadBlocks(false, &at)) {
    if (at < 0) return;  // a short reply: reported
    I2cStop();
    CheckFailed(Texts.verifyError, at);
    return;
  }
  I2cStop();
  VerifyDone(op);
}

void TP24c0x::WriteClick() {
  Operation op(*this);
  if (!BufferReady(op, Texts.noBufferForWrite) || !ContactCheck()) return;
  if (!BeginOperation(op, Texts.programStart)) return;
  WriteBegins();
  const long long last = Row().LastAddress;
  const int chunk = WriteChunk();
  long long b = 0;
  // For a 24c02 (LastAddress 0xFF) with chunk 8, 32 chunks leave b at 256, so WriteFinished shows
  // 255.
  while (b < last) {
    ShowProgress(b);
    SetWriteAddress(b);
    // The last chunk ends at the chip's last byte, whatever the page.
    const long long n = std::min<long long>(chunk, last + 1 - b);
    for (long long i = 0; i < n; ++i) {
      I2cWriteByte(DataBuffer[b + i]);
      I2cAck();
    }
    I2cStop();
    // The pauses follow the STOP and give the chip its write time; the chip is not polled.
    for (int i = PausesPerPage(); i > 0; --i) Ep3->Pause1ms();
    UsbFlush();
    if (op.WriteFailed()) return;
    b += n;
  }
  PowerDown();
  WriteFinished(op, b - 1);
}
