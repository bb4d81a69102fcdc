/*
 * Implements the open/control/close driver interface over a process-wide handle table, plus the
 * core every backend shares. DriverOpen binds each handle to the driver installed at that moment,
 * so a later SetUsbDriver leaves open handles alone. UsbDriverCore keeps devices and registrations
 * under one mutex. AddDevice and RemoveDevice queue attach and detach events for matching
 * registrations. A waiting thread learns of them through IOCTL_EVENT_WAIT and takes them one at a
 * time with IOCTL_EVENT_PULL. Backends supply interface selection, transfers and polling.
 */
#include "platform/UsbDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Never destroyed: the library's event thread may still be inside a request
// while the program ends.
struct Handles {
  std::mutex mutex;
  std::shared_ptr<UsbDriver> driver;
  std::map<DriverHandle, std::shared_ptr<UsbDriver>> open;
  // Handles start at 0x100 and only count up, so no two opens get the same number and none equals
  // InvalidDriverHandle.
  DriverHandle next = 0x100;
};
Handles& H() {
  // A function-local static is created on first use, so callers running during static
  // initialization in other files still find it.
  static Handles* h = new Handles;
  return *h;
}

}  // namespace

void SetUsbDriver(std::shared_ptr<UsbDriver> driver) {
  // Declared before the lock guard, so the old driver is destroyed after the mutex is unlocked; a
  // destructor that calls back into these functions cannot block on it.
  std::shared_ptr<UsbDriver> old;  // released outside the lock
  std::lock_guard<std::mutex> lock(H().mutex);
  old = std::move(H().driver);
  H().driver = std::move(driver);
}

std::shared_ptr<UsbDriver> CurrentUsbDriver() {
  std::lock_guard<std::mutex> lock(H().mutex);
  return H().driver;
}

DriverHandle DriverOpen() {
  // Available() runs without the table lock; the lock is taken again only to insert the handle.
  std::shared_ptr<UsbDriver> driver = CurrentUsbDriver();
  if (!driver || !driver->Available()) return InvalidDriverHandle;
  std::lock_guard<std::mutex> lock(H().mutex);
  const DriverHandle h = H().next++;
  H().open[h] = std::move(driver);
  return h;
}

// The driver is copied out under the lock and called unlocked. A long request such as an event
// wait does not block other handles, and a DriverClose meanwhile keeps the driver alive until the
// call returns.
bool DriverControl(DriverHandle handle, std::uint32_t code, void* record, std::size_t size, std::uint32_t* status) {
  std::shared_ptr<UsbDriver> driver;
  {
    std::lock_guard<std::mutex> lock(H().mutex);
    auto it = H().open.find(handle);
    if (it == H().open.end()) return false;
    driver = it->second;
  }
  *status = driver->Control(code, record, size);
  return true;
}

void DriverClose(DriverHandle handle) {
  std::shared_ptr<UsbDriver> driver;  // released outside the lock
  std::lock_guard<std::mutex> lock(H().mutex);
  auto it = H().open.find(handle);
  if (it == H().open.end()) return;
  driver = std::move(it->second);
  H().open.erase(it);
}

// --- the core --------------------------------------------------------------------

UsbDriverCore::~UsbDriverCore() = default;

// A zero vendor or product id in an entry matches anything; entry {0, 0xB392} matches product
// 0xB392 of any vendor. A registration without entries matches no device.
bool UsbDriverCore::Matches(const Registration& r, const DriverDevice& d) {
  for (const MatchEntry& m : r.matches) {
    if ((m.vendorId == 0 || m.vendorId == d.descriptor.idVendor) &&
        (m.productId == 0 || m.productId == d.descriptor.idProduct))
      return true;
  }
  return false;
}

// The unique id is assigned here and overwrites any value the backend set. Each registration that
// matches and asked for attaches gets the event queued and the id added to told, which
// RemoveDevice checks before sending a detach.
std::uint32_t UsbDriverCore::AddDevice(std::shared_ptr<DriverDevice> device) {
  std::lock_guard<std::mutex> lock(mutex_);
  device->uniqueId = nextUniqueId_++;
  for (auto& [h, r] : registrations_) {
    if ((r.mask & WDU_ATTACH) && Matches(r, *device)) {
      r.pending.push_back({WDU_ATTACH, device->uniqueId});
      r.told.push_back(device->uniqueId);
    }
  }
  const std::uint32_t id = device->uniqueId;
  devices_[id] = std::move(device);
  // Wakes blocked waits so they re-check their queues.
  changed_.NotifyAll();
  return id;
}

