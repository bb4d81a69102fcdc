/*
 * Gives GUI tests a real X display: Session::Start spawns Xvfb, reads the display number it
 * reports, then starts openbox on it with an empty configuration folder and waits until the window
 * manager announces itself, and the destructor stops both process groups. Client opens its own xcb
 * connection to that display to read window-manager properties, find and click title-bar buttons
 * through XTest, and wait for the manager to catch up with another connection's requests.
 * RunOwnTests runs this test binary again as a child under a deadline. Built without xcb, Client
 * reports no connection and its queries come back empty, false or zero.
 */
#include "support/XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#if BURNIX_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#endif

// The process environment, copied by Environment for each child.
extern char** environ;

namespace test::x {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll treats a negative timeout as waiting forever.
int MillisLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Returns the first executable `name` found along PATH, with an empty PATH entry meaning the
// current folder and "/usr/bin:/bin" used when PATH is unset; an empty result means not found.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The environment of this process with the changes applied.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
  // Entries named in `changes` are dropped and added back with the new value; an empty value
  // leaves the name out, so {"DISPLAY", ""} unsets DISPLAY for the child.
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!changes.count(name)) out.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (!value.empty()) out.push_back(name + "=" + value);
  return out;
}

// Starts a program with its output to `log`; `keepFd`, when not -1, reaches
// it as descriptor 3. Returns its process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& log, int keepFd = -1) {
  // The pointers point into `args` and `envStrings`, which must stay alive until posix_spawn has
  // returned.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> envStrings = Environment(env);
  std::vector<char*> envp;
  for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin reads nothing, stdout appends to the log and stderr is a copy of stdout; the dup2 must
  // follow the open of descriptor 1.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // dup2 clears close-on-exec on the copy, so a descriptor made with O_CLOEXEC still reaches the
  // child as 3.
  if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
  // Nothing else of the test process (its own X connection, sockets) leaks in.
  posix_spawn_file_actions_addclosefrom_np(&actions, keepFd >= 0 ? 4 : 3);
  // A group of its own: stopping it stops what it started.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 makes the child's pid its group id, which is what Stop's kill(-pid) relies on.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must already be a full path such as FindProgram
  // returns.
  if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the process to end, at most until the deadline; its exit status
// (or 128 + signal), or nullopt when it is still running.
std::optional<int> WaitFor(pid_t pid, Clock::time_point deadline) {
  // A pidfd becomes readable when the process ends, so poll can sleep until then; where it fails
  // (-1), the loop falls back to looking every 20 ms.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (pidfd >= 0) ::close(pidfd);
      // Example: a child killed by SIGTERM (15) gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Any error other than an interrupted call (for instance the child was already reaped) ends
    // the wait as if it were still running.
    if (done < 0 && errno != EINTR) break;
    const int left = MillisLeft(deadline);
    if (left == 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, left);
    } else {
      // Without process descriptors (an old kernel): look again shortly.
      ::poll(nullptr, 0, left < 20 ? left : 20);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return std::nullopt;
}

// Stops a process this file started, and what it started, by its group.
void Stop(pid_t pid) {
  // Guards the kill below: -0 would signal the test's own group and -(-1) would target process 1.
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  // SIGTERM first with ten seconds to exit, then SIGKILL; the waits also reap the child.
  if (!WaitFor(pid, Clock::now() + std::chrono::seconds(10))) {
    ::kill(-pid, SIGKILL);
    WaitFor(pid, Clock::now() + std::chrono::seconds(10));
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The end of a log, where a failure says what went wrong.
std::string Tail(const std::string& path, std::size_t limit = 2000) {
  const std::string text = ReadAll(path);
  // Example: a 5000-byte log with limit 2000 gives "..." followed by its last 2000 bytes.
  return text.size() > limit ? "..." + text.substr(text.size() - limit) : text;
}

}  // namespace

// The window's position in the list, or nullopt when it is absent; _NET_CLIENT_LIST_STACKING is
// ordered bottom to top, so a higher index means higher in the stack.
std::optional<std::size_t> StackingIndex(const std::vector<std::uint32_t>& stacking, std::uint32_t window) {
  for (std::size_t i = 0; i < stacking.size(); ++i)
    if (stacking[i] == window) return i;
  return std::nullopt;
}

// An empty answer means a session can be started; otherwise the first missing piece is named.
std::string WhyNoSession() {
#if !BURNIX_HAVE_XCB
  return "this build has no X client libraries (xcb, xcb-xtest; scripts/setup installs them)";
#else
  for (const char* program : {"Xvfb", "openbox"})
    if (FindProgram(program).empty())
      return std::string(program) + " is not installed (scripts/setup installs it)";
  return {};
#endif
}

#if BURNIX_HAVE_XCB

struct Client::Impl {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
};

// xcb_connect returns a connection object even when it fails, so the destructor still frees it;
// root stays 0 in that case.
Client::Client(const std::string& display) : impl_(std::make_unique<Impl>()) {
  impl_->c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(impl_->c)) return;
  impl_->root = xcb_setup_roots_iterator(xcb_get_setup(impl_->c)).data->root;
}

