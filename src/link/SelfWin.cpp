// The programmer self-test. It runs on the pin-test design: the pin drivers
// are off and a pin read reports the electrical level of the pin, so switching
// ground, VCC, VPP and the high-voltage line onto pins and reading them back
// checks every switch. Each check runs only while no earlier one has failed.
#include "link/SelfWin.h"
#include "protocol/CommandBytes.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

TSelfWin* SelfWin = nullptr;

// Pin lists for the 40-pin socket (3400, 3500) and the 48-pin socket (3900), each ended by 0.
const int SelfTestVppPins40[] = {1, 5, 7, 9, 10, 11, 12, 14, 15, 20, 26, 28, 29, 30, 31, 34, 35, 0};
const int SelfTestVccPins40[] = {8, 13, 16, 17, 24, 25, 26, 27, 28, 30, 32, 34, 36, 40, 0};
const int SelfTestGndPins40[] = {10, 14, 16, 20, 24, 25, 31, 0};
const int SelfTestVppPins48[] = {1,  2,  3,  5,  7,  8,  9,  10, 11, 12, 14, 15, 20, 22, 26, 27,
                                 28, 29, 30, 31, 33, 34, 35, 37, 39, 40, 42, 44, 45, 46, 47, 0};
const int SelfTestVccPins48[] = {8, 11, 13, 17, 21, 24, 25, 26, 27, 28, 30, 32, 34, 36, 38, 40, 42, 44, 0};
const int SelfTestGndPins48[] = {1, 10, 11, 12, 13, 14, 15, 16, 20, 22, 23, 25, 29, 30, 31, 0};

namespace {

int ReadPin(int pin) { return Ep3->ReadPin(pin); }

}  // namespace

bool HasSelfTest(int model) { return model == 3400 || model == 3500 || model == 3900; }

// Example: r 42, code 7 and detail 14 give 42 * 65537 + 1792 + 14 = 2754360.
int SelfTestErrorNumber(int r, int code, int detail) { return r * 65537 + code * 256 + detail; }

TSelfWin::TSelfWin(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("SelfWin");
  setWindowTitle("SelfWin");
  auto* layout = new QVBoxLayout(this);
  ProgressBar1 = new QProgressBar(this);
  // The eight checks step the bar up to 8, and the end of the run sets it to 10.
  ProgressBar1->setRange(0, 10);
  ProgressBar1->setValue(0);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  layout->addWidget(ProgressBar1);
  layout->addWidget(Memo1);
  resize(320, 200);
}

// Each failure overwrites the code and detail and adds one to OpAbort, so the last failure in a
// loop that keeps going is the one kept.
void TSelfWin::Fail(int code, int detail) {
  ErrorCode = code;
  ErrorDetail = detail;
  ++OpAbort;
}

void TSelfWin::RunSelfTest(int exitOnFailure) {
  const int model = Ep3 ? Ep3->ProgrammerModel : 0;
  // Only the 3400, 3500 and 3900 run the test; every other model returns with nothing sent.
  if (!HasSelfTest(model)) return;
  LoadBitstream("testpin.bit");

  const bool wide = model == 3900;
  const int pins = wide ? 48 : 40;

  // OpAbort and the error fields are cleared first, so a failure left over from an earlier
  // operation does not block the checks.
  SetRegister(Reg::Reg1B, 0xFF);
  OpAbort = 0;
  ErrorCode = 0;
  ErrorDetail = 0;
  Ep3->SelectGndPin(0);
  Ep3->SetVpp(0);

  Memo1->clear();
  show();
  Memo1->appendPlainText("Self diagnosing...");

  // The checks run in this order, each only while ErrorCode is still 0. CheckSocketEmpty returns
  // the OpAbort it has already set.
  const std::function<void()> checks[] = {
      [&] { OpAbort = CheckSocketEmpty(pins); },
      [&] { CheckBoardId(); },
      [&] { CheckStatusReply(); },
      [&] { CheckHighVoltagePin(); },
      [&] { CheckGndPins(wide ? SelfTestGndPins48 : SelfTestGndPins40); },
      [&] { CheckPinLevels(pins); },
      [&] { CheckVccPins(wide ? SelfTestVccPins48 : SelfTestVccPins40); },
      [&] { CheckVppPins(wide ? SelfTestVppPins48 : SelfTestVppPins40, pins); },
  };
  int position = 0;
  for (const auto& check : checks) {
    if (ErrorCode == 0) check();
    ProgressBar1->setValue(++position);
  }
  ProgressBar1->setValue(10);

  // Supplies are switched back on whether or not a check failed.
  Ep3->EnableSupplies(1);

  if (ErrorCode != 0 && exitOnFailure) {
    // With exitOnFailure the program ends showing the error number, mixed with a random 0..99 from
    // a generator seeded by platform::Now(). Without it, a failure only leaves ErrorCode and
    // ErrorDetail set and no OK line.
    std::srand(static_cast<unsigned>(platform::Now()));
    const int r = std::rand() % 100;
    char text[64];
    std::snprintf(text, sizeof text, "Error!\nNunber： %d", SelfTestErrorNumber(r, ErrorCode, ErrorDetail));
    platform::FatalExit(text, 1);
  }
  if (ErrorCode == 0) Memo1->appendPlainText("OK");
}

