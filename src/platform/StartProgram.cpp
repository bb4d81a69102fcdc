/*
 * Starts a command line through /bin/sh -c and does not wait for it, unless a starter installed by
 * SetProgramStarter takes the call. The result tells only whether spawning succeeded.
 */
#include "platform/StartProgram.h"

#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace platform {

namespace {
std::function<bool(const std::string&)> g_starter;
}

void SetProgramStarter(std::function<bool(const std::string&)> starter) { g_starter = std::move(starter); }

bool StartProgram(const std::string& commandLine) {
  if (g_starter) return g_starter(commandLine);
  const char* argv[] = {"/bin/sh", "-c", commandLine.c_str(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0;
}

}  // namespace platform