Client::~Client() {
  if (impl_->c) xcb_disconnect(impl_->c);
}

bool Client::Connected() const { return impl_->c && !xcb_connection_has_error(impl_->c); }

// Creates the atom if it does not exist yet and waits for the reply; returns 0 when no reply
// comes.
std::uint32_t Client::Atom(const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(impl_->c, xcb_intern_atom(impl_->c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                            nullptr);
  const std::uint32_t atom = r ? r->atom : 0;
  std::free(r);
  return atom;
}

// Reads up to 4096 window ids from the root window; empty when there is no such property, for
// example before a window manager has set it.
std::vector<std::uint32_t> Client::Stacking() {
  std::vector<std::uint32_t> out;
  if (!Connected()) return out;
  const xcb_atom_t list = Atom("_NET_CLIENT_LIST_STACKING");
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      impl_->c, xcb_get_property(impl_->c, 0, impl_->root, list, XCB_ATOM_WINDOW, 0, 4096), nullptr);
  if (r && r->format == 32) {
    const auto* w = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    out.assign(w, w + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return out;
}

// Translates a point inside `window` to root (screen) coordinates; nullopt when the server sends
// no reply, for instance for a window that no longer exists.
std::optional<std::pair<int, int>> Client::OnScreen(std::uint32_t window, int x, int y) {
  if (!Connected()) return std::nullopt;
  xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
      impl_->c,
      xcb_translate_coordinates(impl_->c, window, impl_->root, static_cast<int16_t>(x), static_cast<int16_t>(y)),
      nullptr);
  std::optional<std::pair<int, int>> at;
  if (r) at = std::make_pair(int(r->dst_x), int(r->dst_y));
  std::free(r);
  return at;
}

// Moves the pointer to the root coordinates, then presses and releases button 1 there; the flush
// sends the requests without waiting for the server.
void Client::Click(int x, int y) {
  if (!Connected()) return;
  xcb_test_fake_input(impl_->c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, impl_->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 0);
  xcb_test_fake_input(impl_->c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(impl_->c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(impl_->c);
}

void Client::MovePointer(int x, int y) {
  if (!Connected()) return;
  xcb_test_fake_input(impl_->c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, impl_->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 0);
  // The focus query is a round trip, so the server has handled the motion before this returns.
  free(xcb_get_input_focus_reply(impl_->c, xcb_get_input_focus(impl_->c), nullptr));
}

namespace {

struct Box {
  xcb_window_t window;
  int x, y, width, height;
};

// The mapped children of a window with their places in it.
std::vector<Box> MappedChildren(xcb_connection_t* c, xcb_window_t parent) {
  // Costs two round trips per child; x and y are relative to `parent`, and only viewable children
  // are kept.
  std::vector<Box> out;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
  if (!tree) return out;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
    if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE) out.push_back({kids[i], g->x, g->y, g->width, g->height});
    std::free(a);
    std::free(g);
  }
  std::free(tree);
  return out;
}

}  // namespace

// Finds the frame the window manager put the window in, looks for a frame part lying wholly above
// the client area that holds at least three square buttons of 8 px or more, and clicks the third
// from the right. Example: buttons at x 10, 1500, 1520 and 1540 pick the one at 1500.
bool Client::ClickMinimiseButton(std::uint32_t window) {
  if (!Connected()) return false;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(impl_->c, xcb_query_tree(impl_->c, window), nullptr);
  const xcb_window_t frame = tree ? tree->parent : 0;
  std::free(tree);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(impl_->c, xcb_get_geometry(impl_->c, window), nullptr);
  const int clientTop = g ? g->y : 0;
  std::free(g);
  // A window whose parent is the root has no frame, so there is no title bar to search.
  if (!frame || frame == impl_->root) return false;
  // The title bar: a part of the frame above the window with square buttons in it.
  for (const Box& part : MappedChildren(impl_->c, frame)) {
    // The client's y inside its frame is the height above it; a part reaching below that is not
    // the title bar.
    if (part.y + part.height > clientTop) continue;
    std::vector<Box> buttons;
    for (const Box& b : MappedChildren(impl_->c, part.window))
      if (b.width == b.height && b.width >= 8) buttons.push_back(b);
    if (buttons.size() < 3) continue;
    std::sort(buttons.begin(), buttons.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
    const Box& minimise = buttons[buttons.size() - 3];
    const auto at = OnScreen(minimise.window, minimise.width / 2, minimise.height / 2);
    if (!at) return false;

    Click(at->first, at->second);
    return true;
  }
  return false;
}

// True when the first word of WM_STATE is 3, the iconic state defined by ICCCM.
bool Client::Minimised(std::uint32_t window) {
  if (!Connected()) return false;
  const xcb_atom_t wmState = Atom("WM_STATE");
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(impl_->c, xcb_get_property(impl_->c, 0, window, wmState, wmState, 0, 2), nullptr);
  bool iconic = false;
  if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
    iconic = *static_cast<const std::uint32_t*>(xcb_get_property_value(r)) == 3;
  std::free(r);
  return iconic;
}

// The window from _NET_ACTIVE_WINDOW, or 0 when the property is missing or has a different size.
std::uint32_t Client::ActiveWindow() {
  if (!Connected()) return 0;
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      impl_->c, xcb_get_property(impl_->c, 0, impl_->root, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  std::uint32_t active = 0;
  if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
    active = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
  std::free(r);
  return active;
}

// `requests` is another connection, usually the program's own. The state request goes out on that
// connection, so the window manager handles it after everything that connection sent before; its
// rewrite of _NET_WM_STATE then arrives here as a PropertyNotify. True on that event, false at the
// deadline or when the connection breaks.
bool Client::SyncWindowManager(void* requests, std::uint32_t window, std::chrono::milliseconds limit) {
  if (!Connected() || !requests) return false;
  auto* theirs = static_cast<xcb_connection_t*>(requests);
  const xcb_atom_t state = Atom("_NET_WM_STATE");
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Lets this connection receive the PropertyNotify that serves as the answer.
  xcb_change_window_attributes(impl_->c, window, XCB_CW_EVENT_MASK, &mask);
  // What changed before the question is not its answer.
  free(xcb_get_input_focus_reply(impl_->c, xcb_get_input_focus(impl_->c), nullptr));
  while (xcb_generic_event_t* e = xcb_poll_for_event(impl_->c)) std::free(e);
  // "Add no state": the window manager writes the window's state again,
  // after everything it was sent before on that connection.
  xcb_client_message_event_t ask;
  std::memset(&ask, 0, sizeof ask);
  ask.response_type = XCB_CLIENT_MESSAGE;
  ask.format = 32;
  ask.window = window;
  ask.type = state;
  ask.data.data32[0] = 1;  // _NET_WM_STATE_ADD
  ask.data.data32[3] = 1;  // from an application
  // EWMH client messages go to the root window with these masks so that the window manager
  // receives them.
  xcb_send_event(theirs, 0, impl_->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&ask));
  xcb_flush(theirs);
  const auto deadline = Clock::now() + limit;
  for (;;) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(impl_->c)) {
      const bool answer = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                          reinterpret_cast<xcb_property_notify_event_t*>(e)->window == window &&
                          reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == state;
      std::free(e);
      if (answer) return true;
    }
    const int left = MillisLeft(deadline);
    if (left == 0 || !Connected()) return false;
    pollfd p{xcb_get_file_descriptor(impl_->c), POLLIN, 0};
    ::poll(&p, 1, left);
  }
}

