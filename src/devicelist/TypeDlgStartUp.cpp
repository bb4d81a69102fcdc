// The device-selection dialog's place in start-up: it is created after the
// file-format dialog and finishes start-up itself.
#include <QApplication>

#include "app/MainForm.h"
#include "app/Startup.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"

void TypeDlgStartUpFiles() {
  if (MainForm) MainForm->FileNew();
  // The state file and the reload of the last file join here with the file loaders.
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
