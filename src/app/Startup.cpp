#include "app/Startup.h"

#include <QApplication>
#include <algorithm>

#include "app/MainForm.h"
#include "app/Pic.h"
#include "app/Run.h"
#include "buffer/FileWin.h"
#include "buffer/InputDlg.h"
#include "link/Ep3.h"
#include "platform/Clock.h"

std::vector<std::string> StartupOrder;

namespace {

struct Entry {
  int step;
  std::string name;
  std::function<void()> create;
};

std::vector<Entry>& Registered() {
  static std::vector<Entry> entries;
  return entries;
}

}  // namespace

void RegisterStartupWindow(int step, const std::string& name, std::function<void()> create) {
  Registered().push_back({step, name, std::move(create)});
}

void RunStartup() {
  std::vector<Entry> steps = {
      {StepSplash, "TPicture1",
       [] {
         Picture1 = new TPicture1;
         Picture1->show();
         QApplication::processEvents();
         platform::Sleep(1);
       }},
      {StepMainForm, "TMainForm",
       [] {
         MainForm = new TMainForm;
         MainForm->show();
       }},
      {StepEp3, "Ep3", [] { Ep3 = new TEp3; }},
      {StepHideSplash, "hide TPicture1", [] { Picture1->hide(); }},
      {StepRuning, "TRuning", [] { Runing = new TRuning(Ep3 ? Ep3->ProgrammerModel : 0); }},
      {StepFillDialog, "TInputHexDlg", [] { InputHexDlg = new TInputHexDlg; }},
  };
  for (const Entry& e : Registered()) steps.push_back(e);
  std::stable_sort(steps.begin(), steps.end(), [](const Entry& a, const Entry& b) { return a.step < b.step; });
  for (const Entry& e : steps) {
    StartupOrder.push_back(e.name);
    e.create();
  }
  // The device-selection dialog opens the empty buffer window as it finishes
  // start-up; without it the shell still starts with one.
  if (MainForm && !FileWin) MainForm->FileNew();
}

int WinMain() {
  RunStartup();
  return QApplication::exec();
}

void ResetStartupGlobals() {
  StartupOrder.clear();
  delete Runing;
  Runing = nullptr;
  delete Picture1;
  Picture1 = nullptr;
  RuningSelfTest = nullptr;
  RuningCloseSelfWin = nullptr;
}
