/*
 * Drives the PIC17C4x over a parallel bus: an address is loaded from two ports, words are read
 * back two reply bytes at a time, and each word is programmed with a 1 ms pulse. StartSession must
 * run first. It takes the catalogue row, sets its contact masks from pm= and its pins, pictures
 * and bitstream from pkg=, and refuses a start that has no supply pins. Every operation enters
 * program mode, queues its bus steps and ends with EndOperation; Read, Blank and Verify share
 * ReadLoop's 64-byte blocks. Configuration is programmed location by location from eight boxes,
 * and their states are what the option file holds.
 */
#include "families/pic/catalogue/pic17/Pic17c4x.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/OptionFile.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "protocol/Pic17Bytes.h"

TP17c4x* P17c4x = nullptr;

BURNIX_FAMILY_WINDOW("P17C4X", TP17c4x)

using namespace Pic17Bits;

namespace {

// There is one row per pkg= code, holding the window's own picture, the bitstream, the placement
// picture and the socket's VPP, VCC and GND pins.
struct Pic17Package {
  int Code;
  const char* Image;  // the form's own picture of the package (nullptr: Image1 hidden)
  const char* Bitstream;
  const char* Picture;
  int VppPin, VccPin, GndPin;
};
constexpr Pic17Package kPackages[] = {
    // The DIP40 shows the PIC17C4x in the socket, not the AT90S8535 whose
    // picture has the same legs.
    {40, "pic17c4x.bmp", "pic17dip40.bit", "pic17c4x.bmp", 12, 21, 30},
    {45, nullptr, "pic17TQFP44.bit", "qfp44.bmp", 11, 21, 31},
    {44, nullptr, "pic17PLCC44.bit", "p44.bmp", 33, 42, 31},
};

// Contact masks by "pm=" (low, high).
constexpr std::array<std::array<std::uint32_t, 2>, 9> kMasks = {{
    {0, 0}, {0xFFFFFFC0, 0x1}, {0xFFFFFFFF, 0xFF}, {0xFFDFFFFF, 0xC3FF}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
}};

// Captions are in box order. The sixth box is "-" and its location is -1, so it never programs
// anything.
constexpr const char* kCaptions[8] = {"FOSC0", "FOSC1", "WDTBS0", "WDTBS1", "PM0", "-", "PM1", "PM2"};
constexpr int kLocations[8] = {0xFE00, 0xFE01, 0xFE02, 0xFE03, 0xFE04, -1, 0xFE06, 0xFE0F};

void SetLine(int line) { SetReg12Flag(line); }
void ClearLine(int line) { SetReg12(line); }

}  // namespace

TP17c4x::TP17c4x(QWidget* parent) : TPicCatalogueFrame(parent) {
  P17c4x = this;
  setWindowTitle("P17c4x");
  NotConnectedText = QString::fromUtf8("连接出错!");
  EntrySelectsGnd = false;
  AutoRunLoop = true;
  VppLevel = 12700;
  Texts.runDone = "Achieved";
  CancelBtn->hide();
  Edit1->hide();
  Label1->hide();
  Msg->setText(QString::fromUtf8("提示信息"));
  Write->setText("Programe");
  GroupBox1->setTitle("Config(Checked=0)");
  // Plain boxes: the frame's boxes rebuild a configuration word on every
  // toggle, and this window has none to build.
  QCheckBox** named[8] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6, &CheckBox7, &CheckBox8};
  // Each box is created in place of the frame's named pointer, so CheckBox1 to CheckBox8 and
  // Boxes() all refer to these boxes.
  for (int i = 0; i < 8; ++i) {
    *named[i] = new QCheckBox(kCaptions[i], GroupBox1);
    ConfigColumn->addWidget(*named[i]);
  }
  Image1 = new QLabel(this);
  Image1->hide();
  OptionColumn->addWidget(Image1);
  AddRunBoxes(nullptr, "Blank", "Programe", "Verify", nullptr, "Config");
  GroupBox2->setTitle("Run item");
  InitDeviceTable();
  LoadOptionFile();
}

