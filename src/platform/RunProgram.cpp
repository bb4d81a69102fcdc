#include "platform/RunProgram.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace platform {

namespace {
ProgramRunner g_runner;
}

void SetProgramRunner(ProgramRunner runner) { g_runner = std::move(runner); }

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args) {
  if (g_runner) return g_runner(path, args);
  return RunProgramNow(path, args);
}

ProgramRun RunProgramNow(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ProgramRun run;
  pid_t pid = 0;
  // posix_spawn (not posix_spawnp): the path is taken as it is, never looked
  // up along PATH.
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  pid_t done = 0;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done != pid) return run;
  // glibc's posix_spawn reports a program that cannot be executed through
  // exit status 127 of the child.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return run;
  run.started = true;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace platform
