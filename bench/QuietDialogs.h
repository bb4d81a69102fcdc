#pragma once
// The dialog service of the benchmarks: nobody is there to answer.
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Dialogs.h"

namespace bench {

// Answers every box with its first button and remembers the last text.
class QuietDialogs : public platform::DialogService {
 public:
  std::string last;
  void MessageBox(const std::string&, const std::string& text) override { last = text; }
  int MessageBoxFlags(const std::string&, const std::string& text, unsigned) override {
    last = text;
    return platform::IDOK;
  }
  int MessageDlg(const std::string& text, platform::DlgType, unsigned) override {
    last = text;
    return platform::mrOk;
  }
  std::optional<std::string> OpenFile(const platform::FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> SaveFile(const platform::FileDialogRequest&) override { return std::nullopt; }
  [[noreturn]] void EndProgram(int status) override {
    throw std::runtime_error("the program ended with status " + std::to_string(status) + " after " + last);
  }
};

}  // namespace bench
