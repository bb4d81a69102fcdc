#include "platform/Clock.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>

namespace platform {
namespace {

class RealClock : public ClockService {
 public:
  void Sleep(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  long ClockMs() override {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - start).count());
  }
  std::time_t Now() override { return std::time(nullptr); }
  void Beep(int, int) override {
    if (qApp) QApplication::beep();
  }
};

// Read by every thread that waits, set by the one that installs a clock.
std::atomic<ClockService*> g_clock{nullptr};

// The fake clock the current thread takes part in, if any.
thread_local FakeClock* t_member = nullptr;

}  // namespace

ClockService& Clock() {
  if (ClockService* c = g_clock.load()) return *c;
  static RealClock real;
  return real;
}

void SetClock(ClockService* service) {
  if (ClockService* old = g_clock.exchange(service)) old->Uninstalled();
  if (service) service->Installed();
}

bool ClockService::WaitFor(Condition& c, std::unique_lock<std::mutex>& lock, int ms,
                           const std::function<bool()>& ready) {
  if (ms < 0) {
    c.Native().wait(lock, ready);
    return true;
  }
  return c.Native().wait_for(lock, std::chrono::milliseconds(ms), ready);
}

void Condition::NotifyAll() {
  cv_.notify_all();
  Clock().Notified(*this);
}

std::thread StartThread(std::function<void()> body) {
  ClockService* clock = &Clock();
  clock->ThreadAnnounced();
  try {
    return std::thread([clock, body = std::move(body)] {
      clock->ThreadStarted();
      body();
      clock->ThreadEnded();
    });
  } catch (...) {
    clock->ThreadEnded();  // the announced thread never ran
    throw;
  }
}

void JoinThread(std::thread& t) {
  if (t.joinable()) Clock().Join(t);
}

// --- the fake clock ------------------------------------------------------------------

void FakeClock::Installed() {
  std::lock_guard<std::mutex> g(mutex_);
  t_member = this;
  ++active_;
}

void FakeClock::Uninstalled() {
  std::lock_guard<std::mutex> g(mutex_);
  if (t_member != this) return;
  t_member = nullptr;
  --active_;
}

long FakeClock::ClockMs() {
  std::lock_guard<std::mutex> g(mutex_);
  return ms_;
}

void FakeClock::Advance(long ms) {
  std::lock_guard<std::mutex> g(mutex_);
  ms_ += ms;
  Settle();
}

void FakeClock::Sleep(int ms) {
  if (ms <= 0) return;
  {
    std::lock_guard<std::mutex> g(mutex_);
    sleptMs += ms;
  }
  Condition never;
  std::mutex m;
  std::unique_lock<std::mutex> lock(m);
  WaitFor(never, lock, ms, [] { return false; });
}

void FakeClock::Wake(Waiter& w) {
  if (w.woken) return;
  w.woken = true;
  if (w.member) ++active_;
  changed_.notify_all();
}

void FakeClock::Remove(Waiter& w) { waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), &w), waiters_.end()); }

// Wakes the waits whose time has come; when nothing that takes part can run,
// moves time to the earliest limit.
void FakeClock::Settle() {
  for (;;) {
    bool running = active_ > 0;
    long next = kNever;
    for (Waiter* w : waiters_) {
      if (w->woken) {
        running = true;
      } else if (w->deadline != kNever) {
        if (w->deadline <= ms_) {
          Wake(*w);
          running = true;
        } else if (next == kNever || w->deadline < next) {
          next = w->deadline;
        }
      }
    }
    if (running || next == kNever) return;
    ms_ = next;
  }
}

bool FakeClock::WaitFor(Condition& c, std::unique_lock<std::mutex>& lock, int ms,
                        const std::function<bool()>& ready) {
  if (ready()) return true;
  // Lock order: the waiter's own mutex, then the clock's.
  std::unique_lock<std::mutex> g(mutex_);
  Waiter w{&c, ms < 0 ? kNever : ms_ + ms, t_member == this, {}};
  for (;;) {
    if (w.deadline != kNever && ms_ >= w.deadline) return false;
    w.woken = false;
    waiters_.push_back(&w);
    if (w.member) --active_;
    // A notifier changes the state under `lock`, so it notifies only after
    // this wait is on the list: no wake-up is lost.
    lock.unlock();
    Settle();
    changed_.wait(g, [&] { return w.woken; });
    Remove(w);  // woken: counted as running again
    g.unlock();
    lock.lock();
    if (ready()) return true;
    g.lock();
  }
}

void FakeClock::Notified(Condition& c) {
  std::lock_guard<std::mutex> g(mutex_);
  for (Waiter* w : waiters_)
    if (w->condition == &c) Wake(*w);
}

void FakeClock::ThreadAnnounced() {
  std::lock_guard<std::mutex> g(mutex_);
  ++active_;
}

void FakeClock::ThreadStarted() { t_member = this; }

void FakeClock::ThreadEnded() {
  std::lock_guard<std::mutex> g(mutex_);
  --active_;
  const std::thread::id self = std::this_thread::get_id();
  ended_.push_back(self);
  for (Waiter* w : waiters_)
    if (!w->condition && w->joining == self) Wake(*w);
  Settle();
}

void FakeClock::Join(std::thread& t) {
  const std::thread::id id = t.get_id();
  Waiter w{nullptr, kNever, true, id};
  bool blocked = false;
  {
    std::lock_guard<std::mutex> g(mutex_);
    const bool ended = std::find(ended_.begin(), ended_.end(), id) != ended_.end();
    // Joining a thread that still runs blocks this one until the joined thread ends.
    if (t_member == this && !ended) {
      blocked = true;
      waiters_.push_back(&w);
      --active_;
      Settle();
    }
  }
  t.join();
  std::lock_guard<std::mutex> g(mutex_);
  ended_.erase(std::remove(ended_.begin(), ended_.end(), id), ended_.end());
  if (blocked) {
    Remove(w);
    if (!w.woken) ++active_;
  }
}

}  // namespace platform
