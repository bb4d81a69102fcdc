#pragma once
// A private X display with a real window manager, for the tests of what a
// window manager does with the program's windows (which stays above which).
// The test process itself draws offscreen: such a test starts the display and
// the window manager, runs one test of its own binary on that display as a
// child process, and reads its verdict. Every wait has a limit and says what
// it waited for; nothing sleeps a fixed time.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test::x {

// Why an X session cannot be had here (no Xvfb, no window manager, a build
// without the X client libraries); empty when it can.
std::string WhyNoSession();

// Xvfb on a free display number and openbox on it, both stopped (by their
// process ids) when the session goes.
class Session {
 public:
  // Starts both in the folder `dir` (their logs go there); nullptr and the
  // reason in `why` when either does not come up within its limit.
  static std::unique_ptr<Session> Start(const std::string& dir, std::string& why);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& Display() const { return display_; }

 private:
  Session() = default;
  int xvfb_ = -1;
  int wm_ = -1;
  std::string display_;
};

struct ChildResult {
  bool finished = false;  // false: it was stopped at the limit
  int status = -1;        // exit status when it finished
  std::string output;     // what it printed (stdout and stderr)
};

// Runs this test binary again with only the named tests, with the variables
// in `env` set (an empty value removes one), output to `log`; waits for it at
// most `limit`, and stops it there.
ChildResult RunOwnTests(const std::string& filter, const std::map<std::string, std::string>& env,
                        const std::string& log, std::chrono::seconds limit);

// A client of the display for what the test observes and does as the user:
// the window manager's stacking order, and pointer clicks that travel through
// the X server (and so through the window manager) like a real mouse's.
class Client {
 public:
  explicit Client(const std::string& display);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const;
  // The managed windows from bottom to top, as the window manager publishes
  // them (_NET_CLIENT_LIST_STACKING of the root window).
  std::vector<std::uint32_t> Stacking();
  // Where the point (x, y) of a window lies on the screen, as the X server has
  // it now (the window manager's frame and placement included).
  std::optional<std::pair<int, int>> OnScreen(std::uint32_t window, int x, int y);
  // Moves the pointer to (x, y) of the screen and clicks the left button.
  void Click(int x, int y);
  // Moves the pointer to (x, y) of the screen.
  void MovePointer(int x, int y);
  // Clicks the minimise button of the window manager's frame around the
  // window (openbox's title bar as its default theme lays it out: icon, title,
  // then the minimise, maximise and close buttons); false when the frame has
  // no such buttons.
  bool ClickMinimiseButton(std::uint32_t window);
  // Whether the window manager keeps the window minimised (its WM_STATE is
  // IconicState).
  bool Minimised(std::uint32_t window);
  // The window the window manager has made active (_NET_ACTIVE_WINDOW of the
  // root window); 0 for none.
  std::uint32_t ActiveWindow();
  // Waits until the window manager has handled every request sent on
  // `requests` so far (the connection the windows were made on): asks it to
  // restate a window's state through that connection and waits for the
  // answer, at most `limit`. False when no answer came.
  bool SyncWindowManager(void* requests, std::uint32_t window, std::chrono::milliseconds limit);

 private:
  std::uint32_t Atom(const char* name);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where a window stands in a stacking order (0 = bottom), or nullopt.
std::optional<std::size_t> StackingIndex(const std::vector<std::uint32_t>& stacking, std::uint32_t window);

}  // namespace test::x
