#pragma once
// Starts an external program (our stand-ins in data/) and does not wait for
// it. The command line is run by the shell from the current directory.
// Tests install a recorder instead.
#include <functional>
#include <string>

namespace platform {

// True when the program could be started.
bool StartProgram(const std::string& commandLine);
// nullptr/empty restores the real starter.
void SetProgramStarter(std::function<bool(const std::string&)> starter);

}  // namespace platform
