/*
 * Drives GAL16V8 and GAL20V8 type chips one row at a time. A row's address is split over latch
 * ports 1 to 3, its fuses are shifted in on pins 19 and 18, and a low pulse on pin 21 programs it;
 * reads sample the data-out pin through USB replies instead. ProgramArray and ReadArrayInto map
 * the JEDEC fuse buffer onto chip rows: first the w array rows, then the configuration row through
 * ConfigFuseOffset, then row w with the 64 fuses from Base()+8. Each click handler opens an
 * Operation, powers up through EnterMode, works through the virtual WriteChipRow and ReadChipRow
 * hooks and ends with ReleasePins, so a subclass can replace the chip protocol alone.
 */
#include "families/pld/gal/Gal3w.h"

#include <QCheckBox>
#include <QLineEdit>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/pld/PldFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

// The first window constructed registers here, and the destructor clears it only while it still
// points at that window.
TGALx* GALx = nullptr;

const char* const Gal22V10RowText = "22V10: please use the PLD 22v10 window!";
const char* const GalEraseFailedText = "Erase error!";

BURNIX_FAMILY_WINDOW("GAL3M", TGALx)

namespace {

constexpr std::uint32_t Mask16V8 = 0x383FFC00;  // socket pins 11-22, 28-30
constexpr std::uint32_t Mask20V8 = 0xB0DF9500;  // socket pins 9, 11, 13, 16-21, 23, 24, 29, 30, 32

// Index 0 is an empty placeholder. The first number is the VPP level in millivolts (VppMv). A row
// whose type field is 1 takes the 16V8 row routines and 2 the 20V8 ones; the 22V10A row, with type
// 3, is refused by StartSession.
const std::array<PldDeviceRow, 11> kRows = {{
    {"0:   ", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: 16V8 16.5V", 16500, 12, 30, 32, 64, 1, Mask16V8, 0},
    {"2: 16V8A 12V", 12000, 12, 30, 32, 64, 1, Mask16V8, 0},
    {"3: 16V8B 12V", 12000, 12, 30, 32, 64, 1, Mask16V8, 0},
    {"4: 20V8 16.5V", 16500, 10, 32, 40, 64, 2, Mask20V8, 0},
    {"5: 20V8A 12V", 12000, 10, 32, 40, 64, 2, Mask20V8, 0},
    {"6: 20V8B 12V", 12000, 10, 32, 40, 64, 2, Mask20V8, 0},
    {"7: 22V10A 12V", 12000, 10, 32, 44, 132, 3, 0, 0},
    {"8: ATF16V8 12.0V", 12000, 12, 30, 32, 64, 1, Mask16V8, 0},
    {"9: ATF20V8 12.0V", 12000, 10, 32, 40, 64, 2, Mask20V8, 0},
    // Programs with 12 V, not the 10 V of its name.
    {"10: GAL16V8D 10.0V", 12000, 12, 30, 32, 64, 1, Mask16V8, 0},
}};

// These masks are applied to each sampled reply byte to pick out the data-out level of the chip
// model.
constexpr int SampleSdout16V8 = 0x10;
constexpr int SampleSdout20V8 = 0x20;

// Bit k of v as 0 or 1.
int Bit(int v, int k) { return (v >> k) & 1; }

}  // namespace

TGALx::TGALx(QWidget* parent) : TPldFrame(parent) {
  setWindowTitle("PLD 16v8,20v8");
  NotConnectedText = "No find VELA programmer!";
  OwnBitstream = "vela3100.bit";
  InitDeviceTable();
  if (!GALx) GALx = this;
}

TGALx::~TGALx() {
  if (GALx == this) GALx = nullptr;
}

void TGALx::InitDeviceTable() { Devices.Fill(kRows); }

// The 22V10A row does not count as filled in this window, even though it is a device.
bool TGALx::DeviceRowFilled(int index) const { return Devices.IsDevice(index) && Devices[index].Type != Type22V10; }

// Bits 0 to 81 map one to one onto offsets 0-7, 72-145 past Base(). For example, bit 10 gives 80+1
// = 81 and bit 75 gives 76+2 = 78. The offsets 8 to 71 left out are the 64 fuses that ProgramArray
// writes to row w. Any other bit gives -1, which the callers never reach because they loop b <
// ConfigBits.
int TGALx::ConfigFuseOffset(int bit) {
  if (bit >= 0 && bit <= 3) return bit;             // XOR of outputs 19-16
  if (bit == 4) return 145;                         // AC0
  if (bit >= 5 && bit <= 8) return 72 + bit - 5;    // AC1 of outputs 19-16
  if (bit >= 9 && bit <= 72) return 80 + bit - 9;   // product-term disable
  if (bit >= 73 && bit <= 76) return 76 + bit - 73; // AC1 of outputs 15-12
  if (bit == 77) return 144;                        // SYN
  if (bit >= 78 && bit <= 81) return 4 + bit - 78;  // XOR of outputs 15-12
  return -1;
}

// --- start ------------------------------------------------------------------------

void TGALx::StartSession() {
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  // The table is refilled before the selected row's type is read.
  InitDeviceTable();
  if (Devices[SelectedDeviceIndex].Type == Type22V10) {
    RefuseStart(Gal22V10RowText);
    return;
  }
  // If the selected row is not accepted, the start ends here with nothing loaded or powered.
  if (!AcceptSelectedRow()) return;
  SetMessage("OK ");
  LoadBitstream(OwnBitstream);
  // The supplies are set only after the bitstream load, by the same routine that runs after
  // another window's bitstream has been replaced.
  AfterBitstreamReload();
  if (OpenFuseWindow()) Edit7->setText(QString::fromUtf8(Row().Name));
  Edit7->setText(QString::fromStdString(DeviceTitle));
  setWindowTitle(QString::fromUtf8(Row().Name));
  ShowFuseWindow();
  show();
  InitDeviceTable();
}

// Puts GND on socket pin 20 and VCC at 5000 mV, and sets VPP to the row's level, for example 16500
// mV for row 1. VPP is only set here; it is switched onto a pin in EnterProgramMode and WriteRow.
void TGALx::AfterBitstreamReload() {
  Ep3->SelectGndPin(20);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(Row().VppMv);
}

// --- the chip's rows ------------------------------------------------------------------

void TGALx::EnterProgramMode() {
  // Every pin is driven high before power is applied. VPP is switched onto the row's VPP pin 10 ms
  // after VCC reaches its pin.
  Ep3->SetAllPins(255);
  Ep3->SelectVccPin(Row().VccPin);
  TEp3::Pause10ms();
  Ep3->SelectVppPin(Row().VppPin);
  UsbFlush();
}

namespace {
// The row's bits on the data pin (bit 0 of each character), each clocked in
// on the clock pin.
void ShiftRowBits(const char* rowBuffer, int count) {
  // Only bit 0 of each character counts, so '1' (0x31) shifts a one and '0' (0x30) shifts a zero.
  for (int i = 0; i < count; ++i) {
    if (rowBuffer[i] & 1) Ep3->PinHigh(19);
    else Ep3->PinLow(19);
    Ep3->PinHigh(18);
    Ep3->PinLow(18);
  }
}
}  // namespace

// Row bit 5 goes to port 2 bit 0, bits 4-1 to port 1 bits 7-4, and bit 0 to port 3 bit 2. For
// example, row 60 (0b111100) gives port 2 = 0x1D, port 1 = 0xE0 and port 3 = 0x08.
void TGALx::WriteRow16V8(int row, int count) {
  Ep3->SetPinControl(22, 1);
  Ep3->WritePort(2, 0x1C | Bit(row, 5));
  Ep3->WritePort(1, ((row >> 1) & 0x0F) << 4);
  Ep3->WritePort(3, 0x08 | (Bit(row, 0) ? 4 : 0));
  ShiftRowBits(RowBuffer, count);
  UsbFlush();
  // The shifted bits are flushed first; then pin 21 is held low for 40 ms as the program pulse.
  Ep3->PinLow(21);
  for (int k = 0; k < 4; ++k) TEp3::Pause10ms();
  Ep3->PinHigh(21);
  UsbFlush();
}

namespace {
// Maps row bits 1 to 4 onto port 1 bits 2, 3, 4 and 7. For example, row 60 has bits 2, 3 and 4
// set, giving 0x08|0x10|0x80 = 0x98.
int Port1Of20V8(int row) {
  return (Bit(row, 1) ? 0x04 : 0) | (Bit(row, 2) ? 0x08 : 0) | (Bit(row, 3) ? 0x10 : 0) | (Bit(row, 4) ? 0x80 : 0);
}
}  // namespace

// Uses other port values than the 16V8: row bit 0 goes to port 3 bit 3, and the program pulse
// lasts 30 ms.
void TGALx::WriteRow20V8(int row, int count) {
  Ep3->WritePort(1, Port1Of20V8(row));
  Ep3->WritePort(2, 0x28 | Bit(row, 5));
  Ep3->WritePort(3, 0x10 | (Bit(row, 0) ? 8 : 0));
  ShiftRowBits(RowBuffer, count);
  Ep3->PinLow(21);
  for (int k = 0; k < 3; ++k) TEp3::Pause10ms();
  Ep3->PinHigh(21);
  UsbFlush();
}

namespace {
// Addresses a row for reading (ports 1 and 3, then port 2 with a low pulse on
// its bit 3, which loads the row), turns the data-out pin into an input and
// samples it once per bit, a clock after each, 64 bits a reply.
void LoadAndSampleRow(int port1, int port3, int port2, int sdoutPin, int sdoutMask, int count, char* rowBuffer) {
  Ep3->WritePort(1, port1);
  Ep3->WritePort(3, port3);
  Ep3->WritePort(2, port2);
  Ep3->WritePort(2, port2 & 0xF7);
  Ep3->WritePort(2, port2);
  Ep3->SetPinControl(sdoutPin, 1);
  // Samples are queued in batches of at most 64, and each batch is followed by one reply read at
  // UsbReply+s. For example, count 82 needs two reads, at offsets 0 and 64.
  for (int s = 0; s < count; s += 64) {
    for (int i = s; i < count && i < s + 64; ++i) {
      UsbPut1(BaseBits::DataSample);
      Ep3->PinHigh(18);
      Ep3->PinLow(18);
    }
    UsbRead64(UsbReply + s);
  }
  // Each reply byte becomes '1' or '0', the same characters the fuse buffer holds.
  for (int i = 0; i < count; ++i) rowBuffer[i] = (UsbReply[i] & sdoutMask) ? '1' : '0';
}
}  // namespace

void TGALx::ReadRow16V8(int row, int count) {
  // Port 2 gets 0x18 here, where the write uses 0x1C, and data out is read from pin 22 under mask
  // 0x10.
  LoadAndSampleRow(((row >> 1) & 0x0F) << 4, Bit(row, 0) ? 4 : 0, 0x18 | Bit(row, 5), 22, SampleSdout16V8, count,
                   RowBuffer);
}

void TGALx::ReadRow20V8(int row, int count) {
  LoadAndSampleRow(Port1Of20V8(row), Bit(row, 0) ? 8 : 0, 0x28 | Bit(row, 5), 23, SampleSdout20V8, count, RowBuffer);
}

// Rows whose type is neither 1 nor 2 write nothing, but VPP is still switched on and then removed
// (pin 0).
void TGALx::WriteRow(int row, int count) {
  Ep3->SelectVppPin(Row().VppPin);
  if (Row().Type == 1) WriteRow16V8(row, count);
  else if (Row().Type == 2) WriteRow20V8(row, count);
  Ep3->SelectVppPin(0);
}

void TGALx::ReadRow(int row, int count) {
  // For any other type, RowBuffer keeps its earlier contents.
  if (Row().Type == 1) ReadRow16V8(row, count);
  else if (Row().Type == 2) ReadRow20V8(row, count);
}

void TGALx::WriteConfigRow() {
  // Every bit of the row carries a fuse of the map, the product-term disable
  // fuses included: a map that disables a term programs the chip so.
  for (int b = 0; b < ConfigBits; ++b) RowBuffer[b] = static_cast<char>(DataBuffer[Base() + ConfigFuseOffset(b)]);
  WriteChipRow(ConfigRow, ConfigBits);
}

void TGALx::ReadConfigRow() {
  ReadChipRow(ConfigRow, ConfigBits);
  for (int b = 0; b < ConfigBits; ++b) DataBuffer[Base() + ConfigFuseOffset(b)] = static_cast<unsigned char>(RowBuffer[b]);
}

// Returns 1 only if all 82 bits match the map, and returns 0 at the first difference.
int TGALx::VerifyConfigRow() {
  ReadChipRow(ConfigRow, ConfigBits);
  for (int b = 0; b < ConfigBits; ++b)
    if (DataBuffer[Base() + ConfigFuseOffset(b)] != static_cast<unsigned char>(RowBuffer[b])) return 0;
  return 1;
}

// An erased configuration row reads as all '1'; any other character makes this return 0.
int TGALx::ConfigErased() {
  ReadChipRow(ConfigRow, ConfigBits);
  for (int b = 0; b < ConfigBits; ++b)
    if (RowBuffer[b] != '1') return 0;
  return 1;
}

// --- operations ---------------------------------------------------------------------

bool TGALx::SupplyCheck() { return Ep3->CheckCurrent() != 0; }

// The map holds term i of input column row at fuse w*i+row. For example, with w = 32, column 3 and
// term 2 give fuse 67. After the array rows come the configuration row (60) and row w, which is
// loaded from Base()+8.
void TGALx::ProgramArray() {
  const int w = Width(), r = Terms();
  for (int row = 0; row < w; ++row) {
    RowProgress(row);
    for (int i = 0; i < r; ++i) RowBuffer[i] = static_cast<char>(DataBuffer[w * i + row]);
    WriteChipRow(row, r);
  }
  WriteConfigRow();
  for (int i = 0; i < r; ++i) RowBuffer[i] = static_cast<char>(DataBuffer[Base() + 8 + i]);
  WriteChipRow(w, r);
}

// Fills the same fuse positions that ProgramArray writes, in the same order of rows.
void TGALx::ReadArrayInto() {
  const int w = Width(), r = Terms();
  for (int row = 0; row < w; ++row) {
    RowProgress(row);
    ReadChipRow(row, r);
    for (int i = 0; i < r; ++i) DataBuffer[w * i + row] = static_cast<unsigned char>(RowBuffer[i]);
  }
  ReadConfigRow();
  ReadChipRow(w, r);
  for (int i = 0; i < r; ++i) DataBuffer[Base() + 8 + i] = static_cast<unsigned char>(RowBuffer[i]);
}

void TGALx::ReadRom() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  OpenFuseWindow();
  SetMessage("Read...");
  EnterMode();
  // The fuses are set to '1' before the reads, so any position the reads do not cover shows '1'.
  FillFuses('1');
  ReadArrayInto();
  ReleasePins();
  SetMessage("OK!");
  ShowFuseWindow();
}

