// The fake clock with threads: a timed wait runs out only while every thread
// taking part waits, and then at exactly its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "support/ParamName.h"

namespace {

using platform::AutoResetEvent;
using platform::FakeClock;

class FakeClockThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock); }
  void TearDown() override { platform::SetClock(nullptr); }
  FakeClock clock;
};

struct SignalCase {
  int signalAfterMs;  // the other thread's own pause before it signals
  int limitMs;        // how long the waiter waits
  bool signalled;
  long endsAtMs;
};
std::ostream& operator<<(std::ostream& os, const SignalCase& c) {
  return os << "signal after " << c.signalAfterMs << " limit " << c.limitMs;
}
class FakeClockSignalTest : public FakeClockThreadsTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(FakeClockSignalTest, TheEarlierOfSignalAndLimitWins) {
  AutoResetEvent event;
  std::thread t = platform::StartThread([&] {
    platform::Sleep(GetParam().signalAfterMs);
    event.Set();
  });
  EXPECT_EQ(event.Wait(GetParam().limitMs), GetParam().signalled);
  EXPECT_EQ(clock.ClockMs(), GetParam().endsAtMs);
  platform::JoinThread(t);
  EXPECT_EQ(clock.ClockMs(), std::max<long>(GetParam().endsAtMs, GetParam().signalAfterMs));
}

INSTANTIATE_TEST_SUITE_P(Cases, FakeClockSignalTest,
                         ::testing::Values(SignalCase{500, 1000, true, 500}, SignalCase{1500, 1000, false, 1000},
                                           SignalCase{999, 1000, true, 999}, SignalCase{1001, 1000, false, 1000},
                                           SignalCase{0, 1, true, 0}, SignalCase{29999, 30000, true, 29999}),
                         test::ParamName());

// A thread that is busy (not waiting on the clock) holds time still: its
// signal is not overtaken even by the shortest limit.
TEST_F(FakeClockThreadsTest, ABusyThreadIsNeverOvertakenByATimeOut) {
  for (int round = 0; round < 5; ++round) {
    AutoResetEvent event;
    std::thread t = platform::StartThread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // real work, no clock
      event.Set();
    });
    EXPECT_TRUE(event.Wait(1)) << round;
    platform::JoinThread(t);
  }
  EXPECT_EQ(clock.ClockMs(), 0);
}

// Joining waits for the joined thread's timed waits to run out.
TEST_F(FakeClockThreadsTest, JoiningLetsTheJoinedThreadsTimeRun) {
  AutoResetEvent never;
  std::atomic<bool> timedOut{false};
  std::thread t = platform::StartThread([&] { timedOut = !never.Wait(700); });
  platform::JoinThread(t);
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(clock.ClockMs(), 700);
}

// Waits of several threads run out in the order of their limits.
TEST_F(FakeClockThreadsTest, LimitsRunOutInTheirOrder) {
  std::mutex m;
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int limit : {300, 100, 200}) {
    threads.push_back(platform::StartThread([&, limit] {
      AutoResetEvent never;
      never.Wait(limit);
      std::lock_guard<std::mutex> lock(m);
      order.push_back(limit);
    }));
  }
  for (auto& t : threads) platform::JoinThread(t);
  EXPECT_EQ(order, (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(clock.ClockMs(), 300);
}

TEST_F(FakeClockThreadsTest, SleepAloneMovesTimeAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  platform::Sleep(60000);
  EXPECT_EQ(clock.ClockMs(), 60000);
  EXPECT_EQ(clock.sleptMs, 60000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
