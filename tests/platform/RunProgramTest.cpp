// The runner of external programs: one argument per element, no shell between,
// the exit status waited for, and "could not start" told apart from a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/RunProgram.h"
#include "support/Fixture.h"

namespace {

class RunProgramTest : public test::BurnixTest {};

// The exit status can only be known once the program has ended.
TEST_F(RunProgramTest, WaitsAndGivesTheExitStatus) {
  const platform::ProgramRun ok = platform::RunProgram("/bin/sh", {"-c", "exit 0"});
  EXPECT_TRUE(ok.started);
  EXPECT_EQ(ok.status, 0);
  EXPECT_TRUE(ok.Succeeded());
  const platform::ProgramRun failed = platform::RunProgram("/bin/sh", {"-c", "exit 3"});
  EXPECT_TRUE(failed.started);
  EXPECT_EQ(failed.status, 3);
  EXPECT_FALSE(failed.Succeeded());
}

TEST_F(RunProgramTest, AMissingProgramIsNotStarted) {
  const platform::ProgramRun run = platform::RunProgram(appDir + "no such converter.exe", {"a"});
  EXPECT_FALSE(run.started);
  EXPECT_FALSE(run.Succeeded());
  // A file that is not executable does not start either.
  const std::string plain = WriteFile("plain.exe", "not a program");
  EXPECT_FALSE(platform::RunProgram(plain, {}).started);
}

// Blanks, quotes and shell characters reach the program as they are, each
// argument whole, and nothing else runs.
TEST_F(RunProgramTest, EachArgumentArrivesWholeAndNothingElseRuns) {
  const std::string out = appDir + "args.txt";
  const std::string tricky = "my dir/a;touch " + appDir + "pwned 'q\" $(touch " + appDir + "pwned2).hex";
  const platform::ProgramRun run =
      platform::RunProgram("/bin/sh", {"-c", "printf '%s|%s' \"$1\" \"$2\" > \"$0\"", out, tricky, "second arg"});
  ASSERT_TRUE(run.Succeeded());
  EXPECT_EQ(ReadFile(out), tricky + "|second arg");
  EXPECT_FALSE(std::filesystem::exists(appDir + "pwned"));
  EXPECT_FALSE(std::filesystem::exists(appDir + "pwned2"));
}

TEST_F(RunProgramTest, ARecorderStandsInForTheRealRunner) {
  std::vector<std::string> seen;
  platform::SetProgramRunner([&](const std::string& path, const std::vector<std::string>& args) {
    seen.push_back(path);
    seen.insert(seen.end(), args.begin(), args.end());
    return platform::ProgramRun{true, 7};
  });
  const platform::ProgramRun run = platform::RunProgram("/x/y.exe", {"a b"});
  platform::SetProgramRunner(nullptr);
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"/x/y.exe", "a b"}));
  EXPECT_TRUE(platform::RunProgram("/bin/sh", {"-c", "exit 0"}).Succeeded());
}

}  // namespace
