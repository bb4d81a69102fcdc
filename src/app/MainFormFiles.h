#pragma once
// The main window's side of the file commands and of the state file: the
// buffer windows as the file commands see them, and the values the state
// file keeps.
#include <functional>
#include <string>

#include "app/StateFile.h"
#include "buffer/FileCommands.h"

class TMainForm;

// The file commands' view of the main window and its buffer windows.
class MainFormFileHost : public FileCommandHost {
 public:
  explicit MainFormFileHost(TMainForm& form);

  bool HexWindowOpen() const override;
  bool FuseMapWindowOpen() const override;
  bool LargeJedWindowOpen() const override;
  int HexLastAddress() const override;
  void SetHexLastAddress(long long last) override;
  void EnsureHexWindow(const std::string& caption) override;
  void ShowHexFromStart() override;
  Jed OpenJedInFuseMap(const std::string& path) override;
  Jed OpenJedInLargeText(const std::string& path) override;
  Jed SaveJedFromFuseMap(const std::string& path) override;
  Jed SaveJedFromLargeText(const std::string& path) override;
};

// The main window's part of the device-selection dialog's start-up (its
// constructor runs it, through the mirror, before it fills its lists): connects
// the dialog's part of the state file, then MainForm->FileNew();
// MainForm->LoadStateFile(); MainForm->ReloadLastFile().
void SelectionStartUpFiles();
//
// The device-selection dialog's part of the state file (class index, search
// text, family key, device title and name, manufacturer, class code, the
// chosen indexes, the parameter text): it fills and takes these values. Until
// it is set, only the main window's own values are kept.
extern std::function<void(StateFileValues&)> StateFileGatherSelection;
extern std::function<void(const StateFileRead&)> StateFileApplySelection;
// The programmer model whose state file is used (0 = no programmer).
int StateFileModel();

// Gathers the main window's and the selection's values and writes the file.
void SaveMainFormStateFile(TMainForm& form);
// Reads the file and hands the values back: FileName, the adapter label and
// the buffer window's LastAddress here, the rest to the selection.
void LoadMainFormStateFile(TMainForm& form);

void ResetMainFormFilesGlobals();
