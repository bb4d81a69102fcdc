/*
 * Drives the 128K part's programming window on top of TSm59Frame. AdaptRow rebuilds the address
 * pins for the selected row, and StartLevels sets VPP to the write level. Writes take EA/VPP low
 * around the strobe. Each handler opens an Operation and checks contact (Protect does not), then
 * Open sets VCC and powers up with RST held low. The ISP register is cleared or written through
 * IspStrobe, and its read byte is handed to SelectIspCode unchecked.
 */
#include "families/mcs51/sm59/Sm59128.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TSm59128x* Sm59128x = nullptr;

BURNIX_FAMILY_WINDOW("SM59128", TSm59128x)

namespace {

namespace sm59128 {
const char* const IspShownText = "ISP=%02x,";  // the register as read
}  // namespace sm59128

// The three placeholders are the address, the file byte and the chip byte; this text is not added
// to FormatTexts.
const char* const VerifyErrorText = "%04x:Error! (file=%02x,chip=%02x)";

}  // namespace

TSm59128x::TSm59128x(QWidget* parent) : TSm59Frame(parent) {
  Sm59128x = this;
  setWindowTitle("SM59128");
  NotConnectedText = "Error!";
  Texts.blankError = "不空!";
  Texts.verifyError = VerifyErrorText;
  Texts.runDone = "正常结束";
  ReadText = "Reading...";
  ProgramText = "Programming...";
  Secrity->setText("Protect");
  CheckBox5->setText("Protect");
  Button2->setText("Clr ISP");
  Button3->setText("Pro ISP");
  CheckBox6->setText("Clr ISP");
  CheckBox7->setText("Pro ISP");
  SetIspChoices("ISP space");
  InitDeviceTable();
}

TSm59128x::~TSm59128x() {
  if (Sm59128x == this) Sm59128x = nullptr;
}

void TSm59128x::InitDeviceTable() { FillSharedRows(8); }

bool TSm59128x::AdaptRow() {
  // The list is rebuilt on every call, so switching rows never stacks a second A16 pin; the call
  // always returns true.
  AddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
  if (SelectedDeviceIndex == Row128K) AddressPins.push_back(A16Pin);
  return true;
}

void TSm59128x::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(ReadMv);
  // VCC starts at the read level and VPP at the write level.
  Ep3->SetVpp(WriteMv);
}

void TSm59128x::EnterProgramMode() {
  Ep3->SetPinControl(40, 1);
  Ep3->SetPinControl(18, 1);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SetBusMode(7);
  SetPins({EaVppPin, PsenPin, StrobePin}, 1);
  SetPins({10, 11, 12, 13}, 0);
  SetModePins(3);
  // RST is held low while VCC comes on, then released after 10 ms, followed by another 10 ms
  // before the flush.
  Ep3->PinLow(RstPin);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->Pause10ms();
  Ep3->PinHigh(RstPin);
  Ep3->Pause10ms();
  UsbFlush();
}

void TSm59128x::Open(const char* text, int mv) {
  // A null text skips the message; Read ISP uses this.
  if (text) SetMessage(QString::fromUtf8(text));
  Ep3->SetVcc(mv);
  EnterProgramMode();
}

void TSm59128x::ReadSetup() {
  Ep3->PinLow(EaVppPin);
  Ep3->PinLow(PsenPin);
  Ep3->SelectVppPin(0);
  SetModePins(0);
}

void TSm59128x::ProgramSetup() {
  Ep3->PinHigh(PsenPin);
  Ep3->SetBusMode(15);
  SetAddress(0);
  SetModePins(0);
}

void TSm59128x::ProgramByte(std::uint8_t data) {
  UsbPut2(Mcs51Bits::DataOut, data);
  // EA/VPP goes low only for the strobe and a 50 µs pause, then returns high.
  Ep3->PinLow(EaVppPin);
  Ep3->PinLow(StrobePin);
  Ep3->PinHigh(StrobePin);
  Ep3->Pause50us();
  Ep3->PinHigh(EaVppPin);
}

