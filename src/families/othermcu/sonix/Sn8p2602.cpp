/*
 * Registers the Sonix SN8P260x window, which reaches the chip through the serial engine of its
 * bitstreams. AfterStartLoad sets the engine up after every load, and StartSession then applies
 * the GND pin and supplies. Both entries power-cycle the chip and clock out eight bit pairs on
 * lines A and B. The last pair selects reading (EnterProgramMode) or programming (OpenForProgram).
 * A read sends each 16-bit word address as four doubled-nibble bytes and samples the two data
 * bytes. Programming sends the address, then the data word, then a 400 us pulse on line B.
 * ReadIDClick reuses the read entry to show two ID bytes.
 */
#include "families/othermcu/sonix/Sn8p2602.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/SonixBits.h"

BURNIX_FAMILY_WINDOW("SN8P2602", TSn8p260x)

const std::uint8_t Sn8p2602EntryPairs[7][2] = {{0x69, 0x6A}, {0x96, 0x95}, {0x96, 0x95}, {0x69, 0x6A},
                                               {0x96, 0x95}, {0x69, 0x6A}, {0x69, 0x6A}};

namespace {
using namespace SonixBits;

namespace sn8p2602 {
// Each row's 2047 is replaced by the entry's "len=" at start.
const std::array<SonixRow, 5> kRows = {{
    {"Exit"},
    {"DIP18", 15, 25, 16, 2047, "sn8p2602a.bit", 0x01FFF800, 0},
    {"SN2501 DIP14", 20, 17, 24, 2047, "sn8p25pin14_16.bit", 0x07FFE000, 0},
    {"SN2501AX DIP16", 20, 17, 24, 2047, "sn8p25pin14_16.bit", 0x0FFFF000, 0},
    {"SN2604K/S DIP28", 34, 8, 10, 2047, "sn8p2604pin28.bit", 0xFFFFFFC0, 0x3},
}};
constexpr int kVcc = 5000;
constexpr int kVpp = 12000;
}  // namespace sn8p2602

// The eighth entry pair, the only one that differs between the read entry and the program entry.
constexpr std::uint8_t kReadEntryLast[2] = {0x97, 0x94};
constexpr std::uint8_t kProgramEntryLast[2] = {0x96, 0x94};

// Free wrappers, so the helpers in this namespace can reach the frame's static line calls.
void SetLine(int n) { TSonixFrame::SetLine(n); }
void ClearLine(int n) { TSonixFrame::ClearLine(n); }

// Both entries power the chip the same way: VCC off and on again, then VPP.
void PowerCycle(int vccPin) {
  SetLine(EngineLineMode);
  for (int n : {2, 3, 4}) ClearLine(n);
  Ep3->SelectVccPin(0);
  TSn8p260x::QueueMsWaits(5);
  Ep3->SelectVccPin(vccPin);
  TSn8p260x::QueueMsWaits(4);
}
}  // namespace

TSn8p260x::TSn8p260x(QWidget* parent) : TSonixTableFrame<5>(parent) {
  setWindowTitle("Sn8p260x");
  Texts.readStart = "Reading...";
  Texts.blankStart.clear();
  Texts.notBlank = "Not a blank chip!!!";
  Texts.verifyError = QString::fromUtf8("Verify error！");
  Texts.checkDone = "OK!";
  ShowsFailAddress = false;
  ReadProgressEndsPastBlocks = false;
  ReadID = new QPushButton("Read ID", this);
  // The button is added only when the frame's layout is a QGridLayout; it sits at row 4, column 0.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(ReadID, 4, 0);
  connect(ReadID, &QPushButton::clicked, this, &TSn8p260x::ReadIDClick);
  InitDeviceTable();
}

void TSn8p260x::InitDeviceTable() { Devices.Fill(sn8p2602::kRows); }

void TSn8p260x::StartSession() {
  InitDeviceTable();
  if (!AcceptStart()) return;
  ShowImageExtent();
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
  show();
  // The engine setup is not repeated here, because AcceptStart already ran AfterStartLoad right
  // after the load.
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(sn8p2602::kVcc);
  Ep3->SetVpp(sn8p2602::kVpp);
}

// The engine is set up in the design it belongs to: sent before the load,
// the set-up would reach whatever design ran before.
void TSn8p260x::AfterStartLoad() {
  UsbPut2(SerialBits::EngineSetup1, SerialBits::EngineSetupValue);
  UsbPut2(SerialBits::EngineSetup2, SerialBits::EngineSetupValue);
}

void TSn8p260x::AfterBitstreamReload() {
  // A reloaded bitstream needs the engine set up again, so the two setup writes come before the
  // pins and supplies.
  AfterStartLoad();
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(sn8p2602::kVcc);
  Ep3->SetVpp(sn8p2602::kVpp);
}

// --- the engine protocol ---------------------------------------------------------------

void TSn8p260x::SendByte(int v) { UsbPut2(SerialBits::ShiftOutByte, static_cast<unsigned char>(v)); }

