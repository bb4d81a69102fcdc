// The choice of USB driver and the libusb driver on a machine without the
// programmer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "link/UsbTransport.h"
#include "platform/LibusbDriver.h"
#include "platform/ProgrammerBackend.h"
#include "platform/UsbIds.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class ProgrammerBackendTest : public test::BurnixTest {};

bool ProgrammerOnTheBus() {
  const auto pids = platform::ProgrammerProductIds();
  return platform::LibusbDevicePresent(platform::ProgrammerVendorId(), pids.data(), 3);
}

TEST_F(ProgrammerBackendTest, UsbWithoutProgrammerIsAPresentDriverWithNoDevice) {
  if (ProgrammerOnTheBus()) GTEST_SKIP() << "a programmer is attached";
  EXPECT_EQ(platform::SelectProgrammerBackend("usb"), "usb");
  EXPECT_EQ(CheckUsbDriver(), 0);  // never a driver question
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenProgrammerUsb(), 0);
  EXPECT_EQ(clock.ClockMs() - start, 3000) << "one second for each product id";
  EXPECT_EQ(UsbLibUseCount(), 0);
  unsigned char b[64];
  EXPECT_EQ(UsbBulkRead(b, 64), 0);
}

TEST_F(ProgrammerBackendTest, MachineWithoutUsbHasNoDeviceRatherThanNoDriver) {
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

TEST_F(ProgrammerBackendTest, AutoTakesTheVirtualProgrammerWhenNoneIsOnTheBus) {
  if (ProgrammerOnTheBus()) GTEST_SKIP() << "a programmer is attached";
  EXPECT_EQ(platform::SelectProgrammerBackend("auto"), "virtual:3900");
  EXPECT_EQ(OpenProgrammerUsb(), 1);
}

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
INSTANTIATE_TEST_SUITE_P(
    Env, UsbIdsTest,
    ::testing::Values(IdsCase{nullptr, nullptr, platform::DefaultProgrammerVendorId, kDefaults},
                      IdsCase{"0x04d8", "0x0001,0x0002,0x0003", 0x04d8, {1, 2, 3}},
                      IdsCase{"ABCD", "e001", 0xabcd, {0xe001, 0xe001, 0xe001}},
                      IdsCase{"0x1234", "0x10,0x20", 0x1234, {0x10, 0x20, 0x20}},
                      IdsCase{"zz", "0x10,junk,0x30", platform::DefaultProgrammerVendorId, kDefaults},
                      IdsCase{"0x10000", "1,2,3,4", platform::DefaultProgrammerVendorId, kDefaults}), test::ParamName());

}  // namespace
