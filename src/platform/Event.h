#pragma once
// An auto-reset event with a timed wait: a successful wait consumes the
// signal, so one waiter passes per set. Real time, whatever clock the program
// uses for its own pauses: it synchronises threads.
#include <condition_variable>
#include <mutex>

namespace platform {

class AutoResetEvent {
 public:
  void Set();
  // True when the event was signalled within the time (and is now reset).
  bool Wait(int milliseconds);
  // Test view: whether it is signalled now (does not consume it).
  bool IsSet();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

}  // namespace platform
