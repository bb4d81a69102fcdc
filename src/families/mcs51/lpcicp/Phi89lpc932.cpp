/*
 * Drives the P89LPC93x/92x chips in circuit. Most handlers open an Operation, check contacts (and
 * the ID before any write), and power the chip into programming mode through EnterProgramMode.
 * They then queue register selects, data bytes and clock pulses through the Icp primitives, flush
 * them, and either read 64-byte replies or poll the status with IcpWaitReady. StartSession must
 * run first: it reads vcc=, sec= and len= and copies the row's pins, mask and sizes into the
 * fields every later step uses. Reads share ReadChunks, whose visitor stores the chunk, looks for
 * non-00h bytes or compares it with DataBuffer. Button1Click runs the ticked steps once.
 */
#include "families/mcs51/lpcicp/Phi89lpc932.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "protocol/LpcIcpBits.h"

TP89lpc932* P89lpc932 = nullptr;

BURNIX_FAMILY_WINDOW("P89LPC932", TP89lpc932)

namespace {

using namespace P89IcpBits;

// The 14- and 8-pin rows carry no pins: the start refuses them.
using Row = TP89lpc932::DeviceRow;
// Values follow DeviceRow: name, VCC pin, ground pin, last address (written from len= at the
// start), then the contact mask's low and high words.
const std::array<Row, 5> kRows = {{
    {"Exit", 0, 0, 0, 0, 0},
    {"1: DIP28", 30, 10, 0, 0xff81fff8, 0x1f},
    {"2: DIP20", 30, 10, 0, 0xfe007fe0, 0x7},
    {"3: DIP14", 0, 0, 0, 0, 0},
    {"4: DIP8", 0, 0, 0, 0, 0},
}};

const char* const ReadingText = "读...";
const char* const BlankingText = "检查空...";
const char* const VerifyingText = "校对...";
const char* const ProgrammingText = "Programming...";
const char* const ErasingText = "Erase...";
const char* const ConfigText = "Config...";
const char* const DoneText = "OK";
const char* const EraseDoneText = "END";
const char* const RunDoneText = "OK!";
const char* const BlankDoneText = "Blank OK";
const char* const NotBlankText = "不空!";
// Takes the address, the file byte and the chip byte, in the order FormatTexts declares as "iii".
const char* const VerifyErrorText = "%04x:出错! (文件=%02x,器件=%02x)";
const char* const EmptySocketQuestion = "空插座，\n继续吗?";
const char* const WrongTypeQuestion = "型号不对，继续吗?";
// Takes the poll count (WaitReadyPolls) and the last status read.
const char* const StillBusyText = "Chip still busy after %d polls (status %02x)!";

// Both only queue the line change through the register calls; the caller's flush or read sends it.
void High(int line) { SetReg12Flag(line); }
void Low(int line) { SetReg12(line); }

}  // namespace

// The ten grid names give GridBytes its order: grid[0] is the vector, grid[1] the status,
// grid[2..9] SEC0..SEC7, which ConfigClick relies on. UCFG1 starts at 0x07, so the boxes for bits
// 0, 1 and 2 (CheckBox1..3) start ticked.
TP89lpc932::TP89lpc932(QWidget* parent)
    : TLpcIcpFrame(parent, "RST/Security(HEX):",
                   {"Vector", "Status", "SEC0", "SEC1", "SEC2", "SEC3", "SEC4", "SEC5", "SEC6", "SEC7"}, 0x07) {
  P89lpc932 = this;
  setWindowTitle("Philip P89LPC93x/92x");

  ID = AddButton("Read ID", [this] { IDClick(); });
  Write = AddButton("Programe", [this] { WriteClick(); });
  Erase = AddButton("Erase", [this] { EraseClick(); });
  Verify = AddButton(QString::fromUtf8("校对"), [this] { VerifyClick(); });
  Config = AddButton("Config", [this] { ConfigClick(); });
  ReadCfg = AddButton("Read Sta", [this] { ReadConfigClick(); });
  Read1 = AddButton(QString::fromUtf8("读程序"), [this] { ReadRom(); });
  Blank = AddButton(QString::fromUtf8("检查空片"), [this] { BlankClick(); });
  Button3 = AddButton(QString::fromUtf8("读CRC"), [this] { Button3Click(); });
  // Hidden buttons have no function for the user.
  for (QPushButton* b : {Read1, Blank, Button3}) b->hide();
  BuildRunGroup("Run", {&CheckEra, &CheckWri, &CheckCon}, {"Erase", "Programe", "Config"}, [this] { Button1Click(); });
  LayOut({ID, Write, Erase, Verify, Config, ReadCfg});
  // Filled here so the row list exists before any start.
  InitDeviceTable();
}

