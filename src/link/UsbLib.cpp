/*
 * Wraps the driver's ioctl interface as a small USB library. WDU_Init opens the driver and checks
 * its version. When an attach callback is given, it registers one event matching the caller's
 * vendor/product pairs and starts a thread that waits for events and passes them to EventHandler.
 * EventHandler keeps a global list of device records and calls the caller's attach, detach and
 * power callbacks. The list is guarded by an auto-reset event used as a lock with a time-out.
 * Device requests find their record in that list to get its unique id, then send one ioctl. A use
 * count keeps the lock alive while any handle is open, and UsbUninit unregisters, joins the thread
 * and frees that handle's records.
 */
#include "link/UsbLib.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "link/UsbTransport.h"
#include "platform/Clock.h"

using namespace platform;

// The handle WDU_Init returns. It is also the context EventHandler receives and the owner stored
// in each DeviceRecord. registration stays null when no attach callback was given.
struct DriverContext {
  DriverHandle driver;
  WDU_EVENT_TABLE events;
  EventRegistration* registration;
};

// One registered event. The thread uses handler and handlerContext, the driver handle serves pull,
// send and unregister, and wait is calloc'ed, so it is released with free.
struct EventRegistration {
  EventHandlerFn handler;
  DriverHandle driver;
  void* handlerContext;
  std::thread* thread;
  EventWaitRecord* wait;
};

namespace {

// Newest first: AddDeviceToDevList pushes at the head.
struct DeviceNode {
  DeviceNode* next;
  DeviceRecord* device;
};

// Used as a mutex: a set event is free, a successful wait takes it, and setting it gives it back.
// The first WDU_Init creates it and sets it so it starts free.
OsEvent DeviceListEvent = nullptr;
// Counted before anything in WDU_Init can fail, because the failure path goes through UsbUninit,
// which takes the count down again.
int g_useCount = 0;
DeviceNode* g_deviceList = nullptr;

// One request on a handle; -1 (the wrapper's "no driver") comes back as is.
std::uint32_t Request(std::uint32_t code, DriverHandle driver, void* record, std::size_t size, int open = 0) {
  return static_cast<std::uint32_t>(UsbIoctl(code, driver, record, static_cast<std::uint32_t>(size), open));
}

// Zeroed and sized for the given number of match entries. Callers check for null and release it
// with free.
EventRecord* NewEventRecord(std::size_t matches) {
  auto* rec = static_cast<EventRecord*>(std::calloc(1, EventRecordSize(matches)));
  if (rec) rec->one = 1;
  return rec;
}

// Fails with WD_TIME_OUT_EXPIRED after DeviceListWaitSeconds, or with WD_SYSTEM_INTERNAL_ERROR
// when there is no lock. Callers then return that status without touching the list or unlocking.
std::uint32_t LockList() { return OsEventWait(DeviceListEvent, DeviceListWaitSeconds); }
std::uint32_t UnlockList() { return OsEventSet(DeviceListEvent); }

// info comes from calloc in WDU_GetDeviceInfo and the record from new, hence the two different
// releases. A null record is ignored.
void FreeDevice(DeviceRecord* device) {
  if (!device) return;
  std::free(device->info);
  delete device;
}

// Runs on the event thread. A new device is listed only when the attach callback returns nonzero.
// Zero, or no callback, removes it again and frees it.
void EventHandler(EventRecord* event, void* handlerContext) {
  auto* ctx = static_cast<DriverContext*>(handlerContext);
  const std::uint32_t action = event->action;
  if (action == WDU_ATTACH) {
    auto* device = new (std::nothrow) DeviceRecord{ctx, nullptr, event->uniqueId};
    if (!device) return;
    // The record must be in the list before WDU_GetDeviceInfo, which looks it up by address and
    // would otherwise fail with WD_DEVICE_NOT_FOUND.
    if (AddDeviceToDevList(device) != 0) {
      delete device;
      return;
    }
    if (WDU_GetDeviceInfo(device, &device->info) != 0) {
      DeviceRecord* removed = nullptr;
      RemoveDeviceFromDevList(device->uniqueId, &removed, ctx);
      FreeDevice(device);
      return;
    }
    int taken = 0;
    if (ctx->events.pfDeviceAttachCb) taken = ctx->events.pfDeviceAttachCb(device, device->info, ctx->events.pUserData);
    if (!taken) {
      DeviceRecord* removed = nullptr;
      RemoveDeviceFromDevList(device->uniqueId, &removed, ctx);
      FreeDevice(device);
    } else {
      // Marks the accepted event; EventThread sends the record back to the driver only when bit
      // value 1 is set.
      event->options |= 2u;
    }
  } else if (action == WDU_DETACH) {
    DeviceRecord* device = nullptr;
    // Only a record owned by this context is unlinked. If none is found, no callback runs. The
    // callback gets the record just before it is freed.
    if (RemoveDeviceFromDevList(event->uniqueId, &device, ctx) != 0) return;
    if (ctx->events.pfDeviceDetachCb) ctx->events.pfDeviceDetachCb(device, ctx->events.pUserData);
    FreeDevice(device);
  } else if (action >= 0x10 && action <= 0x2000 && (action & (action - 1)) == 0) {
    DeviceRecord* device = nullptr;
    if (FindDeviceByUniqueID(event->uniqueId, &device) != 0) return;
    if (ctx->events.pfPowerChangeCb) ctx->events.pfPowerChangeCb(device, action, ctx->events.pUserData);
  }
}

void EventThread(EventRegistration* reg) {
  for (;;) {
    // A failed wait (the driver is gone) ends the thread instead of spinning.
    if (Request(IOCTL_EVENT_WAIT, InvalidDriverHandle, reg->wait, sizeof *reg->wait, 1) != 0) return;
    const std::uint32_t result = reg->wait->result;
    if (result == WAIT_STOPPED) return;
    if (result == WAIT_NOTHING) continue;
    // When allocation fails this event is skipped and the loop waits again.
    EventRecord* event = NewEventRecord(1);
    if (!event) continue;
    event->handle = reg->wait->handle;
    // The record is pulled by the handle the wait reported. An action of 0 means nothing to
    // dispatch.
    if (Request(IOCTL_EVENT_PULL, reg->driver, event, EventRecordSize(1)) == 0 && event->action != 0) {
      reg->handler(event, reg->handlerContext);
      if (event->options & 1u) Request(IOCTL_EVENT_SEND, reg->driver, event, EventRecordSize(1));
    }
    std::free(event);
  }
}

}  // namespace

