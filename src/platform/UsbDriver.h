#pragma once
// The USB kernel driver as the USB device library sees it: a device that is
// opened, takes control requests (a code and a fixed record that the driver
// fills in place, answered by a 32-bit status word) and is closed again.
// Linux has no such driver, so it is ours: a common core that keeps event
// registrations, pending events and the devices, and backends that supply the
// devices (the virtual programmer, or libusb for the real box).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace platform {

// --- control codes -------------------------------------------------------------
inline constexpr std::uint32_t IOCTL_VERSION = 0x95382443;
inline constexpr std::uint32_t IOCTL_DEVICE_INFO = 0x95382603;
inline constexpr std::uint32_t IOCTL_SET_INTERFACE = 0x95382607;
inline constexpr std::uint32_t IOCTL_TRANSFER = 0x9538260f;
inline constexpr std::uint32_t IOCTL_EVENT_REGISTER = 0x9538261b;
inline constexpr std::uint32_t IOCTL_EVENT_UNREGISTER = 0x9538261f;
inline constexpr std::uint32_t IOCTL_EVENT_PULL = 0x95382623;
inline constexpr std::uint32_t IOCTL_EVENT_SEND = 0x95382627;
inline constexpr std::uint32_t IOCTL_EVENT_ENABLE_WAIT = 0x9538247b;
inline constexpr std::uint32_t IOCTL_EVENT_STOP_WAIT = 0x9538247f;
inline constexpr std::uint32_t IOCTL_EVENT_WAIT = 0x9538252f;

// --- status words ----------------------------------------------------------------
inline constexpr std::uint32_t WD_STATUS_SUCCESS = 0x00000000;
inline constexpr std::uint32_t WD_STATUS_INVALID_WD_HANDLE = 0xffffffff;
inline constexpr std::uint32_t WD_WINDRIVER_STATUS_ERROR = 0x20000000;
inline constexpr std::uint32_t WD_INVALID_HANDLE = 0x20000001;
inline constexpr std::uint32_t WD_INVALID_PIPE_NUMBER = 0x20000002;
inline constexpr std::uint32_t WD_READ_WRITE_CONFLICT = 0x20000003;
inline constexpr std::uint32_t WD_ZERO_PACKET_SIZE = 0x20000004;
inline constexpr std::uint32_t WD_INSUFFICIENT_RESOURCES = 0x20000005;
inline constexpr std::uint32_t WD_UNKNOWN_PIPE_TYPE = 0x20000006;
inline constexpr std::uint32_t WD_SYSTEM_INTERNAL_ERROR = 0x20000007;
inline constexpr std::uint32_t WD_DATA_MISMATCH = 0x20000008;
inline constexpr std::uint32_t WD_INVALID_PARAMETER = 0x20000009;
inline constexpr std::uint32_t WD_NOT_IMPLEMENTED = 0x2000000a;
inline constexpr std::uint32_t WD_KERPLUG_FAILURE = 0x2000000b;
inline constexpr std::uint32_t WD_FAILED_ENABLING_INTERRUPT = 0x2000000c;
inline constexpr std::uint32_t WD_INTERRUPT_NOT_ENABLED = 0x2000000d;
inline constexpr std::uint32_t WD_RESOURCE_OVERLAP = 0x2000000e;
inline constexpr std::uint32_t WD_DEVICE_NOT_FOUND = 0x2000000f;
inline constexpr std::uint32_t WD_WRONG_UNIQUE_ID = 0x20000010;
inline constexpr std::uint32_t WD_OPERATION_ALREADY_DONE = 0x20000011;
inline constexpr std::uint32_t WD_USB_DESCRIPTOR_ERROR = 0x20000012;
inline constexpr std::uint32_t WD_SET_CONFIGURATION_FAILED = 0x20000013;
inline constexpr std::uint32_t WD_CANT_OBTAIN_PDO = 0x20000014;
inline constexpr std::uint32_t WD_TIME_OUT_EXPIRED = 0x20000015;
inline constexpr std::uint32_t WD_IRP_CANCELED = 0x20000016;
inline constexpr std::uint32_t WD_FAILED_USER_MAPPING = 0x20000017;
inline constexpr std::uint32_t WD_FAILED_KERNEL_MAPPING = 0x20000018;
inline constexpr std::uint32_t WD_NO_RESOURCES_ON_DEVICE = 0x20000019;
inline constexpr std::uint32_t WD_NO_EVENTS = 0x2000001a;
inline constexpr std::uint32_t WD_TRY_AGAIN = 0x2000001b;
inline constexpr std::uint32_t WD_INCORRECT_VERSION = 0x2000001c;
inline constexpr std::uint32_t WD_WINDRIVER_NOT_FOUND = 0x2000001d;
inline constexpr std::uint32_t WD_INVALID_IOCTL = 0x2000001e;