void UsbDriverCore::RemoveDevice(std::uint32_t uniqueId) {
  std::shared_ptr<DriverDevice> gone;  // released outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = devices_.find(uniqueId);
  if (it == devices_.end()) return;
  gone = std::move(it->second);
  devices_.erase(it);
  for (auto& [h, r] : registrations_) {
    // Only registrations still holding the id in told get a detach, and only if their mask
    // includes WDU_DETACH. A registration that refused the attach through IOCTL_EVENT_SEND gets
    // none.
    auto t = std::find(r.told.begin(), r.told.end(), uniqueId);
    if (t == r.told.end()) continue;
    r.told.erase(t);
    if (r.mask & WDU_DETACH) r.pending.push_back({WDU_DETACH, uniqueId});
  }
  changed_.NotifyAll();
}

// Returning a shared_ptr keeps the device alive for its holder even after RemoveDevice drops it
// from the table.
std::shared_ptr<DriverDevice> UsbDriverCore::FindDevice(std::uint32_t uniqueId) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = devices_.find(uniqueId);
  return it == devices_.end() ? nullptr : it->second;
}

std::size_t UsbDriverCore::DeviceCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return devices_.size();
}

std::size_t UsbDriverCore::RegistrationCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return registrations_.size();
}

void UsbDriverCore::WakeWaiters() {
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.NotifyAll();
}

std::uint32_t UsbDriverCore::Register(EventRecord* rec, std::size_t size) {
  // The || checks the fixed size first, so matchCount is read only from a full record; three
  // matches need 68 + 2*10 = 88 bytes.
  if (size < sizeof(EventRecord) || size < EventRecordSize(rec->matchCount)) return WD_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  // A new registration starts stopped, so its waits report WAIT_STOPPED until
  // IOCTL_EVENT_ENABLE_WAIT clears the flag.
  Registration r;
  r.handle = nextHandle_++;
  r.mask = rec->action;
  for (std::uint32_t i = 0; i < rec->matchCount; ++i) r.matches.push_back(*EventMatch(rec, i));
  // Devices already present are announced as if they had just arrived.
  if (r.mask & WDU_ATTACH) {
    for (auto& [id, d] : devices_) {
      if (!Matches(r, *d)) continue;
      r.pending.push_back({WDU_ATTACH, id});
      r.told.push_back(id);
    }
  }
  // The caller learns its handle only through this write-back into its own record.
  rec->handle = r.handle;
  registrations_[r.handle] = std::move(r);
  return WD_STATUS_SUCCESS;
}

std::uint32_t UsbDriverCore::Wait(EventWaitRecord* rec) {
  // Poll runs before mutex_ is taken, so it can call AddDevice or RemoveDevice, which lock the
  // same non-recursive mutex themselves.
  Poll();
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [&] {
    auto it = registrations_.find(rec->handle);
    return it == registrations_.end() || it->second.stopped || !it->second.pending.empty();
  };
  // Blocks at most PollMs() (200 by default) and ends early when the registration is removed,
  // stopped or gets an event. A timeout with an empty queue gives WAIT_NOTHING, so each call polls
  // the backend once.
  if (!ready()) changed_.WaitFor(lock, PollMs(), ready);
  auto it = registrations_.find(rec->handle);
  // A registration removed while waiting also reads as WAIT_STOPPED.
  if (it == registrations_.end() || it->second.stopped)
    rec->result = WAIT_STOPPED;
  else
    rec->result = it->second.pending.empty() ? WAIT_NOTHING : WAIT_PENDING;
  return WD_STATUS_SUCCESS;
}