TP17c4x::~TP17c4x() {
  if (P17c4x == this) P17c4x = nullptr;
}

void TP17c4x::InitDeviceTable() {
  PicDeviceRow all;
  all.Name = "PIC17c all";
  Devices.Fill(std::array<PicDeviceRow, 1>{all});
}

// The picture lies with the placement pictures, in the folder that shows the
// socket as this model has it turned.
void TP17c4x::ShowImage(const char* name) {
  QPixmap picture;
  // A null name loads nothing, leaves an empty picture, and then hides the label.
  if (name) picture.load(QString::fromStdString(platform::AppPath(PlaceFolder() + name)));
  Image1->setPixmap(picture);
  Image1->setVisible(name != nullptr);
}

std::array<QCheckBox*, 8> TP17c4x::Boxes() const {
  return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8};
}

// A box number out of range answers -1, the same as the "-" box.
int TP17c4x::BoxLocation(int box) { return box >= 0 && box < 8 ? kLocations[box] : -1; }

// --- start -------------------------------------------------------------------------------

void TP17c4x::StartSession() {
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  if (!TakeCatalogueRow(false, false)) return;
  if (CodeLast() <= 0) {
    RefuseStart(QString("fla=%1 does not fit the data buffer!").arg(DevParam("fla=")));
    return;
  }
  PicPackage = DevParam("pkg=");
  // A missing package code only warns; the socket-pin check below still refuses the start.
  if (PicPackage == 0) platform::ShowBox("Bad Package! ");
  const int pm = DevParam("pm=");
  // The mask table has rows 0 to 8: another value names no mask.
  if (pm < 0 || pm > 8) {
    RefuseStart(QString("pm=%1: no contact mask of that number!").arg(pm));
    return;
  }
  PicDeviceRow& row = Devices.At(CurrentRow());
  row.MaskLo = kMasks[static_cast<std::size_t>(pm)][0];
  row.MaskHi = kMasks[static_cast<std::size_t>(pm)][1];
  // The first package with a matching code fills the row. An unknown code leaves the row's pins as
  // they were, and the check below catches that.
  for (const Pic17Package& p : kPackages) {
    if (p.Code != PicPackage) continue;
    ShowImage(p.Image);
    LoadOwnBitstream(p.Bitstream);
    ShowPlacePicture(p.Picture);
    row.VppPin = p.VppPin;
    row.VccPin = p.VccPin;
    row.GndPin = p.GndPin;
    break;
  }
  // Without supply pins every operation would work an unpowered socket that
  // reads as all ones, and Blank would pass.
  if (row.VccPin == 0 || row.VppPin == 0) {
    RefuseStart(QString("pkg=%1: no socket pins for this package!").arg(PicPackage));
    return;
  }
  // The VCC level comes from vcc= with 5000 as default; a failure here stops the start before any
  // supply is set.
  if (!DeviceLevel("vcc=", 5000, 2500, 6000, VccLevel)) return;
  Ep3->SelectVppPin(0);
  SetMessage("");
  if (FileWin) FileWin->ShowBuffer();
  show();
  if (MainForm) MainForm->Label2->setText(QString::fromStdString(SelectedDeviceName));
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(VppLevel);
}

// --- the bus -------------------------------------------------------------------------------

void TP17c4x::Pic17LoadAddress(int a) {
  // The write line is set, the high byte and then the low byte go onto the ports, and one
  // bus-clock pulse follows.
  SetLine(WriteLine);
  Ep3->WritePort(HighPort, (a >> 8) & 0xFF);
  Ep3->WritePort(LowPort, a & 0xFF);
  SetLine(BusClockLine);
  ClearLine(BusClockLine);
}

void TP17c4x::Pic17PulseLine(int n, int count) {
  for (int i = 0; i < count; ++i) {
    SetLine(n);
    ClearLine(n);
  }
}

void TP17c4x::Pic17ReadWord() {
  // Each call queues two read samples, low then high, between one clock before and two after, so
  // 32 calls give one 64-byte reply.
  Pic17PulseLine(BusClockLine, 1);
  UsbPut1(ReadLow);
  UsbPut1(ReadHigh);
  Pic17PulseLine(BusClockLine, 2);
}

