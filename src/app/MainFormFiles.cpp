/*
 * Connects the main window to the file commands and to the state file. MainFormFileHost passes the
 * form's FileName, LoadStartAddress and LoadedLastIndex to the FileCommandHost base. It answers
 * the commands' questions about the buffer window FileWin and sends JEDEC opens and saves to the
 * PLD window hooks. Each TMainForm file command builds a host on the stack and hands it to the
 * global function of the same name. SaveMainFormStateFile and LoadMainFormStateFile move the
 * form's own values to and from the per-model state file, and move the selection dialog's values
 * through the two hooks that SelectionStartUpFiles installs.
 */
#include "app/MainFormFiles.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "buffer/PldWindows.h"
#include "devicelist/DeviceList.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "platform/Paths.h"

// These stay empty until SelectionStartUpFiles sets them, and ResetMainFormFilesGlobals empties
// them again; save and load test them before calling, so an empty hook only leaves the selection's
// values out.
std::function<void(StateFileValues&)> StateFileGatherSelection;
std::function<void(const StateFileRead&)> StateFileApplySelection;

// The host is built anew for each command, so it starts from the form's file state as it is at
// that moment.
MainFormFileHost::MainFormFileHost(TMainForm& form)
    : FileCommandHost(form.FileName, form.LoadStartAddress, form.LoadedLastIndex) {}

bool MainFormFileHost::HexWindowOpen() const { return FileWin != nullptr; }
// This is false when no PLD hooks are registered, as well as when the fuse-map window is closed.
bool MainFormFileHost::FuseMapWindowOpen() const {
  const PldWindowHooks* pld = PldWindows();
  return pld && pld->fuseMapOpen();
}
bool MainFormFileHost::LargeJedWindowOpen() const {
  const PldWindowHooks* pld = PldWindows();
  return pld && pld->largeTextOpen();
}
// This gives 0 while no buffer window is open.
int MainFormFileHost::HexLastAddress() const { return FileWin ? FileWin->LastAddress : 0; }

// Without a buffer window the address is dropped.
void MainFormFileHost::SetHexLastAddress(long long last) {
  if (FileWin) FileWin->SetLastAddress(last);
}

// Only when no window exists yet is the whole buffer, DataBufferSize bytes, copied out and written
// back around OpenBufferWindow.
void MainFormFileHost::EnsureHexWindow(const std::string& caption) {
  if (!FileWin) {
    // A buffer window made for a load shows what is loaded: the blank buffer
    // of a new window must not overwrite it.
    std::vector<unsigned char> kept(DataBuffer, DataBuffer + DataBufferSize);
    OpenBufferWindow(false);
    // The copy is restored byte for byte, so the buffer's size must not change while the window is
    // being opened.
    std::memcpy(DataBuffer, kept.data(), kept.size());
  } else {
    OpenBufferWindow(false);
  }
  // FileWin is used here without a check, so OpenBufferWindow must leave it set in both branches.
  FileWin->setWindowTitle(QString::fromStdString(caption));
  FileWin->HoldsLoadedFile = true;
}

// Without a buffer window this does nothing; otherwise it moves the view to buffer offset 0 and
// redraws.
void MainFormFileHost::ShowHexFromStart() {
  if (!FileWin) return;
  FileWin->SetViewStart(0);
  FileWin->ShowBuffer();
}

// The PLD buffer windows come with the programmable-logic windows, which
// register them; false when none are built in.
namespace {
// This maps one hook call to three outcomes: NoWindow when no PLD hooks are registered, Done when
// the call returns true, and Failed when it returns false.
template <typename Call>
FileCommandHost::Jed WithPldWindows(Call call) {
  const PldWindowHooks* pld = PldWindows();
  if (!pld) return FileCommandHost::Jed::NoWindow;
  return call(*pld) ? FileCommandHost::Jed::Done : FileCommandHost::Jed::Failed;
}
}  // namespace

FileCommandHost::Jed MainFormFileHost::OpenJedInFuseMap(const std::string& path) {
  return WithPldWindows([&](const PldWindowHooks& pld) { return pld.openInFuseMap(path); });
}
FileCommandHost::Jed MainFormFileHost::OpenJedInLargeText(const std::string& path) {
  return WithPldWindows([&](const PldWindowHooks& pld) { return pld.openInLargeText(path); });
}
FileCommandHost::Jed MainFormFileHost::SaveJedFromFuseMap(const std::string& path) {
  return WithPldWindows([&](const PldWindowHooks& pld) { return pld.saveFuseMap(path); });
}
FileCommandHost::Jed MainFormFileHost::SaveJedFromLargeText(const std::string& path) {
  return WithPldWindows([&](const PldWindowHooks& pld) { return pld.saveLargeText(path); });
}

