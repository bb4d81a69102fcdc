/*
 * Implements the parallel-programming primitives for windows whose chip signals each sit on a
 * socket pin named in PinSet. The lowest level sets one signal high or low and switches the bus
 * between driving and reading. LoadCommand, LoadAddressByte and LoadDataByte mark a byte's meaning
 * with XA0 and XA1 and latch it with an XTAL1 pulse. The read and write primitives chain these
 * with OE, BS1 and WR: reads queue sample commands whose bytes are fetched later, and writes wait
 * on RDY/BSY or on fixed pauses. PinSet must be filled by the subclass's EnterProgramMode before
 * any of this runs.
 */
#include "families/avr/pins/AvrPins.h"

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

using namespace AvrBits;

TAvrPinFrame::TAvrPinFrame(QWidget* parent) : TAvrFrame(parent) {}

// --- the pin level -----------------------------------------------------------------------------

void TAvrPinFrame::High(PinSignal s) { Ep3->PinHigh(PinSet[s]); }

void TAvrPinFrame::Low(PinSignal s) { Ep3->PinLow(PinSet[s]); }

void TAvrPinFrame::Drive() { Ep3->SetBusMode(DriveBusMode); }

void TAvrPinFrame::ReadMode() { Ep3->SetBusMode(ReadBusMode); }

void TAvrPinFrame::PutBusByte(std::uint8_t value) {
  // BusOnPort0 selects the route: TAt90s8515x_vela617 writes the byte to port 0, and TAT90sx sends
  // it with the base bitstream's bus command.
  if (BusOnPort0)
    Ep3->WritePort(DataPort, value);
  else
    UsbPut2(BaseBits::BusByte, value);
}

void TAvrPinFrame::PinPutByte(std::uint8_t value) {
  PutBusByte(value);
  // XTAL1 is pulsed high and then low to latch the byte that is already on the bus.
  High(Xtal1);
  Low(Xtal1);
}

// XA1 high with XA0 low marks a command; both low mark an address byte, and XA0 high with XA1 low
// marks a data byte.
void TAvrPinFrame::LoadCommand(std::uint8_t command) {
  Low(Xa0);
  High(Xa1);
  PinPutByte(command);
}

void TAvrPinFrame::LoadAddressByte(std::uint8_t value) {
  Low(Xa0);
  Low(Xa1);
  PinPutByte(value);
}

void TAvrPinFrame::LoadDataByte(std::uint8_t value) {
  High(Xa0);
  Low(Xa1);
  PinPutByte(value);
}

void TAvrPinFrame::SampleBus() { UsbPut1(SampleCommand); }

int TAvrPinFrame::PinWaitReady() {
  // Holds what follows until RDY/BSY reports ready (20 ms at most).
  UsbPut4(Cmd::WriteControl, Ctl::HoldUntilReady, PinSet[RdyBsy], 0x14);
  // The hold is queued together with the other commands, so nothing is awaited here and 1 is
  // always returned.
  return 1;
}

void TAvrPinFrame::IdleProgrammingPins() {
  Low(Oe);
  High(Wr);
  High(RdyBsy);
  Ep3->SetPinControl(PinSet[RdyBsy], 1);
  Low(Xtal1);
  Low(Xa0);
  Low(Xa1);
}

// --- primitives ------------------------------------------------------------------------------------

void TAvrPinFrame::ReadFlashWord(int byteAddress) {
  // Flash is addressed in words. For example, byte address 0x1234 gives word 0x091A: 0x1A is
  // loaded with BS1 low and 0x09 with BS1 high.
  const int w = byteAddress / 2;
  Drive();
  High(Oe);
  Low(Bs1);
  LoadCommand(AvrBits::ReadFlash);
  LoadAddressByte(static_cast<std::uint8_t>(w & 0xFF));
  High(Bs1);
  LoadAddressByte(static_cast<std::uint8_t>(w >> 8));
  ReadMode();
  Low(Bs1);
  // With OE low, one sample is taken with BS1 low and another with BS1 high, so each word yields
  // two samples in that order.
  Low(Oe);
  SampleBus();
  High(Bs1);
  SampleBus();
  // OE goes high and the bus is driven again, leaving the state the next primitive expects.
  High(Oe);
  Drive();
}