void TGALx::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  EnterMode();
  // Each attempt writes '1' to the bulk-erase row, waits 200 ms and checks the configuration row.
  // After 10 failed attempts, OpAbort is set.
  for (int attempt = 0; attempt < EraseAttempts; ++attempt) {
    RowBuffer[0] = '1';
    WriteChipRow(EraseRow, 1);
    TEp3::Pause100ms();
    TEp3::Pause100ms();
    if (ConfigErased()) {
      ReleasePins();
      SetMessage("OK");
      OpAbort = 0;
      return;
    }
  }
  OpAbort = 1;
  ReleasePins();
  SetMessage(GalEraseFailedText);
}

void TGALx::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Blank...");
  EnterMode();
  if (!SupplyCheck()) return;
  const int w = Width(), r = Terms();
  bool blank = true;
  // Stops at the first fuse that is not '1'. The configuration row is checked only when the whole
  // array read blank.
  for (int row = 0; row < w && blank; ++row) {
    RowProgress(row);
    ReadChipRow(row, r);
    for (int i = 0; i < r; ++i) {
      if (RowBuffer[i] != '1') {
        SetMessage("Blank error!");
        OpAbort = 1;
        blank = false;
        break;
      }
    }
  }
  if (blank) {
    if (ConfigErased()) {
      SetMessage("OK");
    } else {
      OpAbort = 1;
      SetMessage("Config not erased!");
    }
  }
  ReleasePins();
}

