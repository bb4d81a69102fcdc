// The USB transport and library against the virtual driver: driver check,
// opening by product id, attach refusals, detach, and the bulk transfers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include <QCoreApplication>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "link/UsbLib.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/StartProgram.h"
#include "platform/UsbIds.h"
#include "platform/VirtualUsbDriver.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using platform::VirtualUsbDriver;
using ::testing::HasSubstr;
// Waits on the clock for the library's event thread to get something done.
// Time moves only while every thread taking part waits, so a thread still at
// work is never given up on.
bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
  // The deadline comes from the platform clock, not wall time, so under the fake clock each
  // Sleep(2) is what lets time reach it; done is tested before every check of the deadline, so a
  // condition that turns true in the last step still counts.
  const long end = platform::ClockMs() + ms;
  while (!done()) {
    if (platform::ClockMs() >= end) return false;
    platform::Sleep(2);
  }
  return true;
}

// Flushes first so that output the library wrote through stdio is in the capture before it ends; a
// CaptureStdout call must come before this, and the call ends that capture.
std::string Captured() {
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// Every test starts from the shared fixture; tests that need a driver other than the fixture's own
// call Install first.
class UsbTransportTest : public test::BurnixTest {
 protected:
  // Builds a virtual driver from the options and makes it the current driver; each call replaces
  // both the member and the current driver, so a test that still needs the earlier one must hold
  // it itself.
  std::shared_ptr<VirtualUsbDriver> Install(VirtualUsbDriver::Options options = {}) {
    driver = std::make_shared<VirtualUsbDriver>(options);
    platform::SetUsbDriver(driver);
    return driver;
  }
  std::shared_ptr<VirtualUsbDriver> driver;
};

// --- the driver check --------------------------------------------------------------

struct DriverCase {
  bool installed;
  std::uint32_t version;
  // The expected CheckUsbDriver answer: 0 for version 603, 2 for 602 and for 604, 1 when no driver
  // is installed.
  int result;
};
// Gives the parameterized runs a readable description, such as "installed version 603".
std::ostream& operator<<(std::ostream& os, const DriverCase& c) { return os << (c.installed ? "installed" : "missing") << " version " << c.version; }

class CheckUsbDriverTest : public UsbTransportTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(CheckUsbDriverTest, AnswersFromTheDriversVersion) {
  VirtualUsbDriver::Options o;
  o.installed = GetParam().installed;
  o.version = GetParam().version;
  Install(o);
  EXPECT_EQ(CheckUsbDriver(), GetParam().result);
  if (GetParam().installed) {
    // The check also records the driver's version in DriverVersion; this is compared only when a
    // driver exists, since a missing one has no version to report.
    EXPECT_EQ(DriverVersion, static_cast<int>(GetParam().version));
  }
}

// An answer of 2 does not block use: the 604 test below still opens and writes with it.
INSTANTIATE_TEST_SUITE_P(Versions, CheckUsbDriverTest,
                         ::testing::Values(DriverCase{true, 603, 0}, DriverCase{true, 604, 2},
                                           DriverCase{true, 602, 2}, DriverCase{false, 603, 1}), test::ParamName());

TEST_F(UsbTransportTest, NoDriverAtAllIsMissing) {
  platform::SetUsbDriver(nullptr);
  EXPECT_EQ(CheckUsbDriver(), 1);
  // Seeded with a non-null value, so the check after the call proves WDU_Init writes nullptr on
  // failure rather than leaving the handle as it was.
  WDU_DRIVER_HANDLE h = reinterpret_cast<WDU_DRIVER_HANDLE>(1);
  const WDU_EVENT_TABLE events{DeviceAttach, DeviceDetach, nullptr, &UsbAttachContext};
  WDU_MATCH_TABLE match{};
  // Per the status table at the end, this code is "Internal system error".
  EXPECT_EQ(WDU_Init(&h, &match, 1, &events, 1), 0x20000007u);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(UsbLibUseCount(), 0);
}

// --- versions and the library's use count -------------------------------------------------

TEST_F(UsbTransportTest, Version602IsRefusedAndRepeatedFailuresStayBalanced) {
  VirtualUsbDriver::Options o;
  o.version = 602;
  Install(o);
  const WDU_EVENT_TABLE events{DeviceAttach, DeviceDetach, nullptr, &UsbAttachContext};
  WDU_MATCH_TABLE match{};
  match.vendorId = platform::ProgrammerVendorId();
  match.productId = platform::ProgrammerProductIds()[0];
  // Five rounds in a row: a failed init that left a use, a registration or the device-list lock
  // behind would show on the first repeat.
  for (int i = 0; i < 5; ++i) {
    WDU_DRIVER_HANDLE h = nullptr;
    EXPECT_EQ(WDU_Init(&h, &match, 1, &events, 1), 0x2000001cu);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(UsbLibUseCount(), 0);
    EXPECT_FALSE(DeviceListLockExists());
  }
  EXPECT_EQ(driver->RegistrationCount(), 0u);
  // With the version refused, the open returns 0 without advancing the fake clock, unlike an
  // unplugged programmer, which costs a full second per product id.
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenProgrammerUsb(), 0);
  // A refused version fails at once: no attach wait.
  EXPECT_EQ(clock.ClockMs() - start, 0);
  EXPECT_EQ(UsbLibUseCount(), 0);
}

