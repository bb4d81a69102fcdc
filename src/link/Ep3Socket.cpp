// The socket vocabulary: every command the program uses to drive the socket.
#include <cstring>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"

TEp3* Ep3 = nullptr;

const char* const OutOfCurrentText = "Out of current!";
int LastVpp = 0;
int SavedVpp = 0;
unsigned char BitReverseTable[256];

namespace {
inline unsigned char B(int v) { return static_cast<unsigned char>(v & 0xFF); }
}  // namespace

void SetControl(int control, int value) {
  UsbFlush();
  UsbPut4(0x0E, B(control), B(value), 0x00);
  UsbFlush();
}

void SetRegister(int reg, int value) { UsbPut3(0x0A, B(reg), B(value)); }
void SetReg12(int line) { SetRegister(0x12, line); }
void SetReg12Flag(int line) { SetRegister(0x12, line | 0x80); }
void SetReg1D(int value) { SetRegister(0x1D, value); }
void SetReg1DFlag(int value) { SetRegister(0x1D, value | 0x80); }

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

void TEp3::SetReg1B(int on) {
  SetRegister(0x1B, on ? 0xFF : 0);
  UsbFlush();
}

void TEp3::SetVpp(int mv) {
  SetControl(0x12, 0);
  UsbPut1(0x1B);
  LastVpp = mv;
  SetControl(0x12, mv / 100);
  UsbPut1(0x1B);
}

void TEp3::SetVcc(int mv) {
  SetControl(0x13, mv / 100);
  UsbPut1(0x1B);
  UsbFlush();
}

int TEp3::SelectVppPin(int pin) {
  if (ProgrammerModel < 5100) pin &= ~0x80;
  SetControl(0x14, pin);
  return 1;
}

int TEp3::SelectVccPin(int pin) {
  SetControl(0x15, pin);
  UsbPut1(0x1B);
  if (pin != 0) PinHigh(pin);
  return 1;
}

void TEp3::SelectGndPin(int pin) {
  if (pin == 100 && ProgrammerModel == 3900) {
    SetControl(0x16, 11);
    SetControl(0x16, 30 | 0x80);
    return;
  }
  if (pin == 24 && ProgrammerModel == 3800) {
    SetRegister(0x1D, 6);
    return;
  }
  if (pin == 0) SetRegister(0x1D, 0x86);
  SetControl(0x16, pin);
  PinLow(pin);
}

void TEp3::SelectClockPin(int pin) { SetControl(0x17, pin); }

int TEp3::SelectHvPin(int pin) {
  if (ProgrammerModel != 5100) SetVpp(12000);
  PinHigh(pin);
  SetControl(0x20, pin);
  UsbPut1(0x1B);
  UsbFlush();
  return 1;
}

void TEp3::SetControl18(int value) { SetControl(0x18, value); }

void TEp3::SetBusMode(int mode) { UsbPut4(0x0E, 0x19, B(mode), 0x00); }

void TEp3::SetPinControl(int pin, int flag) { SetControl(flag ? 0x1A : 0x1B, pin); }

void TEp3::EnableSupplies(int on) {
  if (UsesSupplyRegister(ProgrammerModel)) {
    SetRegister(0x04, on ? 4 : 0);
    UsbFlush();
  } else {
    SetControl(0x28, on);
  }
}

void TEp3::PowerOff() {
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
  if (pin == 0) return;
  UsbPut2(0x08, B(pin));
}

void TEp3::PinLow(int pin) {
  if (pin == 0) return;
  UsbPut2(0x09, B(pin));
}

void TEp3::SetAllPins(int level) {
  for (int pin = 1; pin <= 40; ++pin) {
    if (level)
      PinHigh(pin);
    else
      PinLow(pin);
  }
  UsbFlush();
}

int TEp3::ReadPin(int pin) {
  UsbPut2(0x17, B(pin));
  return UsbRead64(UsbReply);
}

int TEp3::QueryByte(int command) {
  UsbPut1(B(command));
  return UsbRead64(UsbReply);
}

void TEp3::WritePort(int port, int value) { UsbPut2(B(0x10 + port), B(value)); }

void TEp3::WritePort2Pair(int a, int b) {
  WritePort(2, a);
  UsbPut1(0x2B);
  WritePort(2, b);
  UsbPut1(0x2B);
}

void TEp3::ShiftOutBits(int value, int count) { UsbPut3(0x35, B(value), B(count)); }

void TEp3::ShiftInBits(int count) { UsbPut2(0x36, B(count)); }

int TEp3::ReadCurrentStatus() {
  UsbPut1(0x1A);
  SetControl(0x1F, 0);
  UsbRead64(UsbReply);
  const int good = UsbReply[0] & 1;
  if (!good) {
    SelectVppPin(0);
    SelectVccPin(0);
  }
  return good;
}

int TEp3::CheckCurrent() {
  if (ReadCurrentStatus() == 1) return 1;
  OpAbort = 1;
  if (ProgrammerUnplugged.load()) return 0;  // the reply said nothing of the current
  platform::ShowBox(OutOfCurrentText);
  return 0;
}

void TEp3::BeginContactMeasure() {
  SavedVpp = LastVpp;
  if (UsesSupplyRegister(ProgrammerModel)) {
    SetReg1B(1);
    UsbFlush();
    SetRegister(0x04, 12);
    UsbFlush();
    return;
  }
  SetReg1B(1);
  UsbFlush();
  EnableSupplies(0);
  SetVpp(5000);
  SetControl(0x27, 1);
  UsbPut1(0x1A);
  SetControl(0x27, 0);
}

void TEp3::EndContactMeasure() {
  if (UsesSupplyRegister(ProgrammerModel)) {
    SetRegister(0x04, 0);
    UsbFlush();
    SetRegister(0x1B, 0);
    return;
  }
  SetControl(0x28, 1);
  UsbFlush();
  SetRegister(0x1B, 0);
  SetVpp(SavedVpp);
}
