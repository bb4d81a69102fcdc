// The USB device library against a scripted driver: the records it sends,
// and how it unwinds when the driver refuses a step.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "link/UsbLib.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/UsbIds.h"
#include "platform/VirtualUsbDriver.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using namespace platform;

// The virtual driver with a script: records every request (code and the
// record as sent) and answers chosen codes with a chosen status.
class ScriptedDriver : public VirtualUsbDriver {
 public:
  explicit ScriptedDriver(const Options& o) : VirtualUsbDriver(o) {}
  std::uint32_t Control(std::uint32_t code, void* record, std::size_t size) override {
    int delayMs = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      const auto* b = static_cast<const std::uint8_t*>(record);
      sent.push_back({code, std::vector<std::uint8_t>(b, b + size)});
      auto it = failures.find(code);
      if (it != failures.end()) return it->second;
      auto d = delays.find(code);
      if (d != delays.end()) delayMs = d->second;
    }
    if (delayMs > 0) platform::Sleep(delayMs);
    return VirtualUsbDriver::Control(code, record, size);
  }
  std::vector<std::uint8_t> First(std::uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& [c, rec] : sent)
      if (c == code) return rec;
    return {};
  }
  std::vector<std::uint8_t> Last(std::uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->first == code) return it->second;
    return {};
  }
  int Count(std::uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (auto& s : sent) n += s.first == code;
    return n;
  }
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> sent;
  std::map<std::uint32_t, std::uint32_t> failures;
  std::map<std::uint32_t, int> delays;  // requests answered only after this many ms (on the clock)
};

std::uint32_t U32(const std::vector<std::uint8_t>& r, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, r.data() + at, 4);
  return v;
}
std::uint16_t U16(const std::vector<std::uint8_t>& r, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, r.data() + at, 2);
  return v;
}

class UsbLibTest : public test::BurnixTest {
 protected:
  std::shared_ptr<ScriptedDriver> Install(VirtualUsbDriver::Options o = {}) {
    driver = std::make_shared<ScriptedDriver>(o);
    SetUsbDriver(driver);
    return driver;
  }
  std::shared_ptr<ScriptedDriver> driver;
};

TEST_F(UsbLibTest, RegistrationAndTransferRecordsCarryTheirFields) {
  Install();
  ASSERT_EQ(OpenProgrammerUsb(), 1);
  const auto reg = driver->First(IOCTL_EVENT_REGISTER);
  ASSERT_EQ(reg.size(), 68u);
  EXPECT_EQ(U32(reg, 4), 3u);                                    // attach + detach
  EXPECT_EQ(static_cast<std::int32_t>(U32(reg, 16)), -2);
  EXPECT_EQ(U32(reg, 24), 1u);                                   // the option word
  EXPECT_EQ(U32(reg, 48), 1u);
  EXPECT_EQ(U32(reg, 52), 1u);                                   // one match entry
  EXPECT_EQ(U16(reg, 56), ProgrammerVendorId());
  EXPECT_EQ(U16(reg, 58), ProgrammerProductIds()[0]);
  for (int i = 60; i < 66; ++i) EXPECT_EQ(reg[i], 0) << i;

  const auto sel = driver->First(IOCTL_SET_INTERFACE);
  ASSERT_EQ(sel.size(), 16u);
  EXPECT_EQ(U32(sel, 4), 0u);
  EXPECT_EQ(U32(sel, 8), 0u);

  unsigned char out[3] = {0x1d, 0x1d, 0x1d};
  EXPECT_EQ(UsbBulkWrite(out, 3), 0);  // the virtual programmer behind it: none active
  auto t = driver->First(IOCTL_TRANSFER);
  ASSERT_EQ(t.size(), sizeof(TransferRecord));
  EXPECT_EQ(U32(t, offsetof(TransferRecord, pipe)), 0x02u);
  EXPECT_EQ(U32(t, offsetof(TransferRecord, read)), 0u);
  EXPECT_EQ(U32(t, offsetof(TransferRecord, size)), 3u);
  EXPECT_EQ(U32(t, offsetof(TransferRecord, timeoutMs)), 1000u);
  unsigned char* buf = nullptr;
  std::memcpy(&buf, t.data() + offsetof(TransferRecord, buffer), sizeof buf);
  EXPECT_EQ(buf, out);
}

TEST_F(UsbLibTest, ReadsGoOnPipe0x82) {
  Install();
  Attach(3900);
  unsigned char in[64];
  UsbBulkRead(in, 64);
  // The library's event thread sends requests of its own (event waits) at any
  // time: the read is the last transfer, not the last request.
  const auto last = driver->Last(IOCTL_TRANSFER);
  ASSERT_EQ(last.size(), sizeof(TransferRecord));
  EXPECT_EQ(U32(last, offsetof(TransferRecord, pipe)), 0x82u);
  EXPECT_EQ(U32(last, offsetof(TransferRecord, read)), 1u);
  EXPECT_EQ(U32(last, offsetof(TransferRecord, size)), 64u);
}

struct StepFailure {
  std::uint32_t code;
  std::uint32_t status;
  bool unregisters;  // whether the registration is undone
};
std::ostream& operator<<(std::ostream& os, const StepFailure& c) { return os << "code " << std::hex << c.code << " status " << c.status << std::dec; }
class UsbLibFailureTest : public UsbLibTest, public ::testing::WithParamInterface<StepFailure> {};