void TP17c4x::EnterProgramMode() {
  OpAbort = 0;
  // VCC goes off for 10 ms while the lines and port 0xE1 are set up, then VCC comes on, then after
  // 1 ms the enable line and VPP.
  Ep3->SelectVccPin(0);
  UsbPut1(Cmd::Pause10ms);
  SetLine(WriteLine);
  ClearLine(PulseLine);
  ClearLine(BusClockLine);
  Ep3->WritePort(HighPort, 0xE1);
  Ep3->SelectVccPin(Row().VccPin);
  UsbPut1(Cmd::Pause1ms);
  SetLine(EnableLine);
  Ep3->SelectVppPin(Row().VppPin);
  UsbPut1(Cmd::Pause1ms);
}

void TP17c4x::EndOperation() {
  // The order is the reverse of entry: the enable line, then VPP, then VCC.
  ClearLine(EnableLine);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

template <typename Visit>
bool TP17c4x::ReadLoop(Visit visit) {
  EnterProgramMode();
  Pic17LoadAddress(0);
  ClearLine(WriteLine);
  // The loop runs while a <= CodeLast, so it reads whole 64-byte blocks. With CodeLast 0x1000 it
  // reads up to 0x103F, which is why callers check (CodeLast | 63) + 1 = 0x1040 bytes.
  for (int a = 0; a <= CodeLast(); a += 64) {
    ShowProgress(a);
    for (int k = 0; k < 32; ++k) Pic17ReadWord();
    unsigned char block[64];
    // A short reply ends the loop through FailShortRead; a visit that returns false has already
    // ended the operation itself.
    if (!UsbTryRead64(block)) return FailShortRead();
    if (!visit(a, block)) return false;
  }
  return true;
}

void TP17c4x::ReadToFileClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  if (!CheckBufferRange(0, (CodeLast() | 63) + 1)) return;
  SetMessage("Reading...");
  const bool read = ReadLoop([](int a, const unsigned char* block) {
    // Each block lands at its own address in the buffer, in the order the chip replies: low byte
    // first.
    std::copy(block, block + 64, DataBuffer + a);
    return true;
  });
  if (!read) return;
  ShowProgress(CodeLast());
  EndOperation();
  ShowStoredInBuffer(CodeLast());
  show();
  raise();
  // Blank, Verify and Program end on "OK": Read says it is done the same way.
  op.Done("OK");
}

bool TP17c4x::CompareCode(const unsigned char* expected) {
  return ReadLoop([this, expected](int a, const unsigned char* block) {
    for (int i = 0; i < 64; ++i) {
      // Blank compares against 0xFF. On the first difference, address a+i is shown, OpAbort is
      // set, and the chip is released here.
      if (block[i] == (expected ? expected[a + i] : 0xFF)) continue;
      SetMessage("Error!");
      ShowProgress(a + i);
      OpAbort = 1;
      EndOperation();
      return false;
    }
    return true;
  });
}

void TP17c4x::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Blank...");
  // There is no buffer range check here, because Blank reads nothing from the buffer.
  if (!CompareCode(nullptr)) return;
  SetMessage("OK");
  EndOperation();
}

void TP17c4x::VerifyClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  if (!CheckBufferRange(0, (CodeLast() | 63) + 1)) return;
  SetMessage("Verify...");
  if (!CompareCode(DataBuffer)) return;
  SetMessage("OK");
  ShowProgress(CodeLast());
  EndOperation();
}