TEST_F(UsbTransportTest, FailingInitsBesideAnOpenOneKeepTheLockFree) {
  Install();
  ASSERT_EQ(OpenProgrammerUsb(), 1);
  ASSERT_EQ(UsbLibUseCount(), 1);
  VirtualUsbDriver::Options o;
  o.version = 602;
  // Keeps the first driver object alive after Install drops both references to it, because the
  // device opened above came from it.
  auto old = driver;
  Install(o);
  const WDU_EVENT_TABLE events{DeviceAttach, DeviceDetach, nullptr, &UsbAttachContext};
  WDU_MATCH_TABLE match{};
  for (int i = 0; i < 3; ++i) {
    WDU_DRIVER_HANDLE h = nullptr;
    EXPECT_EQ(WDU_Init(&h, &match, 1, &events, 1), 0x2000001cu);
  }
  // The failing inits leave the open instance alone: still one use, one device, and the lock not
  // held.
  EXPECT_EQ(UsbLibUseCount(), 1);
  EXPECT_TRUE(DeviceListLockFree());
  EXPECT_EQ(DeviceListCount(), 1);
}

TEST_F(UsbTransportTest, Version604OpensAndMovesBytes) {
  VirtualUsbDriver::Options o;
  o.version = 604;
  Install(o);
  // Version 604 draws answer 2 from the check, yet the open and the write below succeed.
  EXPECT_EQ(CheckUsbDriver(), 2);
  Attach(3900);  // the fixture finds the programmer open already
  ASSERT_EQ(OpenProgrammerUsb(), 1);
  EXPECT_EQ(UsbProductId, platform::ProgrammerProductIds()[0]);
  unsigned char cmd[2] = {0x1d, 0x1d};
  EXPECT_EQ(UsbBulkWrite(cmd, 2), 2);
  EXPECT_EQ(vp->writes, 1);
}

// The driver answers only for the second product id, so the first attempt spends its whole 1000 ms
// attach wait and the second attaches without any wait: 1000 ms in total.
TEST_F(UsbTransportTest, SecondProductIdOpensAfterTheFirstAttemptTimedOut) {
  VirtualUsbDriver::Options o;
  o.productId = platform::ProgrammerProductIds()[1];
  Install(o);
  ::testing::internal::CaptureStdout();
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenProgrammerUsb(), 1);
  const long took = clock.ClockMs() - start;
  const std::string out = Captured();
  EXPECT_EQ(UsbProductId, platform::ProgrammerProductIds()[1]);
  EXPECT_EQ(took, 1000) << "one second for the first product id, none for the second";
  // The attach may come before the second prompt is written: only the
  // first attempt's lines have a fixed order.
  EXPECT_EQ(out.rfind("Please make sure the device is attached:\n"
                      "Timeout expired for connection with the device.\n"
                      "Check that the device is connected and try again.\n",
                      0),
            0u)
      << out;
  EXPECT_THAT(out, HasSubstr("DeviceAttach: received and accepted attach for vendor id 0x1209, product id 0xb392, "
                             "device handle 0x"));
  // The first attempt's library instance is gone: one registration, one use.
  EXPECT_EQ(driver->RegistrationCount(), 1u);
  EXPECT_EQ(UsbLibUseCount(), 1);
  EXPECT_EQ(DeviceListCount(), 1);
}

