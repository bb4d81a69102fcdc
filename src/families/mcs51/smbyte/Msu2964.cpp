/*
 * Drives a 64 KB flash 8051 and its smaller configurations with command cycles. SetAddress puts A8
 * to A15 on AddressPins and the low byte on the data port, ProgramByte strobes the byte out, Cycle
 * pairs them, and UnlockPair precedes every program or erase command. LowAddress is shared by
 * SetAddress and NextAddress, which ChipWalk uses to step through each reply of 64 samples. Erase
 * first runs Unprotect, which ends with the supplies off, so the erase guards and powers the chip
 * again.
 */
#include "families/mcs51/smbyte/Msu2964.h"

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "families/kit/BlockWalker.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "protocol/SyncMosBits.h"

TMsu2964x* Msu2964x = nullptr;

BURNIX_FAMILY_WINDOW("MSU2964", TMsu2964x)

namespace {

namespace msu2964 {
// Names are kept to the row's 16 characters.
const std::array<TSmByteFrame::SmRow, 6> kRows = {{
    {"Exit", {0, 0, 0, 0}, 0, 0},
    TSmByteFrame::Device("1:MSU2964    64K", 0xFFFF),
    TSmByteFrame::Device("2:MSU2964as32K 3", 0x7FFF),
    TSmByteFrame::Device("3:MSU2964as16K 1", 0x3FFF),
    TSmByteFrame::Device("4:MSU2964as8K  8", 0x1FFF),
    TSmByteFrame::Device("5:MSU2964as4K  4", 0x0FFF),
}};
}  // namespace msu2964

constexpr int Unlock1 = 0x5555, Unlock2 = 0x2AAA;
constexpr std::uint8_t ProgramCommand = 0xA0, EraseSetup = 0x80, ChipErase = 0x10;

}  // namespace

TMsu2964x::TMsu2964x(QWidget* parent) : TSmByteFrame(parent) {
  Msu2964x = this;
  setWindowTitle("Msu2964");
  CancelBtn->show();
  Texts.blankDone = "OK!";
  Texts.verifyDone = "OK!";
  Texts.verifyError = "Error！";
  CheckBox1->setText("Rease");
  CheckBox5->setText("Securify");
  CheckBox5->setChecked(false);
  ReplaceRadioGroup1("Time", {"1  Sec", "2  Sec", "3  Sec"}, 1);
  InitDeviceTable();
}

TMsu2964x::~TMsu2964x() {
  if (Msu2964x == this) Msu2964x = nullptr;
}

void TMsu2964x::InitDeviceTable() { Rows.Fill(msu2964::kRows); }

// Returns true for every row.
bool TMsu2964x::AdaptRow() {
  Ep3->SetVpp(5000);
  Ep3->SetVcc(5000);
  return true;
}

void TMsu2964x::StartLevels() { Ep3->SelectGndPin(SocketGndPin); }

void TMsu2964x::GuardPower() {
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->Pause10ms();
}

// Items "1  Sec" to "3  Sec" map to 10, 20 and 30 waits of 100 ms.
int TMsu2964x::EraseWaits() const { return ChosenCount({10, 20, 30}, 1); }

void TMsu2964x::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  ReleaseForEntry();
  Ep3->SetPinControl(XtalPin, 1);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetBusMode(1);
  Ep3->SelectVccPin(SocketVccPin);
  // Every pin goes low after VCC is on, then the control pins are raised again, P3.7 twice.
  Ep3->SetAllPins(0);
  SetPins({StrobePin, ProgPin}, 1);
  Ep3->PinLow(PsenPin);
  SetPins({10, 11, 12, 13}, 0);
  SetPins({14, 15, 16, StrobePin}, 1);
  Ep3->PinHigh(EaVppPin);
  Ep3->PinLow(RstPin);
  Ep3->PinHigh(RstPin);
  UsbFlush();
}

// Bit k of AddressPins takes address bit 8 + k: 0x1234 raises AddressPins[1] and [4] (from 0x12)
// and sends 0x34 as the low byte, which is kept in LowAddress.
void TMsu2964x::SetAddress(int address) {
  Ep3->WritePort(Mcs51Bits::AddressPort, 0x00);
  for (std::size_t bit = 0; bit < AddressPins.size(); ++bit) SetPin(address & (0x100 << bit), AddressPins[bit]);
  LowAddress = static_cast<std::uint8_t>(address & 0xFF);
  UsbPut2(Mcs51Bits::DataOut, LowAddress);
}

// Only the low byte steps, as a uint8_t: 0xFF goes to 0x00 with the high pins unchanged.
void TMsu2964x::NextAddress() {
  ++LowAddress;
  UsbPut2(Mcs51Bits::DataOut, LowAddress);
}

void TMsu2964x::ProgramByte(std::uint8_t data) {
  // Port 0 carries the data byte here; SetAddress left it at 0.
  Ep3->WritePort(Mcs51Bits::AddressPort, data);
  Ep3->PinLow(ProgPin);
  Ep3->PinLow(StrobePin);
  Ep3->PinHigh(StrobePin);
  Ep3->PinHigh(ProgPin);
}

