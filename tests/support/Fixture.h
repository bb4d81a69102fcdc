#pragma once
// The common test fixture: program globals at their start values, scripted
// dialogs, a fake clock, a temporary AppDir and, on request, a virtual programmer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "platform/Clock.h"
#include "sim/VirtualProgrammer.h"
#include "support/ScriptedDialogs.h"

namespace test {

// Resets every unit's globals to their start values. Each unit with globals
// adds its reset call here.
void ResetAllGlobals();

class BurnixTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attaches a virtual programmer of the model (617, 3200, ..., 5400), keeping
  // its history (commands and transfers) for the test to assert on.
  // RunStartup on a 3400, 3500 or 3900 runs the power test and the self-test,
  // which needs the pin-test bitstream: call UseShippedData first, or the
  // self-test fails and ends the program ("Error!\nNunber： ...", status 1).
  sim::VirtualProgrammer& Attach(int model = 3900);
  // Attaches a virtual programmer and creates `Ep3` as if it had identified
  // that model (connected, nothing sent); the trace starts empty.
  sim::VirtualProgrammer& ConnectProgrammer(int model = 3900);
  // Detaches it: transfers fail from now on.
  void Detach();
  // Copies the shipped data files (data/ and the device lists written from
  // data/devices.txt) into AppDir.
  void UseShippedData();
  // Writes a file below AppDir and returns its full path.
  std::string WriteFile(const std::string& relative, const std::string& bytes);
  std::string ReadFile(const std::string& path);

  ScriptedDialogs dialogs;
  platform::FakeClock clock;
  std::unique_ptr<sim::VirtualProgrammer> vp;
  std::string appDir;
  std::filesystem::path previousDir;
  // Tests that feed the box on purpose with unknown bytes clear this.
  bool failOnUnknownCommands = true;
  // The family windows as registered before the test: a test that stands in
  // a window of its own under a real key does not leave it to the next one.
  FamilyFactories familyFactories;
};

}  // namespace test

// Expects the statement to end the program with the status.
#define EXPECT_PROGRAM_ENDS(statement, expected_status)                                   \
  do {                                                                            \
    bool ended_ = false;                                                          \
    try {                                                                         \
      statement;                                                                  \
    } catch (const ::test::ProgramEnded& e) {                                     \
      ended_ = true;                                                              \
      EXPECT_EQ(e.status, (expected_status));                                              \
    }                                                                             \
    EXPECT_TRUE(ended_) << "the program did not end";                             \
  } while (0)
