#include "platform/Clock.h"

#include <QApplication>
#include <chrono>
#include <thread>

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

ClockService* g_clock = nullptr;

}  // namespace

ClockService& Clock() {
  if (!g_clock) {
    static RealClock real;
    return real;
  }
  return *g_clock;
}

void SetClock(ClockService* service) { g_clock = service; }

}  // namespace platform