TEST_F(UsbTransportTest, NoProgrammerTriesEveryProductIdForOneSecondEach) {
  VirtualUsbDriver::Options o;
  o.plugged = false;
  Install(o);
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenProgrammerUsb(), 0);
  // 3000 ms is one 1000 ms wait for each of the three product ids.
  EXPECT_EQ(clock.ClockMs() - start, 3000);
  EXPECT_EQ(UsbLibUseCount(), 0);
  EXPECT_EQ(driver->RegistrationCount(), 0u);
  unsigned char b[64];
  // After a failed open a bulk read moves 0 bytes.
  EXPECT_EQ(UsbBulkRead(b, 64), 0);
}

TEST_F(UsbTransportTest, ShortenedWaitFailsAtOnceWithoutProgrammer) {
  VirtualUsbDriver::Options o;
  o.plugged = false;
  Install(o);
  // A zero wait lets every attempt give up at once, so the fake clock does not move.
  AttachWaitSeconds = 0;
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenProgrammerUsb(), 0);
  EXPECT_EQ(clock.ClockMs() - start, 0);
  EXPECT_EQ(UsbLibUseCount(), 0);
}

TEST_F(UsbTransportTest, ProgrammerPluggedInDuringTheWaitIsTaken) {
  VirtualUsbDriver::Options o;
  // The device appears 300 ms into the wait, so it is taken between 300 and 1000 ms, during the
  // first product id's attempt.
  o.attachDelayMs = 300;
  Install(o);
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenProgrammerUsb(), 1);
  EXPECT_EQ(UsbProductId, platform::ProgrammerProductIds()[0]);
  // Taken at the driver's next look after the arrival, within the first second.
  EXPECT_GE(clock.ClockMs() - start, 300);
  EXPECT_LT(clock.ClockMs() - start, 1000);
}

// --- refusals --------------------------------------------------------------------

TEST_F(UsbTransportTest, SecondMatchingAttachIsRefused) {
  Install();
  ASSERT_EQ(OpenProgrammerUsb(), 1);
  WDU_DEVICE_HANDLE held = UsbAttachContext.UsbDeviceHandle.load();
  ::testing::internal::CaptureStdout();
  driver->PlugIn();
  // The refused device leaves the list again.
  const bool refused = WaitFor([&] { return driver->Replies() == 2; });
  const std::string out = Captured();
  EXPECT_TRUE(refused);
  EXPECT_THAT(out, HasSubstr("DeviceAttach: received another attach - control is rejected because only one device "
                             "control is supported\n"));
  // The held handle still belongs to the first device.
  EXPECT_EQ(UsbAttachContext.UsbDeviceHandle.load(), held);
  EXPECT_EQ(DeviceListCount(), 1);
}

TEST_F(UsbTransportTest, AnotherInterfaceIsRefusedAndLeavesNoDevice) {
  VirtualUsbDriver::Options o;
  o.interfaceNumber = 1;
  Install(o);
  const long start = clock.ClockMs();
  // OpenUsbDevice makes a single attempt, so this costs one second rather than the three of
  // OpenProgrammerUsb.
  EXPECT_EQ(OpenUsbDevice(), 0);
  EXPECT_EQ(clock.ClockMs() - start, 1000) << "the refusal sets no event: the attempt waits its second";
  EXPECT_EQ(UsbAttachContext.UsbDeviceHandle.load(), nullptr);
  EXPECT_EQ(UsbLibUseCount(), 0);
}

namespace {
std::atomic<int> g_refusals{0};
WDU_DEVICE_HANDLE g_refused = nullptr;
// An attach callback that declines every device: it records the handle and counts the call,
// signals the event handed in as the table's context, and returns 0, after which the device leaves
// the list.
int RefuseAttach(WDU_DEVICE_HANDLE device, WDU_DEVICE*, void* event) {
  g_refused = device;
  ++g_refusals;
  OsEventSet(static_cast<OsEvent>(event));
  return 0;
}
}  // namespace