namespace {

// Waits until a window manager has taken the display (it names its check
// window on the root window), at most until the deadline.
bool WaitForWindowManager(const std::string& display, Clock::time_point deadline) {
  // Uses a connection of its own, watching property changes on the root so poll wakes when
  // _NET_SUPPORTING_WM_CHECK appears; the check runs again after each wake until it holds one
  // window id or the deadline passes.
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool up = false;
  if (!xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t check = a ? a->atom : 0;
    std::free(a);
    for (;;) {
      xcb_get_property_reply_t* r =
          xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
      up = r && xcb_get_property_value_length(r) == 4;
      std::free(r);
      const int left = MillisLeft(deadline);
      if (up || left == 0 || xcb_connection_has_error(c)) break;
      pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
      ::poll(&p, 1, left);
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
    }
  }
  xcb_disconnect(c);
  return up;
}

}  // namespace

#else

// Without xcb: never connected, and every query gives an empty, false or zero answer.
struct Client::Impl {};
Client::Client(const std::string&) : impl_(std::make_unique<Impl>()) {}
Client::~Client() = default;
bool Client::Connected() const { return false; }
std::optional<std::pair<int, int>> Client::OnScreen(std::uint32_t, int, int) { return std::nullopt; }
std::uint32_t Client::Atom(const char*) { return 0; }
std::vector<std::uint32_t> Client::Stacking() { return {}; }
void Client::Click(int, int) {}
void Client::MovePointer(int, int) {}
bool Client::ClickMinimiseButton(std::uint32_t) { return false; }
bool Client::Minimised(std::uint32_t) { return false; }
std::uint32_t Client::ActiveWindow() { return 0; }
bool Client::SyncWindowManager(void*, std::uint32_t, std::chrono::milliseconds) { return false; }