// LockList waits this many seconds; 30 becomes a 30000 ms wait in OsEventWait.
int DeviceListWaitSeconds = 30;

// --- events ------------------------------------------------------------------------

std::uint32_t OsEventCreate(OsEvent* event) {
  *event = new (std::nothrow) AutoResetEvent;
  // On allocation failure *event stays null and the status reports it.
  return *event ? 0 : WD_INSUFFICIENT_RESOURCES;
}

std::uint32_t OsEventSet(OsEvent event) {
  if (!event) return WD_SYSTEM_INTERNAL_ERROR;
  event->Set();
  return 0;
}

std::uint32_t OsEventClose(OsEvent event) {
  delete event;
  return 0;
}

std::uint32_t OsEventWait(OsEvent event, int seconds) {
  if (!event) return WD_SYSTEM_INTERNAL_ERROR;
  // seconds is turned into milliseconds. A wait that ends without the event being set is reported
  // as a time-out.
  return event->Wait(seconds * 1000) ? 0 : WD_TIME_OUT_EXPIRED;
}

// --- the device list ---------------------------------------------------------------

std::uint32_t AddDeviceToDevList(DeviceRecord* device) {
  // If node allocation fails, the list is left unchanged but the lock is still given back. An
  // unlock failure's status is returned ahead of the allocation result.
  if (std::uint32_t s = LockList()) return s;
  auto* node = new (std::nothrow) DeviceNode{g_deviceList, device};
  if (node) g_deviceList = node;
  if (std::uint32_t s = UnlockList()) return s;
  return node ? 0 : WD_INSUFFICIENT_RESOURCES;
}