// Event actions.
inline constexpr std::uint32_t WDU_ATTACH = 1;
inline constexpr std::uint32_t WDU_DETACH = 2;
inline constexpr std::uint32_t WDU_POWER_MASK = 0x3FF0;

// Results of an event wait.
inline constexpr std::uint32_t WAIT_STOPPED = 1;
inline constexpr std::uint32_t WAIT_NOTHING = 2;
inline constexpr std::uint32_t WAIT_PENDING = 3;

// --- records ---------------------------------------------------------------------
// Fields keep their order; fields holding an address are pointer-sized.

struct VersionRecord {
  std::uint32_t version;
  char text[128];
};

struct DeviceInfoRequest {
  std::uint32_t uniqueId;
  void* buffer;  // none on the first call
  std::uint32_t size;  // the driver fills in the size needed on the first call
  std::uint32_t reserved;
};

struct InterfaceRequest {
  std::uint32_t uniqueId;
  std::uint32_t interfaceNumber;
  std::uint32_t alternateSetting;
  std::uint32_t reserved;
};

struct TransferRecord {
  std::uint32_t uniqueId;
  std::uint32_t pipe;
  std::uint32_t read;  // 1 read, 0 write
  std::uint32_t options;
  unsigned char* buffer;
  std::uint32_t size;
  std::uint32_t transferred;  // filled by the driver
  std::uint8_t setup[8];
  std::uint32_t timeoutMs;
};

#pragma pack(push, 1)
struct MatchEntry {
  std::uint16_t vendorId;
  std::uint16_t productId;
  std::uint8_t reserved[6];
};
#pragma pack(pop)
static_assert(sizeof(MatchEntry) == 10);

struct EventRecord {
  std::uint32_t handle;
  std::uint32_t action;
  std::uint32_t reserved8;
  std::uint32_t reserved12;
  std::int32_t kind;  // -2 at registration
  std::uint32_t reserved20;
  std::uint32_t options;
  std::uint32_t reserved28;
  std::uint32_t reserved32;
  std::uint32_t uniqueId;
  std::uint32_t reserved40;
  std::uint32_t reserved44;
  std::uint32_t one;  // 1 in every new record
  std::uint32_t matchCount;
  MatchEntry firstMatch;
};
static_assert(sizeof(EventRecord) == 68);
constexpr std::size_t EventRecordSize(std::size_t matches) {
  return sizeof(EventRecord) + (matches > 1 ? (matches - 1) * sizeof(MatchEntry) : 0);
}
// Match entry i of an event record of EventRecordSize(n) bytes, n > i.
inline MatchEntry* EventMatch(EventRecord* rec, std::size_t i) {
  return reinterpret_cast<MatchEntry*>(reinterpret_cast<std::uint8_t*>(rec) + offsetof(EventRecord, firstMatch) +
                                       i * sizeof(MatchEntry));
}

struct EventWaitRecord {
  std::uint32_t handle;
  std::uint32_t reserved[10];
  std::uint32_t result;  // of the last wait
};
static_assert(sizeof(EventWaitRecord) == 48);

// --- the device information buffer -------------------------------------------------
struct UsbDeviceDescriptor {
  std::uint8_t bLength;
  std::uint8_t bDescriptorType;
  std::uint16_t bcdUSB;
  std::uint8_t bDeviceClass;
  std::uint8_t bDeviceSubClass;
  std::uint8_t bDeviceProtocol;
  std::uint8_t bMaxPacketSize0;
  std::uint16_t idVendor;
  std::uint16_t idProduct;
  std::uint16_t bcdDevice;
  std::uint8_t iManufacturer;
  std::uint8_t iProduct;
  std::uint8_t iSerialNumber;
  std::uint8_t bNumConfigurations;
};
static_assert(sizeof(UsbDeviceDescriptor) == 18);

struct UsbInterfaceDescriptor {
  std::uint8_t bLength;
  std::uint8_t bDescriptorType;
  std::uint8_t bInterfaceNumber;
  std::uint8_t bAlternateSetting;
  std::uint8_t bNumEndpoints;
  std::uint8_t bInterfaceClass;
  std::uint8_t bInterfaceSubClass;
  std::uint8_t bInterfaceProtocol;
  std::uint8_t iInterface;
};

