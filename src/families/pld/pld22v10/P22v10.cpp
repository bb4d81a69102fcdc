/*
 * Drives a 22V10 through the programmer's shift engine: each operation enters program mode, then
 * moves chip rows between RowBuffer (one '0' or '1' character per fuse) and the chip. Six
 * characters are packed into each shifted byte, and rows are addressed by their bit-reversed
 * number. Read fills DataBuffer from the array rows, the macrocell fuses and the UES row, and
 * Erase pulses the erase line with no row addressed. Program, Verify, Blank and Security run in
 * the base frame, which calls back WriteRow, WriteMacrocellConfig, JudgeRows, BeforeUesRow and
 * VerifyAfterArray here. The first window built is kept in P22V10x until it is destroyed.
 */
#include "families/pld/pld22v10/P22v10.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/pld/PldFile.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "protocol/Pld22V10Bits.h"

// Points at the first window constructed and is cleared only by that window's destructor; windows
// built later leave it alone.
TP22V10x* P22V10x = nullptr;

const char* const P22v10NoFileText = "Can't open file!";

BURNIX_FAMILY_WINDOW("P22V10", TP22V10x)

namespace {

using namespace Pld22V10Bits;

// The contact check looks for all 24 legs of the chip at socket pins 9-32
// (each leg of a 22V10 is a signal or a supply, none is unconnected).
constexpr std::uint32_t Mask22V10 = 0xFFFFFF00;

namespace p22v10 {
// Rows 2 and 3 program at 12.5 V although their names say 12 V.
const std::array<PldDeviceRow, 4> kRows = {{
    {"0:   ", 0, 0, 0, 0, 0, 0, 0, 0},
    {"1: 22V10  12V", 12000, 10, 32, 44, 132, 0, Mask22V10, 0},
    {"2: 22V10B 12V", 12500, 10, 32, 44, 132, 0, Mask22V10, 0},
    {"3: 22V10B 12V", 12500, 10, 32, 44, 132, 0, Mask22V10, 0},
}};
}  // namespace p22v10

// Number of groups for a count of bits, rounded up: with six-bit groups, 132 fuses take 22 groups
// and the 64 UES fuses take 11.
constexpr int GroupsOf(int bits) { return (bits + GroupBits - 1) / GroupBits; }
// The 20 macrocell fuses fill four six-bit groups, which is 24 positions, the last four holding no
// fuse.
constexpr int MacrocellGroups = 4;

}  // namespace

TP22V10x::TP22V10x(QWidget* parent) : TPld22V10Frame(parent) {
  setWindowTitle("PLD  22v10");
  NotConnectedText = QString::fromUtf8("连接错误!");
  OwnBitstream = "atf22v10b.bit";
  Write->setText("Programme");
  CheckBox3->setText("Programe");
  GroupBox1->setTitle("Run item");
  CancelBtn->hide();
  InitDeviceTable();
  if (!P22V10x) P22V10x = this;
}

TP22V10x::~TP22V10x() {
  if (P22V10x == this) P22V10x = nullptr;
}

void TP22V10x::InitDeviceTable() { Devices.Fill(p22v10::kRows); }

// Bit k moves to bit 7 - k: row 44 (0x2C, bits 5, 3, 2) becomes 0x34 (bits 2, 4, 5).
std::uint8_t TP22V10x::ReverseBits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int k = 0; k < 8; ++k)
    if (b & (1 << k)) r = static_cast<std::uint8_t>(r | (0x80 >> k));
  return r;
}

// --- start ------------------------------------------------------------------------

void TP22V10x::AfterBitstreamReload() {
  // Both directions return to whole bytes before the base sets ground, VCC and VPP; row reads and
  // writes narrow the widths to GroupBits again as they start.
  EngineWidths(ByteBits, ByteBits);
  TPld22V10Frame::AfterBitstreamReload();
}

// --- the engine ------------------------------------------------------------------------

void TP22V10x::EngineWidths(int out, int in) {
  UsbPut2(SerialBits::EngineSetup1, static_cast<unsigned char>(out));
  UsbPut2(SerialBits::EngineSetup2, static_cast<unsigned char>(in));
}