TEST_F(UsbTransportTest, RefusedAttachLeavesNoDeviceInTheList) {
  g_refusals = 0;
  g_refused = nullptr;
  Install();
  OsEvent seen = nullptr;
  ASSERT_EQ(OsEventCreate(&seen), 0u);
  const WDU_EVENT_TABLE events{RefuseAttach, DeviceDetach, nullptr, seen};
  WDU_MATCH_TABLE match{};
  match.vendorId = platform::ProgrammerVendorId();
  match.productId = platform::ProgrammerProductIds()[0];
  WDU_DRIVER_HANDLE h = nullptr;
  ASSERT_EQ(WDU_Init(&h, &match, 1, &events, 1), 0u);
  ASSERT_EQ(OsEventWait(seen, 2), 0u);
  // The device is removed only after the callback returns, so the list is polled rather than
  // checked at once.
  ASSERT_TRUE(WaitFor([] { return DeviceListCount() == 0; }));
  unsigned char b[4] = {};
  std::uint32_t moved = 99;
  // A transfer on the declined handle fails with 0x2000000f, "Device not found" in the status
  // table, and so does selecting an interface on it.
  EXPECT_EQ(UsbTransfer(g_refused, 0x02, 0, 0, b, 4, &moved, nullptr, 1000), 0x2000000fu);
  EXPECT_EQ(WDU_SetInterface(g_refused, 0, 0), 0x2000000fu);
  EXPECT_EQ(g_refusals.load(), 1);
  // UninitProgrammer's counterpart here: uninit by hand, which brings the use count back to 0
  // since the test made the only init.
  UsbUninit(h);
  OsEventClose(seen);
  EXPECT_EQ(UsbLibUseCount(), 0);
}

TEST_F(UsbTransportTest, FailedInterfaceSelectionIsReportedAndRefused) {
  VirtualUsbDriver::Options o;
  // The driver fails interface selection with this status; the attach then logs the code with its
  // text and declines the device.
  o.setInterfaceStatus = platform::WD_RESOURCE_OVERLAP;
  Install(o);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(OpenUsbDevice(), 0);
  const std::string out = Captured();
  EXPECT_THAT(out, HasSubstr("DeviceAttach: WDU_SetInterface failed (num. 0, alternate 0) device 0x"));
  EXPECT_THAT(out, HasSubstr(": error 0x2000000e (\"Resource overlap\")\n"));
  EXPECT_EQ(UsbAttachContext.UsbDeviceHandle.load(), nullptr);
  EXPECT_EQ(UsbLibUseCount(), 0);
}

// --- detach ----------------------------------------------------------------------

// Unplugging ends the operation that was running, not the program: the reply
// read says so once, the programmer counts as not connected, and no
// bitstream is believed loaded any more.
TEST_F(UsbTransportTest, AfterDetachTheReplyEndsTheOperationNotTheProgram) {
  ConnectProgrammer(3900);
  // Set so the check after the unplug can prove the stored path is cleared.
  LastBitstreamPath = "BLib2/testpin.bit";
  auto d = std::dynamic_pointer_cast<VirtualUsbDriver>(platform::CurrentUsbDriver());
  ASSERT_TRUE(d);
  unsigned char b[64] = {0x1d};
  // One write before the unplug shows the link worked.
  ASSERT_EQ(UsbBulkWrite(b, 1), 1);
  ::testing::internal::CaptureStdout();
  d->Unplug();
  ASSERT_TRUE(WaitFor([] { return UsbAttachContext.UsbDeviceHandle.load() == nullptr; }));
  const std::string out = Captured();
  EXPECT_THAT(out, HasSubstr("DeviceDetach: received detach for device handle 0x"));
  EXPECT_EQ(DeviceListCount(), 0);
  EXPECT_EQ(UsbBulkWrite(b, 1), 0);
  EXPECT_EQ(UsbBulkRead(b, 64), 0);
  // The write count is taken here, so that any byte sent after the unplug shows as a difference at
  // the end.
  const int writes = vp->writes;
  OpAbort = 0;
  // Seeded non-zero so that the read clearing the reply buffer is visible.
  UsbReply[0] = 0x55;
  EXPECT_EQ(UsbRead64(UsbReply), 0);  // the program goes on
  EXPECT_EQ(UsbReply[0], 0);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No programmer!"});
  EXPECT_EQ(Ep3->Connected, 0);
  EXPECT_TRUE(LastBitstreamPath.empty());
  // A second read after the abort must not raise the dialog again.
  UsbRead256(UsbReply);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"No programmer!"}) << "told once";
  EXPECT_EQ(vp->writes, writes);  // nothing reached the box
}

