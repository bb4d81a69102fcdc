#pragma once
// The running system's version, in the fields the connection window shows.
#include <string>

namespace platform {

struct OsVersionInfo {
  int major = 0;
  int minor = 0;
  int build = 0;
  int platformId = 0;       // 2: a system of the NT line (every Linux kernel counts as one)
  std::string servicePack;  // the kernel's build description
};

OsVersionInfo GetOsVersion();

}  // namespace platform
