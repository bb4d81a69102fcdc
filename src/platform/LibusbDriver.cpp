/*
 * Reports libusb devices to the UsbDriverCore base in two steps. First, the hotplug callback or a
 * bus Scan records each arrival or departure as a Note under notesMutex_. Then Service, run by the
 * constructor and then by the driver's thread, turns the notes into AddDevice and RemoveDevice
 * calls. known_ pairs each libusb device with its id so a departure finds it. Devices open their
 * handle at SelectInterface, and Transfer uses the claimed one.
 */
#include "platform/LibusbDriver.h"

#include <libusb.h>

#include "platform/Clock.h"
#include "platform/LibusbApi.h"
#include "platform/UsbIds.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Holds its own reference on the libusb device; when the last owner drops it, the interface is
// released before the handle closes and the reference goes last.
struct LibusbDevice : DriverDevice {
  explicit LibusbDevice(const LibusbApi& usb) : api(usb) {}
  ~LibusbDevice() override {
    if (handle) {
      if (claimed) api.release_interface(handle, claimedInterface);
      api.close(handle);
    }
    if (device) api.unref_device(device);
  }
  const LibusbApi api;  // a copy: a device may outlive its driver
  libusb_device* device = nullptr;
  libusb_device_handle* handle = nullptr;  // opened when the interface is selected
  bool claimed = false;
  int claimedInterface = 0;
  std::mutex mutex;  // guards handle/claimed against concurrent selection
};

class LibusbDriver : public UsbDriverCore {
 public:
  // When initialise is false or libusb_init fails, ctx_ stays null and no thread starts: the
  // driver has no devices and the destructor skips libusb teardown.
  LibusbDriver(bool initialise, const LibusbApi& api) : api_(api) {
    if (!initialise || api_.init(&ctx_) != 0) {
      ctx_ = nullptr;
      return;
    }
    if (api_.has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
      // LIBUSB_HOTPLUG_ENUMERATE makes libusb call the callback for devices already present,
      // during registration, so their notes wait for the Service call below; a failed registration
      // falls back to polling.
      const int rc = api_.hotplug_register_callback(
          ctx_,
          static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
          LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
          &LibusbDriver::HotplugCallback, this, &hotplug_);
      hotplugActive_ = (rc == LIBUSB_SUCCESS);
    }
    // The devices present now are known before anyone registers for them,
    // and before the access check at the driver check: without hotplug
    // nothing announces them, so the bus is read here once.
    if (!hotplugActive_) Scan();
    Service();
    // Polling, the thread waits on the program's clock and takes part in its
    // timed waits; with hotplug it blocks inside libusb, on real time.
    thread_ = hotplugActive_ ? std::thread([this] { Run(); }) : StartThread([this] { Run(); });
  }

  // stop_ is set under stopMutex_ so a polling thread cannot miss it between its check and its
  // wait, and deregistering wakes a hotplug thread out of libusb. The thread is joined before
  // notes_ and known_ are cleared, so nothing refills them. libusb_exit comes after the pending
  // notes' references are dropped.
  ~LibusbDriver() override {
    {
      std::lock_guard<std::mutex> lock(stopMutex_);
      stop_ = true;
    }
    stopped_.NotifyAll();
    if (ctx_) {
      if (hotplugActive_) api_.hotplug_deregister_callback(ctx_, hotplug_);  // wakes the event loop
      if (!hotplugActive_)
        JoinThread(thread_);
      else if (thread_.joinable())
        thread_.join();
      // Ids are gathered under notesMutex_ and removed after it is released, so RemoveDevice never
      // runs holding that lock.
      std::vector<std::uint32_t> ids;
      {
        std::lock_guard<std::mutex> lock(notesMutex_);
        for (auto& k : known_) ids.push_back(k.id);
        for (auto& n : notes_) api_.unref_device(n.device);
        notes_.clear();
        known_.clear();
      }
      for (std::uint32_t id : ids) RemoveDevice(id);
      api_.exit(ctx_);
    }
  }

