/*
 * Implements the firmware-hub bus steps: the address on three ports, read and write modes on the
 * control lines, program mode, the ID check, and the end of an ID read. Handlers enter program
 * mode through EnterProgramMode, which leaves the chip reset and in read mode at address 0. The
 * window then switches to WriteMode for its command cycles and back to ReadMode before
 * ReadHubBlock fetches 1 KB. CheckSignature calls the window's ReadId, which ends in FinishIdRead
 * and fills ReadIdBytes for the comparison.
 */
#include "families/memory/parallel/firmwarehub/FirmwareHubFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

TFirmwareHubFrame::TFirmwareHubFrame(QWidget* parent) : TParallelMemoryFrame(parent) {
  OwnBitstream = "i82802.bit";
  VccLevel = HubVccMv;
  DefaultVccLevel = HubVccMv;
  // The ID goes into Message.
  Edit4->hide();
  Label4->hide();
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
  // Only with a connected programmer; otherwise the socket is left as it was.
  if (Ep3 && Ep3->Connected) Ep3->InitSocket();
}

std::vector<FormatText> TFirmwareHubFrame::FormatTexts() const {
  std::vector<FormatText> texts = TParallelMemoryFrame::FormatTexts();
  texts.push_back({"IdText", IdText, "ii"});  // the two ID bytes
  return texts;
}

void TFirmwareHubFrame::SetAddress(int address) {
  // Low byte first: 0x3A5C7 writes 0xC7, 0xA5 and 0x03 to the three ports. Bits above 23 are
  // dropped.
  Ep3->WritePort(FwhBits::AddressPortLow, address & 0xFF);
  Ep3->WritePort(FwhBits::AddressPortLow + 1, (address >> 8) & 0xFF);
  Ep3->WritePort(FwhBits::AddressPortLow + 2, (address >> 16) & 0xFF);
}

void TFirmwareHubFrame::LineOn(int line) { SetReg12Flag(line); }
void TFirmwareHubFrame::LineOff(int line) { SetReg12(line); }

void TFirmwareHubFrame::ReadMode() {
  LineOn(FwhBits::LineRead);
  LineOff(FwhBits::LineWrite);
}

void TFirmwareHubFrame::WriteMode() {
  LineOff(FwhBits::LineRead);
  LineOn(FwhBits::LineWrite);
}

bool TFirmwareHubFrame::EnterProgramMode(Operation& op) {
  if (!ContactCheck()) return false;
  const bool powered = op.PowerUp([this] {
    // VCC goes off and, 10 ms later, back on the row's pin, so the chip starts from a power cycle.
    Ep3->SelectVccPin(0);
    UsbPut1(Cmd::Pause10ms);
    Ep3->SelectVccPin(Record().VccPin);
  });
  if (!powered) return false;
  for (int line : {FwhBits::Line7, FwhBits::LineStrobe2, FwhBits::LineStrobe, FwhBits::LineWrite, FwhBits::Line5})
    LineOn(line);
  // The chip's reset.
  LineOff(FwhBits::LineReset);
  // Off then on, so the reset line pulses low once.
  LineOn(FwhBits::LineReset);
  SetAddress(0);
  ReadMode();
  Ep3->SetBusMode(0);
  // Sends the queued setup before the caller's next step.
  UsbFlush();
  return true;
}

bool TFirmwareHubFrame::CheckSignature() {
  // A zero first expected byte means the entry names no ID, so the check passes without reading.
  if (ExpectedIdBytes[0] == 0) return true;
  if (!ReadId()) return false;
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return true;
  // Yes goes on with the operation despite the different ID.
  if (platform::Dialogs().MessageDlg(IdQuestion().toStdString(), platform::DlgType::Confirmation,
                                     platform::mbYes | platform::mbNo) == platform::mrYes)
    return true;
  // Not the chip the entry names: the operation did not run, and Run must
  // neither go on with the next item nor count the chip as good.
  OpAbort = 1;
  return false;
}

bool TFirmwareHubFrame::ReadHubBlock(unsigned char* dest) {
  UsbPut1(FwhBits::ReadBlock1K);
  UsbFlush();
  return ReadBlock(dest, FwhBits::BlockSize);
}

bool TFirmwareHubFrame::FinishIdRead(bool vccFirst) {
  ReadMode();
  // The ID is the first two bytes of the block read after the window's ID command.
  if (!ReadHubBlock(UsbReply)) return false;
  if (vccFirst) {
    Ep3->SelectVccPin(0);
    Ep3->SelectVppPin(0);
  } else {
    Ep3->SelectVppPin(0);
    Ep3->SelectVccPin(0);
  }
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  ReadIdBytes[2] = 0;
  SetMessage(QString::asprintf(IdText, ReadIdBytes[0], ReadIdBytes[1]));
  return true;
}

void TFirmwareHubFrame::OnClose() {
  // Supplies and pins go down before the options are saved.
  PowerDownSocket();
  SaveOptionFile();
}
