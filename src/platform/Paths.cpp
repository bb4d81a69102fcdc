/*
 * Maps the program's backslash paths to '/', roots them at AppDir, the start-up working directory,
 * and finds files whose names differ from the path only in case.
 */
#include "platform/Paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

std::string AppDir;

namespace platform {

std::string NativePath(const std::string& systemPath) {
  std::string out = systemPath;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string AppPath(const std::string& relative) { return AppDir + NativePath(relative); }

// When getcwd fails AppDir becomes "./"; a root "/" gets no second slash.
void InitAppDir() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) {
    AppDir = buf;
  } else {
    AppDir = ".";
  }
  if (AppDir.empty() || AppDir.back() != '/') AppDir += '/';
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Only regular files count. Without a folder part the search runs in "." and the bare matched name
// is returned; the first matching entry readdir yields wins, and an unreadable folder gives the
// path back.
std::string ExistingFileNoCase(const std::string& path) {
  if (FileExists(path)) return path;
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return path;
  std::string found = path;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    const std::string candidate = (slash == std::string::npos ? std::string() : folder + "/") + entry->d_name;
    if (FileExists(candidate)) {
      found = candidate;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace platform