void TSm59128x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open("Erasing...", WriteMv);
  Ep3->SetBusMode(15);
  SetAddress(0);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  SetPins({StrobePin, PsenPin, EaVppPin, 10, 11}, 1);
  SetPins({12, 13, 14, 15}, 0);
  // EA/VPP is set high with the other pins and then taken low for this pulse; the strobe is held
  // low for 200 µs.
  Ep3->PinLow(EaVppPin);
  Ep3->PinLow(StrobePin);
  Ep3->Pause100us();
  Ep3->Pause100us();
  Ep3->PinHigh(StrobePin);
  // Five 100 ms pauses give about half a second, each flushed before its count is shown.
  for (int i = 1; i <= 5; ++i) {
    Ep3->Pause100ms();
    UsbFlush();
    SetMessage(QString("Erase: %1").arg(i));
  }
  Ep3->PinHigh(EaVppPin);
  Ep3->Pause1ms();
  Ep3->SelectVccPin(0);
  SetMessage("OK");
}

void TSm59128x::SecrityClick() {
  // Protect checks no contacts: it runs on what the previous step found.
  Operation op(*this);
  if (!op) return;
  Open("加密...", WriteMv);
  Ep3->SetBusMode(15);
  SetAddress(0);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  SetPins({StrobePin, PsenPin, EaVppPin, 10}, 1);
  SetPins({11, 12, 13, 14, 15}, 0);
  Ep3->PinLow(EaVppPin);
  Ep3->PinLow(StrobePin);
  Ep3->PinHigh(StrobePin);
  // The protect pulse lasts 10 ms after the strobe, and then EA/VPP returns high.
  Ep3->Pause10ms();
  Ep3->PinHigh(EaVppPin);
  Ep3->SetBusMode(15);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  Ep3->SelectVccPin(0);
  SetMessage("加密结束");
}

void TSm59128x::IspStrobe() {
  // A flush follows each step, so every pin change and 10 ms pause is sent in order before the
  // next one is queued.
  UsbFlush();
  Ep3->PinLow(EaVppPin);
  UsbFlush();
  Ep3->PinLow(StrobePin);
  UsbFlush();
  Ep3->Pause10ms();
  Ep3->PinHigh(StrobePin);
  UsbFlush();
  Ep3->Pause10ms();
  Ep3->PinHigh(EaVppPin);
  UsbFlush();
}

void TSm59128x::Button2Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open("Clear ISP...", WriteMv);
  // Both ISP writes use bus mode 7, unlike the erase and protect, which use 15.
  Ep3->SetBusMode(7);
  SetAddress(IspRegister);
  SetPins({StrobePin, PsenPin, EaVppPin, 10, 11}, 1);
  SetPins({12, 13, 14}, 0);
  Ep3->PinHigh(15);
  IspStrobe();
  Ep3->SelectVccPin(0);
  SetMessage("OK");
}

void TSm59128x::Button3Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open("Config ISP...", WriteMv);
  Ep3->SetBusMode(7);
  // The address is IspRegister plus twice the code, so code 4 writes at IspRegister + 8.
  SetAddress(IspRegister + 2 * IspCode());
  SetPins({StrobePin, PsenPin, EaVppPin, 10, 11, 12, 13}, 1);
  Ep3->PinLow(14);
  Ep3->PinHigh(15);
  IspStrobe();
  Ep3->SelectVccPin(0);
  SetMessage("OK");
}

void TSm59128x::Button4Click() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  Open(nullptr, ReadMv);
  // The read is set up at address 0x1FFFF with pin 10 high and pins 11 to 15, PSEN and EA low.
  SetAddress(0x1FFFF);
  Ep3->PinHigh(10);
  SetPins({11, 12, 13, 14, 15}, 0);
  SetPins({PsenPin, EaVppPin}, 0);
  UsbFlush();
  if (!ReadChip256(UsbReply)) return;
  Ep3->PinHigh(EaVppPin);
  Ep3->SelectVccPin(0);
  const int code = UsbReply[0];
  // The register byte is shown in hex and passed on as it is, with no blank test.
  SetMessage(QString::asprintf(sm59128::IspShownText, code));
  SelectIspCode(code);
}

RunTable TSm59128x::RunItems() {
  RunTable table = TMcs51Frame::RunItems();
  // Clr ISP first; Pro ISP between Verify and Protect.
  table.steps.insert(table.steps.begin(), {CheckBox6, [this] { Button2Click(); }, false});
  table.steps.insert(table.steps.end() - 1, {CheckBox7, [this] { Button3Click(); }});
  // Erase runs only on what Clr ISP left.
  table.steps[1].when = [] { return OpAbort == 0; };
  return table;
}

std::vector<FormatText> TSm59128x::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  texts.push_back({"IspShownText", sm59128::IspShownText, "i"});
  return texts;
}
