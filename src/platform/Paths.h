#pragma once
// AppDir and the system's relative paths. The program names its data files
// Windows-style ("BLib\vela3100.bit"); they are mapped to '/' here, once.
#include <string>

// The current directory at start-up, with a trailing separator.
extern std::string AppDir;

namespace platform {

// "BLib\x.bit" -> "BLib/x.bit"; leaves '/' alone.
std::string NativePath(const std::string& systemPath);
// AppDir + the mapped relative path.
std::string AppPath(const std::string& relative);
// Sets AppDir from the current directory (with its trailing '/').
void InitAppDir();
bool FileExists(const std::string& path);
// The file as it is on disk: the path itself when it exists, else the one
// file of its folder whose name differs only in case (the system's files were
// named on a file system that ignores case: "MBM29f080tsop40.bit" is
// "mbm29f080tsop40.bit" there); the path unchanged when there is none.
std::string ExistingFileNoCase(const std::string& path);

}  // namespace platform
