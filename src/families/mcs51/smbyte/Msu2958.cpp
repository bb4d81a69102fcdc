/*
 * Drives hand-clocked byte-programmed 8051 parts from 4 KB to 32 KB through Ep3, with nine rows
 * (Exit and eight parts) and a "Time" choice for the erase. Every operation starts with
 * EnterProgramMode, which powers the chip, pulses reset and clocks XTAL1 by hand. Write, erase and
 * security then set the mode pins and raise PSEN, and each byte or command is one P3.7 strobe with
 * ALE/PROG low. Erase runs PreErase, a 0x00 write at address 0, before its timed strobe of 0xFF.
 */
#include "families/mcs51/smbyte/Msu2958.h"

#include <QPushButton>
#include <array>

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still names that window.
TMsu2958x* Msu2958x = nullptr;

BURNIX_FAMILY_WINDOW("MSU2958", TMsu2958x)

namespace {

const std::array<TSmByteFrame::SmRow, 9> kRows = {{
    {"Exit", {0, 0, 0, 0}, 0, 0},
    TSmByteFrame::Device("1: MSU2951", 0x0FFF),
    TSmByteFrame::Device("2: MSU2952", 0x1FFF),
    TSmByteFrame::Device("3: MSU2953", 0x1FFF),
    TSmByteFrame::Device("4: MSU2954", 0x3FFF),
    TSmByteFrame::Device("5: MSU2955", 0x3FFF),
    TSmByteFrame::Device("6: MSU2956", 0x5FFF),
    TSmByteFrame::Device("7: MSU2957", 0x5FFF),
    TSmByteFrame::Device("8: MSU2958", 0x7FFF),
}};

const char* const NoBufferText = "No file in buffer!";
// Socket pins 1 to 32.
constexpr std::uint64_t kLowPins = 0xFFFFFFFFull;

}  // namespace

TMsu2958x::TMsu2958x(QWidget* parent) : TSmByteFrame(parent) {
  Msu2958x = this;
  setWindowTitle("Msu2958");
  CancelBtn->show();
  Write->setText("Pronram");
  NoFileText = NoBufferText;
  ReplaceRadioGroup1("Time", {"0.5 Sec", "1  Sec", "2  Sec"}, 1);
  InitDeviceTable();
}

TMsu2958x::~TMsu2958x() {
  if (Msu2958x == this) Msu2958x = nullptr;
}

void TMsu2958x::InitDeviceTable() { Rows.Fill(kRows); }

void TMsu2958x::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVpp(VppMv);
  Ep3->SetVcc(5000);
}

bool TMsu2958x::ContactCheck() {
  // The check leaves out pins 33 to 40 whatever the package; the adapter's
  // free pins are left out as well, or a PLCC44 part never passes.
  return Ep3->CheckPinContact(ContactGndPin(), 0, 0, ContactMask() & kLowPins) != 0;
}

// Item n of "Time" picks the nth count: "1  Sec" gives 10 waits of 100 ms.
int TMsu2958x::EraseWaits() const { return ChosenCount({5, 10, 20}, 1); }

void TMsu2958x::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  ReleaseForEntry();
  // XTAL1 is driven as a plain pin and held low, so the loop after the reset can clock the chip by
  // hand.
  Ep3->SetPinControl(XtalPin, 0);
  Ep3->PinLow(XtalPin);
  Ep3->SetBusMode(7);
  Ep3->PinLow(XtalPin);
  Ep3->SelectVccPin(SocketVccPin);
  SetPins({StrobePin, ProgPin}, 1);
  Ep3->PinLow(PsenPin);
  SetPins({10, 11, 12, 13, 14, 15}, 0);
  Ep3->PinHigh(EaVppPin);
  // The reset pulse comes after EA is high and the 48 clocks follow it; only the final flush sends
  // the whole entry.
  Ep3->PinLow(RstPin);
  Ep3->PinHigh(RstPin);
  for (int i = 0; i < EntryClocks; ++i) {
    Ep3->PinHigh(XtalPin);
    Ep3->PinLow(XtalPin);
  }
  UsbFlush();
}

void TMsu2958x::Strobe() {
  Ep3->PinLow(StrobePin);
  Ep3->PinHigh(StrobePin);
}

// ALE/PROG stays low across the strobe, and the 100 µs pause comes after it is raised.
void TMsu2958x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  Strobe();
  Ep3->PinHigh(ProgPin);
  Ep3->Pause100us();
}

void TMsu2958x::PreErase() {
  EnterProgramMode();
  SetAddress(0);
  Ep3->SetBusMode(15);
  UsbPut2(Mcs51Bits::DataOut, 0x00);
  // PSEN high with ALE/PROG low is the write state; the strobe is then held for 1 ms.
  Ep3->PinHigh(PsenPin);
  Ep3->PinLow(ProgPin);
  Strobe();
  Ep3->Pause1ms();
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(PsenPin);
  UsbFlush();
}

void TMsu2958x::WriteClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !NeedBufferWindow(NoFileText)) return;
  SetMessage("Programing...");
  EnterProgramMode();
  // P3.4 and P3.5 high select the byte write; VPP goes on only after the pins are set and before
  // the current check.
  SetPins({14, 15}, 1);
  Ep3->SetBusMode(15);
  Ep3->PinHigh(PsenPin);
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  ProgramWholeBlocks();
  SuppliesOff();
  SetMessage("OK");
}

void TMsu2958x::EraseClick() {
  // The supplies go off at the end (the operation's rule): the chip may be
  // pulled as soon as "OK" shows.
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Erase...");
  PreErase();
  // PreErase flushed its own power-up; the chip is powered up again before the erase strobe of
  // 0xFF.
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetAddress(0);
  Ep3->SetBusMode(15);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  Ep3->PinHigh(PsenPin);
  Ep3->PinLow(ProgPin);
  Strobe();
  for (int i = 0; i < EraseWaits(); ++i) Ep3->Pause100ms();
  UsbFlush();
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(PsenPin);
  ShowProgress(RowLastAddress());
  SetMessage("OK");
}

void TMsu2958x::SecrityClick() {
  // No guard: the security step runs on what the steps before it found.
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  EnterProgramMode();
  Ep3->SelectVppPin(SocketVppPin);
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(15);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  SetAddress(0);
  // The security pattern is pins 10 to 14 and 16 low and pin 15 high, then a strobe with ALE/PROG
  // low for 300 µs and 20 ms more before the supplies go off.
  SetPins({10, 11, 12, 13, 16, 14}, 0);
  Ep3->PinHigh(15);
  Ep3->PinHigh(PsenPin);
  Ep3->PinLow(ProgPin);
  Strobe();
  for (int i = 0; i < 3; ++i) Ep3->Pause100us();
  SetPins({ProgPin, PsenPin}, 1);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  SuppliesOff();
  SetMessage("OK");
}
