#pragma once
// Time and sound. Tests install a fake clock that advances when the program
// sleeps, so timed behaviour is tested without waiting.
#include <cstdint>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

class ClockService {
 public:
  virtual ~ClockService() = default;
  virtual void Sleep(int ms) = 0;
  // Milliseconds since an arbitrary start (the runtime's clock() at 1000/s).
  virtual long ClockMs() = 0;
  // Wall time, seconds since the epoch.
  virtual std::time_t Now() = 0;
  virtual void Beep(int frequencyHz, int durationMs) = 0;
};

ClockService& Clock();
void SetClock(ClockService* service);  // nullptr restores the real one

inline void Sleep(int ms) { Clock().Sleep(ms); }
inline long ClockMs() { return Clock().ClockMs(); }
inline std::time_t Now() { return Clock().Now(); }
inline void Beep(int frequencyHz = 800, int durationMs = 100) { Clock().Beep(frequencyHz, durationMs); }

// A clock for tests: time moves only when the program sleeps or the test says so.
class FakeClock : public ClockService {
 public:
  void Sleep(int ms) override { ms_ += ms; sleptMs += ms; }
  long ClockMs() override { return ms_; }
  std::time_t Now() override { return wall + ms_ / 1000; }
  void Beep(int frequencyHz, int durationMs) override {
    ++beeps;
    tones.push_back({frequencyHz, durationMs});
  }
  void Advance(long ms) { ms_ += ms; }

  std::time_t wall = 1700000000;  // 2023-11-14 22:13:20 UTC
  long sleptMs = 0;
  int beeps = 0;
  std::vector<std::pair<int, int>> tones;  // each beep: frequency (Hz), duration (ms)

 private:
  long ms_ = 0;
};

}  // namespace platform