#endif

// Null with `why` set on any failure; returning null destroys the half-built Session, whose
// destructor stops whatever was already spawned.
std::unique_ptr<Session> Session::Start(const std::string& dir, std::string& why) {
  why = WhyNoSession();
  if (!why.empty()) return nullptr;
#if BURNIX_HAVE_XCB
  std::unique_ptr<Session> s(new Session);
  // Xvfb takes the first free display number and writes it to descriptor 3
  // once it accepts clients.
  int ready[2];
  // O_CLOEXEC keeps both ends out of any other child; only the write end reaches Xvfb, through its
  // copy as descriptor 3.
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    why = "no pipe for Xvfb";
    return nullptr;
  }
  const std::string xlog = dir + "/xvfb.log";
  // Xvfb gets the test's environment unchanged, a 1600x1200 24-bit screen, and no TCP listener.
  s->xvfb_ = Spawn({FindProgram("Xvfb"), "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
                   {}, xlog, ready[1]);
  ::close(ready[1]);
  // With the parent's write end closed just above, read returns 0 if Xvfb exits before writing,
  // which ends the loop.
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (s->xvfb_ > 0 && number.find('\n') == std::string::npos) {
    pollfd p{ready[0], POLLIN, 0};
    if (::poll(&p, 1, MillisLeft(deadline)) <= 0) break;
    char buf[16];
    const ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    why = "Xvfb did not come up within 30 s: " + Tail(xlog);
    return nullptr;
  }
  // Example: Xvfb writes "1\n", so the display is ":1".
  s->display_ = ":" + number.substr(0, number.find('\n'));

  // The window manager as a user has it: its own default configuration, not
  // one left in a home folder.
  const std::string wmlog = dir + "/openbox.log";
  // An empty configuration folder makes openbox fall back to its built-in defaults.
  std::filesystem::create_directories(dir + "/config");
  s->wm_ = Spawn({FindProgram("openbox"), "--sm-disable"},
                 {{"DISPLAY", s->display_}, {"XDG_CONFIG_HOME", dir + "/config"}}, wmlog);
  if (s->wm_ <= 0 || !WaitForWindowManager(s->display_, Clock::now() + std::chrono::seconds(30))) {
    why = "openbox did not take display " + s->display_ + " within 30 s: " + Tail(wmlog);
    return nullptr;
  }
  return s;
#else
  return nullptr;
#endif
}

// The window manager is stopped before the display it runs on.
Session::~Session() {
  Stop(wm_);
  Stop(xvfb_);
}

// Runs this binary again with the filter and the environment changes, stdout and stderr appended
// to `log`. A child still running at `limit` is stopped and reported with finished false and
// status -1; the output is the last 12000 bytes of the log, including anything the file held
// before.
ChildResult RunOwnTests(const std::string& filter, const std::map<std::string, std::string>& env,
                        const std::string& log, std::chrono::seconds limit) {
  ChildResult result;
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    result.output = "cannot find the test binary";
    return result;
  }
  self[n] = '\0';
  const pid_t pid = Spawn({self, "--gtest_filter=" + filter}, env, log);
  if (pid <= 0) {
    result.output = "cannot start the test binary";
    return result;
  }
  const std::optional<int> status = WaitFor(pid, Clock::now() + limit);
  if (!status) Stop(pid);
  result.finished = status.has_value();
  result.status = status.value_or(-1);
  result.output = Tail(log, 12000);
  return result;
}

}  // namespace test::x
