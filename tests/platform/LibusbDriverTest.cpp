// The libusb driver on a scripted bus: the references it holds on the
// devices, and what the driver check finds before the first poll.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "link/UsbTransport.h"
#include "platform/LibusbApi.h"
#include "platform/LibusbDriver.h"
#include "platform/UsbIds.h"
#include "support/Fixture.h"

namespace {

// A bus without hotplug. Devices count their references; the bus reads that
// the driver's own thread asks for wait until the test opens the gate.
struct FakeBus {
  struct Device {
    libusb_device_descriptor descriptor{};
    bool accessDenied = false;
    int refs = 1;  // the bus's own
  };
  std::mutex mutex;
  std::condition_variable opened;
  bool gateOpen = true;
  std::thread::id testThread;
  std::vector<Device> devices;
  int listReads = 0;

  static FakeBus* bus;
  static Device& Of(libusb_device* d) { return *reinterpret_cast<Device*>(d); }

  static int Init(libusb_context** ctx) {
    *ctx = reinterpret_cast<libusb_context*>(bus);
    return 0;
  }
  static void Exit(libusb_context*) {}
  static int NoCapability(uint32_t) { return 0; }
  static ssize_t GetList(libusb_context*, libusb_device*** list) {
    std::unique_lock<std::mutex> lock(bus->mutex);
    if (std::this_thread::get_id() != bus->testThread) bus->opened.wait(lock, [] { return bus->gateOpen; });
    ++bus->listReads;
    auto* out = new libusb_device*[bus->devices.size() + 1];
    for (std::size_t i = 0; i < bus->devices.size(); ++i) {
      ++bus->devices[i].refs;
      out[i] = reinterpret_cast<libusb_device*>(&bus->devices[i]);
    }
    out[bus->devices.size()] = nullptr;
    *list = out;
    return static_cast<ssize_t>(bus->devices.size());
  }
  static void FreeList(libusb_device** list, int unref) {
    std::lock_guard<std::mutex> lock(bus->mutex);
    for (libusb_device** d = list; unref && *d; ++d) --Of(*d).refs;
    delete[] list;
  }
  static libusb_device* Ref(libusb_device* d) {
    std::lock_guard<std::mutex> lock(bus->mutex);
    ++Of(d).refs;
    return d;
  }
  static void Unref(libusb_device* d) {
    std::lock_guard<std::mutex> lock(bus->mutex);
    --Of(d).refs;
  }
  static int Descriptor(libusb_device* d, libusb_device_descriptor* out) {
    *out = Of(d).descriptor;
    return 0;
  }
  static int NoConfig(libusb_device*, libusb_config_descriptor**) { return LIBUSB_ERROR_NOT_FOUND; }
  static int Open(libusb_device* d, libusb_device_handle** h) {
    if (Of(d).accessDenied) return LIBUSB_ERROR_ACCESS;
    *h = reinterpret_cast<libusb_device_handle*>(d);
    return 0;
  }
  static void Close(libusb_device_handle*) {}

  platform::LibusbApi Api() {
    platform::LibusbApi api;
    api.init = Init;
    api.exit = Exit;
    api.has_capability = NoCapability;
    api.get_device_list = GetList;
    api.free_device_list = FreeList;
    api.ref_device = Ref;
    api.unref_device = Unref;
    api.get_device_descriptor = Descriptor;
    api.get_active_config_descriptor = NoConfig;
    api.open = Open;
    api.close = Close;
    return api;
  }
  void Add(std::uint16_t vid, std::uint16_t pid, bool denied = false) {
    Device d;
    d.descriptor.idVendor = vid;
    d.descriptor.idProduct = pid;
    d.accessDenied = denied;
    devices.push_back(d);
  }
  int Reads() {
    std::lock_guard<std::mutex> lock(mutex);
    return listReads;
  }
  void OpenGate() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      gateOpen = true;
    }
    opened.notify_all();
  }
};
FakeBus* FakeBus::bus = nullptr;

class LibusbDriverTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    fake.testThread = std::this_thread::get_id();
    fake.devices.reserve(4);  // devices are addressed by pointer
    FakeBus::bus = &fake;
  }
  void TearDown() override {
    fake.OpenGate();
    platform::SetUsbDriver(nullptr);
    FakeBus::bus = nullptr;
    BurnixTest::TearDown();
  }
  FakeBus fake;
};

// Without hotplug the bus is polled: a poll keeps no reference of its own,
// so once the driver is gone every device is back at the bus's one.
TEST_F(LibusbDriverTest, PollingHoldsNoReferenceBeyondTheKnownDevices) {
  fake.Add(platform::ProgrammerVendorId(), platform::ProgrammerProductIds()[0]);
  fake.Add(0x046d, 0xc077);
  {
    auto driver = platform::MakeLibusbDriver(fake.Api());
    // One read at the start, then one every half second.
    platform::Sleep(1250);
    EXPECT_EQ(fake.Reads(), 4);
    EXPECT_EQ(driver->DeviceCount(), 2u);
  }
  for (const auto& d : fake.devices) EXPECT_EQ(d.refs, 1) << std::hex << d.descriptor.idProduct;
}

// A programmer this user may not open is a missing driver (the driver
// question, whose installer writes the udev rule), already at the driver
// check right after start, before the driver's thread has read the bus.
TEST_F(LibusbDriverTest, AProgrammerWithoutAccessIsSeenAtTheDriverCheck) {
  fake.gateOpen = false;
  fake.Add(platform::ProgrammerVendorId(), platform::ProgrammerProductIds()[1], true);
  platform::SetUsbDriver(platform::MakeLibusbDriver(fake.Api()));
  EXPECT_EQ(CheckUsbDriver(), 1);
}

}  // namespace