void TP22V10x::EnterProgramMode() {
  // VCC is selected first and the VPP pin only after all the mode lines have been set in this
  // order.
  Ep3->SelectVccPin(Row().VccPin);
  SetReg12(LineErase);
  SetReg12Flag(LineStrobe);
  SetReg12(1);
  SetReg12(2);
  SetReg12(LineProgram);
  SetReg12(LineMacrocell);
  Ep3->SelectVppPin(Row().VppPin);
}

void TP22V10x::ShiftGroups(int count) {
  for (int k = 0; GroupBits * k < count; ++k) {
    int v = 0;
    // Characters go in most significant first, and anything but '1' counts as 0; the shift then
    // places the group in bits 7-2. A count of 1 still sends one group, taking RowBuffer[0..5].
    for (int j = 0; j < GroupBits; ++j) v = (v << 1) | (RowBuffer[GroupBits * k + j] == '1' ? 1 : 0);
    UsbPut2(SerialBits::ShiftOutByte, static_cast<unsigned char>(v << 2));
  }
}

void TP22V10x::ProgramPulse() {
  SetReg12Flag(LineProgram);
  SetReg12(LineStrobe);
  // The pulse between the two strobe changes lasts four 10 ms pauses, 40 ms.
  for (int k = 0; k < 4; ++k) TEp3::Pause10ms();
  SetReg12Flag(LineStrobe);
  SetReg12(LineProgram);
}

bool TP22V10x::ReadRow(int row, int count) {
  EngineWidths(GroupBits, GroupBits);
  SetReg12(1);
  SetReg12(2);
  // The address goes out before the strobe, then one shift-in request per group is queued ahead of
  // a single 64-byte reply.
  UsbPut2(SerialBits::ShiftOutByte, ReverseBits(static_cast<std::uint8_t>(row)));
  SetReg12(LineStrobe);
  SetReg12Flag(LineStrobe);
  const int groups = GroupsOf(count);
  for (int k = 0; k < groups; ++k) UsbPut1(SerialBits::ShiftInByte);
  if (!UsbTryRead64(UsbReply)) return FailShortRead();
  // Reply byte k holds group k in bits 5-0, with character j in bit 5 - j, two places lower than
  // the outgoing groups; RowBufferSize bounds the last group.
  for (int k = 0; k < groups; ++k)
    for (int j = 0; j < GroupBits && GroupBits * k + j < RowBufferSize; ++j)
      RowBuffer[GroupBits * k + j] = (UsbReply[k] >> (5 - j)) & 1 ? '1' : '0';
  return true;
}

void TP22V10x::WriteRow(int row, int count) {
  EngineWidths(GroupBits, GroupBits);
  SetReg12(1);
  SetReg12(2);
  // Unlike the read, the fuses are shifted before the row address, and the programming pulse
  // follows both.
  ShiftGroups(count);
  UsbPut2(SerialBits::ShiftOutByte, ReverseBits(static_cast<std::uint8_t>(row)));
  ProgramPulse();
  UsbFlush();
}

void TP22V10x::WriteMacrocellConfig() {
  const int base = Base();
  // Fuse base + k goes to position k ^ 1: fuse 0 to position 1, fuse 19 to position 18.
  for (int k = 0; k < MacrocellFuses; ++k) RowBuffer[MacrocellPosition(k)] = static_cast<char>(DataBuffer[base + k]);
  // The last group's positions beyond the 20 fuses carry no fuse: ones, not
  // what an earlier row left there.
  for (int p = MacrocellFuses; p < MacrocellGroups * GroupBits; ++p) RowBuffer[p] = '1';
  // The macrocell line, not a row address, picks where the 24 shifted positions go.
  SetReg12Flag(LineMacrocell);
  ShiftGroups(MacrocellGroups * GroupBits);
  ProgramPulse();
  UsbFlush();
}

bool TP22V10x::ReadMacrocellBits(unsigned char* fuses) {
  SetReg12Flag(LineMacrocell);
  TEp3::Pause10ms();
  SetReg12(LineStrobe);
  SetReg12Flag(LineStrobe);
  // Four groups are requested, but only positions 0-19 are decoded.
  for (int k = 0; k < MacrocellGroups; ++k) UsbPut1(SerialBits::ShiftInByte);
  SetReg12(LineMacrocell);
  if (!UsbTryRead64(UsbReply)) return FailShortRead();
  // Position p comes from reply byte p / 6, bit 5 - p % 6, and lands at fuse p ^ 1: p = 7 reads
  // byte 1, bit 4, into fuses[6].
  for (int p = 0; p < MacrocellFuses; ++p)
    fuses[MacrocellPosition(p)] = (UsbReply[p / GroupBits] >> (5 - p % GroupBits)) & 1 ? '1' : '0';
  return true;
}