TEST_P(UsbLibFailureTest, InitUnwindsEveryStep) {
  Install();
  driver->failures[GetParam().code] = GetParam().status;
  const long before = driver.use_count();
  const WDU_EVENT_TABLE events{DeviceAttach, DeviceDetach, nullptr, &UsbAttachContext};
  WDU_MATCH_TABLE match{};
  for (int i = 0; i < 3; ++i) {
    WDU_DRIVER_HANDLE h = nullptr;
    EXPECT_EQ(WDU_Init(&h, &match, 1, &events, 1), GetParam().status);
    EXPECT_EQ(h, nullptr);
  }
  EXPECT_EQ(UsbLibUseCount(), 0);
  EXPECT_FALSE(DeviceListLockExists());
  EXPECT_EQ(driver.use_count(), before) << "a driver handle was left open";
  EXPECT_EQ(driver->RegistrationCount(), 0u);
  EXPECT_EQ(driver->Count(IOCTL_EVENT_UNREGISTER), GetParam().unregisters ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, UsbLibFailureTest,
                         ::testing::Values(StepFailure{IOCTL_VERSION, WD_SYSTEM_INTERNAL_ERROR, false},
                                           StepFailure{IOCTL_EVENT_REGISTER, WD_INSUFFICIENT_RESOURCES, false},
                                           StepFailure{IOCTL_EVENT_ENABLE_WAIT, WD_INVALID_HANDLE, true}), test::ParamName());

// An open attempt whose init fails closes "no handle" after it; the handle
// of the programmer already open must keep its list lock and its transfers.
TEST_F(UsbLibTest, ClosingNoHandleLeavesTheOpenHandlesAlone) {
  Install();
  Attach(3900);
  ASSERT_EQ(UsbLibUseCount(), 1);
  UsbUninit(nullptr);
  EXPECT_EQ(UsbLibUseCount(), 1);
  EXPECT_TRUE(DeviceListLockExists());

  // The same through a failing second attempt.
  driver->failures[IOCTL_VERSION] = WD_SYSTEM_INTERNAL_ERROR;
  const WDU_DEVICE_HANDLE held = UsbAttachContext.UsbDeviceHandle.load();
  EXPECT_EQ(OpenUsbDevice(), 0);
  UsbAttachContext.UsbDeviceHandle = held;
  EXPECT_EQ(UsbLibUseCount(), 1);
  ASSERT_TRUE(DeviceListLockExists());
  EXPECT_EQ(FindDeviceByCtx(held), 0u);
  unsigned char b[64] = {0x07};
  EXPECT_EQ(UsbBulkWrite(b, 1), 1) << "the programmer's transfers fail once the lock is gone";
}

TEST_F(UsbLibTest, AttachWhoseInformationCannotBeReadIsDropped) {
  Install();
  driver->failures[IOCTL_DEVICE_INFO] = WD_INSUFFICIENT_RESOURCES;
  EXPECT_EQ(OpenUsbDevice(), 0);
  EXPECT_EQ(driver->Count(IOCTL_SET_INTERFACE), 0);  // the callback never ran
  EXPECT_EQ(UsbLibUseCount(), 0);
}

TEST_F(UsbLibTest, AttachStillRunningWhenTheWaitRunsOutIsWoundUpCleanly) {
  Install();
  // The attach callback is still selecting the interface when the 1-second
  // wait ends: the attempt is torn down, the callback's signal must not meet
  // a closed event, and no handle to a freed device may stay behind.
  driver->delays[IOCTL_SET_INTERFACE] = 1300;
  ::testing::internal::CaptureStdout();
  const long start = clock.ClockMs();
  EXPECT_EQ(OpenUsbDevice(), 0);
  // The attempt gives up at one second but closes only after the callback.
  EXPECT_EQ(clock.ClockMs() - start, 1300);
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Timeout expired for connection with the device."), std::string::npos) << out;
  EXPECT_EQ(UsbAttachContext.UsbDeviceHandle.load(), nullptr);
  EXPECT_EQ(UsbAttachContext.AttachEvent, nullptr);
  EXPECT_EQ(UsbLibUseCount(), 0);
  unsigned char b[1] = {0x1d};
  EXPECT_EQ(UsbBulkWrite(b, 1), 0);
}

TEST_F(UsbLibTest, ListWaitRunsOutWhileAnotherHoldsTheList) {
  Install();
  Attach(3900);
  WDU_DEVICE_HANDLE held = UsbAttachContext.UsbDeviceHandle.load();
  ASSERT_EQ(OsEventWait(DeviceListLock(), 1), 0u);  // someone holds the list
  const int transfers = driver->Count(IOCTL_TRANSFER);
  unsigned char b[1] = {0x1d};
  long start = clock.ClockMs();
  EXPECT_EQ(UsbBulkWrite(b, 1), 0);  // the lock timed out: nothing sent
  EXPECT_EQ(clock.ClockMs() - start, 30000) << "every list operation waits 30 seconds for the lock";
  EXPECT_EQ(driver->Count(IOCTL_TRANSFER), transfers);
  start = clock.ClockMs();
  EXPECT_EQ(FindDeviceByCtx(held), 0x20000015u);
  EXPECT_EQ(clock.ClockMs() - start, 30000);
  OsEventSet(DeviceListLock());
  EXPECT_EQ(FindDeviceByCtx(held), 0u);
  EXPECT_EQ(UsbBulkWrite(b, 1), 1);
  EXPECT_TRUE(DeviceListLockFree());
}

TEST(UsbLibEvents, AutoResetEventPassesOneWaiterPerSet) {
  OsEvent e = nullptr;
  ASSERT_EQ(OsEventCreate(&e), 0u);
  EXPECT_EQ(OsEventWait(e, 0), 0x20000015u);
  OsEventSet(e);
  OsEventSet(e);
  EXPECT_EQ(OsEventWait(e, 1), 0u);
  EXPECT_EQ(OsEventWait(e, 0), 0x20000015u);
  OsEventClose(e);
}

}  // namespace