// A programmer that is not answering fails the operation, not the program;
// it is still taken as connected (it never left the bus).
TEST_F(UsbTransportTest, ASilentProgrammerFailsTheOperationAtItsReply) {
  ConnectProgrammer(3900);
  Detach();  // plugged in, but answers nothing
  OpAbort = 0;
  EXPECT_EQ(UsbRead64(UsbReply), 0);
  EXPECT_EQ(dialogs.LastText(), "Read USB bad!");
  EXPECT_EQ(OpAbort, 1);
  // The programmer stays connected because no detach arrived.
  EXPECT_EQ(Ep3->Connected, 1);
}

// Nothing reconnects: the programmer plugged back in is refused, and while
// the program was idle the unplug already cleared the connection.
TEST_F(UsbTransportTest, AProgrammerPluggedBackInIsNotTakenAgain) {
  ConnectProgrammer(3500);
  LastBitstreamPath = "BLib2/testpin.bit";
  auto d = std::dynamic_pointer_cast<VirtualUsbDriver>(platform::CurrentUsbDriver());
  ASSERT_TRUE(d);
  d->Unplug();
  ASSERT_TRUE(WaitFor([] { return UsbAttachContext.UsbDeviceHandle.load() == nullptr; }));
  // Pumps pending Qt events on each poll, giving queued work on this thread its chance to update
  // the connection state.
  ASSERT_TRUE(WaitFor([] {
    QCoreApplication::processEvents();
    return Ep3->Connected == 0;
  })) << "the unplug did not reach the connection state";
  EXPECT_TRUE(LastBitstreamPath.empty());
  EXPECT_TRUE(dialogs.Texts().empty()) << "an idle unplug shows nothing by itself";

  // Baselines taken before the plug-in, so the wait below sees only the new attach and the new
  // reply.
  const int attaches = UsbAttachCalls.load();
  const int replies = d->Replies();
  ::testing::internal::CaptureStdout();
  d->PlugIn();
  const bool seen = WaitFor([&] { return UsbAttachCalls.load() > attaches && d->Replies() > replies; });
  const std::string out = Captured();
  ASSERT_TRUE(seen);
  EXPECT_THAT(out, HasSubstr("DeviceAttach: the programmer was unplugged"));
  EXPECT_EQ(UsbAttachContext.UsbDeviceHandle.load(), nullptr);
  EXPECT_TRUE(WaitFor([] { return DeviceListCount() == 0; }));
  const int writes = vp->writes;
  // With no connection, loading a bitstream sends nothing to the programmer.
  LoadBitstream("testpin.bit");
  EXPECT_EQ(vp->writes, writes);
  EXPECT_EQ(Ep3->Connected, 0);
}

