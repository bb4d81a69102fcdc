#pragma once
// The PLD buffer windows (the fuse-map window and the large JEDEC text
// window) as the shell's file commands reach them. They belong to the
// programmable-logic family and register here; without them the shell says
// that JEDEC files cannot be opened.
#include <functional>
#include <string>

struct PldWindowHooks {
  std::function<bool()> fuseMapOpen;
  std::function<bool()> largeTextOpen;
  // Opens the file in the window (creating it after closing the other buffer
  // windows when it does not exist) and shows it; false when the file was
  // refused (it has said why, and no window changed).
  std::function<bool(const std::string& path)> openInFuseMap;
  std::function<bool(const std::string& path)> openInLargeText;
  // Writes the open window's contents to the file; false when not all of
  // it reached the file.
  std::function<bool(const std::string& path)> saveFuseMap;
  std::function<bool(const std::string& path)> saveLargeText;
  // Closes both windows; part of closing the buffer windows. A hook rather
  // than a closer of the list, which tests empty between cases.
  std::function<void()> closeAll;
};

void RegisterPldWindows(PldWindowHooks hooks);
// The registered windows, or nullptr when none are built in.
const PldWindowHooks* PldWindows();
