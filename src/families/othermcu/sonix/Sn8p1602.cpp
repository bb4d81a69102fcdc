/*
 * Registers the Sonix SN8P160x window and talks to the chip in parallel: bytes go out or are
 * sampled on the data port, and lines of register 0x12 strobe them. StartSession accepts the
 * start, reads "hls=" into WordMode and applies the GND pin and supplies through
 * AfterBitstreamReload. The frame's Read, Blank, Verify and Program handlers call OpenForRead or
 * OpenForProgram, which both enter programming mode and set the direction. They then call
 * ReadBlockAt once per 64-byte block or ProgramWord once per byte pair. The chip's address moves
 * only by LineStep strobes, so every pass starts from address 0.
 */
#include "families/othermcu/sonix/Sn8p1602.h"

#include <QLineEdit>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/SonixBits.h"

BURNIX_FAMILY_WINDOW("SN8P1602", TSn8p160x)

namespace {
using namespace SonixBits;

const std::array<SonixRow, 6> kRows = {{
    {"Exit"},
    {"1: SN8P1602 ", 15, 25, 16, 2047, "sn8p1602.bit", 0x1FFFF800, 0},
    {"2: SN8P1702", 29, 21, 16, 2047, "sn8p1702.bit", 0x01FFF800, 0},
    {"3: SN8P1702A", 13, 21, 16, 2047, "sn8p1702a.bit", 0x01FFF800, 0},
    {"4: SN8P160X", 14, 25, 16, 2047, "sn8p1602pin20.bit", 0x03FFFC00, 0},
    {"5: SN8P1604", 9, 8, 10, 2047, "sn8p1604.bit", 0xFFFFFFC0, 0x3},
}};

// VCC is lowered for entry and raised again by AfterBitstreamReload.
constexpr int kEnterVcc = 4400;
constexpr int kVcc = 5000;
constexpr int kVpp = 12500;

// Only the low byte of v reaches the port.
void Port(int v) { Ep3->WritePort(DataPort, v & 0xFF); }
void Strobe(int line) {
  TSonixFrame::ClearLine(line);
  TSonixFrame::SetLine(line);
}
// Queues one sample of the port between the two edges of LineSample; the byte arrives in the next
// 64-byte reply.
void SampleBus() {
  TSonixFrame::ClearLine(LineSample);
  UsbPut1(PortSample);
  TSonixFrame::SetLine(LineSample);
}
// The programming pulse: 4 x 100 us with the bus on port 0.
void ProgramPulse() {
  // The pulse is 400 us long, four queued 100 us pauses between the low and high edges.
  TSonixFrame::ClearLine(LineProgram);
  for (int k = 0; k < 4; ++k) Ep3->Pause100us();
  TSonixFrame::SetLine(LineProgram);
}
}  // namespace

TSn8p160x::TSn8p160x(QWidget* parent) : TSonixTableFrame<6>(parent) {
  setWindowTitle("Sonix");
  NotConnectedText = "Connect Bad!";
  BlankReleases = 2;
  InitDeviceTable();
}

void TSn8p160x::InitDeviceTable() {
  Devices.Fill(kRows);
  // mid(2) drops the row number, so "1: SN8P1602 " shows " SN8P1602 ".
  Edit7->setText(QString::fromUtf8(Devices[SelectedDeviceIndex].Name).mid(2));
}

void TSn8p160x::StartSession() {
  InitDeviceTable();
  if (!AcceptStart()) return;
  SetMessage("OK ");
  WordMode = DevParam("hls=");
  ShowImageExtent();
  show();
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
  AfterBitstreamReload();
}

void TSn8p160x::AfterBitstreamReload() {
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(kVcc);
  Ep3->SetVpp(kVpp);
}

// --- the port protocol -------------------------------------------------------------

void TSn8p160x::SelectDirection(bool reading) {
  if (reading)
    SetLine(LineRead);
  else
    ClearLine(LineRead);
}

// The sequence: entry VCC, a pulse on LineRead, all control lines high, VCC on its pin for 4 ms,
// VPP on its pin for 2 ms, then LineEnter low. The flush sends the queued commands before the
// caller checks the current.
int TSn8p160x::EnterProgramMode() {
  OpAbort = 0;
  if (!ContactCheck()) return 0;
  Ep3->SetVcc(kEnterVcc);
  SetLine(LineRead);
  ClearLine(LineRead);
  for (int n : {LineProgram, LineSample, LineStep, LineEnter, LineSecond}) SetLine(n);
  Ep3->SelectVccPin(Row().VccPin);
  for (int k = 0; k < 4; ++k) Ep3->Pause1ms();
  Ep3->SelectVppPin(Row().VppPin);
  for (int k = 0; k < 2; ++k) Ep3->Pause1ms();
  ClearLine(LineEnter);
  UsbFlush();
  return 1;
}

void TSn8p160x::ReadPair() {
  // In word mode LineSecond low then high picks the two bytes at one address, followed by one
  // step. In byte mode every byte gets its own sample and step.
  if (WordMode) {
    ClearLine(LineSecond);
    SampleBus();
    SetLine(LineSecond);
    SampleBus();
    Strobe(LineStep);
    return;
  }
  for (int k = 0; k < 2; ++k) {
    SampleBus();
    Strobe(LineStep);
  }
}

void TSn8p160x::WritePair(int first, int second) {
  if (WordMode) {
    Port(first);
    ClearLine(LineSecond);
    Port(second);
    SetLine(LineSecond);
    ProgramPulse();
    Strobe(LineStep);
    return;
  }
  // Byte mode gives each byte its own program pulse and step, so a pair takes two addresses.
  for (int b : {first, second}) {
    Port(b);
    ProgramPulse();
    Strobe(LineStep);
  }
}

// --- the frame's hooks ---------------------------------------------------------------

bool TSn8p160x::OpenForRead(Use) {
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return false;
  SelectDirection(true);
  return true;
}

bool TSn8p160x::ReadBlockAt(int, unsigned char* dest) {
  // 32 pairs fill one 64-byte block. The argument a is not used, because the reads follow the
  // address the steps have reached.
  for (int k = 0; k < 32; ++k) ReadPair();
  return UsbTryRead64(dest) || FailShortRead();
}

bool TSn8p160x::OpenForProgram() {
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return false;
  SelectDirection(false);
  return true;
}

// The frame passes even indexes only, so i and i + 1 are one pair.
void TSn8p160x::ProgramWord(int i) { WritePair(DataBuffer[i], DataBuffer[i + 1]); }
