/*
 * Builds Microwire instruction frames bit by bit on the row's socket pins and runs the word loops
 * the Microwire windows share. Each frame takes its pins from Row() and its sampling from the
 * window's SampleOp and SampleBit through Bus(). Each loop turns a word index into a buffer offset
 * (two bytes per 16-bit word) and a progress value. Read stores every word, while Verify and Blank
 * share FirstDifference with a different expected word. Program wraps its WRITE frames in EWEN and
 * EWDS, and Erase sends ERAL between the same two.
 */
#include "families/memory/serial/microwire/MicrowireFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Address bits follow the organisation: the 93c46 reaches 128 bytes with 7 address bits in 8-bit
// mode, or 64 words with 6 bits in 16-bit mode.
const std::array<MicrowireRow, 10> Microwire93cRows = {{
    MicrowireExitRow,
    {.Name = "1: 93c46    128x8", .AddressBits = 7, .DataBits = 8, .LastAddress = 127},
    {.Name = "2: 93c56  256x8", .AddressBits = 9, .DataBits = 8, .LastAddress = 255},
    {.Name = "3: 93c66    512x8", .AddressBits = 9, .DataBits = 8, .LastAddress = 511},
    {.Name = "4: 93c46    64x16", .AddressBits = 6, .DataBits = 16, .LastAddress = 63},
    {.Name = "5: 93c56  128x16", .AddressBits = 8, .DataBits = 16, .LastAddress = 127},
    {.Name = "6: 93c66    256x16", .AddressBits = 8, .DataBits = 16, .LastAddress = 255},
    {.Name = "7: 93c57  256x8", .AddressBits = 8, .DataBits = 8, .LastAddress = 255},
    {.Name = "8: 93c86   2Kx8", .AddressBits = 11, .DataBits = 8, .LastAddress = 2047},
    {.Name = "9: 93c86   1Kx16", .AddressBits = 10, .DataBits = 16, .LastAddress = 1023},
}};

MicrowireRow On617Socket(MicrowireRow row) {
  // The Exit row, whose VccPin is 0, comes back unchanged, so its pins stay 0; every chip row gets
  // the same 617 pins, from CS 15 to VCC 26.
  if (row.VccPin == 0) return row;
  row.CsPin = 15;
  row.SkPin = 16;
  row.DiPin = 17;
  row.DoPin = 18;
  row.GndPin = 23;
  row.OrgPin = 24;
  row.AuxPin = 25;
  row.VccPin = 26;
  return row;
}

TMicrowireFrame::TMicrowireFrame(QWidget* parent) : TSerialMemoryFrame(parent) {
  Write->setText("Programe");
  GroupBox1 = RunGroup;
  CheckBox1 = AddRunBox("Erase");
  CheckBox2 = AddRunBox("Blank");
  CheckBox3 = AddRunBox("Programe");
  CheckBox4 = AddRunBox("Verify");
  Speed = new TRadioGroup("Speed", 6, this);
  const char* speedItems[6] = {"1  ms/byte", "2  ms/byte", "5  ms/byte ", "10 ms/byte", "20 ms/byte", "50 ms/byte "};
  for (int i = 0; i < 6; ++i) Speed->SetItem(i, speedItems[i]);
  // Item 2 is checked, giving 5 delay commands after each word.
  Speed->SetItemIndex(2);
  SideLayout->addWidget(Speed);
  CancelBtn->hide();
}

int TMicrowireFrame::SpeedDelayCount() const {
  const int i = Speed->ItemIndex();
  // An index outside the six items falls back to item 2, which is five delays.
  return SpeedDelays[i >= 0 && i < 6 ? i : 2];
}

