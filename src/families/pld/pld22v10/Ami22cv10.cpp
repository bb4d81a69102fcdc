/*
 * Drives 22CV10 chips for the 22V10 frame through latch-port modes and pin-level clocking. A row
 * write shifts in the row's fuses, then the six address bits LSB first, then strobes pin 21; the
 * macrocell fuses from Base() go in under a separate mode. A read samples eight product terms of
 * every input column per pass and fills a whole fuse map. JudgeRows then serves that map row by
 * row to the frame's FirstRowFault. PortShadow1 and PortShadow2 keep the latest port values, so
 * address and group bits can change without disturbing the rest.
 */
#include "families/pld/pld22v10/Ami22cv10.h"

#include <QCheckBox>
#include <QLineEdit>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/pld/PldFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "protocol/Pld22V10Bits.h"

TAmi22cv10x* Ami22cv10x = nullptr;

const char* const Ami22cv10NoFileText = "必须打开*.JED文件才能执行写操作！";

BURNIX_FAMILY_WINDOW("AMI22CV10", TAmi22cv10x)

namespace {

// All four devices share the same values and RowType, which is the only type WriteRow accepts.
const std::array<PldDeviceRow, 5> kRows = {{
    {"0:   ", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: 22CV10  ", 14500, 9, 32, 44, 132, TAmi22cv10x::RowType, 0, 0},
    {"2: 22CV10A ", 14500, 9, 32, 44, 132, TAmi22cv10x::RowType, 0, 0},
    {"3: 22CV10A+ ", 14500, 9, 32, 44, 132, TAmi22cv10x::RowType, 0, 0},
    {"4: 22CV10Z ", 14500, 9, 32, 44, 132, TAmi22cv10x::RowType, 0, 0},
}};

// The modes on latch port 1.
constexpr int ModeRowProgram = 0x02;
constexpr int ModeMacrocell = 0x82;
constexpr int MacrocellProgram = 0x04;  // with ModeMacrocell
constexpr int ModeErase = 0xEA;
// Latch port 2: the row address's serial bit, the macrocell's program pulse
// (active low), the term group's high bits.
constexpr int Port2Row = 0x18;
constexpr int Port2Macrocell = 0x38;
constexpr int Port2Erase = 0x3D;
constexpr int AddressBit = 0x04;
constexpr int MacrocellPulse = 0x08;
constexpr int GroupBitsMask = 0x07;
constexpr int AddressBits = 6;
constexpr int EraseRowAddressClocks = 6;

constexpr int DataPin = 19, ClockPin = 18, StrobePin = 21, StrobeEnablePin = 11;
constexpr int ColumnPin = 14, ColumnStepPin = 12;
constexpr int TermPin0 = 15, TermPin1 = 16;
constexpr int FirstInputPin = 24, LastInputPin = 31;

}  // namespace

TAmi22cv10x::TAmi22cv10x(QWidget* parent) : TPld22V10Frame(parent) {
  setWindowTitle("Ami22cv10x");
  NotConnectedText = "No find VELA programmer!";
  // No bitstream of its own: the base design's pins and ports, loaded again
  // only when another window left another design in the programmer.
  OwnBitstream = "vela3100.bit";
  InitDeviceTable();
  if (!Ami22cv10x) Ami22cv10x = this;
}

TAmi22cv10x::~TAmi22cv10x() {
  if (Ami22cv10x == this) Ami22cv10x = nullptr;
}

void TAmi22cv10x::InitDeviceTable() { Devices.Fill(kRows); }

bool TAmi22cv10x::HoldsOwnBitstream() const {
  return LoadedBitstream == OwnBitstream || LoadedBitstream == "testpin.bit";
}

// --- the chip's pins -------------------------------------------------------------------

void TAmi22cv10x::WritePort1(int value) {
  // The value is stored before it is sent, so later masks start from it, such as WriteRow's
  // address bit and SelectTermGroup's group bits.
  PortShadow1 = static_cast<std::uint8_t>(value);
  Ep3->WritePort(1, PortShadow1);
}

void TAmi22cv10x::WritePort2(int value) {
  PortShadow2 = static_cast<std::uint8_t>(value);
  Ep3->WritePort(2, PortShadow2);
}

void TAmi22cv10x::ClockPulse() {
  Ep3->PinHigh(ClockPin);
  Ep3->PinLow(ClockPin);
}

void TAmi22cv10x::ProgramStrobe() {
  // Pin 11 high enables the strobe and pin 21 low for 40 ms programs; both are then restored in
  // reverse order.
  Ep3->PinHigh(StrobeEnablePin);
  Ep3->PinLow(StrobePin);
  for (int k = 0; k < 4; ++k) TEp3::Pause10ms();
  Ep3->PinHigh(StrobePin);
  Ep3->PinLow(StrobeEnablePin);
}

void TAmi22cv10x::EnterProgramMode() {
  Ep3->SetAllPins(0);
  Ep3->SelectGndPin(20);
  Ep3->SetVpp(Row().VppMv);
  // Pin 10 is set high and pins 11-14 and 21-23 low before VCC and VPP are switched onto their
  // pins.
  Ep3->PinHigh(10);
  for (int pin : {11, 12, 13, 14, 21, 22, 23}) Ep3->PinLow(pin);
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
}

// The fuses go in first, then the address. '0' drives the data pin low and any other character
// drives it high. Address bits go LSB first through port 2 bit 2, so row 44 (0b101100) sends
// 0,0,1,1,0,1.
void TAmi22cv10x::WriteRow(int row, int count) {
  if (Row().Type != RowType) return;
  WritePort1(ModeRowProgram);
  Ep3->WritePort(3, 0);
  WritePort2(Port2Row);
  for (int i = 0; i < count; ++i) {
    if (RowBuffer[i] == '0') Ep3->PinLow(DataPin);
    else Ep3->PinHigh(DataPin);
    ClockPulse();
  }
  for (int k = 0; k < AddressBits; ++k) {
    WritePort2((row >> k) & 1 ? PortShadow2 | AddressBit : PortShadow2 & ~AddressBit);
    ClockPulse();
  }
  ProgramStrobe();
  // One flush a row: the progress follows the chip.
  UsbFlush();
}

void TAmi22cv10x::WriteMacrocellConfig() {
  // The macrocell fuses are the first MacrocellFuses entries after the array (from Base()).
  for (int k = 0; k < MacrocellFuses; ++k) RowBuffer[k] = static_cast<char>(DataBuffer[Base() + k]);
  WritePort1(ModeMacrocell);
  Ep3->WritePort(3, 0);
  WritePort2(Port2Macrocell);
  for (int k = 0; k < MacrocellFuses; ++k) {
    if (RowBuffer[k] == '0') Ep3->PinLow(DataPin);
    else Ep3->PinHigh(DataPin);
    ClockPulse();
  }
  // The program pulse is port 1 bit 2 set and port 2 bit 3 cleared, held for 40 ms. These writes
  // bypass the shadows, and both ports are then restored.
  Ep3->WritePort(1, PortShadow1 | MacrocellProgram);
  Ep3->WritePort(2, PortShadow2 & ~MacrocellPulse);
  for (int k = 0; k < 4; ++k) TEp3::Pause10ms();
  Ep3->WritePort(2, Port2Macrocell);
  Ep3->WritePort(1, ModeMacrocell);
  UsbFlush();
}

// Group bits 0 and 1 go to pins 15 and 16, and the rest to port 2 bits 2-0. For example, group 5
// (terms 40-47) sets pin 15 high, pin 16 low and port 2 low bits to 1.
void TAmi22cv10x::SelectTermGroup(int group) {
  if (group & 1) Ep3->PinHigh(TermPin0);
  else Ep3->PinLow(TermPin0);
  if (group & 2) Ep3->PinHigh(TermPin1);
  else Ep3->PinLow(TermPin1);
  WritePort2((PortShadow2 & ~GroupBitsMask) | (group >> 2));
}

// Each column takes two samples. The top two bits of the input sample become terms 0-1, and the
// data sample shifted left by 2 gives terms 2-7, masked to one byte. For example, a = 0xC0 and b =
// 0x3F give 0xFC|0x03 = 0xFF. The column count is also capped at RowBufferSize.
bool TAmi22cv10x::ReadColumns(int count) {
  for (int i = 0; i < count && i < RowBufferSize; ++i) {
    Ep3->PinHigh(ColumnPin);
    Ep3->PinHigh(ColumnStepPin);
    UsbPut1(Pld22V10Bits::InputSample);
    if (!UsbTryRead64(UsbReply)) return FailShortRead();
    const int a = UsbReply[0];
    UsbPut1(BaseBits::DataSample);
    if (!UsbTryRead64(UsbReply)) return FailShortRead();
    const int b = UsbReply[0];
    RowBuffer[i] = static_cast<char>(((b << 2) | (a >> 6)) & 0xFF);
    Ep3->PinLow(ColumnStepPin);
    Ep3->PinLow(ColumnPin);
  }
  return true;
}

bool TAmi22cv10x::ReadArray(unsigned char* fuses) {
  const int w = Width();
  // Pins 24-31 are turned into inputs before any group is read.
  for (int pin = FirstInputPin; pin <= LastInputPin; ++pin) Ep3->SetPinControl(pin, 1);
  // The term index t steps by 8. In the last group, terms at or past TermBits are skipped, and
  // each fuse lands at w*term+column.
  for (int t = 0; t < TermBits; t += 8) {
    ShowProgress(static_cast<long long>(w) * t);
    SelectTermGroup(t / 8);
    if (!ReadColumns(w)) return false;
    // Every fuse of the group is written, so no earlier content shows through.
    for (int j = 0; j < w; ++j)
      for (int k = 0; k < 8 && t + k < TermBits; ++k)
        fuses[w * (t + k) + j] = (static_cast<unsigned char>(RowBuffer[j]) >> k) & 1 ? '1' : '0';
  }
  return true;
}

TPld22V10Frame::RowFault TAmi22cv10x::JudgeRows(int bits, bool progress,
                                                const std::function<char(int row, int bit)>& expected,
                                                bool& readFailed) {
  // The whole array is read once into chipFuses_, sized Base() and preset to '0'. A failed read
  // returns an empty RowFault with readFailed set.
  chipFuses_.assign(static_cast<std::size_t>(Base()), '0');
  readFailed = !ReadArray(chipFuses_.data());
  if (readFailed) return {};
  const int w = Width();
  return FirstRowFault(
      bits, progress,
      [this, w](int r) {
        // The row callback copies column r's TermBits fuses from the stored map into RowBuffer for
        // FirstRowFault to compare.
        for (int i = 0; i < TermBits; ++i)
          RowBuffer[i] = static_cast<char>(chipFuses_[static_cast<std::size_t>(w * i + r)]);
        return true;
      },
      expected, readFailed);
}

// --- operations ---------------------------------------------------------------------

void TAmi22cv10x::ReadRom() {
  Operation op(*this);
  if (!op) return;
  if (FileWin) CloseBufferWindows();
  OpenFuseWindow();
  SetMessage("Read...");
  EnterProgramMode();
  // The array only: the macrocell fuses and the UES stay as the map held them.
  if (!ReadArray(DataBuffer)) return;
  ShowProgress(Base());
  ReleasePins();
  SetMessage("OK!");
  ShowFuseWindow();
}

void TAmi22cv10x::EraseClick() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  SetMessage("Erase...");
  WritePort1(ModeErase);
  Ep3->WritePort(3, 0);
  WritePort2(Port2Erase);
  // In erase mode, TermBits clocks run first, then six clocks with the data pin high. A 100 ms
  // strobe and one step pulse on pin 12 follow.
  for (int i = 0; i < TermBits; ++i) ClockPulse();
  for (int i = 0; i < EraseRowAddressClocks; ++i) {
    Ep3->PinHigh(DataPin);
    ClockPulse();
  }
  Ep3->PinHigh(StrobeEnablePin);
  Ep3->PinLow(StrobePin);
  TEp3::Pause100ms();
  Ep3->PinHigh(StrobePin);
  Ep3->PinLow(StrobeEnablePin);
  Ep3->PinHigh(ColumnStepPin);
  Ep3->PinLow(ColumnStepPin);
  // Sent and the pins released before "OK"; a write that did not arrive
  // fails the operation (the kit's check).
  ReleasePins();
  SetMessage("OK");
}

const TPld22V10Frame::Texts22V10& TAmi22cv10x::Texts() const {
  // This function-local static is built on the first call. Its eight strings follow the order of
  // the Texts22V10 fields.
  static const Texts22V10 texts = {Ami22cv10NoFileText, "必须打开文件才能执行写操作！", "Programing...", "Blank error!", "OK!",
                                   "加密失败!!!", "加密成功", "Achieved!"};
  return texts;
}
