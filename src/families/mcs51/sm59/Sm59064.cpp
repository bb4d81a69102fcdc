/*
 * Drives the 64K part's programming window on top of TSm59Frame. Each handler opens an Operation
 * and checks contact (Security does not). Open then sets VCC and powers up, and the step sets pins
 * and mode, checks current and pulses the strobe. The ISP register steps use IspRegister and
 * IspCode. Read ISP turns the register's code back into a choice through SelectIspCode.
 */
#include "families/mcs51/sm59/Sm59064.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TSm59064x* Sm59064x = nullptr;

BURNIX_FAMILY_WINDOW("SM59064", TSm59064x)

namespace {

const char* const IspShownText = "ISP=%d,(%d bytes)";  // code, bytes
const char* const IspBlankText = "Blank of configration.";
// Codes of 16 and more are an unwritten register.
constexpr int FirstBlankCode = 16;

}  // namespace

TSm59064x::TSm59064x(QWidget* parent) : TSm59Frame(parent) {
  Sm59064x = this;
  setWindowTitle("SM59064");
  NotConnectedText = "No find VELA programmer!";
  Texts.blankError = "Blank error!";
  Texts.verifyError = "Error!!!";
  Write->setText("Program");
  GroupBox1->setTitle("Run Item");
  CheckBox3->setText("Program");
  Button2->setText("Erase ISP");
  Button3->setText("Set ISP");
  CheckBox6->setText("Erase ISP");
  CheckBox7->setText("Set ISP");
  SetIspChoices("Choice ISP");
  InitDeviceTable();
}

TSm59064x::~TSm59064x() {
  if (Sm59064x == this) Sm59064x = nullptr;
}

void TSm59064x::InitDeviceTable() { FillSharedRows(7); }

void TSm59064x::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  // VPP is set to 0 and VCC to the write level; Open later changes VCC for each step.
  Ep3->SetVcc(WriteMv);
  Ep3->SetVpp(0);
}

void TSm59064x::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetPinControl(40, 1);
  Ep3->SelectVccPin(0);
  Ep3->SelectClockPin(0);
  Ep3->SetPinControl(18, 1);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetBusMode(7);
  SetPins({EaVppPin, ProgPin, PsenPin, StrobePin}, 1);
  SetPins({10, 11, 12, 13}, 0);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->PinLow(RstPin);
  // RST is pulsed low and then high after VCC comes on, followed by a 10 ms settle before the
  // flush.
  Ep3->PinHigh(RstPin);
  Ep3->Pause10ms();
  UsbFlush();
}

void TSm59064x::Open(const char* text, int mv) {
  SetMessage(QString::fromUtf8(text));
  // The VCC level is set before the power-up, so reads start at ReadMv and writes at WriteMv.
  Ep3->SetVcc(mv);
  EnterProgramMode();
}

void TSm59064x::ReadSetup(int mode) {
  Ep3->PinLow(ProgPin);
  Ep3->PinLow(PsenPin);
  Ep3->SelectVppPin(0);
  Ep3->PinLow(EaVppPin);
  SetModePins(mode);
}

void TSm59064x::Strobe() {
  Ep3->PinLow(StrobePin);
  Ep3->PinHigh(StrobePin);
}

void TSm59064x::ReleaseControlPins() {
  Ep3->PinHigh(EaVppPin);
  Ep3->PinHigh(ProgPin);
}

void TSm59064x::EndWrite() {
  ReleaseControlPins();
  Ep3->SelectVccPin(0);
}

void TSm59064x::ProgramSetup() {
  Ep3->PinLow(EaVppPin);
  Ep3->PinHigh(PsenPin);
  Ep3->SetBusMode(15);
  SetAddress(0);
  SetModePins(0);
}

void TSm59064x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinLow(ProgPin);
  Strobe();
  // ALE/PROG stays low across the strobe and a 50 µs pause.
  Ep3->Pause50us();
  Ep3->PinHigh(ProgPin);
}

