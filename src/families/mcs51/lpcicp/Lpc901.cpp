/*
 * Programs the LPC90x flash parts in circuit by queuing serial commands for the programmer's shift
 * engine and reading the captured bytes back in one 64-byte reply. StartSession takes the size and
 * package from the device entry, loads the package's bitstream and pins, and sets the supplies.
 * Each button handler then opens an Operation, checks contacts and the signature, and powers the
 * chip into program mode with EnterProgramMode. It then sends register/value pairs and status
 * rounds and judges the bit-reversed status bytes. The run group chains Erase, Blank, Program and
 * Config in that order.
 */
#include "families/mcs51/lpcicp/Lpc901.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <array>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "protocol/LpcIcpBits.h"

TLpc90x* Lpc90x = nullptr;

BURNIX_FAMILY_WINDOW("LPC901", TLpc90x)

namespace {

using namespace Lpc90xBits;

// Only the last address of the row is used; the pins come with the package.
using Row = TLpc90x::DeviceRow;
const std::array<Row, 2> kRows = {{{"Exit", 0, 0, 0}, {"LPC901 DIP8", 17, 24, 0}}};

// Per-package wiring: the bitstream to load, the socket VCC and GND pins, and the two mask words
// StartSession copies into MaskLo and MaskHi.
struct PackageSetup {
  int pins;
  const char* bitstream;
  int vccPin, gndPin;
  std::uint32_t maskLo, maskHi;
};
// The 14- and 16-pin packages share bitstream and supply pins and differ only in their masks.
const std::array<PackageSetup, 3> kPackages = {{
    {8, "lpc901.bit", 17, 24, 0x00ff0000, 0},
    {14, "lpc910.bit", 30, 10, 0xf8001fc0, 3},
    {16, "lpc910.bit", 30, 10, 0xfc003fc0, 3},
}};

const char* const BlankingText = "Blank...";
const char* const ErasingText = "Erase...";
const char* const ProgrammingText = "Programming...";
const char* const ConfigText = "...";
const char* const DoneText = "OK";
const char* const ConfigDoneText = "OK!";
const char* const RunDoneText = "Complete!";
const char* const BlankDoneText = "Blank OK";
const char* const NotBlankText = "Not a blank chip！";
const char* const EraseErrorText = "Stoped by error！";
const char* const ConfigErrorText = "Stoped by error!";
const char* const ProgramErrorText = "Pro error！";
const char* const WrongTypeQuestion = "Error of device type number  Yes/No?";
const char* const TestWriteQuestion = "Button2 writes 12h into configuration byte 0 (UCFG1). Write it?";
const char* const NoFlashReadText = "The flash of these parts cannot be read in circuit: the buffer is left as it was.";

void High(int line) { SetReg12Flag(line); }
void Low(int line) { SetReg12(line); }

// Captured bytes come back bit-reversed, so a status byte is reversed before it is compared with
// StatusGood.
bool Good(std::uint8_t captured) { return Reverse(captured) == StatusGood; }

}  // namespace

// The grid rows are Vector, Status and SEC0 to SEC3, the six bytes ConfigClick writes. 0x03 starts
// the UCFG1 boxes with FOSC0 and FOSC1 ticked.
TLpc90x::TLpc90x(QWidget* parent)
    : TLpcIcpFrame(parent, "Boot&Protect(HEX):", {"Vector", "Status", "SEC0", "SEC1", "SEC2", "SEC3"}, 0x03) {
  Lpc90x = this;
  setWindowTitle("90x");

  ID = AddButton("Read ID", [this] { IDClick(); });
  Blank = AddButton("Blank", [this] { BlankClick(); });
  Erase = AddButton("Erase", [this] { EraseClick(); });
  Write = AddButton("Programe", [this] { WriteClick(); });
  Config = AddButton("Config", [this] { ConfigClick(); });
  ReadCfg = AddButton("Read Cfg", [this] { ReadConfigClick(); });
  Verify = AddButton("Run code", [this] { VerifyClick(); });
  Button2 = AddButton("Button2", [this] { Button2Click(); });
  Read1 = AddButton(QString::fromUtf8("读程序"), [this] { ReadRom(); });
  Button3 = AddButton(QString::fromUtf8("读CRC"), [this] { Button3Click(); });
  // A hidden button has no function for the user.
  Button3->hide();
  BuildRunGroup("Run Item", {&CheckEra, &CheckBla, &CheckWri, &CheckCon}, {"Erase", "Blank", "Programe", "Config"},
                [this] { Button1Click(); });
  // Button3 stays out of the layout column; the nine laid-out buttons take grid rows 0 to 8.
  LayOut({ID, Blank, Erase, Write, Config, ReadCfg, Verify, Button2, Read1});
  InitDeviceTable();
}

