// The device-selection dialog's place in start-up: it is created after the
// file-format dialog and finishes start-up itself.
#include <QApplication>
#include <QLineEdit>

#include <algorithm>

#include "app/MainForm.h"
#include "app/MainFormFiles.h"
#include "app/Startup.h"
#include "devicelist/DeviceList.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"

void TypeDlgStartUpFiles() {
  TTypeDlg* dlg = TypeDlg;
  // The dialog's part of the state file: what it chose and how it was showing it.
  StateFileGatherSelection = [dlg](StateFileValues& v) {
    if (TypeDlg != dlg) return;
    v.SearchText = dlg->Edit2->text().toStdString();
    v.ClassIndex = std::max(0, dlg->ClassIndex());
    v.FamilyKey = FamilyKey;
    v.DeviceTitle = DeviceTitle;
    v.SelectedDeviceIndex = SelectedDeviceIndex;
    v.Manufacturer = dlg->Manufacturer;
    v.ClassCode = dlg->ClassCode;
    v.ChosenManufacturerIndex = dlg->ChosenManufacturerIndex;
    v.ChosenDeviceIndex = dlg->ChosenDeviceIndex;
    v.SelectedDeviceName = SelectedDeviceName;
    v.DeviceParams = DeviceParams;
  };
  StateFileApplySelection = [dlg](const StateFileRead& r) {
    if (TypeDlg != dlg) return;
    // A change of class is taken as a click takes it: class number and code,
    // the main window's class box and the lists follow the group.
    if (r.ClassIndex && *r.ClassIndex >= 0 && *r.ClassIndex < DeviceClassCount &&
        *r.ClassIndex != dlg->ClassIndex()) {
      dlg->RadioGroup1->SetItemIndex(*r.ClassIndex);
      dlg->Radio1OnClick();
    }
    if (r.DeviceTitle) DeviceTitle = *r.DeviceTitle;
    if (r.Manufacturer) dlg->Manufacturer = *r.Manufacturer;
    if (r.ClassCode) dlg->ClassCode = *r.ClassCode;
    if (r.SelectedDeviceName) SelectedDeviceName = *r.SelectedDeviceName;
    if (r.DeviceParams) SetDeviceParams(*r.DeviceParams);
  };
  if (!MainForm) return;
  MainForm->FileNew();
  MainForm->LoadStateFile();
  MainForm->ReloadLastFile();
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