std::uint32_t UsbDriverCore::Control(std::uint32_t code, void* record, std::size_t size) {
  switch (code) {
    case IOCTL_VERSION: {
      if (size < sizeof(VersionRecord)) return WD_INVALID_PARAMETER;
      auto* v = static_cast<VersionRecord*>(record);
      v->version = Version();
      // Version 603, the default, prints as 6.03.
      std::snprintf(v->text, sizeof v->text, "Burnix USB driver %u.%02u", v->version / 100, v->version % 100);
      return WD_STATUS_SUCCESS;
    }
    case IOCTL_DEVICE_INFO: {
      if (size < sizeof(DeviceInfoRequest)) return WD_INVALID_PARAMETER;
      auto* req = static_cast<DeviceInfoRequest*>(record);
      std::shared_ptr<DriverDevice> d = FindDevice(req->uniqueId);
      if (!d) return WD_WRONG_UNIQUE_ID;
      // With no buffer the call only reports the size needed and succeeds. With a buffer that is
      // too small it reports the size and fails.
      if (!req->buffer || req->size < sizeof(UsbDeviceInfo)) {
        req->size = sizeof(UsbDeviceInfo);
        return req->buffer ? WD_INVALID_PARAMETER : WD_STATUS_SUCCESS;
      }
      auto* info = static_cast<UsbDeviceInfo*>(req->buffer);
      std::memset(info, 0, sizeof *info);
      info->deviceDescriptor = d->descriptor;
      // Length 9 and type 4 are the standard USB interface descriptor values; class 0xFF is
      // vendor-specific.
      info->interfaceDescriptor.bLength = 9;
      info->interfaceDescriptor.bDescriptorType = 4;
      info->interfaceDescriptor.bInterfaceNumber = d->interfaceNumber;
      info->interfaceDescriptor.bNumEndpoints = 2;
      info->interfaceDescriptor.bInterfaceClass = 0xFF;
      // Both pointers refer into the caller's own buffer, so one allocation holds the whole chain.
      info->alternateSetting.descriptor = &info->interfaceDescriptor;
      info->activeInterface = &info->alternateSetting;
      return WD_STATUS_SUCCESS;
    }
    case IOCTL_SET_INTERFACE: {
      if (size < sizeof(InterfaceRequest)) return WD_INVALID_PARAMETER;
      auto* req = static_cast<InterfaceRequest*>(record);
      std::shared_ptr<DriverDevice> d = FindDevice(req->uniqueId);
      if (!d) return WD_WRONG_UNIQUE_ID;
      return SelectInterface(*d, req->interfaceNumber, req->alternateSetting);
    }
    case IOCTL_TRANSFER: {
      if (size < sizeof(TransferRecord)) return WD_INVALID_PARAMETER;
      auto* t = static_cast<TransferRecord*>(record);
      // Cleared first, so every failure below reports zero bytes moved.
      t->transferred = 0;
      std::shared_ptr<DriverDevice> d = FindDevice(t->uniqueId);
      if (!d) return WD_WRONG_UNIQUE_ID;
      // A zero-length transfer may pass a null buffer.
      if (t->size > 0 && !t->buffer) return WD_INVALID_PARAMETER;
      return Transfer(*d, t->pipe, t->read != 0, t->buffer, t->size, t->timeoutMs, &t->transferred);
    }
    case IOCTL_EVENT_REGISTER:
      return Register(static_cast<EventRecord*>(record), size);
    case IOCTL_EVENT_UNREGISTER: {
      if (size < sizeof(EventRecord)) return WD_INVALID_PARAMETER;
      std::lock_guard<std::mutex> lock(mutex_);
      // Erasing drops any queued events as well; the notify lets a blocked wait return
      // WAIT_STOPPED.
      if (registrations_.erase(static_cast<EventRecord*>(record)->handle) == 0) return WD_INVALID_HANDLE;
      changed_.NotifyAll();
      return WD_STATUS_SUCCESS;
    }
    case IOCTL_EVENT_PULL: {
      if (size < sizeof(EventRecord)) return WD_INVALID_PARAMETER;
      auto* rec = static_cast<EventRecord*>(record);
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = registrations_.find(rec->handle);
      if (it == registrations_.end()) return WD_INVALID_HANDLE;
      // Cleared before the empty check, so a WD_NO_EVENTS answer also leaves action 0.
      rec->action = 0;
      if (it->second.pending.empty()) return WD_NO_EVENTS;
      const PendingEvent e = it->second.pending.front();
      it->second.pending.pop_front();
      rec->action = e.action;
      rec->uniqueId = e.uniqueId;
      // Options is 1 on an attach and 0 on a detach.
      rec->options = (e.action == WDU_ATTACH) ? 1u : 0u;
      return WD_STATUS_SUCCESS;
    }
    case IOCTL_EVENT_SEND: {
      if (size < sizeof(EventRecord)) return WD_INVALID_PARAMETER;
      auto* rec = static_cast<EventRecord*>(record);
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = registrations_.find(rec->handle);
      if (it == registrations_.end()) return WD_INVALID_HANDLE;
      // Counted for every reply on a valid handle, whether accepted or not.
      ++replies_;
      // A refused attach: the device is no longer this registration's to detach.
      if (rec->action == WDU_ATTACH && !(rec->options & 2u)) {
        auto& told = it->second.told;
        // An attach pulled with options 1 and sent back unchanged has bit value 2 clear, so it
        // counts as refused here.
        told.erase(std::remove(told.begin(), told.end(), rec->uniqueId), told.end());
      }
      return WD_STATUS_SUCCESS;
    }
    case IOCTL_EVENT_ENABLE_WAIT:
    case IOCTL_EVENT_STOP_WAIT: {
      if (size < sizeof(EventWaitRecord)) return WD_INVALID_PARAMETER;
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = registrations_.find(static_cast<EventWaitRecord*>(record)->handle);
      if (it == registrations_.end()) return WD_INVALID_HANDLE;
      // Both codes share one path; the code alone decides whether the flag is set or cleared.
      it->second.stopped = (code == IOCTL_EVENT_STOP_WAIT);
      changed_.NotifyAll();
      return WD_STATUS_SUCCESS;
    }
    case IOCTL_EVENT_WAIT:
      if (size < sizeof(EventWaitRecord)) return WD_INVALID_PARAMETER;
      return Wait(static_cast<EventWaitRecord*>(record));
    default:
      return WD_INVALID_IOCTL;
  }
}

}  // namespace platform