int TSelfWin::CheckSocketEmpty(int pins) {
  SetRegister(Reg::Reg1B, 0xFF);
  Ep3->EnableSupplies(0);
  UsbFlush();
  Ep3->SelectGndPin(0);
  // VPP at 5000 mV goes onto pins 20 and 31, and VCC onto 16, which SelectVccPin also drives high.
  // These three are skipped, and any other pin that reads non-zero fails with code 8.
  Ep3->SetVpp(5000);
  Ep3->SelectVppPin(20);
  Ep3->SelectVppPin(31);
  Ep3->SelectVccPin(16);
  // Every pin with something on it counts; the last one is the detail.
  for (int pin = 1; pin <= pins; ++pin) {
    if (pin == 16 || pin == 20 || pin == 31) continue;
    if (ReadPin(pin) != 0) Fail(8, pin);
  }
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  return OpAbort;
}

void TSelfWin::CheckBoardId() {
  SetControl(Ctl::BoardId, 0);
  UsbFlush();
  UsbRead64(UsbReply);
  const bool wide = Ep3->ProgrammerModel == 3900;
  // The first reply byte must be 'l', and on the 3900 the second must be 'h'. This sets only
  // ErrorCode, not OpAbort.
  if (UsbReply[0] != 'l' || (wide && UsbReply[1] != 'h')) ErrorCode = 11;
}

void TSelfWin::CheckStatusReply() {
  // With the supply monitor off, byte 1 of the status reply must be 0 (code 1). The monitor is
  // then turned back on and the status is read again.
  SetControl(Ctl::SupplyMonitor, 0);
  TEp3::Pause1ms();
  SetControl(Ctl::Status, 0);
  UsbRead64(UsbReply);
  if (UsbReply[1] != 0) Fail(1, 1);
  SetControl(Ctl::SupplyMonitor, 1);
  TEp3::Pause10ms();
  SetControl(Ctl::Status, 0);
  UsbFlush();
  UsbRead64(UsbReply);
}

void TSelfWin::CheckHighVoltagePin() {
  // On these models SelectHvPin raises VPP to 12000 mV, replacing the 10000 set here. Pin 40 must
  // then read non-zero (code 10).
  Ep3->SetVpp(10000);
  Ep3->EnableSupplies(0);
  Ep3->SelectHvPin(40);
  if (ReadPin(40) == 0) Fail(10, 0);
  Ep3->SelectHvPin(0);
}

void TSelfWin::CheckGndPins(const int* gndPins) {
  SetRegister(Reg::Reg1B, 0xFF);
  Ep3->EnableSupplies(1);
  UsbFlush();
  Ep3->SelectGndPin(0);
  // With no ground selected, every listed pin must read high (code 6). Then each must read 0 with
  // ground on it and high again once released (code 7). The first failure ends the check.
  for (const int* p = gndPins; *p; ++p) {
    if (ReadPin(*p) == 0) return Fail(6, *p);
  }
  for (const int* p = gndPins; *p; ++p) {
    Ep3->SelectGndPin(*p);
    if (ReadPin(*p) != 0) return Fail(7, *p);
    Ep3->SelectGndPin(0);
    if (ReadPin(*p) == 0) return Fail(7, *p);
  }
}

void TSelfWin::CheckPinLevels(int pins) {
  // With all switches open, every pin must read non-zero with supplies on and 0 with them off.
  // Both fail with code 5 at the first bad pin.
  Ep3->SetVcc(0);
  Ep3->SelectGndPin(0);
  Ep3->SelectVccPin(0);
  Ep3->SelectVppPin(0);
  SetRegister(Reg::Reg1B, 0xFF);
  Ep3->EnableSupplies(1);
  for (int pin = 1; pin <= pins; ++pin) {
    if (ReadPin(pin) == 0) return Fail(5, pin);
  }
  Ep3->EnableSupplies(0);
  for (int pin = 1; pin <= pins; ++pin) {
    if (ReadPin(pin) != 0) return Fail(5, pin);
  }
}

void TSelfWin::CheckVccPins(const int* vccPins) {
  // VCC 3300 mV goes out as 33. Each listed pin, with VCC switched onto it, must read non-zero
  // (code 2).
  Ep3->SetVcc(3300);
  SetRegister(Reg::Reg1B, 0xFF);
  Ep3->EnableSupplies(0);
  UsbFlush();
  for (const int* p = vccPins; *p; ++p) {
    Ep3->SelectVccPin(*p);
    Ep3->EnableSupplies(0);
    TEp3::Pause1ms();
    UsbFlush();
    if (ReadPin(*p) == 0) return Fail(2, *p);
    Ep3->SelectVccPin(0);
  }
}

void TSelfWin::CheckVppPins(const int* vppPins, int pins) {
  SetRegister(Reg::Reg1B, 0xFF);
  Ep3->EnableSupplies(0);
  UsbFlush();
  for (const int* p = vppPins; *p; ++p) {
    // Each listed pin, with VPP switched onto it, must read non-zero (code 3).
    Ep3->SelectVppPin(*p);
    Ep3->EnableSupplies(0);
    TEp3::Pause1ms();
    UsbFlush();
    if (ReadPin(*p) == 0) return Fail(3, *p);
    Ep3->SelectVppPin(0);
  }
  // With every switch open and the supplies off no pin may stay high. One
  // reply carries all the levels; it lands from byte 1 on, so that byte p of
  // UsbReply is the level of pin p.
  Ep3->SelectVppPin(0);
  SetRegister(Reg::Reg1B, 0xFF);
  SetControl(Ctl::Supplies, 0);
  // All the level queries are queued before one read, and any pin whose level comes back non-zero
  // fails with code 4.
  for (int pin = 1; pin <= pins; ++pin) UsbPut2(Cmd::PinLevel, static_cast<unsigned char>(pin));
  UsbRead64(UsbReply + 1);
  for (int pin = 1; pin <= pins; ++pin) {
    if (UsbReply[pin] != 0) return Fail(4, pin);
  }
}

// Only forgets the pointer.
void ResetSelfWinGlobals() { SelfWin = nullptr; }
