#pragma once
// Time and sound. Tests install a fake clock that advances when the program
// sleeps, so timed behaviour is tested without waiting.
//
// Threads that wait on each other with a time limit (the USB library's event
// thread, the driver's poll loop, the program waiting for an attach) wait on a
// `Condition` through the clock: real time normally. The fake clock lets such
// a limit run out only when every thread taking part is blocked in a timed
// wait (or in joining one that is), and then moves time straight to the
// earliest limit: a signal that another thread is still on its way to give is
// never overtaken by a time-out, and no test waits for real seconds.
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class Condition;

class ClockService {
 public:
  virtual ~ClockService() = default;
  virtual void Sleep(int ms) = 0;
  // Milliseconds since an arbitrary start (the runtime's clock() at 1000/s).
  virtual long ClockMs() = 0;
  // Wall time, seconds since the epoch.
  virtual std::time_t Now() = 0;
  virtual void Beep(int frequencyHz, int durationMs) = 0;

  // Waits on `c` (with `lock` held on its state) until `ready()` holds or `ms`
  // pass (ms < 0: no limit). Returns ready().
  virtual bool WaitFor(Condition& c, std::unique_lock<std::mutex>& lock, int ms,
                       const std::function<bool()>& ready);
  // `c` was notified (its waiters see their state again).
  virtual void Notified(Condition&) {}
  // A thread that takes part in timed waits is about to start; its body runs
  // between Started and Ended (see StartThread).
  virtual void ThreadAnnounced() {}
  virtual void ThreadStarted() {}
  virtual void ThreadEnded() {}
  // Joins a thread started with StartThread.
  virtual void Join(std::thread& t) { t.join(); }
  // The calling thread installed this clock (it takes part from now) or
  // replaced it again.
  virtual void Installed() {}
  virtual void Uninstalled() {}
};

ClockService& Clock();
void SetClock(ClockService* service);  // nullptr restores the real one

inline void Sleep(int ms) { Clock().Sleep(ms); }
inline long ClockMs() { return Clock().ClockMs(); }
inline std::time_t Now() { return Clock().Now(); }
inline void Beep(int frequencyHz = 800, int durationMs = 100) { Clock().Beep(frequencyHz, durationMs); }

// A condition variable whose timed waits run on the program's clock.
class Condition {
 public:
  // Call after changing the state the waiters look at (under their mutex or after it).
  void NotifyAll();
  // True when ready() holds; false when `ms` ran out first (ms < 0: no limit).
  bool WaitFor(std::unique_lock<std::mutex>& lock, int ms, const std::function<bool()>& ready) {
    return Clock().WaitFor(*this, lock, ms, ready);
  }
  std::condition_variable& Native() { return cv_; }

 private:
  std::condition_variable cv_;
};

// Starts a thread that takes part in the clock's timed waits; join it with
// JoinThread. Throws as std::thread does.
std::thread StartThread(std::function<void()> body);
void JoinThread(std::thread& t);

// A clock for tests: time moves only when the program sleeps or the test says
// so, or, with threads, when all of them wait (see above). The thread that
// installs it takes part in the timed waits, as do threads started with
// StartThread while it is installed.
class FakeClock : public ClockService {
 public:
  void Sleep(int ms) override;
  long ClockMs() override;
  std::time_t Now() override { return wall + ClockMs() / 1000; }
  void Beep(int frequencyHz, int durationMs) override {
    ++beeps;
    tones.push_back({frequencyHz, durationMs});
  }
  void Advance(long ms);

  bool WaitFor(Condition& c, std::unique_lock<std::mutex>& lock, int ms,
               const std::function<bool()>& ready) override;
  void Notified(Condition& c) override;
  void ThreadAnnounced() override;
  void ThreadStarted() override;
  void ThreadEnded() override;
  void Join(std::thread& t) override;
  void Installed() override;
  void Uninstalled() override;

  std::time_t wall = 1700000000;  // 2023-11-14 22:13:20 UTC
  long sleptMs = 0;
  int beeps = 0;
  std::vector<std::pair<int, int>> tones;  // each beep: frequency (Hz), duration (ms)

 private:
  struct Waiter {
    const Condition* condition;  // nullptr: a join
    long deadline;               // kNever: no limit
    bool member;                 // the thread takes part (counted in active_)
    std::thread::id joining;     // for a join: the thread joined
    bool woken = false;
  };
  static constexpr long kNever = -1;
  void Wake(Waiter& w);
  void Settle();  // with mutex_ held
  void Remove(Waiter& w);

  std::mutex mutex_;
  std::condition_variable changed_;
  long ms_ = 0;
  int active_ = 0;  // taking part and not blocked (announced threads included)
  std::vector<Waiter*> waiters_;
  std::vector<std::thread::id> ended_;  // threads whose body has ended, not yet joined
};

}  // namespace platform