TP89lpc932::~TP89lpc932() {
  if (P89lpc932 == this) P89lpc932 = nullptr;
}

void TP89lpc932::InitDeviceTable() { Devices.Fill(kRows); }

// The frame's texts come first, then this window's two with their argument kinds.
std::vector<FormatText> TP89lpc932::FormatTexts() const {
  std::vector<FormatText> texts = TLpcIcpFrame::FormatTexts();
  texts.push_back({"verifyError", VerifyErrorText, "iii"});
  texts.push_back({"stillBusy", StillBusyText, "ii"});
  return texts;
}

// --- start --------------------------------------------------------------------------------------

void TP89lpc932::StartSession() {
  if (!ProgrammerConnected()) return;
  // Refilled before the row is accepted, so a LastAddress an earlier start wrote into the table is
  // back to its table value.
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  if (Row().VccPin == 0) {
    // No supply pins and an empty mask: the chip would get neither VCC nor
    // ground, and the contact check would pass anything.
    RefuseStart(QString("%1: no socket pins for this package!").arg(Row().Name));
    return;
  }
  // No defaults: 0 mV, a last address of -1 or a page of 0 bytes (a Program
  // that never advances) would work nothing.
  ParamReader params(*this);
  int vcc = 0, page = 0, len = 0;
  // vcc= must lie in 2400..3600 mV, sec= is at most MaxPageSize (64), and len= lies in 1..0x10000.
  // On any failure the method returns before a field changes. For example, len=0x2000 gives
  // LastAddress 0x1FFF.
  if (!params.Level("vcc=", 0, 2400, 3600, vcc) || !params.PageSize("sec=", 0, MaxPageSize, page) ||
      !params.Level("len=", 0, 1, 0x10000, len))
    return;

  OwnBitstream = Bitstream;
  LoadBitstream(OwnBitstream);
  // Only the DIP28 and DIP20 rows have a placement diagram.
  if (CurrentRow() == 1) ShowPlaceDiagram(4, 28, 0, 0);
  if (CurrentRow() == 2) ShowPlaceDiagram(6, 20, 0, 0);
  ShowStarted();
  VccLevel = vcc;
  PageSize = page;
  // Stored both in the row and in the field; ProgressMax and every loop bound read the field.
  Devices.At(CurrentRow()).LastAddress = len - 1;
  LastAddress = len - 1;
  GndPin = Row().GndPin;
  VccPin = Row().VccPin;
  MaskLo = Row().MaskLo;
  MaskHi = Row().MaskHi;
  SizeBufferWindow();
  // VCC is only set as a level here. EnterProgramMode selects the VCC pin that applies it.
  StartLevels();
}

// No VPP pin and 0 VPP. AfterBitstreamReload reruns these levels after a reload.
void TP89lpc932::StartLevels() {
  Ep3->SetVpp(0);
  Ep3->SelectVppPin(0);
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVcc(VccLevel);
}

// --- interface primitives -----------------------------------------------------------------------

void TP89lpc932::ClockPulse() {
  High(LineClock);
  Low(LineClock);
}

void TP89lpc932::IcpWritePort(int reg) { Ep3->WritePort(SelectPort, reg); }

// The byte goes out on the data port and one clock latches it into whichever register IcpWritePort
// last selected.
void TP89lpc932::IcpWriteByte(std::uint8_t value) {
  Ep3->WritePort(DataPort, value);
  ClockPulse();
}

// Two clocks shift out a byte. Each Capture then queues one byte for the next 64-byte reply, which
// is why ReadChunks reads once after ReadChunk captures.
void TP89lpc932::IcpClockByte() {
  ClockPulse();
  ClockPulse();
  UsbPut1(SerialBits::Capture);
}

// The frame line stays low for the caller. For example, 0x1240 sends 0x40 to address low, then
// 0x12 to address high.
void TP89lpc932::IcpSetAddress(int address) {
  Low(LineFrame);
  IcpWritePort(RegAddressLow);
  IcpWriteByte(static_cast<std::uint8_t>(address & 0xFF));
  IcpWritePort(RegAddressHigh);
  IcpWriteByte(static_cast<std::uint8_t>(address >> 8 & 0xFF));
}