// This is 0 when no programmer object exists; StateFileName then gives an empty name, so save and
// load both do nothing.
int StateFileModel() { return Ep3 ? Ep3->ProgrammerModel : 0; }

void SaveMainFormStateFile(TMainForm& form) {
  // Any field that the selection hook does not fill keeps the default of StateFileValues.
  StateFileValues v;
  v.Caption = form.windowTitle().toStdString();
  v.FileName = form.FileName;
  v.AdapterLabel = form.Label4->text().toStdString();
  // With no buffer window the saved last address is 65536.
  v.LastAddress = FileWin ? FileWin->LastAddress : 65536;
  if (StateFileGatherSelection) StateFileGatherSelection(v);
  SaveStateFile(AppDir, StateFileModel(), v);
}

void LoadMainFormStateFile(TMainForm& form) {
  const auto r = LoadStateFile(AppDir, StateFileModel());
  // A missing file, an unknown model or an unopened file leaves every value as it is.
  if (!r) return;
  if (r->FileName) form.FileName = *r->FileName;
  if (r->AdapterLabel) form.Label4->setText(QString::fromStdString(*r->AdapterLabel));
  // A saved last address is applied only when a buffer window already exists; otherwise it is
  // dropped.
  if (r->LastAddress && FileWin) {
    FileWin->SetLastAddress(*r->LastAddress);
  }
  if (StateFileApplySelection) StateFileApplySelection(*r);
}

// The hooks capture the dialog that exists now. Each hook returns at once when TypeDlg no longer
// points to that dialog, so a replaced or deleted dialog is never reached through the captured
// pointer.
void SelectionStartUpFiles() {
  TTypeDlg* dlg = TypeDlg;
  // The dialog's part of the state file: what it chose and how it was showing it.
  StateFileGatherSelection = [dlg](StateFileValues& v) {
    if (TypeDlg != dlg) return;
    v.SearchText = dlg->Edit2->text().toStdString();
    // A negative class index is saved as 0.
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
    // These values are set after the class click, so they win over anything that the click set in
    // the same variables.
    if (r.DeviceTitle) DeviceTitle = *r.DeviceTitle;
    if (r.Manufacturer) dlg->Manufacturer = *r.Manufacturer;
    if (r.ClassCode) dlg->ClassCode = *r.ClassCode;
    if (r.SelectedDeviceName) SelectedDeviceName = *r.SelectedDeviceName;
    // The parameter text goes through SetDeviceParams rather than a plain assignment.
    if (r.DeviceParams) SetDeviceParams(*r.DeviceParams);
  };
  // The hooks are installed even without a main window; only the three start-up calls need one.
  if (!MainForm) return;
  // The order matters: the buffer window comes first, then LoadStateFile sets FileName, then
  // ReloadLastFile loads the file that FileName names.
  MainForm->FileNew();
  MainForm->LoadStateFile();
  MainForm->ReloadLastFile();
}

void ResetMainFormFilesGlobals() {
  StateFileGatherSelection = nullptr;
  StateFileApplySelection = nullptr;
}

// --- the main window's file commands --------------------------------------------

void TMainForm::LoadFileClick() {
  // The :: prefix reaches the global function, which the member of the same name would otherwise
  // hide.
  MainFormFileHost host(*this);
  ::LoadFileClick(host);
}

void TMainForm::SaveBufClick() {
  MainFormFileHost host(*this);
  ::SaveBufClick(host);
}

void TMainForm::LoadHexFile() {
  MainFormFileHost host(*this);
  ::LoadHexFile(host);
}

void TMainForm::SaveHexFile() {
  MainFormFileHost host(*this);
  ::SaveHexFile(host);
}

void TMainForm::LoadBinFile(int mask, int match) {
  MainFormFileHost host(*this);
  ::LoadBinFile(host, mask, match);
}

void TMainForm::SaveBinFile() {
  MainFormFileHost host(*this);
  ::SaveBinFile(host);
}

void TMainForm::LoadJedFile() {
  MainFormFileHost host(*this);
  ::LoadJedFile(host);
}

void TMainForm::ReloadLastFile() {
  MainFormFileHost host(*this);
  ::ReloadLastFile(host);
}

void TMainForm::SaveStateFile() { SaveMainFormStateFile(*this); }
void TMainForm::LoadStateFile() { LoadMainFormStateFile(*this); }