std::string TMicrowireFrame::DeviceRowName(int index) const {
  // "1: 93c46    128x8" becomes "93c46    128x8"; a name with no ": " is returned whole.
  const std::string name = family::RowName(Devices[index]).data();
  const auto colon = name.find(": ");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

PinBus TMicrowireFrame::Bus() const {
  const MicrowireRow& r = Row();
  return {.cs = r.CsPin, .sk = r.SkPin, .di = r.DiPin, .dout = r.DoPin, .sampleOp = SampleOp, .sampleBit = SampleBit};
}

int TMicrowireFrame::Words() const {
  const int last = Row().LastAddress;
  // For a byte-counting window, a 16-bit row with LastAddress 127 has 64 words; in every other
  // case the word count is LastAddress + 1.
  return RowCountsBytes && Wide() ? (last + 1) / 2 : last + 1;
}

// This is the last buffer byte of the last word: 64 16-bit words end at offset 127, and 128 8-bit
// words also end at 127.
long long TMicrowireFrame::BufferLast() const { return BufferOffset(Words()) - 1; }

// --- instruction frames -----------------------------------------------------------------

void TMicrowireFrame::OpenWordFrame(int opcode, int address) {
  const MicrowireRow& r = Row();
  if (OrgHighBeforeFrames) Ep3->PinHigh(r.OrgPin);
  Ep3->PinHigh(r.CsPin);
  SendOpcode(opcode);
  // The address goes out AddressBits wide right after the three opcode bits, and CS stays high for
  // the rest of the frame.
  ShiftOut(Bus(), static_cast<unsigned>(address), r.AddressBits);
}

unsigned TMicrowireFrame::ReadWord(int address) {
  const MicrowireRow& r = Row();
  const PinBus bus = Bus();
  OpenWordFrame(6, address);
  // DataBits clocks queue their samples before CS falls; TakeSamples then builds the word from
  // them.
  ClockAndSample(bus, r.DataBits);
  Ep3->PinLow(r.CsPin);
  return TakeSamples(bus, r.DataBits);
}

void TMicrowireFrame::WriteWord(int address, unsigned data) {
  const MicrowireRow& r = Row();
  OpenWordFrame(5, address);
  ShiftOut(Bus(), data, r.DataBits);
  // CS falling ends the frame and starts the chip's own write, which the WriteDelay pauses wait
  // out.
  Ep3->PinLow(r.CsPin);
  // The chip times its own write; its ready state is not polled.
  for (int i = WriteDelay(); i > 0; --i) Ep3->Pause1ms();
}

void TMicrowireFrame::SendSpecial(int code) {
  const MicrowireRow& r = Row();
  Ep3->PinHigh(r.CsPin);
  // code + 0x10 sent five bits wide is the start bit, opcode 00 and two code bits, so EWEN 3 goes
  // out as 10011. The address field is then padded with AddressBits - 2 zero bits, which is five
  // for the 93c46 in 8-bit mode.
  ShiftOut(Bus(), static_cast<unsigned>(code + 0x10), 5);
  ShiftOut(Bus(), 0, r.AddressBits - 2);
  Ep3->PinLow(r.CsPin);
}

bool TMicrowireFrame::EnterProgramMode() {
  const MicrowireRow& r = Row();
  Ep3->SelectVppPin(0);
  // All pins are set high and DI and DO get opposite pin controls; SK and CS low then leave the
  // chip idle with no frame open.
  Ep3->SetAllPins(1);
  Ep3->SetPinControl(r.DiPin, 0);
  Ep3->SetPinControl(r.DoPin, 1);
  Ep3->PinHigh(r.AuxPin);
  Ep3->PinLow(r.SkPin);
  Ep3->PinLow(r.CsPin);
  Ep3->SelectGndPin(r.GndPin);
  Ep3->SelectVccPin(r.VccPin);
  // ORG high selects the 16-bit organisation, ORG low the 8-bit one.
  SetPin(Wide() ? 1 : 0, r.OrgPin);
  // The flush puts the chip powered and idle before the first frame is queued.
  UsbFlush();
  return true;
}

// --- operations -------------------------------------------------------------------------

void TMicrowireFrame::ReadRom() {
  Operation op(*this);
  if (!op || !CheckBufferRange(0, BufferLast() + 1)) return;
  if (!BeginOperation(op, Texts.readStart, MessageAt::AfterPowerUp)) return;
  const int words = Words();
  for (int w = 0; w < words; ++w) {
    if (Progress(w) % ReadProgressEvery == 0) ShowProgress(Progress(w));
    // Each word goes to BufferOffset(w), low byte first for 16-bit rows; a lost reply ends the
    // read without the done text.
    StoreBufferWord(BufferOffset(w), ReadWord(w), Wide());
    if (RepliesLost()) return;
  }
  ShowProgress(ProgressMax());
  PowerDown();
  op.Done(Texts.readDone);
  ShowReadResult();
}

int TMicrowireFrame::FirstDifference(const std::function<unsigned(int)>& expected) {
  const int words = Words();
  for (int w = 0; w < words; ++w) {
    // Progress is shown every CheckProgressEvery units; the loop stops at the first differing word
    // and returns its index.
    if (Progress(w) % CheckProgressEvery == 0) ShowProgress(Progress(w));
    // A word whose reply was lost is no word of the chip's.
    if (ReadWord(w) != expected(w) || RepliesLost()) return w;
  }
  return -1;
}

void TMicrowireFrame::VerifyClick() {
  Operation op(*this);
  if (!op || !HaveBufferWindow(Texts.noBufferForVerify) || !CheckBufferRange(0, BufferLast() + 1)) return;
  if (!BeginOperation(op, Texts.verifyStart)) return;
  const int w = FirstDifference([this](int word) { return BufferWord(BufferOffset(word), Wide()); });
  if (w >= 0)
    CheckFailed(Texts.verifyError, Progress(w));
  else
    VerifyPassed(op);
  show();
}

void TMicrowireFrame::WriteClick() {
  Operation op(*this);
  if (!op || !HaveBufferWindow(Texts.noBufferForWrite) || !CheckBufferRange(0, BufferLast() + 1)) return;
  if (!BeginOperation(op, Texts.programStart)) return;
  // EWEN opens writing for the whole loop; EWDS closes it only after the last word.
  WriteEnable();
  const int words = Words();
  for (int w = 0; w < words; ++w) {
    ShowProgress(Progress(w));
    WriteWord(w, BufferWord(BufferOffset(w), Wide()));
    // Each word and its delay are flushed before op.WriteFailed() is checked.
    UsbFlush();
    if (op.WriteFailed()) return;
  }
  WriteDisable();
  ShowProgress(ProgressMax());
  PowerDown();
  op.Done(Texts.programDone);
}

void TMicrowireFrame::EraseClick() {
  Operation op(*this);
  if (!BeginOperation(op, Texts.eraseStart)) return;
  WriteEnable();
  SendSpecial(2);
  WriteDisable();
  // The chip's erase time is not polled: three 100 ms pauses follow before power-down.
  for (int i = 0; i < 3; ++i) Ep3->Pause100ms();
  PowerDown();
  op.Done(Texts.eraseDone);
}

void TMicrowireFrame::BlankClick() {
  Operation op(*this);
  if (!BeginOperation(op, Texts.blankStart)) return;
  // Every word must read as all ones, 0xFF or 0xFFFF depending on the organisation; the first
  // difference fails the check.
  if (FirstDifference([this](int) { return BlankWord(); }) >= 0) return CheckFailed(Texts.blankError);
  if (BlankPassClearsAbort) OpAbort = 0;
  ShowProgress(ProgressMax());
  PowerDown();
  op.Done(Texts.blankDone);
}

RunTable TMicrowireFrame::RunItems() {
  RunTable run;
  // Run's steps are listed in the order Erase, Blank, Programe, Verify, each tied to its own box.
  run.steps = {{.box = CheckBox1, .run = [this] { EraseClick(); }},
               {.box = CheckBox2, .run = [this] { BlankClick(); }},
               {.box = CheckBox3, .run = [this] { WriteClick(); }},
               {.box = CheckBox4, .run = [this] { VerifyClick(); }}};
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  run.noBufferText = QString::fromUtf8(Texts.noBufferForWrite);
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}