void TP89lpc932::GiveCommand(std::uint8_t command) {
  Low(LineFrame);
  IcpWritePort(RegCommand);
  IcpWriteByte(command);
  High(LineFrame);
}

// Each poll clocks out one status byte and reads its own reply. Three busy polls followed by a
// clear one return 0. A reply that comes back short returns 0x100 at once. Twenty polls that all
// read 0x81 return 0x81.
int TP89lpc932::IcpWaitReady() {
  int status = 0;
  for (int round = 0; round < WaitReadyPolls; ++round) {
    IcpClockByte();
    if (!UsbTryRead64(UsbReply)) return 0x100;
    status = UsbReply[0];
    if ((status & StatusBusy) == 0) return 0;
  }
  return status;
}

void TP89lpc932::EnterProgramMode() {
  LoadBitstream(Bitstream);
  Ep3->SelectVccPin(0);
  Low(LineEntry);
  Low(LineClock);
  High(LineFrame);
  Ep3->SelectVccPin(VccPin);
  Ep3->Pause50us();
  for (int i = 0; i < EntryPulses; ++i) {
    High(LineEntry);
    Low(LineEntry);
  }
  High(LineEntry);
  Ep3->Pause100us();
  UsbFlush();
}

// Command, index and value go out in one frame, then the command register is selected again for
// the status polls. ConfigClick's eleven writes therefore mean eleven power-ups.
int TP89lpc932::IcpWriteConfig(int index, std::uint8_t value) {
  EnterProgramMode();
  Low(LineFrame);
  IcpWritePort(RegCommand);
  IcpWriteByte(CmdConfig);
  IcpWritePort(RegAddressLow);
  IcpWriteByte(static_cast<std::uint8_t>(index));
  IcpWritePort(RegData);
  IcpWriteByte(value);
  High(LineFrame);
  IcpWritePort(RegCommand);
  return IcpWaitReady();
}

// Only a short reply yields a value above 0xFF. Any other non-zero value is a status still busy:
// for 0x81 the message reads "after 20 polls (status 81)", and VCC is switched off.
bool TP89lpc932::Ready(int waited) {
  if (waited == 0) return true;
  if (waited > 0xFF) return FailShortRead();
  Ep3->SelectVccPin(0);
  SetMessage(QString::asprintf(StillBusyText, WaitReadyPolls, waited));
  OpAbort = 1;
  return false;
}

// --- reads --------------------------------------------------------------------------------------

bool TP89lpc932::OpenAccess(Operation& op, const char* text) {
  // Contacts are checked before the message and the power-up, so a failed contact check leaves the
  // chip unpowered.
  if (!op || !ContactCheck()) return false;
  SetMessage(QString::fromUtf8(text));
  EnterProgramMode();
  return op.PowerUp([] {});
}

bool TP89lpc932::ReadChunks(bool commandFirst, const std::function<unsigned char*(int)>& dest,
                            const std::function<bool(int, const unsigned char*)>& visit) {
  // With a buffer window open, the smaller of the two last addresses bounds the reads. For
  // example, with LastAddress 0x1FFF, a window ending at 0x0FFF and 64-byte chunks, the chunks
  // start at 0, 0x40, …, 0xFC0 and stop at 0x1000.
  const int bound = FileWin ? std::min(LastAddress, FileWin->LastAddress) : LastAddress;
  // The address is set only once; no later chunk sets it again.
  IcpSetAddress(0);
  for (int a = 0; a < LastAddress && a <= bound; a += ReadChunk) {
    ShowProgress(a);
    // Read selects the command register inside the frame, Blank and Verify before it.
    if (commandFirst) {
      IcpWritePort(RegCommand);
      Low(LineFrame);
    } else {
      Low(LineFrame);
      IcpWritePort(RegCommand);
    }
    IcpWriteByte(CmdRead);
    High(LineFrame);
    IcpWritePort(RegData);
    for (int i = 0; i < ReadChunk; ++i) IcpClockByte();
    UsbFlush();
    // dest(a) picks where the reply lands: DataBuffer + a for Read, the shared UsbReply for Blank
    // and Verify.
    unsigned char* into = dest(a);
    if (!UsbTryRead64(into)) return FailShortRead();
    if (!visit(a, into)) return false;
  }
  return true;
}

