// The PLD buffer windows join the shell: the file commands open and save
// JEDEC files through them, and CloseBufferWindows closes them.
#include "buffer/FileWin.h"
#include "buffer/PldWindows.h"
#include "families/pld/LargePldFile.h"
#include "families/pld/PldFile.h"

namespace {

const bool registered = [] {
  PldWindowHooks hooks;
  hooks.fuseMapOpen = [] { return PldFileW != nullptr; };
  hooks.largeTextOpen = [] { return LargePldFileW != nullptr; };
  hooks.openInFuseMap = [](const std::string& path) { return LoadJedIntoFuseWindow(path); };
  hooks.openInLargeText = [](const std::string& path) { return LoadJedIntoLargeWindow(path); };
  hooks.saveFuseMap = [](const std::string& path) { return PldFileW && PldFileW->SaveJedec(path); };
  hooks.saveLargeText = [](const std::string& path) { return LargePldFileW && LargePldFileW->SaveText(path); };
  hooks.closeAll = [] {
    ResetPldFileGlobals();
    ResetLargePldFileGlobals();
  };
  RegisterPldWindows(std::move(hooks));
  return true;
}();

}  // namespace
