#include "support/Fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/Ep3.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VirtualUsbDriver.h"

namespace test {

namespace fs = std::filesystem;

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

void BurnixTest::UseShippedData() {
  // What the run directory holds: data/, the device lists the build wrote and
  // the converters it built.
  const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  fs::copy(BURNIX_DATA_DIR, appDir, options);
  fs::remove(fs::path(appDir) / "devices.txt");
  for (const auto& list : fs::directory_iterator(BURNIX_LISTS_DIR))
    if (list.path().extension() == ".lst") fs::copy(list.path(), appDir, options);
  // The converters the build put beside the program.
  for (const char* converter : {"HEX8MOBJ.exe", "CP2MDT.exe"})
    if (fs::exists(fs::path(BURNIX_RUN_DIR) / converter))
      fs::copy(fs::path(BURNIX_RUN_DIR) / converter, appDir, options);
}

std::string BurnixTest::WriteFile(const std::string& relative, const std::string& bytes) {
  const fs::path p = fs::path(appDir) / relative;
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
