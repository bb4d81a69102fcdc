// The contact check: a reference supply on the chip's ground pin, then the
// levels of all 48 socket pins in one reply; a chip pin that touches its
// contact reads 1. Also the auto-run wait that opens every auto-run pass.
#include <QLineEdit>
#include <cstring>
#include <string>

#include "link/AutoRunLink.h"
#include "protocol/CommandBytes.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/ShowBadPin.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"

namespace {

AutoRunPanel* g_panel = nullptr;

constexpr std::uint64_t kSocketPins = (std::uint64_t{1} << 48) - 1;

// Queues the six level reads (pins 1-8, ..., 41-48) and reads them into UsbReply[0..5].
void ReadLevels() {
  UsbFlush();
  TEp3::Pause10ms();
  std::memset(UsbReply, 0, 9);
  for (int n = 22; n <= 27; ++n) UsbPut2(Cmd::PinLevelByte, static_cast<unsigned char>(n));
  UsbRead64(UsbReply);
}

void ClearSupplyPins() {
  Ep3->SelectGndPin(0);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  TEp3::Pause10ms();
}

std::uint64_t Levels() {
  std::uint64_t v = 0;
  for (int i = 5; i >= 0; --i) v = (v << 8) | UsbReply[i];
  return v;
}

// The bit of the ground pin; pins outside 1..63 (none, adapter codes) stand
// for the highest bit.
std::uint64_t GroundBit(int gnd) {
  if (gnd >= 1 && gnd <= 63) return std::uint64_t{1} << (gnd - 1);
  return std::uint64_t{1} << 63;
}

// What the message line says of pins that did not answer: the bad-pin
// window's own words, then the pins.
std::string NoContactText(const int* pins) {
  std::string text = "No connected pins(red):";
  for (const int* p = pins; *p != 0; ++p) text += " " + std::to_string(*p);
  return text;
}

}  // namespace

void SetAutoRunPanel(AutoRunPanel* panel) { g_panel = panel; }
AutoRunPanel* GetAutoRunPanel() { return g_panel; }
bool AutoRunTicked() { return g_panel && g_panel->AutoRunTicked(); }
bool DetectPinStatusTicked() { return !g_panel || g_panel->DetectPinStatusTicked(); }

void MeasureContacts(int gnd) {
  ClearSupplyPins();
  Ep3->BeginContactMeasure();
  switch (gnd) {
    case 100:
      Ep3->SelectVppPin(11);
      Ep3->SelectVccPin(30);
      break;
    case 101: Ep3->SelectVccPin(13); break;
    case 1:
    case 10:
    case 14:
    case 15:
    case 20:
    case 31: Ep3->SelectVppPin(gnd); break;
    default: Ep3->SelectVccPin(gnd); break;
  }
  ReadLevels();
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->EndContactMeasure();
}

void MeasureContacts5100(int gnd) {
  ClearSupplyPins();
  Ep3->SetReg1B(1);
  UsbFlush();
  Ep3->EnableSupplies(0);
  switch (gnd) {
    case 100:
      Ep3->SelectVccPin(11);
      Ep3->SelectVccPin(30 | 0x80);
      break;
    case 101: Ep3->SelectVccPin(13); break;
    default: Ep3->SelectVccPin(gnd); break;
  }
  ReadLevels();
  Ep3->SelectVccPin(0);
  Ep3->SetReg1B(0);
  UsbFlush();
  Ep3->EnableSupplies(1);
}

int TEp3::CheckPinContact(int gndPin, int /*arg2*/, int /*arg3*/, std::uint64_t mask) {
  if (ProgrammerModel == 617) return 1;
  if (!AutoRunTicked() && !DetectPinStatusTicked()) return 1;
  if (mask == 0) return 1;
  // The socket has 48 pins: a mask bit beyond them could never answer and
  // would fail every check with nothing to show.
  mask &= kSocketPins;

  for (;;) {
    // A reply that did not come (the programmer left or missed it) has been
    // reported by the read; its zeros are no levels, so nothing is judged.
    const int abortBefore = OpAbort;
    OpAbort = 0;
    if (ProgrammerModel == 5100)
      MeasureContacts5100(gndPin);
    else
      MeasureContacts(gndPin);
    if (OpAbort != 0) return 0;
    OpAbort = abortBefore;
    SelectGndPin(gndPin);
    TEp3::Pause10ms();
    UsbFlush();

    QString status;
    for (int i = 5; i >= 0; --i) status += QString::asprintf("%02x ", UsbReply[i]);
    Edit4->setText(status);

    const std::uint64_t levels = Levels();
    BadPinCount = 0;
    for (int pin = 1; pin <= 48; ++pin) {
      const std::uint64_t bit = std::uint64_t{1} << (pin - 1);
      if ((mask & bit) && !(levels & bit)) BadPinList[BadPinCount++] = pin;
    }
    BadPinList[BadPinCount] = 0;
    NoChipFlag = (mask & levels & ~GroundBit(gndPin)) == 0 ? 1 : 0;

    if ((mask & levels) == mask) {
      OpAbort = 0;
      return 1;
    }
    if (AutoRunTicked()) {
      NoteLinkRefusal(NoChipFlag ? "No chip placed!" : NoContactText(BadPinList));
      OpAbort = 1;
      return 0;
    }
    if (NoChipFlag) {
      platform::ShowBox("No chip placed!\n");
      NoteLinkRefusal("No chip placed!");
      OpAbort = 1;
      return 0;
    }
    TShowBadPin& window = BadPinWindow();
    window.DrawSocket(BadPinList);
    const int answer = window.ShowModal();
    if (answer == TShowBadPin::ResultAgain) continue;
    if (answer == TShowBadPin::ResultIgnore) return 2;
    NoteLinkRefusal(NoContactText(BadPinList));
    OpAbort = 1;
    return 0;
  }
}

int TEp3::WaitAutoRun(int gndPin, int arg2, int arg3, std::uint64_t mask) {
  if (!AutoRunTicked()) return 0;
  return g_panel->WaitForNextChip(gndPin, arg2, arg3, mask);
}