TLpc90x::~TLpc90x() {
  if (Lpc90x == this) Lpc90x = nullptr;
}

void TLpc90x::InitDeviceTable() { Devices.Fill(kRows); }

std::vector<FormatText> TLpc90x::FormatTexts() const { return TLpcIcpFrame::FormatTexts(); }

// --- start --------------------------------------------------------------------------------------

void TLpc90x::StartSession() {
  if (!ProgrammerConnected()) return;
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  // Another package would keep the previous pins, or none at all with a
  // contact check that passes anything; no size would leave nothing to do.
  ParamReader params(*this);
  int len = 0, pins = 0;
  // Any failed parameter ends the start before anything is shown, loaded or powered.
  if (!params.Level("len=", 0, 1, 0x10000, len) || !params.Mode("pkg=", {8, 14, 16}, pins)) return;
  const PackageSetup* package = &kPackages[0];
  // The loop keeps the last entry whose pin count equals pins, starting from the 8-pin entry.
  for (const PackageSetup& p : kPackages)
    if (p.pins == pins) package = &p;

  ShowStarted();
  Package = pins;
  // len counts bytes, so LastAddress is one less: len=1024 gives 1023 (3FFh). The selected row's
  // LastAddress is overwritten with the same value.
  LastAddress = len - 1;
  Devices.At(CurrentRow()).LastAddress = LastAddress;
  // Only the 14- and 16-pin packages show a placement diagram.
  if (pins == 14) ShowPlaceDiagram(7, 14, 0, 0);
  if (pins == 16) ShowPlaceDiagram(7, 16, 0, 0);
  OwnBitstream = package->bitstream;
  LoadBitstream(OwnBitstream);
  VccPin = package->vccPin;
  GndPin = package->gndPin;
  MaskLo = package->maskLo;
  MaskHi = package->maskHi;
  VccLevel = Vcc;
  SizeBufferWindow();
  // StartLevels uses GndPin, so it runs only after the package fields are copied.
  StartLevels();
}

// VCC is set to the 3.3 V level but not routed (pin 0). EnterProgramMode connects VccPin later,
// and no VPP pin is routed at all.
void TLpc90x::StartLevels() {
  Ep3->SelectVccPin(0);
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVpp(0);
  Ep3->SelectVppPin(0);
  Ep3->SetVcc(Vcc);
}

// --- serial primitives --------------------------------------------------------------------------

std::uint8_t TLpc90x::ReverseBits(std::uint8_t b) { return Reverse(b); }

// Bits are reversed before queuing, mirroring the reversed bytes that Capture brings back.
void TLpc90x::SendByte(std::uint8_t b) { UsbPut2(SerialBits::ShiftOutByte, ReverseBits(b)); }

// Each capture adds one byte to the next 64-byte reply, in the order the captures were queued.
void TLpc90x::Capture() { UsbPut1(SerialBits::ShiftInByte); }

void TLpc90x::SendPair(std::uint8_t code, std::uint8_t value) {
  SendByte(code);
  SendByte(value);
}

// Each round queues the status command, one capture and the wait code. When nothing is captured
// before it, round i's status lands at reply byte i.
void TLpc90x::StatusRounds(int rounds, std::uint8_t wait) {
  for (int i = 0; i < rounds; ++i) {
    SendByte(ReadStatus);
    Capture();
    UsbPut1(wait);
  }
}

void TLpc90x::EnterProgramMode() {
  Ep3->SelectVccPin(0);
  Low(3);
  Low(2);
  Low(1);
  Ep3->SelectVccPin(VccPin);
  for (int i = 0; i < EntryPulses; ++i) {
    High(LineClock);
    Low(LineClock);
  }
  High(LineClock);
  Ep3->Pause100us();
  UsbFlush();
}

// Eight status rounds with 1 ms waits put eight captures at reply bytes 0 to 7, of which byte 4 is
// judged. A short reply returns whatever FailShortRead gives.
bool TLpc90x::WriteConfig(int index, std::uint8_t value) {
  SendPair(PairCommand, CmdConfig);
  SendPair(PairAddressLow, static_cast<std::uint8_t>(index));
  SendPair(PairConfigValue, value);
  StatusRounds(8, Cmd::Pause1ms);
  if (!UsbTryRead64(UsbReply)) return FailShortRead();
  // The fifth status, after about 4 ms.
  return Good(UsbReply[4]);
}

// --- configuration and ID -----------------------------------------------------------------------

