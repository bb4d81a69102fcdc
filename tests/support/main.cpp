#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/Fixture.h"

namespace {

// The program's windows live as long as the program, and a test that starts
// one leaves it to the next test's reset or to the end of the process. They
// are freed here, before the application object, so that the leak check at
// exit reports only what was really lost.
void CloseEveryWindow() {
  test::ResetAllGlobals();
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
  // Deleting a window deletes the windows it owns: each is checked again.
  for (const QPointer<QWidget>& w : windows)
    if (w) delete w.data();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_-+=/.,:@%") == std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A shuffled run names the seed of its order and the command that runs that
// order again, passing or failing: a failure that depends on what an earlier
// test left behind is seen once, in CI, and must be replayable from its log.
// GoogleTest's brief printer, which the shards use, never names the seed.
class SeedPrinter : public ::testing::EmptyTestEventListener {
 public:
  explicit SeedPrinter(std::vector<std::string> args) : args_(std::move(args)) {}

  // Each iteration of --gtest_repeat has its own seed, and replays alone.
  void OnTestIterationStart(const ::testing::UnitTest& unit, int) override {
    if (!GTEST_FLAG_GET(shuffle)) return;
    const int seed = unit.random_seed();
    // A shard runs its share of the shuffled whole: the same share, of the
    // same tests, gives the same order.
    std::string shard, again;
    const char* total = std::getenv("GTEST_TOTAL_SHARDS");
    const char* index = std::getenv("GTEST_SHARD_INDEX");
    if (total && index && *total && *index) {
      shard = " (shard " + std::to_string(std::atoi(index) + 1) + " of " + total + ")";
      again = "GTEST_TOTAL_SHARDS=" + ShellWord(total) + " GTEST_SHARD_INDEX=" + ShellWord(index) + " ";
    }
    again += ShellWord(args_.empty() ? "burnix_tests" : args_[0]);
    for (std::size_t i = 1; i < args_.size(); ++i) {
      const std::string& a = args_[i];
      if (StartsWith(a, "--gtest_random_seed") || StartsWith(a, "--gtest_repeat") || a == "--gtest_shuffle")
        continue;
      again += " " + ShellWord(a);
    }
    again += " --gtest_shuffle --gtest_random_seed=" + std::to_string(seed);
    std::printf("Test order seed %d%s; this order again: %s\n", seed, shard.c_str(), again.c_str());
    std::fflush(stdout);
  }

 private:
  std::vector<std::string> args_;
};

}  // namespace

int main(int argc, char** argv) {
  // As started, before Qt and GoogleTest take their own arguments out.
  const std::vector<std::string> args(argv, argv + argc);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeedPrinter(args));
  const int result = RUN_ALL_TESTS();
  CloseEveryWindow();
  return result;
}