// Walking by pointer-to-link unlinks the head and inner nodes the same way. A null owner matches
// any context, and only the first match is taken. The record goes to the caller unfreed; *device
// is untouched when nothing matches.
std::uint32_t RemoveDeviceFromDevList(std::uint32_t uniqueId, DeviceRecord** device, DriverContext* owner) {
  if (std::uint32_t s = LockList()) return s;
  DeviceNode** link = &g_deviceList;
  DeviceNode* found = nullptr;
  for (; *link; link = &(*link)->next) {
    DeviceNode* n = *link;
    if (n->device->uniqueId == uniqueId && (!owner || n->device->context == owner)) {
      found = n;
      *link = n->next;
      break;
    }
  }
  if (found) *device = found->device;
  delete found;
  if (std::uint32_t s = UnlockList()) return s;
  return found ? 0 : WD_DEVICE_NOT_FOUND;
}

// The link only advances past a kept node, so neighbouring matches are all removed. Their records
// are freed without any detach callback.
std::uint32_t RemoveAllDevicesFromDevList(DriverContext* context) {
  if (std::uint32_t s = LockList()) return s;
  DeviceNode** link = &g_deviceList;
  while (*link) {
    DeviceNode* n = *link;
    if (n->device->context == context) {
      *link = n->next;
      FreeDevice(n->device);
      delete n;
    } else {
      link = &n->next;
    }
  }
  return UnlockList();
}

// Takes the first match of any owner. The pointer stays valid only until a detach frees that
// record.
std::uint32_t FindDeviceByUniqueID(std::uint32_t uniqueId, DeviceRecord** device) {
  if (std::uint32_t s = LockList()) return s;
  DeviceNode* n = g_deviceList;
  while (n && n->device->uniqueId != uniqueId) n = n->next;
  if (n) *device = n->device;
  if (std::uint32_t s = UnlockList()) return s;
  return n ? 0 : WD_DEVICE_NOT_FOUND;
}

// Matches by record address; uniqueId may be null to test membership only.
std::uint32_t FindDeviceByCtx(WDU_DEVICE_HANDLE device, std::uint32_t* uniqueId) {
  if (std::uint32_t s = LockList()) return s;
  DeviceNode* n = g_deviceList;
  while (n && n->device != device) n = n->next;
  // The id is read while the list is held: a detach may free the record as
  // soon as the lock is given back.
  if (n && uniqueId) *uniqueId = n->device->uniqueId;
  if (std::uint32_t s = UnlockList()) return s;
  return n ? 0 : WD_DEVICE_NOT_FOUND;
}

// --- event registration ------------------------------------------------------------

std::uint32_t EventRegister(EventRegistration** registration, DriverHandle driver, EventRecord* event,
                            std::uint32_t eventSize, EventHandlerFn handler, void* handlerContext) {
  // Steps run in order: register the event, copy the handle the driver gave it into the wait
  // record, enable the wait, then start the thread. A failure after registration unregisters
  // again. The caller keeps ownership of event.
  auto* reg = new (std::nothrow) EventRegistration{handler, driver, handlerContext, nullptr, nullptr};
  auto* wait = static_cast<EventWaitRecord*>(std::calloc(1, sizeof(EventWaitRecord)));
  if (!reg || !wait) {
    delete reg;
    std::free(wait);
    return WD_INSUFFICIENT_RESOURCES;
  }
  reg->wait = wait;
  std::uint32_t status = Request(IOCTL_EVENT_REGISTER, driver, event, eventSize);
  if (status != 0) {
    std::free(wait);
    delete reg;
    return status;
  }
  wait->handle = event->handle;
  status = Request(IOCTL_EVENT_ENABLE_WAIT, driver, wait, sizeof *wait);
  if (status == 0) {
    // Thread creation can throw. The enabled wait is stopped before the shared unregister below.
    try {
      // Its event waits are timed on the program's clock, so it takes part in the clock's waits.
      reg->thread = new std::thread(StartThread([reg] { EventThread(reg); }));
    } catch (const std::exception&) {
      Request(IOCTL_EVENT_STOP_WAIT, driver, wait, sizeof *wait);
      status = WD_INSUFFICIENT_RESOURCES;
    }
  }
  if (status != 0) {
    EventRecord* un = NewEventRecord(1);
    if (un) {
      un->handle = event->handle;
      Request(IOCTL_EVENT_UNREGISTER, driver, un, EventRecordSize(1));
      std::free(un);
    }
    std::free(wait);
    delete reg;
    return status;
  }
  *registration = reg;
  return 0;
}

