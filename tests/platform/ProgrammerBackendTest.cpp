// The choice of USB driver and the libusb driver on a machine without the
// programmer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "link/UsbTransport.h"
#include "platform/LibusbDriver.h"
#include "platform/ProgrammerBackend.h"
#include "platform/UsbIds.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class ProgrammerBackendTest : public test::BurnixTest {};

// True when libusb sees a device with the programmer's vendor id and any of its three product ids;
// tests that expect an empty bus skip themselves then, since a real box would be found.
bool ProgrammerOnTheBus() {
  const auto pids = platform::ProgrammerProductIds();
  return platform::LibusbDevicePresent(platform::ProgrammerVendorId(), pids.data(), 3);
}

TEST_F(ProgrammerBackendTest, UsbWithoutProgrammerIsAPresentDriverWithNoDevice) {
  if (ProgrammerOnTheBus()) GTEST_SKIP() << "a programmer is attached";
  EXPECT_EQ(platform::SelectProgrammerBackend("usb"), "usb");
  EXPECT_EQ(CheckUsbDriver(), 0);  // never a driver question
  // With three product ids and nothing answering, the open must cost exactly three per-id waits on
  // the clock, no more and no fewer tries.
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenProgrammerUsb(), 0);
  EXPECT_EQ(clock.ClockMs() - start, 3000) << "one second for each product id";
  // A failed open leaves the library use count at zero, and a bulk read on the unopened link
  // returns 0 bytes.
  EXPECT_EQ(UsbLibUseCount(), 0);
  unsigned char b[64];
  EXPECT_EQ(UsbBulkRead(b, 64), 0);
}

TEST_F(ProgrammerBackendTest, MachineWithoutUsbHasNoDeviceRatherThanNoDriver) {
  // With a driver made with false, the driver check still succeeds and reports a version, so a
  // machine without USB looks like one without a device: the same 3000 ms open, nothing left in
  // use.
  platform::SetUsbDriver(platform::MakeLibusbDriver(false));
  EXPECT_EQ(CheckUsbDriver(), 0);
  EXPECT_EQ(DriverVersion, 603);
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenProgrammerUsb(), 0);
  EXPECT_EQ(clock.ClockMs() - start, 3000);
  EXPECT_EQ(UsbLibUseCount(), 0);
}

TEST_F(ProgrammerBackendTest, UnsetMeansUsb) {
  EXPECT_EQ(platform::SelectProgrammerBackend(""), "usb");
}

// Naming a model creates the active simulator with that model; the open succeeds and reports the
// first configured product id, and a bulk write reaches the simulator's write counter.
TEST_F(ProgrammerBackendTest, VirtualModelPlugsInThatModelShortlyAfterStart) {
  EXPECT_EQ(platform::SelectProgrammerBackend("virtual:3200"), "virtual:3200");
  ASSERT_NE(sim::Active(), nullptr);
  EXPECT_EQ(sim::Active()->model, 3200);
  EXPECT_EQ(CheckUsbDriver(), 0);
  EXPECT_EQ(OpenProgrammerUsb(), 1);
  EXPECT_EQ(UsbProductId, platform::ProgrammerProductIds()[0]);
  unsigned char cmd[1] = {0x1d};
  EXPECT_EQ(UsbBulkWrite(cmd, 1), 1);
  EXPECT_EQ(sim::Active()->writes, 1);
}

// With no real box, auto falls back to the virtual programmer with model 3900.
TEST_F(ProgrammerBackendTest, AutoTakesTheVirtualProgrammerWhenNoneIsOnTheBus) {
  if (ProgrammerOnTheBus()) GTEST_SKIP() << "a programmer is attached";
  EXPECT_EQ(platform::SelectProgrammerBackend("auto"), "virtual:3900");
  EXPECT_EQ(OpenProgrammerUsb(), 1);
}

// The virtual programmer says so where a user looks first: one line on
// standard error at start, and the attach line of the USB diagnostics. The
// real box's attach line stays as it is (UsbTransportTest).
struct VirtualCase {
  const char* choice;  // BURNIX_PROGRAMMER
  const char* socket;  // BURNIX_SOCKET, nullptr: unset
  // Expected after "virtual:" in the selection and as the model of the programmer in use.
  int model;
  const char* says;  // the line on standard error
};
void PrintTo(const VirtualCase& c, std::ostream* os) {
  *os << c.choice << " socket " << (c.socket ? c.socket : "(unset)");
}
// TearDown clears BURNIX_SOCKET so a socket set by one case does not reach later tests.
class VirtualProgrammerSaysSoTest : public test::BurnixTest, public ::testing::WithParamInterface<VirtualCase> {
 protected:
  void TearDown() override {
    unsetenv("BURNIX_SOCKET");
    test::BurnixTest::TearDown();
  }
};

