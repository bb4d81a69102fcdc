#include "platform/Paths.h"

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

}  // namespace platform