std::uint32_t EventUnregister(EventRegistration* reg) {
  if (!reg || !reg->wait) return WD_INVALID_HANDLE;
  // Stopping the wait first lets the join return: the thread leaves its loop only when a wait
  // fails or reports WAIT_STOPPED.
  Request(IOCTL_EVENT_STOP_WAIT, reg->driver, reg->wait, sizeof *reg->wait);
  if (reg->thread) {
    JoinThread(*reg->thread);
    delete reg->thread;
  }
  EventRecord* un = NewEventRecord(1);
  // Stays WD_INSUFFICIENT_RESOURCES only when no unregister record could be made. Otherwise the
  // unregister's status is returned.
  std::uint32_t status = WD_INSUFFICIENT_RESOURCES;
  if (un) {
    un->handle = reg->wait->handle;
    status = Request(IOCTL_EVENT_UNREGISTER, reg->driver, un, EventRecordSize(1));
    std::free(un);
  }
  std::free(reg->wait);
  delete reg;
  return status;
}

// --- init and uninit ---------------------------------------------------------------

std::uint32_t WDU_Init(WDU_DRIVER_HANDLE* handle, WDU_MATCH_TABLE* matchTables, std::uint32_t matchCount,
                       const WDU_EVENT_TABLE* eventTable, std::uint32_t options) {
  *handle = nullptr;
  auto* ctx = new (std::nothrow) DriverContext{InvalidDriverHandle, {}, nullptr};
  if (!ctx) return WD_INSUFFICIENT_RESOURCES;

  // The lock lives while at least one library handle does; the init that
  // finds none creates it again.
  ++g_useCount;
  std::uint32_t status = 0;
  // The first init creates the lock and sets it so the list starts free.
  if (!DeviceListEvent) {
    status = OsEventCreate(&DeviceListEvent);
    if (status == 0) status = OsEventSet(DeviceListEvent);
  }
  EventRecord* event = nullptr;
  if (status == 0) {
    ctx->driver = DriverOpen();
    if (ctx->driver == InvalidDriverHandle) status = WD_SYSTEM_INTERNAL_ERROR;
  }
  if (status == 0) {
    VersionRecord version{};
    status = Request(IOCTL_VERSION, ctx->driver, &version, sizeof version);
    // Drivers reporting a version below 603 are refused.
    if (status == 0 && version.version < 603) status = WD_INCORRECT_VERSION;
  }
  if (status == 0) {
    ctx->events = *eventTable;
    // Without an attach callback no event is registered, so the list stays empty for this handle.
    if (eventTable->pfDeviceAttachCb) {
      const std::size_t size = EventRecordSize(matchCount);
      event = static_cast<EventRecord*>(std::calloc(1, size));
      if (!event) {
        status = WD_INSUFFICIENT_RESOURCES;
      } else {
        event->one = 1;
        // Attach is always asked for; detach and power events are added only when their callbacks
        // exist.
        event->action = WDU_ATTACH;
        if (eventTable->pfDeviceDetachCb) event->action |= WDU_DETACH;
        if (eventTable->pfPowerChangeCb) event->action |= WDU_POWER_MASK;
        event->kind = -2;
        event->options = options;
        event->matchCount = matchCount;
        // Each table entry becomes one zeroed match entry with only its vendor and product ids
        // copied.
        for (std::uint32_t i = 0; i < matchCount; ++i) {
          MatchEntry* m = EventMatch(event, i);
          std::memset(m, 0, sizeof *m);
          m->vendorId = matchTables[i].vendorId;
          m->productId = matchTables[i].productId;
        }
        status = EventRegister(&ctx->registration, ctx->driver, event, static_cast<std::uint32_t>(size),
                               EventHandler, ctx);
      }
    }
  }
  // Freed on success too: after registration only its handle is kept, in the wait record.
  std::free(event);
  if (status != 0) {
    // Unwinds any partial state: an unopened driver is skipped, a null registration is not
    // unregistered, and *handle stays null.
    UsbUninit(ctx);
    return status;
  }
  *handle = ctx;
  return 0;
}