TEST_P(VirtualProgrammerSaysSoTest, OnStandardErrorAndInTheAttachLine) {
  const VirtualCase& c = GetParam();
  if (std::string(c.choice) == "auto" && ProgrammerOnTheBus()) GTEST_SKIP() << "a programmer is attached";
  if (c.socket) setenv("BURNIX_SOCKET", c.socket, 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::SelectProgrammerBackend(c.choice), "virtual:" + std::to_string(c.model));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // An unknown socket name has its own line first.
  const std::size_t last = err.rfind('\n', err.size() - 2);
  EXPECT_EQ(err.substr(last == std::string::npos ? 0 : last + 1), std::string(c.says) + "\n") << err;
  ASSERT_TRUE(platform::VirtualProgrammerInUse());
  EXPECT_EQ(platform::VirtualProgrammerInUse()->model, c.model);

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(OpenProgrammerUsb(), 1);
  // Flushed so buffered output of the open is inside the capture.
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  char attach[160];
  std::snprintf(attach, sizeof attach,
                "DeviceAttach: received and accepted attach for the virtual programmer %d (not a real box), "
                "vendor id 0x1209, product id 0xb391, device handle 0x",
                c.model);
  EXPECT_NE(out.find(attach), std::string::npos) << out;
}

// An unknown socket name leaves the socket empty, and a bare "virtual" choice gives model 3900.
INSTANTIATE_TEST_SUITE_P(
    Choices, VirtualProgrammerSaysSoTest,
    ::testing::Values(VirtualCase{"auto", nullptr, 3900,
                                  "Burnix runs on the virtual programmer 3900 with an empty socket (no programmer on "
                                  "USB): no real chip is touched. BURNIX_PROGRAMMER=usb insists on a real box."},
                      VirtualCase{"virtual:3500", "29f040", 3500,
                                  "Burnix runs on the virtual programmer 3500 with 29f040 in its socket "
                                  "(BURNIX_PROGRAMMER=virtual:3500): no real chip is touched. "
                                  "BURNIX_PROGRAMMER=usb insists on a real box."},
                      VirtualCase{"virtual", "no-such-chip", 3900,
                                  "Burnix runs on the virtual programmer 3900 with an empty socket "
                                  "(BURNIX_PROGRAMMER=virtual): no real chip is touched. "
                                  "BURNIX_PROGRAMMER=usb insists on a real box."}),
    test::ParamName());

// Going from a virtual model back to usb prints nothing and drops the virtual state and its mark.
TEST_F(ProgrammerBackendTest, UsbSaysNothingAndMarksNothing) {
  platform::SelectProgrammerBackend("virtual:3900");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::SelectProgrammerBackend("usb"), "usb");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(platform::VirtualProgrammerInUse());
  EXPECT_EQ(platform::VirtualProgrammerMark(), "");
}

// A null vid or pids leaves that variable unset; the expected product ids always number three.
struct IdsCase {
  const char* vid;
  const char* pids;
  std::uint16_t wantVid;
  std::array<std::uint16_t, 3> wantPids;
};
void PrintTo(const IdsCase& c, std::ostream* os) {
  *os << "VID=" << (c.vid ? c.vid : "(unset)") << " PIDS=" << (c.pids ? c.pids : "(unset)");
}
class UsbIdsTest : public ::testing::TestWithParam<IdsCase> {
 protected:
  void TearDown() override {
    unsetenv("BURNIX_USB_VID");
    unsetenv("BURNIX_USB_PIDS");
  }
};

TEST_P(UsbIdsTest, EnvironmentOverridesTheDefaults) {
  if (GetParam().vid) setenv("BURNIX_USB_VID", GetParam().vid, 1);
  if (GetParam().pids) setenv("BURNIX_USB_PIDS", GetParam().pids, 1);
  EXPECT_EQ(platform::ProgrammerVendorId(), GetParam().wantVid);
  EXPECT_EQ(platform::ProgrammerProductIds(), GetParam().wantPids);
}

constexpr std::array<std::uint16_t, 3> kDefaults = platform::DefaultProgrammerProductIds;
// Hex is read with or without 0x and in either case; fewer than three ids repeat the last one, so
// 0x10,0x20 gives 0x10,0x20,0x20. In the last two cases both variables are unusable and both fall
// back to the defaults.
INSTANTIATE_TEST_SUITE_P(
    Env, UsbIdsTest,
    ::testing::Values(IdsCase{nullptr, nullptr, platform::DefaultProgrammerVendorId, kDefaults},
                      IdsCase{"0x04d8", "0x0001,0x0002,0x0003", 0x04d8, {1, 2, 3}},
                      IdsCase{"ABCD", "e001", 0xabcd, {0xe001, 0xe001, 0xe001}},
                      IdsCase{"0x1234", "0x10,0x20", 0x1234, {0x10, 0x20, 0x20}},
                      IdsCase{"zz", "0x10,junk,0x30", platform::DefaultProgrammerVendorId, kDefaults},
                      IdsCase{"0x10000", "1,2,3,4", platform::DefaultProgrammerVendorId, kDefaults}), test::ParamName());

}  // namespace