void TP89lpc932::ReadRom() {
  Operation op(*this);
  if (!OpenAccess(op, ReadingText)) return;
  int stored = -1;
  const bool read = ReadChunks(
      false, [](int a) { return DataBuffer + a; },
      [&stored](int a, const unsigned char*) {
        // In the example above the last chunk at 0xFC0 leaves stored at 0xFFF.
        stored = a + ReadChunk - 1;
        return true;
      });
  if (!read) return;
  ShowProgress(LastAddress);
  Ep3->SelectVccPin(0);
  op.Done(DoneText);
  // With LastAddress 0 (len=1) no chunk runs and stored stays -1, so nothing is shown as stored.
  if (stored >= 0) ShowStoredInBuffer(stored);
  show();
}

void TP89lpc932::BlankClick() {
  Operation op(*this);
  if (!OpenAccess(op, BlankingText)) return;
  const bool blank = ReadChunks(
      true, [](int) { return UsbReply; },
      [this](int a, const unsigned char* data) {
        for (int i = 0; i < ReadChunk; ++i) {
          // Erased flash reads 00h. The first other byte stops the walk and puts the bar at that
          // address.
          if (data[i] == 0x00) continue;
          SetMessage(QString::fromUtf8(NotBlankText));
          OpAbort = 1;
          ShowProgress(a + i);
          Ep3->SelectVccPin(0);
          return false;
        }
        return true;
      });
  if (!blank) return;
  Ep3->SelectVccPin(0);
  OpAbort = 0;
  op.Done(BlankDoneText);
  ShowProgress(LastAddress);
}

void TP89lpc932::VerifyClick() {
  Operation op(*this);
  if (!OpenAccess(op, VerifyingText)) return;
  const bool same = ReadChunks(
      true, [](int) { return UsbReply; },
      [this](int a, const unsigned char* data) {
        for (int i = 0; i < ReadChunk; ++i) {
          // The chip byte is compared with the buffer byte at the same address. The message gives
          // the address, the file byte and the chip byte.
          if (data[i] == DataBuffer[a + i]) continue;
          SetMessage(QString::asprintf(VerifyErrorText, a + i, DataBuffer[a + i], data[i]));
          OpAbort = 1;
          ShowProgress(a + i);
          Ep3->SelectVccPin(0);
          return false;
        }
        return true;
      });
  if (!same) return;
  Ep3->SelectVccPin(0);
  OpAbort = 0;
  op.Done(DoneText);
  ShowProgress(LastAddress);
}

// --- writes -------------------------------------------------------------------------------------

void TP89lpc932::WriteClick() {
  if (!BufferWindowOpen()) return;
  Operation op(*this);
  if (!op || !ContactCheck() || !CheckSignature()) return;
  if (!OpenAccess(op, ProgrammingText)) return;
  // The whole row, whatever the buffer window shows.
  for (int p = 0; p < LastAddress; p += PageSize) {
    ShowProgress(p);
    Low(LineFrame);
    IcpWritePort(RegCommand);
    IcpWriteByte(CmdLoad);
    IcpWritePort(RegAddressLow);
    IcpWriteByte(0x00);
    IcpWritePort(RegData);
    for (int i = 0; i < PageSize; ++i) {
      IcpWriteByte(DataBuffer[p + i]);
      for (int extra = 1; extra < LoadClocks; ++extra) ClockPulse();
    }
    IcpSetAddress(p);
    GiveCommand(CmdProgramPage);
    UsbFlush();
    // The write check comes before the busy poll, so a failed queue stops the row without polling.
    if (op.WriteFailed() || !Ready(IcpWaitReady())) return;
  }
  ShowProgress(LastAddress);
  Ep3->SelectVccPin(0);
  op.Done(DoneText);
}

void TP89lpc932::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck() || !CheckSignature()) return;
  if (!OpenAccess(op, ErasingText)) return;
  // The command register is selected before the frame goes low, as for Blank and Verify. One
  // IcpWaitReady covers the whole erase.
  IcpWritePort(RegCommand);
  Low(LineFrame);
  IcpWriteByte(CmdEraseAll);
  High(LineFrame);
  if (!Ready(IcpWaitReady())) return;
  High(LineFrame);
  Ep3->SelectVccPin(0);
  op.Done(EraseDoneText);
}

