// The device-selection dialog's place in start-up: it is created after the
// file-format dialog and finishes start-up itself.
#include <QApplication>

#include "app/MainForm.h"
#include "app/Startup.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"

void TypeDlgStartUpFiles() {
  if (MainForm) MainForm->FileNew();
  // TODO(state file): once the main window reads the state file, this goes on with
  //   MainForm->LoadStateFile(); MainForm->ReloadLastFile();
  // and the dialog's constructor hands its part of the state over: search text
  // (Edit2), class index (RadioGroup1 and ClassNo), FamilyKey, DeviceTitle,
  // SelectedDeviceIndex, Manufacturer, ClassCode, ChosenManufacturerIndex,
  // ChosenDeviceIndex, SelectedDeviceName and DeviceParams (SetDeviceParams).
}

namespace {

const bool registered = [] {
  RegisterStartupWindow(StepTypeDlg, "TTypeDlg", [] {
    new TTypeDlg(nullptr, MainForm ? MainForm->SelectionMirror() : TMainMirror{});
    // Family windows go while the application object still lives.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { DestroyFamilyWindows(); });
  });
  return true;
}();

}  // namespace