void TAvrPinFrame::ReadEepromByte(int address) {
  Drive();
  High(Oe);
  Low(Bs1);
  LoadCommand(AvrBits::ReadEeprom);
  LoadAddressByte(static_cast<std::uint8_t>(address & 0xFF));
  // The high address byte is loaded only when the row's EEPROM goes past 0xFF. The AT90S8515 row,
  // with 0x1FF, needs it; the AT90S2312 row, with 0x7F, does not.
  if (Row().EepromLast > 0xFF) {
    High(Bs1);
    LoadAddressByte(static_cast<std::uint8_t>(address >> 8));
  }
  ReadMode();
  Low(Bs1);
  Low(Oe);
  SampleBus();
  High(Oe);
  Drive();
}

int TAvrPinFrame::WriteFlashWord(int byteAddress, unsigned word) {
  const int w = byteAddress / 2;
  Drive();
  High(Oe);
  Low(Bs1);
  LoadCommand(AvrBits::WriteFlash);
  LoadAddressByte(static_cast<std::uint8_t>(w & 0xFF));
  High(Bs1);
  LoadAddressByte(static_cast<std::uint8_t>(w >> 8));
  // BS1 goes low for the low data byte and high again before the second WR pulse, so each half of
  // the word has its own pulse and ready wait.
  Low(Bs1);
  LoadDataByte(static_cast<std::uint8_t>(word & 0xFF));
  Low(Wr);
  High(Wr);
  PinWaitReady();
  LoadDataByte(static_cast<std::uint8_t>(word >> 8));
  High(Bs1);
  Low(Wr);
  High(Wr);
  PinWaitReady();
  return 1;
}

void TAvrPinFrame::WriteEepromByte(int address, std::uint8_t value) {
  Drive();
  High(Oe);
  Low(Bs1);
  LoadCommand(AvrBits::WriteEeprom);
  LoadAddressByte(static_cast<std::uint8_t>(address & 0xFF));
  if (Row().EepromLast > 0xFF) {
    High(Bs1);
    LoadAddressByte(static_cast<std::uint8_t>(address >> 8));
    // BS1 goes back low after the high address byte so that the data byte is loaded with BS1 low.
    Low(Bs1);
  }
  LoadDataByte(value);
  Low(Wr);
  High(Wr);
  // EEPROM writes wait a fixed 3 ms instead of waiting on RDY/BSY.
  for (int i = 0; i < 3; ++i) Ep3->Pause1ms();
}

void TAvrPinFrame::ReadSignatureByte(int index) {
  High(Oe);
  Drive();
  LoadCommand(AvrBits::ReadSignature);
  LoadAddressByte(static_cast<std::uint8_t>(index));
  ReadMode();
  Low(Bs1);
  Low(Oe);
  // Unlike the flash and EEPROM reads, this one calls UsbFlush before taking the sample.
  UsbFlush();
  SampleBus();
}

bool TAvrPinFrame::ReadFuseLock(std::uint8_t& value) {
  Drive();
  High(Oe);
  Low(Bs1);
  LoadCommand(AvrBits::ReadFuseLock);
  // After the command, BS1 is raised and OE lowered before the bus is turned around and sampled.
  High(Bs1);
  Low(Oe);
  ReadMode();
  SampleBus();
  High(Oe);
  // Vpp selection goes to 0 before the reply is fetched, so it happens whether or not the fetch
  // succeeds.
  Ep3->SelectVppPin(0);
  if (!FetchReply(UsbReply)) return false;
  // Only the first reply byte is used, which matches the single sample taken above.
  value = UsbReply[0];
  return true;
}

void TAvrPinFrame::WriteFuseByte(std::uint8_t fuse) {
  High(Oe);
  Low(Bs1);
  LoadCommand(AvrBits::WriteFuse);
  LoadDataByte(fuse);
  Low(Wr);
  High(Wr);
  PinWaitReady();
}

bool TAvrPinFrame::WriteLockBits(std::uint8_t lock) {
  // A failed re-entry returns false before any lock line is touched.
  if (LockEntersAgain && !EnterProgramMode()) return false;
  High(Oe);
  Low(Bs1);
  LoadCommand(AvrBits::WriteLock);
  LoadDataByte(lock);
  Low(Wr);
  High(Wr);
  PinWaitReady();
  // Vpp selection goes to 0 after the lock write; with no reply to check, the function returns
  // true.
  Ep3->SelectVppPin(0);
  return true;
}

void TAvrPinFrame::EraseChip() {
  Drive();
  High(Oe);
  LoadCommand(AvrBits::ChipErase);
  Low(Wr);
  High(Wr);
  // Chip erase waits two fixed 10 ms pauses and does not check RDY/BSY.
  Ep3->Pause10ms();
  Ep3->Pause10ms();
}
