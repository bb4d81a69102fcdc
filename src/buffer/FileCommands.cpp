#include "buffer/FileCommands.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "buffer/BinFile.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/IntelHex.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

const char* const TooBigText = "too big file!";
const std::string EmptyFileText = "The file is empty:\n";
const std::string CanNotWriteText = "Can not write file:\n";

const char* const JedNotAvailableText =
    "JEDEC files are opened in the PLD buffer window,\nwhich this version does not have yet.";

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr Open(const std::string& path, const char* mode) {
  // A directory opens for reading on Linux but holds no file to load.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return FilePtr(nullptr, &std::fclose);
  return FilePtr(std::fopen(path.c_str(), mode), &std::fclose);
}

// The folder where the user last chose a file in the open or save dialog, for
// this run of the program: the next dialog of either kind starts there, as the
// original platform's dialogs do when the program keeps asking for the same
// initial folder. Empty until a file has been chosen; until then they start in
// AppDir.
std::string& LastChosenFolder() {
  static std::string folder;
  return folder;
}

std::string DialogStartFolder() { return LastChosenFolder().empty() ? AppDir : LastChosenFolder(); }

void RememberChosenFolder(const std::string& chosen) {
  const std::filesystem::path folder = std::filesystem::path(chosen).parent_path();
  // A bare name was chosen relative to the folder the dialog showed.
  if (folder.empty()) return;
  LastChosenFolder() = folder.string() + "/";
}

void CanNotOpen(const std::string& name) { platform::ShowBox("Can not open file:\n" + name); }
// A save that did not reach the disk must not pass for one that did.
void CanNotWrite(const std::string& name) { platform::ShowBox(CanNotWriteText + name); }

int DialogFillMode() { return FileFormat ? FileFormat->FillMode() : 0; }

long long ClampIndex(long long v) {
  if (v < -1) return -1;
  return v > DataBufferLast ? DataBufferLast : v;
}

}  // namespace

bool LoadHexFile(FileCommandHost& host) {
  FilePtr f = Open(host.FileName, "rb");
  if (!f) {
    CanNotOpen(host.FileName);
    return false;
  }
  // The reader has said why when it loaded nothing: then the window, its
  // caption and its LastAddress still belong to what the buffer holds.
  const HexReadResult r = ReadIntelHex(f.get(), DialogFillMode(), host.LoadStartAddress);
  if (!r.loaded) return false;
  host.EnsureHexWindow(host.FileName);
  host.LoadedLastIndex = r.highest;
  host.SetHexLastAddress(r.highest);
  host.ShowHexFromStart();
  return true;
}

void SaveHexFile(FileCommandHost& host) {
  // Without a hex buffer window (a PLD window holds the screen) the dialog's
  // end address bounds the save.
  long long last = host.HexWindowOpen() ? host.HexLastAddress()
                                        : (FileFormat ? ReadHexText(FileFormat->Edit2->text().toStdString()) : 0);
  last = ClampIndex(last);
  FilePtr f = Open(host.FileName, "wb");
  if (!f) {
    CanNotWrite(host.FileName);
    return;
  }
  bool written = WriteIntelHex(f.get(), DataBuffer, static_cast<int>(last));
  // The last records reach the disk only when the file is closed.
  if (std::fclose(f.release()) != 0) written = false;
  if (!written) CanNotWrite(host.FileName);
}

bool LoadBinFile(FileCommandHost& host, int mask, int match) {
  const BinLoadResult r = LoadBinImage(host.FileName, mask, match, DialogFillMode(), host.LoadStartAddress);
  if (!r.opened) {
    CanNotOpen(host.FileName);
    return false;
  }
  if (r.stored == 0) {
    if (r.cut)
      platform::Dialogs().MessageBoxFlags("", std::string(TooBigText) + "\nNothing was loaded.", platform::MB_OK);
    else
      platform::ShowBox(EmptyFileText + host.FileName);
    return false;
  }
  host.LoadedLastIndex = ClampIndex(r.lastIndex);
  host.EnsureHexWindow(host.FileName);
  host.ShowHexFromStart();
  if (r.cut)
    platform::Dialogs().MessageBoxFlags("", std::string(TooBigText) + "\nWhat lies outside the buffer was not loaded.",
                                        platform::MB_OK);
  return true;
}

void SaveBinFile(FileCommandHost& host) {
  if (!FileFormat) return;
  const long long start = ReadHexText(FileFormat->Edit1->text().toStdString());
  const long long end = ReadHexText(FileFormat->Edit2->text().toStdString());
  if (SaveBinImage(host.FileName, start, end) != SaveResult::Written) CanNotWrite(host.FileName);
}

bool LoadJedFile(FileCommandHost& host) {
  FilePtr f = Open(host.FileName, "rb");
  if (!f) {
    CanNotOpen(host.FileName);
    return false;
  }
  std::fseek(f.get(), 0, SEEK_END);
  const long long size = std::ftell(f.get());
  f.reset();
  const FileCommandHost::Jed opened = JedWindowForSize(size) == JedWindow::FuseMap
                                          ? host.OpenJedInFuseMap(host.FileName)
                                          : host.OpenJedInLargeText(host.FileName);
  if (opened == FileCommandHost::Jed::NoWindow) platform::ShowBox(JedNotAvailableText);
  return opened == FileCommandHost::Jed::Done;
}

