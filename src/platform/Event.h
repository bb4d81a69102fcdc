#pragma once
// An auto-reset event with a timed wait: a successful wait consumes the
// signal, so one waiter passes per set. It synchronises threads, timed on the
// program's clock (real time, or a test's fake clock that lets the time run
// out only while every thread taking part waits).
#include <mutex>

#include "platform/Clock.h"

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
  Condition set_;
  bool signalled_ = false;
};

}  // namespace platform
