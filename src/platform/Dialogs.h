#pragma once
// The user-dialog service. The program shows every message and asks every
// question through one process-wide service: the Qt one shows real dialogs,
// tests install a scripted one that records the texts and answers from a queue.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Buttons and results, as the class library's message dialogs know them.
enum DlgButton : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
};
enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
};
enum class DlgType { Warning, Error, Information, Confirmation, Custom };

// Flags and results of the plain Windows message box (MessageBoxA style).
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// What a file dialog is asked to show.
struct FileDialogRequest {
  std::string title;
  std::string initialDir;
  std::string fileName;   // preset name, may be empty
  std::string filter;     // Qt filter text, e.g. "Hex files (*.hex);;All files (*)"
  int filterIndex = 0;    // preselected filter
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Plain modal box with an OK button.
  virtual void MessageBox(const std::string& caption, const std::string& text) = 0;
  // Windows-style message box with flags (MB_*); returns an ID* value.
  virtual int MessageBoxFlags(const std::string& caption, const std::string& text, unsigned flags) = 0;
  // The class library's message dialog with a set of buttons; returns an mr* value.
  virtual int MessageDlg(const std::string& text, DlgType type, unsigned buttons) = 0;
  // File dialogs; nullopt when the user cancels.
  virtual std::optional<std::string> OpenFile(const FileDialogRequest& req) = 0;
  virtual std::optional<std::string> SaveFile(const FileDialogRequest& req) = 0;
  // Ends the program with an exit status (after its message has been shown).
  [[noreturn]] virtual void EndProgram(int status) = 0;
};

DialogService& Dialogs();
// Installs a service (not owned); nullptr restores the Qt one.
void SetDialogs(DialogService* service);

// The system's own plain box: caption " " and an OK button.
void ShowBox(const std::string& text);
// Shows text in a plain box, then ends the program with the status.
[[noreturn]] void FatalExit(const std::string& text, int status = 1);

}  // namespace platform