bool TLpc90x::ReadConfigBytes() {
  // One program-mode entry serves all Count reads. Each index queues its command, address, read
  // request and one capture, so reply byte i is configuration byte i.
  EnterProgramMode();
  for (int index = 0; index < LpcConfig::Count; ++index) {
    SendPair(PairCommand, CmdConfig);
    SendPair(PairAddressLow, static_cast<std::uint8_t>(index));
    SendByte(ReadConfigByte);
    Capture();
  }
  if (!UsbTryRead64(UsbReply)) return FailShortRead();
  // The bytes are un-reversed in place; ReadId and ShowConfigBytes read them from UsbReply
  // afterwards.
  for (int i = 0; i < LpcConfig::Count; ++i) UsbReply[i] = ReverseBits(UsbReply[i]);
  Ep3->SelectVccPin(0);
  return true;
}

void TLpc90x::IDClick() { ReadId(); }

void TLpc90x::ReadConfigClick() { ShowConfigBytes(); }

// A first expected byte of 0 accepts any chip. Otherwise the first two bytes must match, the third
// is not compared, and a mismatch asks the user; No sets OpAbort and returns 0.
int TLpc90x::CheckSignature() {
  if (!ReadId()) return 0;
  ShowSignatures();
  if (ExpectedIdBytes[0] == 0) return 1;
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return 1;
  if (Confirmed(WrongTypeQuestion)) return 1;
  OpAbort = 1;
  return 0;
}

// --- flash --------------------------------------------------------------------------------------

void TLpc90x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck() || !CheckSignature()) return;
  SetMessage(ErasingText);
  EnterProgramMode();
  SendPair(PairCommand, CmdEraseAll);
  // Ten 10 ms pauses give the whole-chip erase 100 ms before its status is requested.
  for (int i = 0; i < 10; ++i) Ep3->Pause10ms();
  StatusRounds(2, Cmd::Pause1ms);
  Ep3->SelectVccPin(0);
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  // Only the first of the two status captures is judged.
  if (Good(UsbReply[0])) {
    op.Done(DoneText);
    return;
  }
  SetMessage(QString::fromUtf8(EraseErrorText));
  OpAbort = 1;
}

void TLpc90x::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck() || !CheckSignature()) return;
  SetMessage(BlankingText);
  EnterProgramMode();
  // The request names no block: the chip answers for the whole flash, once a block.
  for (int a = 0; a < LastAddress; a += CheckBlock) {
    ShowProgress(a);
    SendPair(PairAddressHigh, 0x00);
    SendPair(PairCommand, CmdCheck);
    // The reply holds CheckBlock status captures first, so the two check bytes land at indices
    // CheckBlock and CheckBlock+1. Both must reverse to 00h for the pass to continue.
    StatusRounds(CheckBlock, Cmd::Pause100us);
    for (int i = 0; i < 2; ++i) {
      SendByte(ReadCheck);
      Capture();
      UsbPut1(Cmd::Pause100us);
    }
    if (!UsbTryRead64(UsbReply)) {
      FailShortRead();
      return;
    }
    if (ReverseBits(UsbReply[CheckBlock]) != 0x00 || ReverseBits(UsbReply[CheckBlock + 1]) != 0x00) {
      Ep3->SelectVccPin(0);
      SetMessage(QString::fromUtf8(NotBlankText));
      OpAbort = 1;
      return;
    }
  }
  Ep3->SelectVccPin(0);
  OpAbort = 0;
  op.Done(BlankDoneText);
  ShowProgress(LastAddress);
}

void TLpc90x::WriteClick() {
  // The buffer window is checked before the Operation opens, so without a file there is no contact
  // check or signature read either.
  if (!BufferWindowOpen()) return;
  Operation op(*this);
  if (!op || !ContactCheck() || !CheckSignature()) return;
  SetMessage(ProgrammingText);
  EnterProgramMode();
  // Pages start at 0 and continue while p < LastAddress. With len=1024 and a PageSize of 16 that
  // is 64 pages, the last at 3F0h.
  for (int p = 0; p < LastAddress; p += PageSize) {
    ShowProgress(p);
    SendPair(PairCommand, CmdLoad);
    SendPair(PairAddressLow, 0x00);
    // The low address 00h comes first, then each data byte as a pair in page order from
    // DataBuffer[p].
    for (int i = 0; i < PageSize; ++i) SendPair(PairPageData, DataBuffer[p + i]);
    // The address of the page's last byte.
    SendPair(PairAddressLow, static_cast<std::uint8_t>((p + PageSize - 1) & 0xFF));
    // The page is named by its last byte: for p = 120h and a PageSize of 16 the low byte is 2Fh
    // and the high byte 01h.
    SendPair(PairAddressHigh, static_cast<std::uint8_t>(p >> 8));
    SendPair(PairCommand, CmdProgramPage);
    // Four status rounds are queued, but only the first is judged; a bad one stops at that page
    // with VCC removed.
    StatusRounds(4, Cmd::Pause1ms);
    if (!UsbTryRead64(UsbReply)) {
      FailShortRead();
      return;
    }
    if (!Good(UsbReply[0])) {
      Ep3->SelectVccPin(0);
      SetMessage(QString::fromUtf8(ProgramErrorText));
      OpAbort = 1;
      return;
    }
  }
  ShowProgress(LastAddress);
  Ep3->SelectVccPin(0);
  op.Done(DoneText);
}

