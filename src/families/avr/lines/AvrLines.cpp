/*
 * Builds the parallel programming sequences out of queued USB writes. A line change goes through
 * SetReg12Flag or SetReg12. A byte is put on the data port and latched with an XTAL1 pulse, and
 * XA0/XA1 mark it as a command, address or data byte. Each primitive follows a fixed order:
 * command, low address byte with BS1 low, high byte with BS1 high, then data and a WR pulse. Reads
 * end in bus samples. ReadFuseLock fetches its own reply, and the other reads leave their replies
 * queued. ResetLinesAndRaiseVpp and PlacementCheck are the shared parts of the subclass entries.
 */
#include "families/avr/lines/AvrLines.h"

#include <QComboBox>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

using namespace AvrBits;

TAvrLineFrame::TAvrLineFrame(QWidget* parent) : TAvrFrame(parent) {}

// --- the line level ------------------------------------------------------------------------

void TAvrLineFrame::SetCtlLine(int line) {
  // With StepEveryLine on, every line change gets its own LineStep byte first. SetBusRead can add
  // one more when BusReadStep is also set.
  if (StepEveryLine) UsbPut1(LineStep);
  SetReg12Flag(line);
}

void TAvrLineFrame::ClearCtlLine(int line) {
  if (StepEveryLine) UsbPut1(LineStep);
  SetReg12(line);
}

void TAvrLineFrame::SetBusRead(int flag) {
  if (BusReadStep) UsbPut1(LineStep);
  if (flag)
    SetCtlLine(LineBusRead);
  else
    ClearCtlLine(LineBusRead);
}

void TAvrLineFrame::ClockBusByte(std::uint8_t value) {
  // The port holds the byte before XTAL1 rises and falls, so the pulse latches this value.
  Ep3->WritePort(DataPort, value);
  SetCtlLine(LineXtal1);
  ClearCtlLine(LineXtal1);
}

// XA1 high with XA0 low marks a command load. Address loads clear both lines, and data loads set
// XA0 only.
void TAvrLineFrame::LoadCommand(std::uint8_t command) {
  UsbPut1(LineStep);
  ClearCtlLine(LineXa0);
  SetCtlLine(LineXa1);
  ClockBusByte(command);
}

void TAvrLineFrame::LoadAddressByte(std::uint8_t value) {
  ClearCtlLine(LineXa0);
  ClearCtlLine(LineXa1);
  ClockBusByte(value);
}

void TAvrLineFrame::LoadDataByte(std::uint8_t value) {
  UsbPut1(LineStep);
  SetCtlLine(LineXa0);
  ClearCtlLine(LineXa1);
  ClockBusByte(value);
}

void TAvrLineFrame::SampleBus() { UsbPut1(BusSample); }

int TAvrLineFrame::WaitWriteDone() {
  // With the default of 2 waits and "Slow" selected, this gives 4 pauses of 1 ms. The result is
  // always 1.
  const int waits = WriteDoneWaits + (Speed->currentText() == "Slow" ? 2 : 0);
  for (int i = 0; i < waits; ++i) Ep3->Pause1ms();
  return 1;
}

// --- primitives ----------------------------------------------------------------------------------

void TAvrLineFrame::ReadFlashWord(int byteAddress) {
  // The flash is word-addressed: byte address 0x1234 becomes word 0x091A, sent as 0x1A with BS1
  // low and then 0x09 with BS1 high.
  const int w = byteAddress / 2;
  UsbPut1(LineStep);
  SetBusRead(0);
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(AvrBits::ReadFlash);
  LoadAddressByte(static_cast<std::uint8_t>(w & 0xFF));
  SetCtlLine(LineBs1);
  LoadAddressByte(static_cast<std::uint8_t>(w >> 8));
  SetBusRead(1);
  if (FlushInReadWord) UsbFlush();
  ClearCtlLine(LineBs1);
  ClearCtlLine(LineOe);
  // Takes two samples per word: the low byte with BS1 low, then the high byte with BS1 high, in
  // that order in the reply.
  SampleBus();
  SetCtlLine(LineBs1);
  SampleBus();
  SetCtlLine(LineOe);
  SetBusRead(0);
}

void TAvrLineFrame::ReadEepromByte(int address) {
  SetBusRead(0);
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(AvrBits::ReadEeprom);
  LoadAddressByte(static_cast<std::uint8_t>(address & 0xFF));
  // The high address byte is sent only when the row's EepromLast is above 0xFF. With 0x7F, for
  // example, only the low byte goes out, so addresses above 0xFF lose their high bits.
  if (Row().EepromLast > 0xFF) {
    SetCtlLine(LineBs1);
    LoadAddressByte(static_cast<std::uint8_t>(address >> 8));
  }
  SetBusRead(1);
  ClearCtlLine(LineBs1);
  ClearCtlLine(LineOe);
  SampleBus();
  SetCtlLine(LineOe);
  SetBusRead(0);
}

int TAvrLineFrame::WriteFlashWord(int byteAddress, unsigned word) {
  const int w = byteAddress / 2;
  SetBusRead(0);
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(AvrBits::WriteFlash);
  LoadAddressByte(static_cast<std::uint8_t>(w & 0xFF));
  SetCtlLine(LineBs1);
  LoadAddressByte(static_cast<std::uint8_t>(w >> 8));
  ClearCtlLine(LineBs1);
  // Each byte gets its own WR pulse and write wait: the low byte with BS1 low, then the high byte
  // with BS1 high.
  LoadDataByte(static_cast<std::uint8_t>(word & 0xFF));
  ClearCtlLine(LineWr);
  SetCtlLine(LineWr);
  WaitWriteDone();
  LoadDataByte(static_cast<std::uint8_t>(word >> 8));
  SetCtlLine(LineBs1);
  ClearCtlLine(LineWr);
  SetCtlLine(LineWr);
  WaitWriteDone();
  return 1;
}