void TSn8p260x::SendWord16(int v) {
  // High nibble first; each nibble bit becomes two equal bits. v = 0x1A00 sends 0x03, 0xCC, 0x00,
  // 0x00 (0xA = 1010 gives 3 << 6 | 3 << 2).
  for (int shift = 12; shift >= 0; shift -= 4) {
    const int nibble = (v >> shift) & 0xF;
    int doubled = 0;
    for (int bit = 3; bit >= 0; --bit)
      if (nibble & (1 << bit)) doubled |= 3 << (2 * bit);
    SendByte(doubled);
  }
}

void TSn8p260x::SendEntryBits(int a, int b) {
  // MSB first: both data lines are set, then one clock pulse. The first pair 0x69, 0x6A starts
  // with A = 0 and B = 0.
  for (int bit = 7; bit >= 0; --bit) {
    if ((b >> bit) & 1)
      SetLine(EngineLineB);
    else
      ClearLine(EngineLineB);
    if ((a >> bit) & 1)
      SetLine(EngineLineA);
    else
      ClearLine(EngineLineA);
    SetLine(EngineLineClock);
    ClearLine(EngineLineClock);
  }
  Ep3->Pause100us();
}

// Static, so PowerCycle can queue its waits.
void TSn8p260x::QueueMsWaits(int n) {
  for (int k = 0; k < n; ++k) Ep3->Pause1ms();
}

void TSn8p260x::SendEntrySequence(bool programming) {
  // The seven fixed pairs, then the last one that the caller picks.
  for (const auto& pair : Sn8p2602EntryPairs) SendEntryBits(pair[0], pair[1]);
  const std::uint8_t* last = programming ? kProgramEntryLast : kReadEntryLast;
  SendEntryBits(last[0], last[1]);
}

int TSn8p260x::EnterProgramMode() {
  if (!ContactCheck()) return 0;
  PowerCycle(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
  QueueMsWaits(3);
  if (!Ep3->CheckCurrent()) return 0;
  SendEntrySequence(false);
  Ep3->Pause10ms();
  SetLine(4);
  return 1;
}

void TSn8p260x::ReadPreamble() {
  ClearLine(EngineLineMode);
  // The flush sends the queued entry before the eight zero bytes that lead into reading.
  UsbFlush();
  for (int k = 0; k < 8; ++k) SendByte(0);
}

// Each word costs four address bytes plus two samples, each after two 0xFF bytes; 32 words give
// the 64-byte reply.
void TSn8p260x::ReadWord(int k) {
  SendWord16(k);
  for (int half = 0; half < 2; ++half) {
    SendByte(0xFF);
    SendByte(0xFF);
    UsbPut1(Sample);
  }
}

// --- the frame's hooks ---------------------------------------------------------------

bool TSn8p260x::OpenForRead(Use use) {
  if (!EnterProgramMode()) return false;
  // Blank and Verify look at the current a second time.
  if (use != Use::Read && !Ep3->CheckCurrent()) return false;
  ReadPreamble();
  return true;
}

bool TSn8p260x::ReadBlockAt(int a, unsigned char* dest) {
  // a counts bytes, so the block at a = 64 reads words 32 to 63.
  for (int k = 0; k < 32; ++k) ReadWord(a / 2 + k);
  return UsbTryRead64(dest) || FailShortRead();
}

bool TSn8p260x::OpenForProgram() {
  if (!ContactCheck()) return false;
  PowerCycle(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
  // Unlike EnterProgramMode, the current is checked before the 3 ms wait. After the program entry
  // the lines are left with mode high and B and 4 low, ready for ProgramWord's pulse.
  if (!Ep3->CheckCurrent()) return false;
  QueueMsWaits(3);
  SendEntrySequence(true);
  for (int k = 0; k < 3; ++k) Ep3->Pause10ms();
  SetLine(EngineLineMode);
  ClearLine(EngineLineB);
  ClearLine(4);
  return true;
}

void TSn8p260x::ProgramWord(int i) {
  SendWord16(i / 2);
  // Word address i / 2, data high byte from buffer byte i: bytes 0x12, 0x34 at i = 4 send address
  // 2 and data 0x1234.
  SendWord16(DataBuffer[i] * 256 + DataBuffer[i + 1]);
  // 400 us programming pulse on line B.
  SetLine(EngineLineB);
  for (int k = 0; k < 4; ++k) Ep3->Pause100us();
  ClearLine(EngineLineB);
}

void TSn8p260x::ReadIDClick() {
  Operation op(*this);
  // Operation guards the run; a refused entry ends it before any sampling.
  if (!op || !EnterProgramMode()) return;
  ClearLine(EngineLineMode);
  // Two samples after zero bytes give the two ID bytes at the head of the reply.
  for (int k = 0; k < 2; ++k) {
    SendByte(0);
    SendByte(0);
    UsbPut1(Sample);
  }
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  Release();
  // Shown for the user to read: the entry names no ID to hold it against.
  op.Done(QString::asprintf("%02x%02x", UsbReply[0], UsbReply[1]));
}

std::vector<FormatText> TSn8p260x::FormatTexts() const {
  auto texts = TSonixFrame::FormatTexts();
  // Adds the ID text's format to the frame's address format.
  texts.push_back({"chip ID", "%02x%02x", "ii"});
  return texts;
}