void TLpc90x::ConfigClick() {
  // Every cell is checked before anything reaches the chip.
  std::vector<std::uint8_t> grid;
  Operation op(*this);
  if (!op || !GridBytes(grid) || !ContactCheck() || !CheckSignature()) return;
  SetMessage(ConfigText);
  EnterProgramMode();
  // Seven writes in order: UCFG1 from the boxes, then boot vector and boot status from grid rows 0
  // and 1, then SEC0 to SEC3 from rows 2 to 5.
  std::vector<std::pair<int, std::uint8_t>> writes{{LpcConfig::Ucfg1, Ucfg1FromBoxes()},
                                                   {LpcConfig::BootVector, grid[0]},
                                                   {LpcConfig::BootStatus, grid[1]}};
  for (int s = 0; s < 4; ++s) writes.push_back({LpcConfig::Sec0 + s, grid[static_cast<std::size_t>(2 + s)]});
  // Each byte's status counts, not only the first.
  for (const auto& [index, value] : writes) {
    // WriteConfig returns false both for a failure that already moved OpAbort and for a bad
    // status. Comparing OpAbort before and after tells the two apart.
    const int abortBefore = OpAbort;
    if (WriteConfig(index, value)) continue;
    if (OpAbort != abortBefore) return;  // a short reply: its message stands
    Ep3->SelectVccPin(0);
    SetMessage(ConfigErrorText);
    OpAbort = 1;
    return;
  }
  Ep3->SelectVccPin(0);
  op.Done(ConfigDoneText);
}

void TLpc90x::VerifyClick() {
  // Run code: the chip stays powered with its lines released and runs.
  Operation op(*this);
  if (!op) return;
  op.KeepVccOn();
  Ep3->SelectVccPin(VccPin);
  High(1);
  High(3);
  High(2);
  UsbFlush();
  op.Done(DoneText);
}

void TLpc90x::Button2Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  // Nothing is queued for the chip until the user answers Yes.
  if (!Confirmed(TestWriteQuestion)) return;
  EnterProgramMode();
  // Same command, address and value pairs as WriteConfig for index 0 and value 12h. After one
  // status round come seven rounds of two bare captures, fifteen captures in all, and only reply
  // byte 0 is shown, reversed.
  SendPair(PairCommand, CmdConfig);
  SendPair(PairAddressLow, 0x00);
  SendPair(PairConfigValue, 0x12);
  StatusRounds(1, Cmd::Pause1ms);
  for (int i = 0; i < 7; ++i) {
    Capture();
    Capture();
    UsbPut1(Cmd::Pause1ms);
  }
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  Ep3->SelectVccPin(0);
  op.Done(QString::asprintf("%02x,", ReverseBits(UsbReply[0])));
}

void TLpc90x::Button3Click() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  // Address high 00h, the check command and a single status capture are queued. The first four raw
  // reply bytes are shown without reversal.
  SendPair(PairAddressHigh, 0x00);
  SendPair(PairCommand, CmdCheck);
  SendByte(ReadStatus);
  Capture();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  Ep3->SelectVccPin(0);
  op.Done(HexList(UsbReply, 4));
}

void TLpc90x::ReadRom() {
  // No flash read is known for this interface: the buffer keeps the user's data.
  SetMessage(NoFlashReadText);
  OpAbort = 1;
}

void TLpc90x::Button1Click() {
  // Each step is paired with its run-item box in the order Erase, Blank, Programe, Config. No
  // opener and no repeat are asked of Run.
  RunTable table;
  table.steps = {{CheckEra, [this] { EraseClick(); }},
                 {CheckBla, [this] { BlankClick(); }},
                 {CheckWri, [this] { WriteClick(); }},
                 {CheckCon, [this] { ConfigClick(); }}};
  table.opener = PassOpener::None;
  table.repeat = false;
  table.needsBufferWindow = CheckWri;
  table.successText = RunDoneText;
  Run(table);
}