void TAvrLineFrame::WriteEepromByte(int address, std::uint8_t value) {
  SetBusRead(0);
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(AvrBits::WriteEeprom);
  LoadAddressByte(static_cast<std::uint8_t>(address & 0xFF));
  if (Row().EepromLast > 0xFF) {
    SetCtlLine(LineBs1);
    LoadAddressByte(static_cast<std::uint8_t>(address >> 8));
    ClearCtlLine(LineBs1);
  }
  LoadDataByte(value);
  ClearCtlLine(LineWr);
  SetCtlLine(LineWr);
  // An EEPROM byte takes its 3 ms whatever the speed box says.
  for (int i = 0; i < 3; ++i) Ep3->Pause1ms();
}

void TAvrLineFrame::ReadSignatureByte(int index) {
  SetCtlLine(LineOe);
  // Unlike the flash read, the bus-read line is driven directly here rather than through
  // SetBusRead. The load is flushed before the single sample.
  ClearCtlLine(LineBusRead);
  LoadCommand(AvrBits::ReadSignature);
  LoadAddressByte(static_cast<std::uint8_t>(index));
  SetCtlLine(LineBusRead);
  ClearCtlLine(LineBs1);
  ClearCtlLine(LineOe);
  UsbFlush();
  SampleBus();
}

void TAvrLineFrame::ReadCalibrationByte(int index) {
  SetCtlLine(LineOe);
  ClearCtlLine(LineBusRead);
  LoadCommand(AvrBits::ReadSignature);
  LoadAddressByte(static_cast<std::uint8_t>(index));
  SetCtlLine(LineBusRead);
  // Setting BS1 here instead of clearing it is the only difference from ReadSignatureByte.
  SetCtlLine(LineBs1);
  ClearCtlLine(LineOe);
  UsbFlush();
  SampleBus();
}

bool TAvrLineFrame::ReadFuseLock(std::uint8_t& value) {
  SetBusRead(0);
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(AvrBits::ReadFuseLock);
  if (FuseReadBs1High)
    SetCtlLine(LineBs1);
  else
    ClearCtlLine(LineBs1);
  ClearCtlLine(LineOe);
  SetBusRead(1);
  UsbFlush();
  SampleBus();
  SetCtlLine(LineOe);
  // The VPP pin is deselected before the reply is fetched, so it is off even when the fetch fails
  // and false is returned.
  Ep3->SelectVppPin(0);
  if (!FetchReply(UsbReply)) return false;
  value = UsbReply[0];
  return true;
}

void TAvrLineFrame::WriteFuseByte(std::uint8_t fuse) {
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(AvrBits::WriteFuse);
  LoadDataByte(fuse);
  ClearCtlLine(LineWr);
  SetCtlLine(LineWr);
  WaitWriteDone();
}

bool TAvrLineFrame::WriteLockBits(std::uint8_t lock) {
  // The lock byte goes to a freshly entered chip.
  if (!EnterProgramMode()) return false;
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(AvrBits::WriteLock);
  LoadDataByte(lock);
  ClearCtlLine(LineWr);
  SetCtlLine(LineWr);
  WaitWriteDone();
  // Like ReadFuseLock, this ends by deselecting VPP. False comes only from a failed entry.
  Ep3->SelectVppPin(0);
  return true;
}

void TAvrLineFrame::EraseChip() {
  SetBusRead(0);
  SetCtlLine(LineOe);
  LoadCommand(AvrBits::ChipErase);
  ClearCtlLine(LineWr);
  SetCtlLine(LineWr);
  // The EraseWaits bytes are queued in order after the WR pulse. Neither a flush nor a reply fetch
  // follows here.
  for (std::uint8_t wait : EraseWaits) UsbPut1(wait);
}

// --- entry ----------------------------------------------------------------------------------------

void TAvrLineFrame::ResetLinesAndRaiseVpp() {
  // Every line starts low except WR, which is set. RESET stays low until VPP is on the reset pin,
  // then it is set, and the chip gets 100 ms before the queue is flushed.
  SetBusRead(0);
  UsbPut1(LineStep);
  ClearCtlLine(LineBusRead);
  ClearCtlLine(LineOe);
  SetCtlLine(LineWr);
  ClearCtlLine(LineXtal1);
  ClearCtlLine(LineXa0);
  ClearCtlLine(LineXa1);
  ClearCtlLine(LineReset);
  ClearCtlLine(LineBs1);
  Ep3->Pause100us();
  Ep3->SelectVppPin(Row().ResetPin);
  UsbPut1(LineStep);
  SetCtlLine(LineReset);
  Ep3->Pause100ms();
  UsbFlush();
}

bool TAvrLineFrame::PlacementCheck(const char* text) {
  // Two captures bracket a rise of XTAL1, and a chip in place makes bit 0 differ between them. For
  // example, 0 then 1 passes, while 1 and 1 fails.
  UsbPut1(LineStep);
  ClearCtlLine(LineXtal1);
  UsbPut1(Capture);
  UsbPut1(LineStep);
  SetCtlLine(LineXtal1);
  UsbPut1(Capture);
  // A failed fetch returns false with no message, no OpAbort and no VCC change.
  if (!FetchReply(UsbReply)) return false;
  if ((UsbReply[0] & 1) != (UsbReply[1] & 1)) return true;
  platform::ShowBox(text);
  OpAbort = 1;
  Ep3->SelectVccPin(0);
  return false;
}