void UsbUninit(WDU_DRIVER_HANDLE handle) {
  auto* ctx = static_cast<DriverContext*>(handle);
  // Only a handle that an init counted is uncounted: closing "none" (an init
  // that failed has already wound itself up) must not take the list lock away
  // from the handles still open.
  if (!ctx) return;
  if (ctx->driver != InvalidDriverHandle) {
    // Unregistering uses requests on this driver, so it must come before the close.
    if (ctx->registration) EventUnregister(ctx->registration);
    DriverClose(ctx->driver);
  }
  if (DeviceListEvent) RemoveAllDevicesFromDevList(ctx);
  delete ctx;
  // The last open handle closes the lock. The next WDU_Init creates it again.
  if (g_useCount > 0 && --g_useCount == 0 && DeviceListEvent) {
    OsEventClose(DeviceListEvent);
    DeviceListEvent = nullptr;
  }
}

// --- device requests ---------------------------------------------------------------

std::uint32_t WDU_GetDeviceInfo(WDU_DEVICE_HANDLE device, WDU_DEVICE** info) {
  // Two passes: the first request with no buffer learns the size, then at least one byte is
  // allocated and the request repeated. On success the caller owns the buffer, which FreeDevice
  // releases.
  std::uint32_t uniqueId = 0;
  if (std::uint32_t s = FindDeviceByCtx(device, &uniqueId)) return s;
  const DriverHandle driver = static_cast<DeviceRecord*>(device)->context->driver;
  DeviceInfoRequest req{uniqueId, nullptr, 0, 0};
  if (std::uint32_t s = Request(IOCTL_DEVICE_INFO, driver, &req, sizeof req)) return s;
  void* buffer = std::calloc(1, req.size ? req.size : 1);
  if (!buffer) return WD_INSUFFICIENT_RESOURCES;
  req.buffer = buffer;
  if (std::uint32_t s = Request(IOCTL_DEVICE_INFO, driver, &req, sizeof req)) {
    std::free(buffer);
    return s;
  }
  *info = static_cast<WDU_DEVICE*>(buffer);
  return 0;
}

std::uint32_t WDU_SetInterface(WDU_DEVICE_HANDLE device, std::uint32_t interfaceNumber,
                               std::uint32_t alternateSetting) {
  std::uint32_t uniqueId = 0;
  // Refused with WD_DEVICE_NOT_FOUND when the handle is no longer listed.
  if (std::uint32_t s = FindDeviceByCtx(device, &uniqueId)) return s;
  InterfaceRequest req{uniqueId, interfaceNumber, alternateSetting, 0};
  return Request(IOCTL_SET_INTERFACE, static_cast<DeviceRecord*>(device)->context->driver, &req, sizeof req);
}

std::uint32_t UsbTransfer(WDU_DEVICE_HANDLE device, std::uint32_t pipe, std::uint32_t read, std::uint32_t options,
                          unsigned char* buffer, std::uint32_t size, std::uint32_t* transferred,
                          const std::uint8_t* setupPacket, std::uint32_t timeoutMs) {
  std::uint32_t uniqueId = 0;
  // A null handle is refused before the list is locked. Without a setup packet the setup bytes
  // stay zero. *transferred is written even when the transfer fails.
  if (!device) return WD_DEVICE_NOT_FOUND;
  if (std::uint32_t s = FindDeviceByCtx(device, &uniqueId)) return s;
  TransferRecord t{};
  t.uniqueId = uniqueId;
  t.pipe = pipe;
  t.read = read;
  t.options = options;
  t.buffer = buffer;
  t.size = size;
  if (setupPacket) std::memcpy(t.setup, setupPacket, sizeof t.setup);
  t.timeoutMs = timeoutMs;
  const std::uint32_t status = Request(IOCTL_TRANSFER, InvalidDriverHandle, &t, sizeof t, 1);
  if (transferred) *transferred = t.transferred;
  return status;
}

