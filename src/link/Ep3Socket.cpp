// The socket vocabulary: every command the program uses to drive the socket.
#include <cstring>

#include "link/Ep3.h"
#include "protocol/CommandBytes.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"

// Must point to the window before SelectAuxSupplyPin or SetPin is called, since both use it
// directly.
TEp3* Ep3 = nullptr;

const char* const OutOfCurrentText = "Out of current!";
int LastVpp = 0;
int SavedVpp = 0;
unsigned char BitReverseTable[256];

namespace {
// Keeps the low byte for a command byte: 0x180 becomes 0x80, and -1 becomes 0xFF.
inline unsigned char B(int v) { return static_cast<unsigned char>(v & 0xFF); }
}  // namespace

// The first flush sends whatever is queued before the control write. The second sends the write at
// once rather than holding it with later commands.
void SetControl(int control, int value) {
  UsbFlush();
  UsbPut4(Cmd::WriteControl, B(control), B(value), 0x00);
  UsbFlush();
}

// Only queued; it goes out with the next flush. The Flag variants write the same line value with
// Reg::LineOn ORed in.
void SetRegister(int reg, int value) { UsbPut3(Cmd::WriteRegister, B(reg), B(value)); }
void SetReg12(int line) { SetRegister(Reg::Lines, line); }
void SetReg12Flag(int line) { SetRegister(Reg::Lines, line | Reg::LineOn); }
void SetReg1D(int value) { SetRegister(Reg::Lines2, value); }
void SetReg1DFlag(int value) { SetRegister(Reg::Lines2, value | Reg::LineOn); }

// On the 5100 the auxiliary supply goes through the VCC switch with 0x80 added to the pin; every
// other model uses the VPP switch.
void SelectAuxSupplyPin(int pin) {
  if (Ep3->ProgrammerModel == 5100)
    Ep3->SelectVccPin(pin | 0x80);
  else
    Ep3->SelectVppPin(pin);
}

void SetPin(int level, int pin) {
  if (level)
    Ep3->PinHigh(pin);
  else
    Ep3->PinLow(pin);
}

// Each pause is one queued command byte; the host itself does not wait.
void TEp3::Pause30us() { UsbPut1(Cmd::Filler); }
void TEp3::Pause50us() { UsbPut1(Cmd::Pause50us); }
void TEp3::Pause100us() { UsbPut1(Cmd::Pause100us); }
void TEp3::Pause1ms() { UsbPut1(Cmd::Pause1ms); }
void TEp3::Pause10ms() { UsbPut1(Cmd::Pause10ms); }
void TEp3::Pause100ms() { UsbPut1(Cmd::Pause100ms); }

// Any non-zero argument writes 0xFF and zero writes 0; both are flushed at once.
void TEp3::SetReg1B(int on) {
  SetRegister(Reg::Reg1B, on ? 0xFF : 0);
  UsbFlush();
}

// VPP drops to 0 and waits 10 ms before each new level, so every change starts from zero. The
// level goes out in 100 mV units by integer division: 12000 mV sends 120, and 12550 mV sends 125.
// LastVpp keeps the full millivolt value.
void TEp3::SetVpp(int mv) {
  SetControl(Ctl::VppLevel, 0);
  Pause10ms();
  LastVpp = mv;
  SetControl(Ctl::VppLevel, mv / 100);
  Pause10ms();
}

// Sent directly in 100 mV units (3300 mV sends 33) without first going to zero, then a 10 ms pause
// and a flush.
void TEp3::SetVcc(int mv) {
  SetControl(Ctl::VccLevel, mv / 100);
  Pause10ms();
  UsbFlush();
}

int TEp3::SelectVppPin(int pin) {
  // Below the 5100 the 0x80 bit is cleared before the pin is sent and recorded, so VppPinInUse
  // holds the pin as sent.
  if (ProgrammerModel < 5100) pin &= ~0x80;
  SetControl(Ctl::VppPin, pin);
  VppPinInUse = pin;
  return 1;
}

