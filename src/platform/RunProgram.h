#pragma once
// Runs an external program (the converters beside the program) by its path
// with one argument per element, no shell between, and waits for it to end.
// A path with blanks, quotes or ';' is one argument and nothing else runs.
// Tests install a recorder instead.
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ProgramRun {
  bool started = false;  // false: the program could not be started (missing, not executable)
  int status = -1;       // its exit status when it ended normally; -1 otherwise
  bool Succeeded() const { return started && status == 0; }
};

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args);
// The real runner, whatever is installed (a recorder passes the runs on to it).
ProgramRun RunProgramNow(const std::string& path, const std::vector<std::string>& args);

using ProgramRunner = std::function<ProgramRun(const std::string&, const std::vector<std::string>&)>;
// nullptr restores the real runner.
void SetProgramRunner(ProgramRunner runner);

}  // namespace platform