TEST_F(UsbTransportTest, DetachRacingTransfersIsClean) {
  // Twenty rounds, each unplugging after a different number of transfers.
  for (int round = 0; round < 20; ++round) {
    Attach(3900);
    auto d = std::dynamic_pointer_cast<VirtualUsbDriver>(platform::CurrentUsbDriver());
    ASSERT_TRUE(d);
    std::atomic<bool> failed{false};
    std::atomic<int> moved{0};
    platform::AutoResetEvent underWay;
    // The program's own thread: the clock stands still while it moves bytes,
    // so the unplug below meets transfers in flight.
    std::thread gui = platform::StartThread([&] {
      unsigned char cmd[64];
      for (int i = 0; i < 64; ++i) cmd[i] = 0x1d;
      cmd[63] = 0x07;  // a reply request
      unsigned char reply[64];
      while (!failed) {
        if (UsbBulkWrite(cmd, 64) != 64 || UsbBulkRead(reply, 64) != 64) failed = true;
        else if (++moved == round * 3 + 1) underWay.Set();
      }
    });
    EXPECT_TRUE(underWay.Wait(1000)) << "round " << round << ": no transfers before the unplug";
    d->Unplug();
    // The thread ends only once a transfer failed, so joining proves the unplug made the transfers
    // fail instead of hanging them.
    platform::JoinThread(gui);
    EXPECT_TRUE(failed);
    ASSERT_TRUE(WaitFor([] { return UsbAttachContext.UsbDeviceHandle.load() == nullptr; }));
    unsigned char b[4] = {};
    EXPECT_EQ(UsbBulkWrite(b, 4), 0);
    EXPECT_EQ(DeviceListCount(), 0);
    // Start over with a fresh link, as the next start of the program would.
    ResetUsbTransport();
    platform::SetUsbDriver(nullptr);
    EXPECT_EQ(UsbLibUseCount(), 0);
  }
}

// --- the installer ---------------------------------------------------------------

TEST_F(UsbTransportTest, InstallRunsTheInstallerWithoutWaitingAndEnds) {
  std::vector<std::string> started;
  // Records the command instead of running a program, and reports success.
  platform::SetProgramStarter([&](const std::string& cmd) {
    started.push_back(cmd);
    return true;
  });
  // The install must end the program with code 1 after starting the installer.
  EXPECT_PROGRAM_ENDS(InstallUsbDriver(), 1);
  platform::SetProgramStarter(nullptr);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], "driver/wdreg -inf " + appDir + "driver/windrvr6.inf install");
  EXPECT_EQ(dialogs.LastText(), "Exit,and then run Burnix!");
}

TEST_F(UsbTransportTest, ShippedInstallerTellsWhatToDoOrWritesTheRule) {
  UseShippedData();
  const std::string rule = appDir + "rules/70-burnix-programmer.rules";
  const std::string cmd = "cd " + appDir + " && BURNIX_UDEV_RULE_FILE=" + rule +
                          " BURNIX_USB_VID=0x1209 BURNIX_USB_PIDS=0xb391,0xb392,0xb393 driver/wdreg -inf " + appDir +
                          "driver/windrvr6.inf install 2>&1";
  // Runs the shipped installer through the shell with the vendor and product ids in its
  // environment; stderr is folded into the captured output.
  std::FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  const std::string line = "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"b392\"";
  // As root the installer writes the rule file; otherwise it says so and prints the rule line for
  // the user to install.
  if (geteuid() == 0) {
    EXPECT_THAT(ReadFile(rule), HasSubstr(line));
    EXPECT_THAT(out, HasSubstr("wrote " + rule));
  } else {
    EXPECT_THAT(out, HasSubstr("not running as root"));
    EXPECT_THAT(out, HasSubstr(line));
  }
}

// --- texts -----------------------------------------------------------------------

struct TextCase {
  std::uint32_t status;
  const char* text;
};
// The status is printed in hex and the stream is set back to decimal.
std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << "status " << std::hex << c.status << std::dec; }
class UsbStatusTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(UsbStatusTextTest, NamesTheStatus) { EXPECT_STREQ(UsbStatusText(GetParam().status), GetParam().text); }

// Codes without an entry, such as 0x12345678 and 0x20000fff, fall back to "Unrecognized error
// code", while 0xffffffff has a text of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, UsbStatusTextTest,
    ::testing::Values(TextCase{0, "Success"}, TextCase{0x20000001, "Invalid handle"},
                      TextCase{0x20000005, "Insufficient resources"}, TextCase{0x20000007, "Internal system error"},
                      TextCase{0x2000000f, "Device not found"}, TextCase{0x20000015, "TimeOut expired"},
                      TextCase{0x2000001c, "Incorrect WinDriver version installed"},
                      TextCase{0xffffffff, "Invalid WinDriver handle"}, TextCase{0x12345678, "Unrecognized error code"},
                      TextCase{0x20000fff, "Unrecognized error code"}), test::ParamName());

}  // namespace