void TSm59064x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open("Erase...", WriteMv);
  Ep3->SetBusMode(15);
  // The erase is issued at address 0xFFFF with data 0xFF in mode 3.
  SetAddress(0xFFFF);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  SetPins({StrobePin, PsenPin}, 1);
  SetPins({ProgPin, EaVppPin}, 0);
  SetModePins(3);
  if (!Ep3->CheckCurrent()) return;
  Strobe();
  // After the single strobe, ten 100 ms pauses give about one second. Each is flushed before the
  // count is shown, so the message follows the wait.
  for (int i = 1; i <= 10; ++i) {
    Ep3->Pause100ms();
    UsbFlush();
    SetMessage(QString("Erase: %1").arg(i));
  }
  EndWrite();
  SetMessage("OK");
}

void TSm59064x::SecrityClick() {
  // The security step checks no contacts: it runs on what the previous step found.
  Operation op(*this);
  if (!op) return;
  Open("Security...", WriteMv);
  SetAddress(0);
  Ep3->SetBusMode(15);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  if (!Ep3->CheckCurrent()) return;
  SetModePins(1);
  Ep3->PinLow(EaVppPin);
  Ep3->PinHigh(PsenPin);
  Ep3->PinLow(ProgPin);
  Strobe();
  // Three 100 µs pauses hold ALE/PROG low for about 300 µs after the strobe.
  for (int i = 0; i < 3; ++i) Ep3->Pause100us();
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(EaVppPin);
  Ep3->SelectVccPin(0);
  SetMessage("OK");
}

void TSm59064x::IspWriteSetup(int address) {
  Ep3->SetBusMode(15);
  SetAddress(address);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  SetPins({StrobePin, PsenPin}, 1);
  SetPins({ProgPin, EaVppPin}, 0);
  SetModePins(0);
}

void TSm59064x::Button2Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open("Erase ISP...", WriteMv);
  IspWriteSetup(IspRegister);
  // Pin 13 is raised on top of IspWriteSetup's pins, which leave it as EnterProgramMode set it,
  // low.
  Ep3->PinHigh(13);
  if (!Ep3->CheckCurrent()) return;
  Strobe();
  Ep3->Pause10ms();
  EndWrite();
  SetMessage("OK");
}

void TSm59064x::Button3Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open("Config ISP...", WriteMv);
  IspWriteSetup(IspRegister);
  // The address is (code | 0x80) * 2; code 3 gives 0x83 * 2 = 0x106. This matches 100h + 2n while
  // n stays below 128.
  SetAddress((IspCode() | 0x80) * 2);
  SetPins({13, 11, 10}, 1);
  if (!Ep3->CheckCurrent()) return;
  Strobe();
  Ep3->Pause100us();
  Ep3->Pause100us();
  EndWrite();
  SetMessage("OK");
}

void TSm59064x::Button4Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open("Read ISP", ReadMv);
  // The read runs in mode 1 at ReadMv; of the 256 bytes read, only byte 0 is used.
  ReadSetup(1);
  if (!Ep3->CheckCurrent()) return;
  UsbFlush();
  if (!ReadChip256(UsbReply)) return;
  Ep3->PinHigh(EaVppPin);
  Ep3->PinHigh(ProgPin);
  Ep3->SelectVccPin(0);
  const int code = UsbReply[0];
  if (code >= FirstBlankCode) {
    SetMessage(IspBlankText);
    SelectIspCode(0);
    return;
  }
  SetMessage(QString::asprintf(IspShownText, code, code * IspPageBytes));
  SelectIspCode(code);
}

RunTable TSm59064x::RunItems() {
  RunTable table = TMcs51Frame::RunItems();
  // The ISP steps come first; the second runs whatever the first left.
  table.steps.insert(table.steps.begin(), {{CheckBox6, [this] { Button2Click(); }, false},
                                           {CheckBox7, [this] { Button3Click(); }}});
  table.beforeRun = [this] { return ContactCheck(); };
  return table;
}

std::vector<FormatText> TSm59064x::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  // "ii" matches IspShownText's two %d placeholders.
  texts.push_back({"IspShownText", IspShownText, "ii"});
  return texts;
}
