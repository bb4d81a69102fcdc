#include "platform/Dialogs.h"

#include <cstdlib>

#include "platform/QtDialogs.h"

namespace platform {
namespace {
DialogService* g_service = nullptr;
}

DialogService& Dialogs() {
  if (!g_service) {
    static QtDialogService qt;
    return qt;
  }
  return *g_service;
}

void SetDialogs(DialogService* service) { g_service = service; }

void ShowBox(const std::string& text) { Dialogs().MessageBox(" ", text); }

void FatalExit(const std::string& text, int status) {
  ShowBox(text);
  Dialogs().EndProgram(status);
  std::abort();  // EndProgram never comes back; the compiler cannot see that through the virtual call
}

}  // namespace platform
