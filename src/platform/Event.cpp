/*
 * Set marks the event and wakes all waiters; a Wait that sees the mark in time clears it, so one
 * waiter passes per Set.
 */
#include "platform/Event.h"

namespace platform {

void AutoResetEvent::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  set_.NotifyAll();
}

bool AutoResetEvent::Wait(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!set_.WaitFor(lock, milliseconds, [this] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

bool AutoResetEvent::IsSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return signalled_;
}

}  // namespace platform