 // A programmer on the bus that this user may not open counts as a missing
  // driver: the driver installer's udev rule is what gives the access. Found
  // out once, at the first open (the driver check at start-up).
  bool Available() override {
    // call_once runs the check a single time even when threads race; the answer is fixed for the
    // driver's life, so access granted later is not seen.
    std::call_once(accessChecked_, [this] { accessDenied_ = ProgrammerWithoutAccess(); });
    return !accessDenied_;
  }

 protected:
  // Opens the handle on first use and keeps one interface claimed: with 0 claimed, asking for 1
  // releases 0 and claims 1, and asking for 0 again claims nothing. A failed open leaves no
  // handle, so a later call tries again; alternate setting 0 is never sent.
  std::uint32_t SelectInterface(DriverDevice& device, std::uint32_t interfaceNumber,
                                std::uint32_t alternateSetting) override {
    auto& d = static_cast<LibusbDevice&>(device);
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.handle) {
      const int rc = api_.open(d.device, &d.handle);
      if (rc != 0) {
        d.handle = nullptr;
        return rc == LIBUSB_ERROR_NO_DEVICE ? WD_DEVICE_NOT_FOUND : WD_SYSTEM_INTERNAL_ERROR;
      }
      api_.set_auto_detach_kernel_driver(d.handle, 1);
    }
    if (d.claimed && d.claimedInterface != static_cast<int>(interfaceNumber)) {
      api_.release_interface(d.handle, d.claimedInterface);
      d.claimed = false;
    }
    if (!d.claimed) {
      if (api_.claim_interface(d.handle, static_cast<int>(interfaceNumber)) != 0) return WD_OPERATION_ALREADY_DONE;
      d.claimed = true;
      d.claimedInterface = static_cast<int>(interfaceNumber);
    }
    if (alternateSetting != 0 &&
        api_.set_interface_alt_setting(d.handle, static_cast<int>(interfaceNumber),
                                         static_cast<int>(alternateSetting)) != 0)
      return WD_INVALID_PARAMETER;
    return WD_STATUS_SUCCESS;
  }

  // Bit 7 of a USB endpoint address marks IN, so pipe 0x81 passes for a read and 0x02 does not.
  // The handle is read under the device's mutex but the transfer runs without it, so a long
  // transfer does not block selection.
  std::uint32_t Transfer(DriverDevice& device, std::uint32_t pipe, bool read, unsigned char* buffer,
                         std::uint32_t size, std::uint32_t timeoutMs, std::uint32_t* transferred) override {
    auto& d = static_cast<LibusbDevice&>(device);
    if ((pipe & 0x80) != (read ? 0x80u : 0u)) return WD_READ_WRITE_CONFLICT;
    libusb_device_handle* h = nullptr;
    {
      std::lock_guard<std::mutex> lock(d.mutex);
      h = d.claimed ? d.handle : nullptr;
    }
    if (!h) return WD_INVALID_HANDLE;
    // The device object (and its handle) outlives this call even when the
    // programmer is unplugged meanwhile: the core holds it for the transfer.
    int moved = 0;
    const int rc = api_.bulk_transfer(h, static_cast<unsigned char>(pipe), buffer, static_cast<int>(size), &moved,
                                        timeoutMs);
    *transferred = static_cast<std::uint32_t>(moved);
    switch (rc) {
      case 0: return WD_STATUS_SUCCESS;
      // A time-out after some bytes moved counts as success, transferred telling how many.
      case LIBUSB_ERROR_TIMEOUT: return moved > 0 ? WD_STATUS_SUCCESS : WD_TIME_OUT_EXPIRED;
      case LIBUSB_ERROR_NO_DEVICE: return WD_DEVICE_NOT_FOUND;
      case LIBUSB_ERROR_PIPE: return WD_INVALID_PIPE_NUMBER;
      default: return WD_SYSTEM_INTERNAL_ERROR;
    }
  }

 private:
  // device carries a reference of its own, dropped by Service once the note is handled.
  struct Note {
    bool arrived;
    libusb_device* device;  // referenced
  };
  // Opens each known device with the programmer's vendor and one of its product ids, outside
  // notesMutex_; true at the first LIBUSB_ERROR_ACCESS, while other open errors do not count.
  bool ProgrammerWithoutAccess() {
    if (!ctx_) return false;
    const std::uint16_t vid = ProgrammerVendorId();
    const auto pids = ProgrammerProductIds();
    std::vector<std::shared_ptr<DriverDevice>> ours;
    {
      std::lock_guard<std::mutex> lock(notesMutex_);
      for (auto& k : known_) {
        std::shared_ptr<DriverDevice> d = FindDevice(k.id);
        if (!d || d->descriptor.idVendor != vid) continue;
        for (std::uint16_t pid : pids)
          if (d->descriptor.idProduct == pid) {
            ours.push_back(d);
            break;
          }
      }
    }
    for (auto& d : ours) {
      libusb_device_handle* h = nullptr;
      const int rc = api_.open(static_cast<LibusbDevice&>(*d).device, &h);
      if (rc == 0) api_.close(h);
      if (rc == LIBUSB_ERROR_ACCESS) return true;
    }
    return false;
  }

  struct Known {
    libusb_device* device;  // not referenced: compared only
    std::uint32_t id;
  };

  // Runs inside libusb's event handling or registration, so it only records the event with a fresh
  // reference under notesMutex_; returning 0 keeps the callback registered.
  static int LIBUSB_CALL HotplugCallback(libusb_context*, libusb_device* device, libusb_hotplug_event event,
                                         void* user) {
    auto* self = static_cast<LibusbDriver*>(user);
    std::lock_guard<std::mutex> lock(self->notesMutex_);
    self->notes_.push_back({event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, self->api_.ref_device(device)});
    return 0;
  }

  // With hotplug each pass handles events for at most 200 ms, so stop_ is seen that often;
  // polling, each pass scans and then waits kPollMs or until stop. Service runs after either.
  void Run() {
    while (!stop_) {
      if (hotplugActive_) {
        timeval tv{0, 200000};
        api_.handle_events_timeout_completed(ctx_, &tv, nullptr);
      } else {
        Scan();
        std::unique_lock<std::mutex> lock(stopMutex_);
        stopped_.WaitFor(lock, kPollMs, [this] { return stop_.load(); });
      }
      Service();
    }
  }

  // Without hotplug: compares the bus with what is known and takes notes.
  void Scan() {
    // Compares by pointer: with known_ {A, B} and the bus {B, C}, C is noted as arriving and A as
    // leaving. A failed list read changes nothing.
    libusb_device** list = nullptr;
    const ssize_t n = api_.get_device_list(ctx_, &list);
    if (n < 0) return;
    std::lock_guard<std::mutex> lock(notesMutex_);
    for (ssize_t i = 0; i < n; ++i) {
      bool seen = false;
      for (auto& k : known_) seen = seen || k.device == list[i];
      // A device Arrive dropped is not in known_, so every scan notes it again.
      if (!seen) notes_.push_back({true, api_.ref_device(list[i])});
    }
    for (auto& k : known_) {
      bool still = false;
      for (ssize_t i = 0; i < n; ++i) still = still || k.device == list[i];
      if (!still) notes_.push_back({false, api_.ref_device(k.device)});
    }
    // The notes hold references of their own: the list's go with it.
    api_.free_device_list(list, 1);
  }

  // Turns the notes into arrivals and departures, outside libusb's callbacks.
  void Service() {
    // Swapped out under the lock so callbacks can keep adding while these notes are handled
    // without it.
    std::vector<Note> notes;
    {
      std::lock_guard<std::mutex> lock(notesMutex_);
      notes.swap(notes_);
    }
    for (Note& n : notes) {
      if (n.arrived) {
        Arrive(n.device);
      } else {
        // id stays 0 when no known device matches, and then nothing is removed.
        std::uint32_t id = 0;
        {
          std::lock_guard<std::mutex> lock(notesMutex_);
          for (auto it = known_.begin(); it != known_.end(); ++it) {
            if (it->device != n.device) continue;
            id = it->id;
            known_.erase(it);
            break;
          }
        }
        if (id) RemoveDevice(id);
      }
      api_.unref_device(n.device);
    }
  }

  // A device already known is ignored; one whose descriptor cannot be read is dropped, neither
  // added nor recorded.
  void Arrive(libusb_device* device) {
    {
      std::lock_guard<std::mutex> lock(notesMutex_);
      for (auto& k : known_)
        if (k.device == device) return;
    }
    auto d = std::make_shared<LibusbDevice>(api_);
    libusb_device_descriptor desc{};
    if (api_.get_device_descriptor(device, &desc) != 0) return;
    d->descriptor.bLength = desc.bLength;
    d->descriptor.bDescriptorType = desc.bDescriptorType;
    d->descriptor.bcdUSB = desc.bcdUSB;
    d->descriptor.bDeviceClass = desc.bDeviceClass;
    d->descriptor.bDeviceSubClass = desc.bDeviceSubClass;
    d->descriptor.bDeviceProtocol = desc.bDeviceProtocol;
    d->descriptor.bMaxPacketSize0 = desc.bMaxPacketSize0;
    d->descriptor.idVendor = desc.idVendor;
    d->descriptor.idProduct = desc.idProduct;
    d->descriptor.bcdDevice = desc.bcdDevice;
    d->descriptor.iManufacturer = desc.iManufacturer;
    d->descriptor.iProduct = desc.iProduct;
    d->descriptor.iSerialNumber = desc.iSerialNumber;
    d->descriptor.bNumConfigurations = desc.bNumConfigurations;
    // The active interface: the first interface of the active configuration
    // (read from the descriptors, without opening the device).
    libusb_config_descriptor* config = nullptr;
    // When the configuration cannot be read or has no interface or setting, interfaceNumber keeps
    // its default.
    if (api_.get_active_config_descriptor(device, &config) == 0 && config) {
      if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0)
        d->interfaceNumber = config->interface[0].altsetting[0].bInterfaceNumber;
      api_.free_config_descriptor(config);
    }
    // The device object takes its own reference, released in its destructor; known_ keeps the bare
    // pointer.
    d->device = api_.ref_device(device);
    const std::uint32_t id = AddDevice(d);
    std::lock_guard<std::mutex> lock(notesMutex_);
    known_.push_back({device, id});
  }

  const LibusbApi api_;
  libusb_context* ctx_ = nullptr;
  libusb_hotplug_callback_handle hotplug_ = 0;
  bool hotplugActive_ = false;
  static constexpr int kPollMs = 500;  // without hotplug: how often the bus is read
  std::atomic<bool> stop_{false};
  std::mutex stopMutex_;
  Condition stopped_;
  std::thread thread_;
  std::once_flag accessChecked_;
  bool accessDenied_ = false;
  std::mutex notesMutex_;
  std::vector<Note> notes_;
  std::vector<Known> known_;
};

}  // namespace

std::shared_ptr<UsbDriverCore> MakeLibusbDriver(bool initialise) {
  return std::make_shared<LibusbDriver>(initialise, LibusbApi{});
}

std::shared_ptr<UsbDriverCore> MakeLibusbDriver(const LibusbApi& api) { return std::make_shared<LibusbDriver>(true, api); }

// Uses a context of its own, opened and closed here, apart from any driver; false when libusb
// cannot start.
bool LibusbDevicePresent(std::uint16_t vendorId, const std::uint16_t* productIds, int count) {
  libusb_context* ctx = nullptr;
  if (libusb_init(&ctx) != 0) return false;
  libusb_device** list = nullptr;
  const ssize_t n = libusb_get_device_list(ctx, &list);
  bool found = false;
  for (ssize_t i = 0; i < n && !found; ++i) {
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(list[i], &desc) != 0 || desc.idVendor != vendorId) continue;
    for (int p = 0; p < count; ++p) found = found || desc.idProduct == productIds[p];
  }
  if (n >= 0) libusb_free_device_list(list, 1);
  libusb_exit(ctx);
  return found;
}

}  // namespace platform