bool TP22V10x::ReadMacrocellConfig() { return ReadMacrocellBits(DataBuffer + Base()); }

// --- operations ---------------------------------------------------------------------

void TP22V10x::ReadRom() {
  Operation op(*this);
  // An empty socket reads as all ones: the loaded map must not be replaced by it.
  if (!op || !ContactCheck()) return;
  OpenFuseWindow();
  SetMessage("Read...");
  EnterProgramMode();
  // Every fuse starts as '1', so fuses that no read covers do not keep the previous map.
  FillFuses('1');
  const int w = Width();
  for (int r = 0; r < ArrayRows; ++r) {
    ShowProgress(static_cast<long long>(TermBits) * r);
    // A failed row read returns at once, leaving the rows already read in DataBuffer and the rest
    // at '1'.
    if (!ReadRow(r, TermBits)) return;
    // DataBuffer is column-major: product term i of chip row r sits at w * i + r, so consecutive
    // terms of one row lie a full width apart.
    for (int i = 0; i < TermBits; ++i) DataBuffer[w * i + r] = static_cast<unsigned char>(RowBuffer[i]);
  }
  if (!ReadMacrocellConfig()) return;
  // The UES the Program wrote into row 44 comes back with the map.
  if (!ReadRow(UesRow, UesFuses)) return;
  for (int i = 0; i < UesFuses; ++i) DataBuffer[FirstUesFuse() + i] = static_cast<unsigned char>(RowBuffer[i]);
  ReleasePins();
  SetMessage("OK");
  ShowFuseWindow();
}

void TP22V10x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  // Six bits out and a full byte in for the erase sequence.
  EngineWidths(GroupBits, ByteBits);
  // Program, macrocell and erase lines are set together, then a 100 ms strobe pulse erases with no
  // row address or data sent.
  SetReg12Flag(LineProgram);
  SetReg12Flag(LineMacrocell);
  SetReg12Flag(LineErase);
  SetReg12(LineStrobe);
  TEp3::Pause100ms();
  SetReg12Flag(LineStrobe);
  SetReg12(LineProgram);
  TEp3::Pause1ms();
  ReleasePins();
  SetMessage("OK");
}

const TPld22V10Frame::Texts22V10& TP22V10x::Texts() const {
  // The fields follow Texts22V10's order: both no-map texts are the can't-open-file text, both
  // failures say Error!!!, and the successes and Run's end say OK.
  static const Texts22V10 texts = {P22v10NoFileText, P22v10NoFileText, "Programming...", "Error!!!", "OK",
                                   "Error!!!", "OK", "OK"};
  return texts;
}

TPld22V10Frame::RowFault TP22V10x::JudgeRows(int bits, bool progress,
                                             const std::function<char(int row, int bit)>& expected, bool& readFailed) {
  // Every row is read in full, 132 fuses, even when fewer bits are judged, as in the security
  // read-back.
  return FirstRowFault(bits, progress, [this](int r) { return ReadRow(r, TermBits); }, expected, readFailed);
}

void TP22V10x::BeforeUesRow() {
  // Line 6 would send row 44 to the macrocell fuses.
  SetReg12(LineMacrocell);
}

bool TP22V10x::VerifyAfterArray(bool& readFailed) {
  // An output configuration that did not take fails as the array does.
  unsigned char macrocell[MacrocellFuses] = {};
  // A short read returns false with readFailed set, and the frame's Verify then stops without a
  // message of its own.
  readFailed = !ReadMacrocellBits(macrocell);
  if (readFailed) return false;
  // The local copy is already in JEDEC order, so it is compared directly with the map's 20 fuses
  // from Base().
  for (int k = 0; k < MacrocellFuses; ++k)
    if (macrocell[k] != DataBuffer[Base() + k]) return false;
  return true;
}