struct UsbAlternateSetting {
  std::uint32_t reserved[2];
  UsbInterfaceDescriptor* descriptor;
};

struct UsbDeviceInfo {
  UsbDeviceDescriptor deviceDescriptor;
  std::uint8_t reserved[30];
  UsbAlternateSetting* activeInterface;
  // What the pointers point at, kept in the same buffer.
  UsbAlternateSetting alternateSetting;
  UsbInterfaceDescriptor interfaceDescriptor;
};
static_assert(offsetof(UsbDeviceInfo, activeInterface) == 48);

// --- the driver ------------------------------------------------------------------

class UsbDriver {
 public:
  virtual ~UsbDriver() = default;
  // False: the driver cannot be opened (it is not installed).
  virtual bool Available() { return true; }
  // One control request; the record is read and filled in place.
  virtual std::uint32_t Control(std::uint32_t code, void* record, std::size_t size) = 0;
};

// Installs the driver every later open reaches (nullptr: no driver). Handles
// already open keep the driver they were opened on.
void SetUsbDriver(std::shared_ptr<UsbDriver> driver);
std::shared_ptr<UsbDriver> CurrentUsbDriver();

// The device interface: open, control request, close.
using DriverHandle = std::intptr_t;
constexpr DriverHandle InvalidDriverHandle = -1;
DriverHandle DriverOpen();
// False when the handle is not open; otherwise *status is the driver's answer.
bool DriverControl(DriverHandle handle, std::uint32_t code, void* record, std::size_t size, std::uint32_t* status);
void DriverClose(DriverHandle handle);

// One device as the driver core keeps it. Backends derive from it.
struct DriverDevice {
  virtual ~DriverDevice() = default;
  std::uint32_t uniqueId = 0;
  UsbDeviceDescriptor descriptor{};
  std::uint8_t interfaceNumber = 0;
};

// The part every backend shares: event registrations and their waits, the
// pending events, the device table and the device information buffer.
class UsbDriverCore : public UsbDriver {
 public:
  ~UsbDriverCore() override;
  std::uint32_t Control(std::uint32_t code, void* record, std::size_t size) override;

  // A device arrived: every registration that matches it gets an attach.
  std::uint32_t AddDevice(std::shared_ptr<DriverDevice> device);
  // A device left: registrations that were told of it get a detach. A
  // transfer already running keeps the device object until it returns.
  void RemoveDevice(std::uint32_t uniqueId);
  std::shared_ptr<DriverDevice> FindDevice(std::uint32_t uniqueId);
  std::size_t DeviceCount();
  std::size_t RegistrationCount();
  // Events handed back after handling (attaches answered), for tests.
  int Replies() const { return replies_.load(); }

 protected:
  virtual std::uint32_t Version() { return 603; }
  virtual std::uint32_t SelectInterface(DriverDevice& device, std::uint32_t interfaceNumber,
                                        std::uint32_t alternateSetting) = 0;
  // Moves bulk data; *transferred is the bytes moved.
  virtual std::uint32_t Transfer(DriverDevice& device, std::uint32_t pipe, bool read, unsigned char* buffer,
                                 std::uint32_t size, std::uint32_t timeoutMs, std::uint32_t* transferred) = 0;
  // Called by waits before they block, and at most every `PollMs` while they do.
  virtual void Poll() {}
  virtual int PollMs() { return 200; }
  // Wakes the waits so that they poll again.
  void WakeWaiters();

 private:
  struct PendingEvent {
    std::uint32_t action;
    std::uint32_t uniqueId;
  };
  struct Registration {
    std::uint32_t handle = 0;
    std::uint32_t mask = 0;
    std::vector<MatchEntry> matches;
    bool stopped = true;
    std::deque<PendingEvent> pending;
    std::vector<std::uint32_t> told;  // devices this registration was given
  };
  static bool Matches(const Registration& r, const DriverDevice& d);
  std::uint32_t Register(EventRecord* rec, std::size_t size);
  std::uint32_t Wait(EventWaitRecord* rec);

  std::mutex mutex_;
  Condition changed_;  // waits run on the program's clock
  std::map<std::uint32_t, std::shared_ptr<DriverDevice>> devices_;
  std::map<std::uint32_t, Registration> registrations_;
  std::uint32_t nextUniqueId_ = 1;
  std::uint32_t nextHandle_ = 1;
  std::atomic<int> replies_{0};
};

}  // namespace platform
