#include "support/Fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "link/Ep3.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VirtualUsbDriver.h"

namespace test {

namespace fs = std::filesystem;

namespace {

// The shipped data, copied once per test process: every test that uses it
// links its entries into its own AppDir, which still takes what the test
// writes. Copying the 200-odd files for each test cost more than most tests.
class SharedData {
 public:
  ~SharedData() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  const fs::path& Dir() {
    if (dir_.empty()) Make();
    return dir_;
  }
  // The first shipped file that changed since it was copied, or "" when none
  // did; a change is undone, so that the next test sees the shipped data.
  std::string Changed() {
    if (dir_.empty()) return {};
    const std::vector<Stamp> now = Stamps();
    if (now == stamps_) return {};
    std::string what = "an entry was added or removed";
    for (std::size_t i = 0; i < std::min(now.size(), stamps_.size()); ++i)
      if (!(now[i] == stamps_[i])) {
        what = stamps_[i].path;
        break;
      }
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
    return what;
  }

 private:
  struct Stamp {
    std::string path;
    std::uintmax_t size = 0;
    fs::file_time_type written;
    bool operator==(const Stamp&) const = default;
  };
  void Make() {
    char tmpl[] = "/tmp/burnix-data-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) throw std::runtime_error("no directory for the shipped data");
    dir_ = made;
    // What the run directory holds: data/, the device lists the build wrote and
    // the converters it built.
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(BURNIX_DATA_DIR, dir_, options);
    fs::remove(dir_ / "devices.txt");
    for (const auto& list : fs::directory_iterator(BURNIX_LISTS_DIR))
      if (list.path().extension() == ".lst") fs::copy(list.path(), dir_, options);
    // The converters the build put beside the program.
    for (const char* converter : {"HEX8MOBJ.exe", "CP2MDT.exe"})
      if (fs::exists(fs::path(BURNIX_RUN_DIR) / converter)) fs::copy(fs::path(BURNIX_RUN_DIR) / converter, dir_, options);
    stamps_ = Stamps();
  }
  // Every file and directory with its size and time of writing, in a fixed order.
  std::vector<Stamp> Stamps() const {
    std::vector<Stamp> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      Stamp s;
      s.path = it->path().lexically_relative(dir_).string();
      s.size = it->is_regular_file() ? it->file_size() : 0;
      s.written = it->last_write_time();
      out.push_back(std::move(s));
    }
    std::sort(out.begin(), out.end(), [](const Stamp& a, const Stamp& b) { return a.path < b.path; });
    return out;
  }

  fs::path dir_;
  std::vector<Stamp> stamps_;
};

SharedData& Shipped() {
  static SharedData shared;
  return shared;
}

// Whether the running test linked the shipped data into its AppDir.
bool linkedShippedData = false;

}  // namespace

void BurnixTest::SetUp() {
  familyFactories = SavedFamilyFactories();
  ResetAllGlobals();
  ResetUsbTransport();
  platform::SetUsbDriver(nullptr);
  platform::SetDialogs(&dialogs);
  platform::SetClock(&clock);
  char tmpl[] = "/tmp/burnix-test-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  ASSERT_NE(dir, nullptr);
  appDir = std::string(dir) + "/";
  AppDir = appDir;
  // The main window takes the current directory as AppDir: make it the test's.
  previousDir = fs::current_path();
  fs::current_path(appDir);
}

void BurnixTest::TearDown() {
  if (vp && failOnUnknownCommands && vp->unknownCount > 0) {
    ADD_FAILURE() << "the virtual programmer met " << vp->unknownCount << " unknown or straddling command bytes\n"
                  << vp->TraceText();
  }
  if (vp && HasFailure()) {
    std::cerr << vp->TraceText();
  }
  RestoreFamilyFactories(familyFactories);
  delete Ep3;
  Ep3 = nullptr;
  // The link before the programmer: its event thread and transfers may reach it.
  ResetUsbTransport();
  platform::SetUsbDriver(nullptr);
  sim::SetActive(nullptr);
  vp.reset();
  platform::SetDialogs(nullptr);
  platform::SetClock(nullptr);
  std::error_code ec;
  if (!previousDir.empty()) fs::current_path(previousDir, ec);
  if (!appDir.empty()) fs::remove_all(appDir, ec);
  // The shipped files are shared by the tests of this process: one that
  // changes one must put its own file in its place first.
  if (std::exchange(linkedShippedData, false)) {
    const std::string changed = Shipped().Changed();
    if (!changed.empty()) ADD_FAILURE() << "the test changed the shipped data: " << changed;
  }
}

sim::VirtualProgrammer& BurnixTest::Attach(int model) {
  vp = std::make_unique<sim::VirtualProgrammer>(model);
  // Tests assert on what crossed the cable; long streams turn this off again.
  vp->KeepHistory(true);
  sim::SetActive(vp.get());
  // The programmer is plugged in and opened through the USB library, as at
  // start-up; transfers reach whichever virtual programmer is active.
  // A test may have installed a driver of its own first.
  if (UsbAttachContext.UsbDeviceHandle.load() == nullptr) {
    if (!platform::CurrentUsbDriver())
      platform::SetUsbDriver(std::make_shared<platform::VirtualUsbDriver>(platform::VirtualUsbDriver::Options{}));
    EXPECT_EQ(OpenProgrammerUsb(), 1) << "the virtual programmer did not attach";
  }
  return *vp;
}

sim::VirtualProgrammer& BurnixTest::ConnectProgrammer(int model) {
  Attach(model);
  delete Ep3;
  Ep3 = new TEp3(nullptr, TEp3::NoConnect);
  Ep3->ProgrammerModel = model;
  Ep3->Connected = 1;
  return *vp;
}

void BurnixTest::Detach() {
  if (vp) vp->faults.detached = true;
}

// The links point into a copy shared by every test of the process: a test
// changes a shipped file through WriteFile, which makes it the test's own, or
// removes the link and writes a file of its own (a change through the link
// fails the test).
void BurnixTest::UseShippedData() {
  linkedShippedData = true;
  for (const auto& entry : fs::directory_iterator(Shipped().Dir())) {
    const fs::path here = fs::path(appDir) / entry.path().filename();
    if (fs::is_directory(fs::symlink_status(here))) {
      // The test made this directory itself: the shipped files join its own.
      fs::copy(entry.path(), here, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      continue;
    }
    fs::remove(here);
    if (entry.is_directory())
      fs::create_directory_symlink(entry.path(), here);
    else
      fs::create_symlink(entry.path(), here);
  }
}

std::string BurnixTest::WriteFile(const std::string& relative, const std::string& bytes) {
  const fs::path p = fs::path(appDir) / relative;
  // A shipped file or folder linked in by UseShippedData becomes the test's
  // own before it is written to: the shared copy stays as shipped.
  fs::path at = fs::path(appDir);
  for (const auto& part : fs::path(relative)) {
    at /= part;
    if (!fs::is_symlink(at)) continue;
    const fs::path target = fs::read_symlink(at);
    fs::remove(at);
    if (fs::is_directory(target)) fs::copy(target, at, fs::copy_options::recursive);
    break;
  }
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  return p.string();
}

std::string BurnixTest::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace test
