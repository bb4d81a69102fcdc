/*
 * Simulates a USB driver whose devices are virtual programmers. The constructor plugs one in at
 * once or schedules it, and Poll performs a scheduled attach once the clock reaches it. PlugIn and
 * Unplug add and remove devices through the base class and keep the plugged ids under mutex_. A
 * transfer needs a successful SelectInterface first, then goes to the fixed programmer or, without
 * one, to the active one.
 */
#include "platform/VirtualUsbDriver.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/UsbIds.h"
#include "sim/VirtualProgrammer.h"

namespace platform {

namespace {

struct VirtualDevice : DriverDevice {
  // All ones means no interface is selected yet, and Transfer refuses such a device with
  // WD_INVALID_HANDLE.
  std::uint32_t selectedInterface = 0xFFFFFFFFu;
};

}  // namespace

VirtualUsbDriver::VirtualUsbDriver(const Options& options, std::shared_ptr<sim::VirtualProgrammer> programmer)
    : options_(options), programmer_(std::move(programmer)) {
  // A zero vendor or product id falls back to the programmer's own ids.
  if (options_.vendorId == 0) options_.vendorId = ProgrammerVendorId();
  if (options_.productId == 0) options_.productId = ProgrammerProductIds()[0];
  if (options_.plugged) {
    // A zero or negative delay attaches at once; otherwise Poll plugs the device in once the clock
    // reaches attachAtMs_.
    if (options_.attachDelayMs <= 0) {
      PlugIn(options_.productId);
    } else {
      attachPending_ = true;
      attachAtMs_ = ClockMs() + options_.attachDelayMs;
    }
  }
}

VirtualUsbDriver::~VirtualUsbDriver() = default;

std::uint32_t VirtualUsbDriver::PlugIn(std::uint16_t productId) {
  auto d = std::make_shared<VirtualDevice>();
  d->descriptor.bLength = 18;
  d->descriptor.bDescriptorType = 1;
  d->descriptor.bcdUSB = 0x0200;
  d->descriptor.bDeviceClass = 0xFF;
  d->descriptor.bMaxPacketSize0 = 64;
  d->descriptor.idVendor = options_.vendorId;
  d->descriptor.idProduct = productId ? productId : options_.productId;
  d->descriptor.bcdDevice = 0x0100;
  d->descriptor.bNumConfigurations = 1;
  d->interfaceNumber = options_.interfaceNumber;
  // AddDevice runs before mutex_ is taken; first_ keeps the first id ever plugged and Unplug never
  // clears it.
  const std::uint32_t id = AddDevice(d);
  std::lock_guard<std::mutex> lock(mutex_);
  if (first_ == 0) first_ = id;
  plugged_.push_back(id);
  return id;
}

void VirtualUsbDriver::Unplug(std::uint32_t uniqueId) {
  std::vector<std::uint32_t> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Ids are gathered under the lock and removed only after it is released; uniqueId 0 matches
    // every plugged device.
    for (std::uint32_t id : plugged_)
      if (uniqueId == 0 || id == uniqueId) gone.push_back(id);
    plugged_.erase(std::remove_if(plugged_.begin(), plugged_.end(),
                                  [&](std::uint32_t id) { return uniqueId == 0 || id == uniqueId; }),
                   plugged_.end());
    // Unplugging everything also cancels an attach still waiting in Poll.
    if (uniqueId == 0) attachPending_ = false;
  }
  for (std::uint32_t id : gone) RemoveDevice(id);
}

void VirtualUsbDriver::Poll() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!attachPending_ || ClockMs() < attachAtMs_) return;
    attachPending_ = false;
  }
  // PlugIn takes mutex_ itself, so the lock must be released first, because a std::mutex locked
  // twice by one thread deadlocks.
  PlugIn(options_.productId);
}

int VirtualUsbDriver::PollMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!attachPending_) return 200;
  // Waits until just past the attach time, between 1 and 200 ms: 50 ms left gives 51, an overdue
  // attach gives 1, and 500 ms left gives 200.
  const long left = attachAtMs_ - ClockMs();
  return static_cast<int>(std::clamp<long>(left + 1, 1, 200));
}

std::uint32_t VirtualUsbDriver::SelectInterface(DriverDevice& device, std::uint32_t interfaceNumber,
                                                std::uint32_t /*alternateSetting*/) {
  // A non-zero configured status comes back before any check, so selection can be made to fail on
  // purpose.
  if (options_.setInterfaceStatus != 0) return options_.setInterfaceStatus;
  // Only the device's own interface number is accepted; the alternate setting plays no part.
  if (interfaceNumber != device.interfaceNumber) return WD_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  static_cast<VirtualDevice&>(device).selectedInterface = interfaceNumber;
  return WD_STATUS_SUCCESS;
}

std::uint32_t VirtualUsbDriver::Transfer(DriverDevice& device, std::uint32_t pipe, bool read, unsigned char* buffer,
                                         std::uint32_t size, std::uint32_t /*timeoutMs*/,
                                         std::uint32_t* transferred) {
  // Direction is checked before the pipe: a read on 0x02 or a write on 0x82 is a conflict, and any
  // other pipe is invalid.
  if ((pipe == 0x02 && read) || (pipe == 0x82 && !read)) return WD_READ_WRITE_CONFLICT;
  if (pipe != 0x02 && pipe != 0x82) return WD_INVALID_PIPE_NUMBER;
  std::lock_guard<std::mutex> lock(mutex_);
  if (static_cast<VirtualDevice&>(device).selectedInterface == 0xFFFFFFFFu) return WD_INVALID_HANDLE;
  // Counted once the device is selected, even when no programmer then answers.
  ++transfers;
  // Without a fixed programmer the active one is looked up on every transfer, so it may differ
  // between calls.
  sim::VirtualProgrammer* vp = programmer_ ? programmer_.get() : sim::Active();
  if (!vp) return WD_TIME_OUT_EXPIRED;
  // A negative result from the programmer is reported as 0 bytes transferred.
  const int n = read ? vp->BulkRead(buffer, static_cast<int>(size)) : vp->BulkWrite(buffer, static_cast<int>(size));
  *transferred = static_cast<std::uint32_t>(n < 0 ? 0 : n);
  // Nothing moved where something was asked for: the box did not answer in time.
  if (n <= 0 && size > 0) return WD_TIME_OUT_EXPIRED;
  return WD_STATUS_SUCCESS;
}

}  // namespace platform