void TP17c4x::WriteClick() {
  Operation op(*this);
  if (!op) return;
  if (!CheckBufferRange(0, CodeLast() + 1)) return;
  SetMessage("Programming...");
  EnterProgramMode();
  Pic17LoadAddress(0);
  Pic17PulseLine(BusClockLine, 2);
  // i steps in bytes, two per word, while i < CodeLast. For CodeLast 0x1FFF the last word is bytes
  // 0x1FFE and 0x1FFF, inside the CodeLast + 1 range checked above.
  for (int i = 0; i < CodeLast(); i += 2) {
    SetLine(WriteLine);
    // The buffer holds each word low byte first, so byte i + 1 goes to the high port.
    Ep3->WritePort(HighPort, DataBuffer[i + 1]);
    Ep3->WritePort(LowPort, DataBuffer[i]);
    // The 1 ms program pulse comes first, then the ClocksPerWord bus clocks that end the word.
    SetLine(PulseLine);
    UsbPut1(Cmd::Pause1ms);
    ClearLine(PulseLine);
    ClearLine(WriteLine);
    Pic17PulseLine(BusClockLine, ClocksPerWord);
    // Every 256 bytes (128 words), the queued steps are flushed and progress is shown.
    if (i % 256 == 0) {
      UsbFlush();
      ShowProgress(i);
    }
  }
  ShowProgress(CodeLast());
  EndOperation();
  op.Done("OK");
}

// --- configuration -----------------------------------------------------------------------

void TP17c4x::RdConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  Pic17LoadAddress(ConfigBase);
  ClearLine(WriteLine);
  // Sixteen words give 32 reply bytes, the first half of ConfigBytes.
  for (int k = 0; k < 16; ++k) Pic17ReadWord();
  if (!UsbTryRead64(ConfigBytes.data())) {
    FailShortRead();
    return;
  }
  EndOperation();
  // This shows bits 0-6 of byte 0 with bit 7 of byte 16: bytes 0xF5 and 0x7F show "Config:75".
  SetMessage(QString::asprintf("Config:%02x", (ConfigBytes[0] & 0x7F) | (ConfigBytes[16] & 0x80)));
}

void TP17c4x::WtConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Config...");
  // program[k] marks location ConfigBase + k for a program pulse; the -1 of the "-" box is
  // skipped.
  std::array<bool, 16> program{};
  const auto boxes = Boxes();
  for (int b = 0; b < 8; ++b)
    if (boxes[static_cast<std::size_t>(b)]->isChecked() && BoxLocation(b) >= 0)
      program[static_cast<std::size_t>(BoxLocation(b) - ConfigBase)] = true;
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  Pic17LoadAddress(ConfigBase);
  Pic17PulseLine(BusClockLine, 2);
  // The same data, 0xFF high and 0x00 low, stands on the ports for all sixteen locations. Only a
  // marked location gets the pulse, so only ticked boxes program their locations.
  Ep3->WritePort(HighPort, 0xFF);
  Ep3->WritePort(LowPort, 0x00);
  for (int k = 0; k < 16; ++k) {
    SetLine(WriteLine);
    if (program[static_cast<std::size_t>(k)]) {
      SetLine(PulseLine);
      UsbPut1(Cmd::Pause1ms);
      ClearLine(PulseLine);
    }
    // Every location, pulsed or not, gets 1 ms and ClocksPerWord clocks, so each pass moves on by
    // one location in step with k.
    UsbPut1(Cmd::Pause1ms);
    ClearLine(WriteLine);
    Pic17PulseLine(BusClockLine, ClocksPerWord);
  }
  EndOperation();
  op.Done("OK");
}

// --- option file --------------------------------------------------------------------------

void TP17c4x::OptionsFromFile(const std::string& bytes) {
  // Up to eight values are read under the name "P17c4x".
  const auto values = optfile::DecodeNamed(bytes, "P17c4x", 8);
  if (!values) return;
  // A file cut short sets the boxes it holds; the others keep their state.
  const auto boxes = Boxes();
  for (std::size_t i = 0; i < values->size() && i < 8; ++i) boxes[i]->setChecked((*values)[i] != 0);
}

std::string TP17c4x::OptionsToFile() const {
  std::vector<unsigned char> states;
  // One byte per box is written, in box order: 1 for ticked, 0 for not.
  for (QCheckBox* box : Boxes()) states.push_back(box->isChecked() ? 1 : 0);
  return optfile::EncodeNamed("P17c4x", states);
}