int TEp3::SelectVccPin(int pin) {
  // After the switch settles for 10 ms the pin is also driven high. Pin 0 only opens the supply
  // switch.
  SetControl(Ctl::VccPin, pin);
  VccPinInUse = pin;
  Pause10ms();
  if (pin != 0) PinHigh(pin);
  return 1;
}

void TEp3::SelectGndPin(int pin) {
  // There are two special cases, and neither drives a pin low: pin 100 on the 3900 selects pin 11
  // and pin 30 with 0x80, and pin 24 on the 3800 is set through register Lines2 alone.
  if (pin == 100 && ProgrammerModel == 3900) {
    SetControl(Ctl::GndPin, 11);
    SetControl(Ctl::GndPin, 30 | 0x80);
    return;
  }
  if (pin == 24 && ProgrammerModel == 3800) {
    SetRegister(Reg::Lines2, 6);
    return;
  }
  // Deselecting ground also writes GndDeselected to Lines2; PinLow(0) then sends nothing.
  if (pin == 0) SetRegister(Reg::Lines2, Reg::GndDeselected);
  SetControl(Ctl::GndPin, pin);
  PinLow(pin);
}

void TEp3::SelectClockPin(int pin) { SetControl(Ctl::ClockPin, pin); }

int TEp3::SelectHvPin(int pin) {
  // On every model but the 5100, VPP is set to 12000 mV here, replacing any earlier level. The pin
  // is driven high before the high-voltage line is switched onto it.
  if (ProgrammerModel != 5100) SetVpp(12000);
  PinHigh(pin);
  SetControl(Ctl::HvPin, pin);
  Pause10ms();
  UsbFlush();
  return 1;
}

void TEp3::SetControl18(int value) { SetControl(Ctl::Control18, value); }

// Unlike SetControl, this queues the control write with no flush before or after.
void TEp3::SetBusMode(int mode) { UsbPut4(Cmd::WriteControl, Ctl::BusMode, B(mode), 0x00); }

void TEp3::SetPinControl(int pin, int flag) { SetControl(flag ? Ctl::PinControlOn : Ctl::PinControlOff, pin); }

void TEp3::EnableSupplies(int on) {
  // The 3200, 3300 and 3800 switch supplies through a register with fixed on and off values; the
  // others pass the argument to the Supplies control.
  if (UsesSupplyRegister(ProgrammerModel)) {
    SetRegister(Reg::SupplySwitch, on ? Reg::SupplyOn : Reg::SupplyOff);
    UsbFlush();
  } else {
    SetControl(Ctl::Supplies, on);
  }
}

void TEp3::PowerOff() {
  // Each supply level goes to zero before its pin switch opens.
  SetVpp(0);
  SelectVppPin(0);
  SetVcc(0);
  SelectVccPin(0);
}

void TEp3::ResetPinSetup() {
  SetBusMode(15);
  SelectClockPin(0);
  SelectGndPin(0);
}

void TEp3::InitSocket() {
  // Fills BitReverseTable with each byte's bits in reverse order: 0x01 gives 0x80, and 0x06 (bits
  // 1, 2) gives 0x60 (bits 6, 5).
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int k = 0; k < 8; ++k)
      if (i & (1 << k)) r |= 1 << (7 - k);
    BitReverseTable[i] = static_cast<unsigned char>(r);
  }
  SelectVccPin(0);
  SelectClockPin(0);
  SelectGndPin(0);
  SetVpp(0);
  SetBusMode(15);
}

void TEp3::PinHigh(int pin) {
  // Pin 0 means none and sends nothing, so callers can pass an unset pin.
  if (pin == 0) return;
  UsbPut2(Cmd::PinHigh, B(pin));
}

void TEp3::PinLow(int pin) {
  if (pin == 0) return;
  UsbPut2(Cmd::PinLow, B(pin));
}

