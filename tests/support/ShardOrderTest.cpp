// A shard that runs its tests in a random order names the seed of that order,
// and the command it names runs the same tests in the same order again: the
// only way back to a failure that depends on an earlier test's leftovers.
// The test runs this binary again, as a child, on probe tests of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

const char* const kOrderProbeSwitch = "BURNIX_TEST_ORDER_PROBE";

class OrderProbe : public ::testing::Test {
 public:
  explicit OrderProbe(std::string name) : name_(std::move(name)) {}
  void TestBody() override { std::printf("ran %s\n", name_.c_str()); }

 private:
  std::string name_;
};

// Two suites of ten, registered only in the child: the shuffle moves both the
// suites and the tests within each.
[[maybe_unused]] const bool kOrderProbesRegistered = [] {
  if (!std::getenv(kOrderProbeSwitch)) return false;
  for (const char* suite : {"OrderProbeA", "OrderProbeB"})
    for (int i = 0; i < 10; ++i) {
      const std::string test = "T" + std::to_string(i);
      const std::string name = std::string(suite) + "." + test;
      ::testing::RegisterTest(suite, test.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [name]() -> ::testing::Test* { return new OrderProbe(name); });
    }
  return true;
}();

std::string OrderProbeBinary() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  return self;
}

// Runs a shell command line with the probes registered and none of this
// shard's own GoogleTest settings; its output, stdout and stderr.
std::string RunOrderProbes(const std::string& commandLine) {
  std::string command = "env";
  for (const char* v : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER", "GTEST_SHUFFLE", "GTEST_RANDOM_SEED",
                        "GTEST_REPEAT", "GTEST_BRIEF", "GTEST_OUTPUT", "GTEST_SHARD_STATUS_FILE"})
    command += std::string(" -u ") + v;
  command += std::string(" ") + kOrderProbeSwitch + "=1 " + commandLine + " 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

std::vector<std::string> ProbeOrder(const std::string& output) {
  std::vector<std::string> ran;
  const std::regex line(R"(ran (OrderProbe[AB]\.T\d+))");
  for (std::sregex_iterator i(output.begin(), output.end(), line), end; i != end; ++i) ran.push_back((*i)[1]);
  return ran;
}

struct ProbeSeedLine {
  std::string seed, shard, again;
};

std::vector<ProbeSeedLine> SeedLinesOf(const std::string& output) {
  std::vector<ProbeSeedLine> lines;
  const std::regex line(R"(Test order seed (\d+)( \(shard \d+ of \d+\))?; this order again: ([^\n]*))");
  for (std::sregex_iterator i(output.begin(), output.end(), line), end; i != end; ++i)
    lines.push_back({(*i)[1], (*i)[2], (*i)[3]});
  return lines;
}

// As CTest starts a shard: one of several, shuffled, the brief printer, and
// no seed given, so that the order is new each time.
TEST(ShardOrder, APassingShardNamesItsSeedAndTheCommandReplaysItsOrder) {
  const std::string self = OrderProbeBinary();
  ASSERT_FALSE(self.empty());
  const std::string first = RunOrderProbes("GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 " + self +
                                " '--gtest_filter=OrderProbe*' --gtest_shuffle --gtest_brief=1");
  const std::vector<std::string> order = ProbeOrder(first);
  ASSERT_EQ(order.size(), 10u) << first;
  const std::vector<ProbeSeedLine> seeds = SeedLinesOf(first);
  ASSERT_EQ(seeds.size(), 1u) << first;
  EXPECT_EQ(seeds[0].shard, " (shard 2 of 2)");

  const std::string again = RunOrderProbes(seeds[0].again);
  EXPECT_EQ(ProbeOrder(again), order) << "the command: " << seeds[0].again << "\n" << again;
  const std::vector<ProbeSeedLine> replayed = SeedLinesOf(again);
  ASSERT_EQ(replayed.size(), 1u) << again;
  EXPECT_EQ(replayed[0].seed, seeds[0].seed);
}

// A seed given is the seed named; each iteration of a repeated run names its
// own, and that seed alone replays the iteration.
TEST(ShardOrder, EachIterationNamesTheSeedItRanWith) {
  const std::string self = OrderProbeBinary();
  ASSERT_FALSE(self.empty());
  const std::string run =
      RunOrderProbes(self + " '--gtest_filter=OrderProbe*' --gtest_shuffle --gtest_random_seed=4242 --gtest_repeat=2");
  const std::vector<ProbeSeedLine> seeds = SeedLinesOf(run);
  ASSERT_EQ(seeds.size(), 2u) << run;
  EXPECT_EQ(seeds[0].seed, "4242");
  EXPECT_EQ(seeds[0].shard, "");
  EXPECT_NE(seeds[1].seed, seeds[0].seed);
  const std::vector<std::string> both = ProbeOrder(run);
  ASSERT_EQ(both.size(), 40u) << run;
  const std::vector<std::string> second(both.begin() + 20, both.end());
  EXPECT_EQ(ProbeOrder(RunOrderProbes(seeds[1].again)), second) << seeds[1].again;
}

}  // namespace