// --- texts -------------------------------------------------------------------------

namespace {
// Searched in order by UsbStatusText, so the first entry for a status wins.
struct StatusText {
  std::uint32_t status;
  const char* text;
};
constexpr StatusText kStatusTexts[] = {
    {WD_STATUS_SUCCESS, "Success"},
    {WD_STATUS_INVALID_WD_HANDLE, "Invalid WinDriver handle"},
    {WD_WINDRIVER_STATUS_ERROR, "Error"},
    {WD_INVALID_HANDLE, "Invalid handle"},
    {WD_INVALID_PIPE_NUMBER, "Invalid pipe number"},
    {WD_READ_WRITE_CONFLICT, "Conflict between read and write operations"},
    {WD_ZERO_PACKET_SIZE, "Packet size is zero"},
    {WD_INSUFFICIENT_RESOURCES, "Insufficient resources"},
    {WD_UNKNOWN_PIPE_TYPE, "Unknown pipe type"},
    {WD_SYSTEM_INTERNAL_ERROR, "Internal system error"},
    {WD_DATA_MISMATCH, "Data mismatch"},
    {WD_INVALID_PARAMETER, "Invalid parameter"},
    {WD_NOT_IMPLEMENTED, "Function not implemented"},
    {WD_KERPLUG_FAILURE, "KernelPlugin failure"},
    {WD_FAILED_ENABLING_INTERRUPT, "Failed enabling interrupt"},
    {WD_INTERRUPT_NOT_ENABLED, "Interrupt not enabled"},
    {WD_RESOURCE_OVERLAP, "Resource overlap"},
    {WD_DEVICE_NOT_FOUND, "Device not found"},
    {WD_WRONG_UNIQUE_ID, "Wrong unique ID"},
    {WD_OPERATION_ALREADY_DONE, "Operation already done"},
    {WD_USB_DESCRIPTOR_ERROR, "Usb descriptor error"},
    {WD_SET_CONFIGURATION_FAILED, "Set configuration operation failed"},
    {WD_CANT_OBTAIN_PDO, "Cannot obtain PDO"},
    {WD_TIME_OUT_EXPIRED, "TimeOut expired"},
    {WD_IRP_CANCELED, "IRP operation cancelled"},
    {WD_FAILED_USER_MAPPING, "Failed to map in user space"},
    {WD_FAILED_KERNEL_MAPPING, "Failed to map in kernel space"},
    {WD_NO_RESOURCES_ON_DEVICE, "No resources on the device"},
    {WD_NO_EVENTS, "No events"},
    {WD_TRY_AGAIN, "Try again"},
    {WD_INCORRECT_VERSION, "Incorrect WinDriver version installed"},
    {WD_WINDRIVER_NOT_FOUND, "Failed open WinDriver"},
    {WD_INVALID_IOCTL, "Received invalid ioctl"},
};
}  // namespace

const char* UsbStatusText(std::uint32_t status) {
  for (const StatusText& s : kStatusTexts)
    if (s.status == status) return s.text;
  // Any status missing from the table gets this text.
  return "Unrecognized error code";
}

// --- views -------------------------------------------------------------------------

int UsbLibUseCount() { return g_useCount; }
OsEvent DeviceListLock() { return DeviceListEvent; }
bool DeviceListLockExists() { return DeviceListEvent != nullptr; }
// True only when the lock exists and no one holds it.
bool DeviceListLockFree() { return DeviceListEvent && DeviceListEvent->IsSet(); }

int DeviceListCount() {
  // Returns -1 when the lock is missing or cannot be taken in time. The count itself is taken
  // while the lock is held.
  if (!DeviceListEvent || LockList() != 0) return -1;
  int n = 0;
  for (DeviceNode* d = g_deviceList; d; d = d->next) ++n;
  UnlockList();
  return n;
}
