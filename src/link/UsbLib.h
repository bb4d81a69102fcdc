#pragma once
// The user-mode USB device library: opens the USB driver, checks its version,
// registers for attach/detach events of the devices that match a table, runs
// one event thread that calls the application's callbacks, keeps the list of
// the devices the application controls and moves data on them.
#include <cstdint>

#include "platform/Event.h"
#include "platform/UsbDriver.h"

using WDU_DRIVER_HANDLE = void*;
using WDU_DEVICE_HANDLE = void*;
using WDU_MATCH_TABLE = platform::MatchEntry;
using WDU_DEVICE = platform::UsbDeviceInfo;

using WDU_ATTACH_CALLBACK = int (*)(WDU_DEVICE_HANDLE device, WDU_DEVICE* info, void* userData);
using WDU_DETACH_CALLBACK = void (*)(WDU_DEVICE_HANDLE device, void* userData);
using WDU_POWER_CHANGE_CALLBACK = int (*)(WDU_DEVICE_HANDLE device, std::uint32_t action, void* userData);

struct WDU_EVENT_TABLE {
  WDU_ATTACH_CALLBACK pfDeviceAttachCb;
  WDU_DETACH_CALLBACK pfDeviceDetachCb;
  WDU_POWER_CHANGE_CALLBACK pfPowerChangeCb;
  void* pUserData;
};

// Auto-reset events.
using OsEvent = platform::AutoResetEvent*;
std::uint32_t OsEventCreate(OsEvent* event);
std::uint32_t OsEventSet(OsEvent event);
std::uint32_t OsEventClose(OsEvent event);
// 0, 0x20000015 on time-out, 0x20000007 on failure.
std::uint32_t OsEventWait(OsEvent event, int seconds);

std::uint32_t WDU_Init(WDU_DRIVER_HANDLE* handle, WDU_MATCH_TABLE* matchTables, std::uint32_t matchCount,
                       const WDU_EVENT_TABLE* eventTable, std::uint32_t options);
void UsbUninit(WDU_DRIVER_HANDLE handle);
std::uint32_t WDU_SetInterface(WDU_DEVICE_HANDLE device, std::uint32_t interfaceNumber,
                               std::uint32_t alternateSetting);
std::uint32_t WDU_GetDeviceInfo(WDU_DEVICE_HANDLE device, WDU_DEVICE** info);
std::uint32_t UsbTransfer(WDU_DEVICE_HANDLE device, std::uint32_t pipe, std::uint32_t read, std::uint32_t options,
                          unsigned char* buffer, std::uint32_t size, std::uint32_t* transferred,
                          const std::uint8_t* setupPacket, std::uint32_t timeoutMs);
const char* UsbStatusText(std::uint32_t status);

// The library's inner records, visible to its tests.
struct DriverContext;
struct DeviceRecord {
  DriverContext* context;
  WDU_DEVICE* info;
  std::uint32_t uniqueId;
};
struct EventRegistration;
using EventHandlerFn = void (*)(platform::EventRecord* event, void* context);

std::uint32_t EventRegister(EventRegistration** registration, platform::DriverHandle driver,
                            platform::EventRecord* event, std::uint32_t eventSize, EventHandlerFn handler,
                            void* handlerContext);
std::uint32_t EventUnregister(EventRegistration* registration);

std::uint32_t AddDeviceToDevList(DeviceRecord* device);
// `owner` narrows the search to one library handle's devices (nullptr: any).
std::uint32_t RemoveDeviceFromDevList(std::uint32_t uniqueId, DeviceRecord** device,
                                      DriverContext* owner = nullptr);
std::uint32_t RemoveAllDevicesFromDevList(DriverContext* context);
std::uint32_t FindDeviceByUniqueID(std::uint32_t uniqueId, DeviceRecord** device);
// 0 when the handle is in the list; *uniqueId (when given) is read under the lock.
std::uint32_t FindDeviceByCtx(WDU_DEVICE_HANDLE device, std::uint32_t* uniqueId = nullptr);

// Views for tests and diagnostics.
int UsbLibUseCount();
bool DeviceListLockExists();
bool DeviceListLockFree();  // signalled, i.e. nobody holds the list
int DeviceListCount();      // -1 when the list cannot be locked
OsEvent DeviceListLock();   // the lock itself (nullptr while no handle exists)
// Seconds every list operation waits for the lock (30), on the program's clock.
extern int DeviceListWaitSeconds;
