/*
 * Shared entry, mode and byte-write steps of the SM8951 and SM89516 windows. EnterProgramMode
 * calls the window's EntryPower and the release steps, then sets the clock, the entry pins, EA,
 * VCC and a reset pulse, and flushes. SetModePins and ProgramByte only queue their levels; the
 * handlers send them.
 */
#include "families/mcs51/smbyte/sm8951/Sm8951Frame.h"

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TSm8951Frame::TSm8951Frame(QWidget* parent) : TSmByteFrame(parent) {
  ReplaceRadioGroup1("Defer", {"30uS", "50uS", "100uS"}, 0);
  BlankPinsAfterCheck = true;
}

void TSm8951Frame::EntryPower() { Ep3->SelectGndPin(SocketGndPin); }

void TSm8951Frame::EnterProgramMode() {
  EntryPower();
  ReleaseForEntry();
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetBusMode(7);
  for (int pin : EntryHighPins) Ep3->PinHigh(pin);
  SetPins({16, StrobePin}, 0);
  Ep3->PinHigh(EaVppPin);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->PinLow(RstPin);
  Ep3->PinHigh(RstPin);
  Ep3->Pause10ms();
  UsbFlush();
}

void TSm8951Frame::SetModePins(int mode) {
  // Example: ModeBitPins {10, 11, 12} with mode 2 gives pin 10 low, pin 11 high and pin 12 low;
  // bits above the list's size are ignored.
  for (std::size_t bit = 0; bit < ModeBitPins.size(); ++bit) SetPin(mode & (1 << bit), ModeBitPins[bit]);
}

void TSm8951Frame::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  // The 30 us wait is a real command: the programmer's filler byte.
  switch (RadioGroup1->ItemIndex()) {
    case 0: Ep3->Pause30us(); break;
    case 1: Ep3->Pause50us(); break;
    case 2: Ep3->Pause100us(); break;
    // Any other index, such as -1 when nothing is chosen, leaves no wait between the low and high
    // edges.
    default: break;
  }
  Ep3->PinHigh(ProgPin);
}
