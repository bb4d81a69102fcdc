/*
 * Implements the converter flow the MDT windows share. Path helpers split a name at its extension,
 * two wrappers run the HEX-to-object and object-to-image converters through ConvertInto, and a
 * loader lays the resulting image at buffer 0. ConvertInto moves the target aside before the
 * converter runs. It keeps the new output only when the run succeeded and wrote a regular file,
 * and otherwise puts the old file back.
 */
#include "families/othermcu/mdt/MdtConvert.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "buffer/BinFile.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/RunProgram.h"

namespace fs = std::filesystem;

namespace mdt {

namespace {

std::size_t ExtensionDot(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash or backslash belongs to a folder name, so "a.d/file" has no
  // extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

// Runs the converter so that `target` is either its new output or, when it
// wrote none, exactly what was there before.
bool ConvertInto(const std::string& target, const char* converter, const std::vector<std::string>& args) {
  std::error_code ec;
  const std::string aside = target + ".burnix-old";
  const bool hadOld = fs::exists(target, ec);
  if (hadOld) {
    // An aside file left from an earlier run is removed first, so the rename can take its name.
    fs::remove(aside, ec);
    fs::rename(target, aside, ec);
    // When the old file cannot be moved aside, the converter is not run and the target stays as it
    // was.
    if (ec) return false;
  }
  const std::string program = AppDir + converter;
  const platform::ProgramRun run = platform::RunProgram(program, args);
  // A converter that did not start still falls through to the restore below.
  if (!run.started) platform::ShowBox(CanNotStartText(program));
  const bool written = run.Succeeded() && fs::is_regular_file(target, ec);
  if (written) {
    if (hadOld) fs::remove(aside, ec);
    return true;
  }
  // Any partial output is removed before the old file is renamed back.
  fs::remove(target, ec);
  if (hadOld) fs::rename(aside, target, ec);
  return false;
}

}  // namespace

std::string WithExtension(const std::string& path, const char* extension) {
  return WithoutExtension(path) + extension;
}

std::string WithoutExtension(const std::string& path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

QString UpperExtension(const std::string& path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? QString() : QString::fromStdString(path.substr(dot)).toUpper();
}

std::string CanNotStartText(const std::string& converterPath) { return "Can not run the converter:\n" + converterPath; }

bool RunHexToObj(const std::string& hexPath) {
  // HEX8MOBJ gets the path without its extension as its one argument.
  return ConvertInto(WithExtension(hexPath, ".OBJ"), kHexToObj, {WithoutExtension(hexPath)});
}

bool RunObjToBin(const std::string& filePath) {
  const std::string bin = WithExtension(filePath, ".BIN");
  // CP2MDT gets the input ".OBJ" path and the output ".BIN" path, in that order.
  return ConvertInto(bin, kObjToBin, {WithExtension(filePath, ".OBJ"), bin});
}

bool LoadImageAtZero(const std::string& path) {
  constexpr int kFillFF = 2;
  const BinLoadResult r = LoadBinImage(path, 0, 0, kFillFF, 0);
  if (!r.opened) {
    platform::ShowBox("Can not open file:\n" + path);
    return false;
  }
  if (!FileWin) {
    // A new window would blank the buffer the image was just laid into.
    std::vector<unsigned char> kept(DataBuffer, DataBuffer + DataBufferSize);
    OpenBufferWindow(false);
    std::copy(kept.begin(), kept.end(), DataBuffer);
  } else {
    OpenBufferWindow(false);
  }
  if (FileWin) {
    FileWin->setWindowTitle(QString::fromStdString(path));
    FileWin->SetViewStart(0);
    FileWin->ShowBuffer();
  }
  return true;
}

}  // namespace mdt
