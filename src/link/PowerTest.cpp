// The USB power test. The models with the supply monitor (3400, 3500, 3900)
// step the VPP generator through a table of loads and read whether the supply
// holds; the others switch VPP onto one socket pin after another and watch the
// current check.
#include "link/PowerTest.h"
#include "protocol/CommandBytes.h"

#include <QLineEdit>
#include <QString>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

int PowerLevel = -1;
int PowerTestLastTick = 0;
bool PowerTestPressed = false;
// Ten load levels, then the 0 end marker. The ten-step limit and the marker stop the loop at the
// same point.
const int PowerTestVppLevels[11] = {8000, 9000, 9500, 10000, 12000, 13000, 14000, 15000, 16500, 21000, 0};
const int PowerTestPins[12] = {5, 7, 9, 10, 11, 12, 26, 28, 29, 30, 31, 0};

namespace {

constexpr int kGuardTicks = 3000;  // a second press within 3 s does nothing
constexpr int kMaxSteps = 10;
// A result of 5 or more steps counts as enough power.
constexpr int kGoodLevel = 5;

void ShowStep(TEp3& ep3, int step) {
  // repaint shows the step at once, because the test holds the GUI thread until it ends.
  ep3.Edit4->setText(QString::number(step));
  ep3.Edit4->repaint();
}

bool HasSupplyMonitor(int model) { return model == 3400 || model == 3500 || model == 3900; }

}  // namespace

void TEp3::RunPowerTest() {
  const int now = static_cast<int>(platform::ClockMs());
  // The clock may read 0 at the first press: "never" has a state of its own.
  if (PowerTestPressed && now - PowerTestLastTick < kGuardTicks) return;
  // A press is accepted and timed even with no programmer identified. Example: after a press
  // accepted at 1000 ms, a press at 3500 is ignored and one at 4000 runs.
  PowerTestPressed = true;
  PowerTestLastTick = now;
  if (ProgrammerModel == 0) return;
  if (HasSupplyMonitor(ProgrammerModel))
    PowerTestTable();
  else
    PowerTestConfirm();
}

void TEp3::PowerTestTable() {
  // The VPP level from before the test is restored at the end. First every pin switch is opened
  // and the supply monitor is turned on.
  const int rememberedVpp = LastVpp;
  SetControl(Ctl::LoadPulse, 0);
  SelectVppPin(0);
  SetReg1B(1);
  SetVpp(0);
  SelectGndPin(0);
  SelectVccPin(0);
  SelectHvPin(0);
  SetControl(Ctl::SupplyMonitor, 1);
  UsbFlush();

  int n = 0;
  while (PowerTestVppLevels[n] != 0) {
    ShowStep(*this, n);
    SetVpp(PowerTestVppLevels[n]);
    TEp3::Pause10ms();
    TEp3::Pause10ms();
    // Each step waits 20 ms at the new level, switches the load on for 10 ms, and asks for status
    // while loaded, then releases the load before reading the reply.
    SetControl(Ctl::LoadPulse, 1);
    TEp3::Pause10ms();
    SetControl(Ctl::Status, 0);
    SetControl(Ctl::LoadPulse, 0);
    UsbRead64(UsbReply);
    // A 0 in either of the first two reply bytes means the supply did not hold, and n is then the
    // number of steps passed: failing at 9500 mV leaves n at 2.
    if (UsbReply[0] == 0 || UsbReply[1] == 0) break;
    if (++n == kMaxSteps) break;
  }

  SetControl(Ctl::LoadPulse, 0);
  SetControl(Ctl::SupplyMonitor, 1);
  SetVpp(rememberedVpp);
  SetControl(Ctl::SupplyMonitor, 1);
  SetReg1B(0);

  if (n >= kGoodLevel)
    Edit4->setText(QString::number(n) + QString::fromUtf8("级，OK"));
  else
    Edit4->setText(QString::number(n) + QString::fromUtf8("级，PC机USB接口5V驱动电流不足!"));
  // Only this test updates PowerLevel; the confirm test leaves it as it was.
  PowerLevel = n;
}

void TEp3::PowerTestConfirm() {
  // Any answer but Yes returns without sending anything to the programmer.
  const int answer = platform::Dialogs().MessageDlg("Confirm no chip on soucket,\n\nand then press 'Yes'",
                                                    platform::DlgType::Confirmation,
                                                    platform::mbYes | platform::mbCancel);
  if (answer != platform::mrYes) return;

  LoadBitstream("vela3100.bit");
  EnableSupplies(0);
  SetReg1B(0);
  SetAllPins(0);
  SelectGndPin(0);
  SelectVccPin(0);
  SelectVppPin(0);
  SelectHvPin(0);
  TEp3::Pause10ms();
  // VPP is set to 16000 mV once, then switched onto each pin in turn.
  SetVpp(16000);
  TEp3::Pause10ms();

  int i = 0;
  for (;;) {
    ShowStep(*this, i);
    const int pin = PowerTestPins[i];
    SelectVppPin(pin);
    // The pin is driven low under VPP to load it. After 50 ms the current check runs, and a failed
    // check also opens the VPP and VCC switches.
    PinLow(pin);
    for (int k = 0; k < 5; ++k) TEp3::Pause10ms();
    UsbFlush();
    if (ReadCurrentStatus() == 0) break;
    if (++i == kMaxSteps) break;
  }

  if (i >= kGoodLevel)
    Edit4->setText(QString::number(i) + QString::fromUtf8("lever，OK"));
  else
    Edit4->setText(QString::number(i) + " lever,it is a weakly power!!!");

  SetVpp(0);
  SelectVppPin(0);
  EnableSupplies(1);
  platform::Beep();
}

int PowerTestNow() {
  // Clearing both guard values lets this call run even right after a button press. The return is
  // the last table result, or -1 if none has run.
  PowerTestLastTick = 0;
  PowerTestPressed = false;
  if (Ep3) Ep3->Button2Click();
  return PowerLevel;
}

void ResetPowerTestGlobals() {
  PowerLevel = -1;
  PowerTestLastTick = 0;
  PowerTestPressed = false;
}
