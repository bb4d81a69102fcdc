/*
 * Records each dialog the program asks for in `shown` and answers from the test's queues:
 * questions take the next entry of `answers`, file dialogs the next entry of `files`, and ending
 * the program becomes a thrown ProgramEnded.
 */
#include "support/ScriptedDialogs.h"

namespace test {

using namespace platform;

void ScriptedDialogs::MessageBox(const std::string& caption, const std::string& text) {
  shown.push_back({"box", caption, text, 0});
}

int ScriptedDialogs::MessageBoxFlags(const std::string& caption, const std::string& text, unsigned flags) {
  shown.push_back({"flags", caption, text, flags});
  if (!answers.empty()) {
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  // With no queued answer, the low four bits pick the button set and its first button is returned;
  // MB_YESNO combined with an icon flag above those bits still gives IDYES.
  switch (flags & 0x0F) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

int ScriptedDialogs::MessageDlg(const std::string& text, DlgType, unsigned buttons) {
  shown.push_back({"dlg", "", text, buttons});
  if (!answers.empty()) {
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  // Checked in this order, so Yes/No/Cancel gets mrYes and OK/Cancel gets mrOk.
  if (buttons & mbYes) return mrYes;
  if (buttons & mbOK) return mrOk;
  if (buttons & mbAbort) return mrAbort;
  if (buttons & mbRetry) return mrRetry;
  return mrOk;
}

// The request is kept even when the user cancels; an empty queue and a queued nullopt both mean
// cancel.
std::optional<std::string> ScriptedDialogs::NextFile(const char* kind, const FileDialogRequest& req) {
  shown.push_back({kind, req.title, "", 0});
  fileRequests.push_back(req);
  if (files.empty()) return std::nullopt;
  auto f = files.front();
  files.pop_front();
  return f;
}

std::optional<std::string> ScriptedDialogs::OpenFile(const FileDialogRequest& req) { return NextFile("open", req); }

std::optional<std::string> ScriptedDialogs::SaveFile(const FileDialogRequest& req) { return NextFile("save", req); }

// The throw unwinds out of the code under test, so nothing after its EndProgram call runs;
// EXPECT_PROGRAM_ENDS catches it.
void ScriptedDialogs::EndProgram(int status) {
  endedWith = status;
  throw ProgramEnded{status};
}

std::vector<std::string> ScriptedDialogs::Texts() const {
  std::vector<std::string> out;
  for (const auto& s : shown)
    if (s.kind == "box" || s.kind == "flags" || s.kind == "dlg") out.push_back(s.text);
  return out;
}

}  // namespace test