void TP89lpc932::ConfigClick() {
  // Every cell is checked before anything reaches the chip.
  std::vector<std::uint8_t> grid;
  Operation op(*this);
  if (!op || !GridBytes(grid)) return;
  SetMessage(ConfigText);
  if (!CheckSignature()) return;
  // Written in this order: UCFG1, boot vector, boot status, SEC0..SEC7. The first write still busy
  // after its polls stops the rest, with VCC off.
  std::vector<std::pair<int, std::uint8_t>> writes{{LpcConfig::Ucfg1, Ucfg1FromBoxes()},
                                                   {LpcConfig::BootVector, grid[0]},
                                                   {LpcConfig::BootStatus, grid[1]}};
  for (int s = 0; s < 8; ++s) writes.push_back({LpcConfig::Sec0 + s, grid[static_cast<std::size_t>(2 + s)]});
  for (const auto& [index, value] : writes)
    if (!Ready(IcpWriteConfig(index, value))) return;
  Ep3->SelectVccPin(0);
  op.Done(DoneText);
}

// --- configuration and ID -----------------------------------------------------------------------

bool TP89lpc932::ReadConfigBytes() {
  // All configuration bytes come out in one frame from index 0, each with a single clock and a
  // capture, and are collected as one reply.
  EnterProgramMode();
  Low(LineFrame);
  IcpWritePort(RegCommand);
  IcpWriteByte(CmdConfig);
  IcpWritePort(RegAddressLow);
  IcpWriteByte(0);
  High(LineFrame);
  IcpWritePort(RegData);
  for (int i = 0; i < LpcConfig::Count; ++i) {
    ClockPulse();
    UsbPut1(SerialBits::Capture);
  }
  UsbFlush();
  if (!UsbTryRead64(UsbReply)) return FailShortRead();
  Ep3->SelectVccPin(0);
  return true;
}

void TP89lpc932::ReadConfigClick() { ShowConfigBytes(); }

void TP89lpc932::IDClick() { ReadId(); }

// Returns 1 to go on and 0 to stop. An entry whose first expected byte is 0 is accepted without
// comparing.
int TP89lpc932::CheckSignature() {
  if (!ReadId()) return 0;
  ShowSignatures();
  if (ExpectedIdBytes[0] == 0) return 1;
  if (std::equal(ReadIdBytes, ReadIdBytes + 3, ExpectedIdBytes)) return 1;
  // For row 4, matching first two bytes accept a third byte of 0xF8 or 0xFE as well.
  if (CurrentRow() == 4 && ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1] &&
      (ReadIdBytes[2] == 0xF8 || ReadIdBytes[2] == 0xFE))
    return 1;
  // A first byte of 0xFF is treated as an empty socket and asks its own question.
  if (ReadIdBytes[0] == 0xFF) {
    if (Confirmed(EmptySocketQuestion)) return 1;
    // A refusal: the pass counts no chip and Run ends after it.
    Refuse();
    return 0;
  }
  if (Confirmed(WrongTypeQuestion)) return 1;
  OpAbort = 1;
  return 0;
}

// After the CRC command and its wait, four bytes are captured from the data register. One more
// capture follows after the command register is selected, but only the first four bytes are shown.
void TP89lpc932::Button3Click() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  GiveCommand(CmdCrc);
  if (!Ready(IcpWaitReady())) return;
  IcpWritePort(RegData);
  for (int i = 0; i < 4; ++i) {
    ClockPulse();
    UsbPut1(SerialBits::Capture);
  }
  IcpWritePort(RegCommand);
  UsbPut1(SerialBits::Capture);
  ClockPulse();
  UsbFlush();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  Ep3->SelectVccPin(0);
  op.Done(HexList(UsbReply, 4));
}

// Steps run in the order Erase, Program, Config. The Program box is handed over as
// needsBufferWindow.
void TP89lpc932::Button1Click() {
  RunTable table;
  table.steps = {{CheckEra, [this] { EraseClick(); }},
                 {CheckWri, [this] { WriteClick(); }},
                 {CheckCon, [this] { ConfigClick(); }}};
  table.opener = PassOpener::None;
  table.repeat = false;
  table.needsBufferWindow = CheckWri;
  table.successText = RunDoneText;
  Run(table);
}