void TMsu2964x::Cycle(int address, std::uint8_t data) {
  SetAddress(address);
  ProgramByte(data);
}

void TMsu2964x::UnlockPair() {
  Cycle(Unlock1, 0xAA);
  Cycle(Unlock2, 0x55);
}

BlockWalk TMsu2964x::ChipWalk() {
  // Each sample is followed by an address step, and two 30 µs pauses come before the 64-byte reply
  // is read; only min(64, bytes) of it is copied, and a short read fails the walk.
  BlockWalk walk = ChipWalkOf(ReplyBytes, [this](unsigned char* dest, int bytes) {
    for (int i = 0; i < ReplyBytes; ++i) {
      UsbPut1(SyncMosBits::BusSample);
      NextAddress();
    }
    Ep3->Pause30us();
    Ep3->Pause30us();
    if (!UsbTryRead64(UsbReply)) return FailShortRead();
    std::copy_n(UsbReply, std::min(ReplyBytes, bytes), dest);
    return true;
  });
  // The block's address goes out in this mode's own way.
  walk.before = [this](long long a) {
    ShowProgress(a);
    SetAddress(static_cast<int>(a));
  };
  return walk;
}

void TMsu2964x::WriteClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !NeedBufferWindow()) return;
  SetMessage("Programing...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(0);
  Ep3->PinLow(PsenPin);
  // The bound is the row's end, whatever the buffer window holds.
  const int last = RowLastAddress();
  for (int a = 0; a < last; a += BlockSize) {
    ShowProgress(a);
    // Each byte costs four cycles (the unlock pair, 0xA0 at 0x5555, then the byte at its address)
    // with PSEN high around them; there is one flush per block.
    for (int i = 0; i < BlockSize; ++i) {
      Ep3->PinHigh(PsenPin);
      UnlockPair();
      Cycle(Unlock1, ProgramCommand);
      Cycle(a + i, DataBuffer[a + i]);
      Ep3->PinLow(PsenPin);
    }
    UsbFlush();
  }
  ShowProgress(last);
  SuppliesOff();
  SetMessage("OK");
}

// VPP goes on with no current check; the pattern is pin 10 high, 11 and 12 low and 13 to 16 high,
// then P3.7 and ALE/PROG low for 1 ms.
void TMsu2964x::Unprotect() {
  SetMessage("Unprotect...");
  EnterProgramMode();
  Ep3->SelectVppPin(SocketVppPin);
  for (int pin = 1; pin <= 8; ++pin) Ep3->SetPinControl(pin, 0);
  Ep3->WritePort(Mcs51Bits::AddressPort, 0);
  SetAddress(0);
  Ep3->PinHigh(10);
  SetPins({11, 12}, 0);
  SetPins({13, 14, 15, 16}, 1);
  SetPins({ProgPin, PsenPin}, 1);
  Ep3->PinLow(ProgPin);
  Ep3->PinLow(StrobePin);
  Ep3->Pause1ms();
  SetPins({StrobePin, ProgPin}, 1);
  Ep3->PinLow(PsenPin);
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  SuppliesOff();
  SetMessage("OK");
}

void TMsu2964x::EraseClick() {
  // The supplies go off at the end (the operation's rule): the chip may be
  // pulled as soon as "OK" shows.
  Operation op(*this);
  if (!op) return;
  // Unprotect runs before the guard and turns the supplies off, so the chip is entered again
  // below.
  Unprotect();
  if (!GuardChip()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  Ep3->SetBusMode(0);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  Ep3->PinHigh(PsenPin);
  // Two unlock pairs: the first comes before 0x80 at 0x5555, the second before 0x10 there.
  UnlockPair();
  Cycle(Unlock1, EraseSetup);
  UnlockPair();
  Cycle(Unlock1, ChipErase);
  for (int i = 0; i < EraseWaits(); ++i) Ep3->Pause100ms();
  Ep3->PinLow(PsenPin);
  UsbFlush();
  SetMessage("OK");
}

void TMsu2964x::SecrityClick() {
  // No guard: the security step runs on what the steps before it found.
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  EnterProgramMode();
  // The clock is taken off XTAL1, which is then held high as a plain pin for this step.
  Ep3->SelectClockPin(0);
  Ep3->SetPinControl(XtalPin, 0);
  Ep3->PinHigh(XtalPin);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(0);
  Ep3->WritePort(Mcs51Bits::AddressPort, 0);
  SetAddress(0);
  Ep3->PinLow(10);
  Ep3->PinHigh(11);
  Ep3->PinLow(12);
  SetPins({13, 14, 15, 16}, 1);
  SetPins({ProgPin, PsenPin}, 1);
  Ep3->PinLow(ProgPin);
  Ep3->PinLow(StrobePin);
  for (int i = 0; i < 3; ++i) Ep3->Pause100us();
  SetPins({StrobePin, ProgPin}, 1);
  Ep3->PinLow(PsenPin);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  // The flush before SuppliesOff sends the pattern; the one after sends the supplies off.
  UsbFlush();
  SuppliesOff();
  UsbFlush();
  SetMessage("OK");
}