void TEp3::SetAllPins(int level) {
  // Covers pins 1 to 40 with one command each and a single flush at the end.
  for (int pin = 1; pin <= 40; ++pin) {
    if (level)
      PinHigh(pin);
    else
      PinLow(pin);
  }
  UsbFlush();
}

int TEp3::ReadPin(int pin) {
  // The answer lands in UsbReply; the return value is whatever UsbRead64 gives.
  UsbPut2(Cmd::PinLevel, B(pin));
  return UsbRead64(UsbReply);
}

int TEp3::QueryByte(int command) {
  UsbPut1(B(command));
  return UsbRead64(UsbReply);
}

void TEp3::WritePort(int port, int value) { UsbPut2(B(Cmd::WritePort(port)), B(value)); }

// Port 2 gets a, a strobe, then b and a second strobe, all only queued.
void TEp3::WritePort2Pair(int a, int b) {
  WritePort(2, a);
  UsbPut1(Cmd::PortStrobe);
  WritePort(2, b);
  UsbPut1(Cmd::PortStrobe);
}

void TEp3::ShiftOutBits(int value, int count) { UsbPut3(Cmd::ShiftOut, B(value), B(count)); }

void TEp3::ShiftInBits(int count) { UsbPut2(Cmd::ShiftIn, B(count)); }

int TEp3::ReadCurrentStatus() {
  // The status request goes out through SetControl, which flushes, so the reply read next belongs
  // to it. Bit 0 of the first byte is 1 when current is good; otherwise both supply switches are
  // opened before returning 0.
  Pause1ms();
  SetControl(Ctl::Status, 0);
  UsbRead64(UsbReply);
  const int good = UsbReply[0] & 1;
  if (!good) {
    SelectVppPin(0);
    SelectVccPin(0);
  }
  return good;
}

int TEp3::CheckCurrent() {
  // Comparing the read-failure count before and after separates a missing reply from a measured
  // over-current. Only an over-current is shown and recorded as a refusal; both set OpAbort.
  const unsigned readFailures = UsbReadFailures;
  if (ReadCurrentStatus() == 1) return 1;
  OpAbort = 1;
  // A status that did not come measured no current: the read has said that
  // the programmer did not answer.
  if (UsbReadFailures != readFailures || ProgrammerUnplugged.load()) return 0;
  platform::ShowBox(OutOfCurrentText);
  NoteLinkRefusal(OutOfCurrentText);
  return 0;
}

void TEp3::BeginContactMeasure() {
  // Saved so that EndContactMeasure can restore the level this sequence changes.
  SavedVpp = LastVpp;
  // Register models only switch the supply register to its contact-measure value. The others turn
  // supplies off, set VPP to 5000 mV and pulse the load line for 1 ms.
  if (UsesSupplyRegister(ProgrammerModel)) {
    SetReg1B(1);
    UsbFlush();
    SetRegister(Reg::SupplySwitch, Reg::SupplyContactMeasure);
    UsbFlush();
    return;
  }
  SetReg1B(1);
  UsbFlush();
  EnableSupplies(0);
  SetVpp(5000);
  SetControl(Ctl::LoadPulse, 1);
  Pause1ms();
  SetControl(Ctl::LoadPulse, 0);
}

void TEp3::EndContactMeasure() {
  // Mirrors BeginContactMeasure: register models switch the supply register off, and the others
  // turn supplies back on and restore SavedVpp. On register models the Reg1B write stays queued
  // until the next flush.
  if (UsesSupplyRegister(ProgrammerModel)) {
    SetRegister(Reg::SupplySwitch, Reg::SupplyOff);
    UsbFlush();
    SetRegister(Reg::Reg1B, 0);
    return;
  }
  SetControl(Ctl::Supplies, 1);
  UsbFlush();
  SetRegister(Reg::Reg1B, 0);
  SetVpp(SavedVpp);
}
