#pragma once
// A dialog service for tests: records every text shown and answers from a queue.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace test {

// Thrown where the program would end itself, so a test can catch it.
struct ProgramEnded {
  int status;
};

struct Shown {
  std::string kind;     // "box", "flags", "dlg", "open", "save"
  std::string caption;  // caption (box/flags) or dialog title
  std::string text;
  unsigned buttons = 0;
};

class ScriptedDialogs : public platform::DialogService {
 public:
  void MessageBox(const std::string& caption, const std::string& text) override;
  int MessageBoxFlags(const std::string& caption, const std::string& text, unsigned flags) override;
  int MessageDlg(const std::string& text, platform::DlgType type, unsigned buttons) override;
  std::optional<std::string> OpenFile(const platform::FileDialogRequest& req) override;
  std::optional<std::string> SaveFile(const platform::FileDialogRequest& req) override;
  [[noreturn]] void EndProgram(int status) override;

  // Answers for the next questions (ID*/mr* values); when empty, a question is
  // answered with its first button (Yes, OK, Abort, Retry).
  std::deque<int> answers;
  // Paths for the next file dialogs; nullopt = the user cancels.
  std::deque<std::optional<std::string>> files;

  std::vector<Shown> shown;
  std::vector<platform::FileDialogRequest> fileRequests;
  std::optional<int> endedWith;

  // The texts shown so far, in order.
  std::vector<std::string> Texts() const;
  std::string LastText() const { return shown.empty() ? std::string() : shown.back().text; }
  void Clear() { shown.clear(); fileRequests.clear(); }

 private:
  std::optional<std::string> NextFile(const char* kind, const platform::FileDialogRequest& req);
};

}  // namespace test