void LoadFileClick(FileCommandHost& host) {
  platform::FileDialogRequest req;
  req.initialDir = DialogStartFolder();
  req.filter = "*.* (*);;*.bin  二进制格式 (*.bin);;*.hex  Intel 十六进制 (*.hex);;*.jed  可编程逻辑器件 (*.jed)";
  const auto chosen = platform::Dialogs().OpenFile(req);
  if (!chosen) return;
  RememberChosenFolder(*chosen);
  const std::string previous = host.FileName;
  host.FileName = *chosen;
  if (!FileFormat) return;
  TFileFormat& dlg = *FileFormat;
  dlg.SelectFormatByExtension(host.FileName);
  dlg.Edit1->setText("000000");
  dlg.Edit2->setText("ffffff");
  dlg.ShowModal();
  const std::string key = dlg.SelectedKey();
  if (key.empty()) return;
  host.LoadStartAddress = dlg.LoadStartAddress;
  bool loaded = false;
  if (key == ".HEX") {
    loaded = LoadHexFile(host);
  } else if (key == ".JED") {
    loaded = LoadJedFile(host);
  } else if (key == ".BIN") {
    loaded = LoadBinFile(host, dlg.LoadMask, dlg.LoadMatch);
  } else if (key == ".CDS") {
    loaded = LoadBinFile(host, 0, 0);
    if (loaded) {
      DropCdsHeader(host.LoadedLastIndex);
      host.ShowHexFromStart();
    }
  }
  // A file that loaded nothing leaves the buffer as it was: the name stays
  // that of what it holds, so the next save and the next start-up do not
  // take it for the file that failed.
  if (!loaded) host.FileName = previous;
}

void SaveBufClick(FileCommandHost& host) {
  if (!host.HexWindowOpen() && !host.FuseMapWindowOpen() && !host.LargeJedWindowOpen()) return;
  platform::FileDialogRequest req;
  req.initialDir = DialogStartFolder();
  const auto chosen = platform::Dialogs().SaveFile(req);
  if (!chosen) return;
  RememberChosenFolder(*chosen);
  host.FileName = *chosen;
  if (!FileFormat) return;
  TFileFormat& dlg = *FileFormat;
  dlg.SelectFormatByExtension(host.FileName);
  dlg.RadioGroup2->setEnabled(false);
  char end[16];
  std::snprintf(end, sizeof end, "%06x", host.HexWindowOpen() ? host.HexLastAddress() : 0);
  dlg.Edit2->setText(end);
  dlg.ShowModal();
  const std::string key = dlg.SelectedKey();
  if (key.empty()) return;
  host.LoadStartAddress = dlg.LoadStartAddress;
  if (key == ".HEX") {
    SaveHexFile(host);
  } else if (key == ".JED") {
    FileCommandHost::Jed saved = FileCommandHost::Jed::NoWindow;
    if (host.FuseMapWindowOpen())
      saved = host.SaveJedFromFuseMap(host.FileName);
    else if (host.LargeJedWindowOpen())
      saved = host.SaveJedFromLargeText(host.FileName);
    if (saved == FileCommandHost::Jed::Failed) CanNotWrite(host.FileName);
  } else if (key == ".BIN") {
    SaveBinFile(host);
  } else if (key == ".CDS") {
    platform::Dialogs().MessageBoxFlags("", "Bad format!", platform::MB_OK);
  }
}

namespace {

// Whether a HEX file would load whole; else it says so, naming the file.
bool HexLoadsWhole(const std::string& path, long long loadStart) {
  FilePtr f = Open(path, "rb");
  if (!f) return false;
  HexReadResult r = CheckIntelHex(f.get(), loadStart);
  if (r.status == HexReadStatus::Ok) return true;
  r.loaded = false;
  platform::ShowBox(path + "\n" + HexReadMessage(r));
  return false;
}

}  // namespace

void ReloadLastFile(FileCommandHost& host) {
  if (!platform::FileExists(host.FileName)) return;
  const std::string ext = UpperExtension(host.FileName);
  bool loaded = false;
  if (ext == ".JED")
    loaded = LoadJedFile(host);
  else if (ext == ".HEX")
    // A file that turned bad since it was last used changes nothing, as a
    // load from the menu: not even the records before its bad line.
    loaded = HexLoadsWhole(host.FileName, host.LoadStartAddress) && LoadHexFile(host);
  else if (ext == ".BIN")
    loaded = LoadBinFile(host, 0, 0);
  else
    return;
  // The buffer holds what start-up made of it, under that name.
  if (!loaded) host.FileName = "noname.bin";
}

void ResetFileFormatGlobals() {
  LastChosenFolder().clear();
  delete FileFormat;
  FileFormat = nullptr;
}
