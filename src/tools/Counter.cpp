/*
 * Gives the programmer link a panel that reads the settings window's ticks and runs the chip-swap
 * wait. The file also counts good chips and creates or tears down the production windows.
 */
#include "tools/Counter.h"

#include <QCheckBox>
#include <QLineEdit>

#include "link/AutoRunLink.h"
#include "link/LinkGlobals.h"
#include "link/ShowBadPin.h"
#include "platform/Clock.h"
#include "tools/AutoPro1.h"
#include "tools/Setting1.h"

namespace {

// The link's view of the settings window and the auto-run dialog.
class SettingsPanel : public AutoRunPanel {
 public:
  bool AutoRunTicked() const override { return Setting1 && Setting1->CheckBox3->isChecked(); }
  // Without the settings window, auto run reads as off and pin detection as on, matching the
  // checkbox defaults.
  bool DetectPinStatusTicked() const override { return !Setting1 || Setting1->CheckBox4->isChecked(); }
  int WaitForNextChip(int gndPin, int arg2, int arg3, std::uint64_t mask) override {
    if (!AutoPro1) AutoPro1 = new TAutoPro1;
    AutoPro1->repaint();
    // The 64-bit mask is split into its low and high halves for the dialog.
    AutoPro1->StartAutoPro(gndPin, arg2, arg3, static_cast<std::uint32_t>(mask), static_cast<std::uint32_t>(mask >> 32));
    return AutoPro1->ShowModal();
  }
};

SettingsPanel g_panel;

}  // namespace

void CountGoodChip(QLineEdit* counter) {
  if (OpAbort != 0) return;
  platform::Beep();
  platform::Beep(300, 200);
  bool ok = false;
  // A counter text that is not a number restarts the count, so it then shows 1.
  const qlonglong count = counter->text().toLongLong(&ok);
  counter->setText(QString::number((ok ? count : 0) + 1));
  counter->repaint();
  if (Setting1) Setting1->StampSerial(1);
}

void ConnectProductionPanel() { SetAutoRunPanel(&g_panel); }

void CreateProductionWindows() {
  if (!Setting1) Setting1 = new TSetting1;
  if (!AutoPro1) AutoPro1 = new TAutoPro1;
  BadPinWindow();
  ConnectProductionPanel();
}

void ResetProductionGlobals() {
  // The link loses the panel before the windows it reads are deleted; the nulled globals let later
  // calls create fresh ones.
  SetAutoRunPanel(nullptr);
  delete AutoPro1;
  AutoPro1 = nullptr;
  delete Setting1;
  Setting1 = nullptr;
}