bool TGALx::OpenMapOperation(const char* text) {
  if (!ContactCheck()) return false;
  // Without the fuse window there is no map to program or compare with.
  if (!FuseWindowOpen()) {
    platform::ShowBox(NoFuseWindowText());
    OpAbort = 1;
    return false;
  }
  SetMessage(text);
  EnterMode();
  // The result is that of the current check, which EnterMode has already preceded.
  return SupplyCheck();
}

void TGALx::WriteClick() {
  Operation op(*this);
  if (!op || !OpenMapOperation("Programing...")) return;
  ProgramArray();
  ReleasePins();
  SetMessage("OK");
}

void TGALx::VerifyClick() {
  Operation op(*this);
  if (!op || !OpenMapOperation("Verify...")) return;
  const int w = Width(), r = Terms();
  // Only the w array rows and then the configuration row are compared; row w is not read.
  for (int row = 0; row < w; ++row) {
    RowProgress(row);
    ReadChipRow(row, r);
    for (int i = 0; i < r; ++i) {
      if (DataBuffer[w * i + row] != static_cast<unsigned char>(RowBuffer[i])) {
        SetMessage("Error!!!");
        OpAbort = 1;
        ReleasePins();
        ShowFuseWindow();
        return;
      }
    }
  }
  if (VerifyConfigRow()) {
    SetMessage("OK!");
    OpAbort = 0;
  } else {
    OpAbort = 1;
    SetMessage("Config Error!!!");
  }
  ReleasePins();
  ShowFuseWindow();
}

void TGALx::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterMode();
  // A '0' written to row 61 sets security. VCC and VPP are then switched off before the pins are
  // released.
  RowBuffer[0] = '0';
  WriteChipRow(SecurityRow, 1);
  Ep3->SelectVccPin(0);
  Ep3->SelectVppPin(0);
  SetMessage(QString::fromUtf8("终止"));
  ReleasePins();
}

void TGALx::Button1Click() {
  // The items are listed in the order erase, blank, program, verify and security, with "OK!"
  // passed as the closing message.
  RunItems({{CheckBox1, [this] { EraseClick(); }},
            {CheckBox2, [this] { BlankClick(); }},
            {CheckBox3, [this] { WriteClick(); }},
            {CheckBox4, [this] { VerifyClick(); }},
            {CheckBox5, [this] { SecrityClick(); }}},
           "OK!");
}
