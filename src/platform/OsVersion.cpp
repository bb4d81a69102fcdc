#include "platform/OsVersion.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace platform {

OsVersionInfo GetOsVersion() {
  OsVersionInfo v;
  struct utsname u {};
  if (uname(&u) != 0) return v;
  // "6.1.0-18-amd64": major, minor and patch level, the rest is not numbered.
  const char* p = u.release;
  int* fields[3] = {&v.major, &v.minor, &v.build};
  for (int* field : fields) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p) break;
    *field = static_cast<int>(n);
    p = end;
    if (*p != '.') break;
    ++p;
  }
  v.platformId = 2;
  v.servicePack = u.version;
  return v;
}

}  // namespace platform
