/*
 * Declares the Qt widget implementation of DialogService: message boxes, a typed message dialog,
 * open and save file choosers, and program exit.
 */
#pragma once
#include "platform/Dialogs.h"

namespace platform {

// Real dialogs on the Qt widgets.
class QtDialogService : public DialogService {
 public:
  void MessageBox(const std::string& caption, const std::string& text) override;
  int MessageBoxFlags(const std::string& caption, const std::string& text, unsigned flags) override;
  int MessageDlg(const std::string& text, DlgType type, unsigned buttons) override;
  std::optional<std::string> OpenFile(const FileDialogRequest& req) override;
  std::optional<std::string> SaveFile(const FileDialogRequest& req) override;
  // Marked noreturn, so callers need no code after calling it.
  [[noreturn]] void EndProgram(int status) override;
};

}  // namespace platform
