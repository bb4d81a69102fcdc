/*
 * Opens the programmer through the USB library and moves its bulk data. OpenProgrammerUsb tries
 * each product id through OpenUsbDevice. That function creates an attach event, starts the library
 * with a one-entry match table and the DeviceAttach/DeviceDetach callbacks, then waits
 * AttachWaitSeconds for the event. DeviceAttach runs on the library's event thread, takes the
 * first matching interface and signals the waiter with AttachStatus. The bulk transfers use the
 * handle that attach stored, and a detach or a no-device status sets ProgrammerUnplugged once,
 * which the GUI thread then hears about.
 */
#include "link/UsbTransport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "link/Ep3.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/ProgrammerBackend.h"
#include "platform/StartProgram.h"
#include "platform/UsbIds.h"

TUsbAttachContext UsbAttachContext;
std::uint16_t UsbVendorId = 0;
std::uint16_t UsbProductId = 0;
WDU_DRIVER_HANDLE UsbDriverHandle = nullptr;
int DriverVersion = 0;
int AttachWaitSeconds = 1;
std::atomic<bool> ProgrammerUnplugged{false};
std::atomic<int> UsbAttachCalls{0};

namespace {

// Opened on the first CheckUsbDriver call and kept for later checks; a failed open is retried on
// the next call, and only ResetUsbTransport closes it.
platform::DriverHandle g_checkHandle = platform::InvalidDriverHandle;
// Every library handle left open by a successful attempt; the program keeps
// them for its life, tests close them.
std::vector<WDU_DRIVER_HANDLE> g_openHandles;
// Attach events of earlier successful attempts, whose library handles may
// still signal them.
std::vector<OsEvent> g_keptEvents;

// Keeps only the low 32 bits of the pointer, enough for the %x log lines.
unsigned HandleWord(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// The programmer left: the GUI thread learns it before the user's next click.
void MarkUnplugged() {
  // The exchange lets only the first caller post, so repeated detaches or failing transfers queue
  // nothing more.
  if (ProgrammerUnplugged.exchange(true)) return;
  // The queued call runs NoteProgrammerUnplugged on the GUI thread even when the library's event
  // thread got here; with no application object only the flag is set.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { NoteProgrammerUnplugged(); }, Qt::QueuedConnection);
}

// A transfer that finds no device after a programmer was taken: it left,
// whether or not its detach has been delivered yet.
void NoteTransferStatus(std::uint32_t status) {
  // Before any programmer was taken, a missing device is just a failed open, not an unplug.
  if (UsbDriverHandle == nullptr) return;
  if (status == platform::WD_DEVICE_NOT_FOUND || status == platform::WD_WRONG_UNIQUE_ID) MarkUnplugged();
}

}  // namespace

int UsbIoctl(std::uint32_t code, platform::DriverHandle handle, void* record, std::uint32_t size, int openFlag) {
  if (openFlag) handle = platform::DriverOpen();
  std::uint32_t out = 0xFFFFFFFFu;
  if (handle == platform::InvalidDriverHandle) return -1;
  // A failed control call leaves 0xFFFFFFFF, which casts to -1, the same value as a driver that
  // cannot be opened.
  if (!platform::DriverControl(handle, code, record, size, &out)) out = 0xFFFFFFFFu;
  if (openFlag) platform::DriverClose(handle);
  return static_cast<int>(out);
}

int CheckUsbDriver() {
  if (g_checkHandle == platform::InvalidDriverHandle) g_checkHandle = platform::DriverOpen();
  if (g_checkHandle == platform::InvalidDriverHandle) return 1;
  platform::VersionRecord version{};
  // The request's own status is ignored: if it fails, the zeroed record reads as version 0 and the
  // check returns 2.
  UsbIoctl(platform::IOCTL_VERSION, g_checkHandle, &version, sizeof version, 0);
  DriverVersion = static_cast<int>(version.version);
  return DriverVersion == 603 ? 0 : 2;
}

void InstallUsbDriver() {
  const std::string modern = "driver\\wdreg -inf " + AppDir + "driver\\windrvr6.inf install";
  // The 16-bit installer served systems older than any Linux can be.
  platform::StartProgram(platform::NativePath(modern));
  platform::FatalExit("Exit,and then run Burnix!", 1);
}

int DeviceAttach(WDU_DEVICE_HANDLE device, WDU_DEVICE* info, void* userData) {
  auto* ctx = static_cast<TUsbAttachContext*>(userData);
  ++UsbAttachCalls;
  if (ProgrammerUnplugged.load()) {
    std::printf("DeviceAttach: the programmer was unplugged - it is taken again when Burnix starts again\n");
    return 0;
  }
  const platform::UsbInterfaceDescriptor* iface =
      (info && info->activeInterface) ? info->activeInterface->descriptor : nullptr;
  // An attach for another interface returns without setting the event, so the waiter keeps waiting
  // and may time out.
  if (!iface || iface->bInterfaceNumber != ctx->InterfaceNumber) return 0;
  if (ctx->UsbDeviceHandle.load() != nullptr) {
    std::printf(
        "DeviceAttach: received another attach - control is rejected because only one device control is "
        "supported\n");
    return 0;
  }
  // On a SetInterface failure the handle is cleared again before the event is set, so the waiter
  // sees a nonzero AttachStatus and no handle.
  ctx->UsbDeviceHandle = device;
  ctx->AttachStatus = WDU_SetInterface(device, ctx->InterfaceNumber, ctx->AlternateSetting);
  int taken = 0;
  if (ctx->AttachStatus == 0) {
    // The virtual programmer answers with the real box's ids: the line says
    // which of the two it was.
    const std::string virtualBox =
        platform::VirtualProgrammerInUse()
            ? "the virtual programmer " + std::to_string(platform::VirtualProgrammerInUse()->model) +
                  " (not a real box), "
            : "";
    std::printf(
        "DeviceAttach: received and accepted attach for %svendor id 0x%x, product id 0x%x, device handle 0x%x\n",
        virtualBox.c_str(), info->deviceDescriptor.idVendor, info->deviceDescriptor.idProduct, HandleWord(device));
    taken = 1;
  } else {
    std::printf("DeviceAttach: WDU_SetInterface failed (num. %d, alternate %d) device 0x%x: error 0x%x (\"%s\")\n",
                static_cast<int>(ctx->InterfaceNumber), static_cast<int>(ctx->AlternateSetting), HandleWord(device),
                ctx->AttachStatus, UsbStatusText(ctx->AttachStatus));
    ctx->UsbDeviceHandle = nullptr;
  }
  // Set on both outcomes so OpenUsbDevice wakes at once and decides by AttachStatus.
  OsEventSet(ctx->AttachEvent);
  return taken;
}

void DeviceDetach(WDU_DEVICE_HANDLE device, void* userData) {
  auto* ctx = static_cast<TUsbAttachContext*>(userData);
  // Only a detach of the handle this program took counts as the programmer leaving.
  const bool ours = ctx->UsbDeviceHandle.exchange(nullptr) == device;
  std::printf("DeviceDetach: received detach for device handle 0x%x\n", HandleWord(device));
  if (ours) MarkUnplugged();
}

int OpenUsbDevice() {
  // An earlier attempt's library handle may still signal its event, so that event is kept open
  // until ResetUsbTransport instead of being closed here.
  if (UsbAttachContext.AttachEvent) g_keptEvents.push_back(UsbAttachContext.AttachEvent);
  UsbAttachContext.InterfaceNumber = 0;
  UsbAttachContext.AlternateSetting = 0;
  UsbAttachContext.UsbDeviceHandle = nullptr;
  UsbAttachContext.AttachEvent = nullptr;
  UsbAttachContext.AttachStatus = 0;
  UsbVendorId = platform::ProgrammerVendorId();
  // Fails before starting the library, so there is nothing to undo.
  if (OsEventCreate(&UsbAttachContext.AttachEvent) != 0) return 0;

  WDU_MATCH_TABLE match{};
  match.vendorId = UsbVendorId;
  match.productId = UsbProductId;
  const WDU_EVENT_TABLE events{DeviceAttach, DeviceDetach, nullptr, &UsbAttachContext};
  WDU_DRIVER_HANDLE handle = nullptr;
  if (WDU_Init(&handle, &match, 1, &events, 1) == 0) {
    std::printf("Please make sure the device is attached:\n");
    const std::uint32_t status = OsEventWait(UsbAttachContext.AttachEvent, AttachWaitSeconds);
    if (status == platform::WD_TIME_OUT_EXPIRED) {
      std::printf("Timeout expired for connection with the device.\nCheck that the device is connected and try again.\n");
    } else if (status != 0) {
      std::printf("main: OsEventWait() failed on event 0x%x: error 0x%x (\"%s\")\n",
                  HandleWord(UsbAttachContext.AttachEvent), status, UsbStatusText(status));
    } else if (UsbAttachContext.AttachStatus == 0) {
      // On success the library handle stays open and is recorded for ResetUsbTransport.
      UsbDriverHandle = handle;
      g_openHandles.push_back(handle);
      return 1;
    }
  }
  // The library goes first: an attach still being handled on its event
  // thread sets the event, and its device record goes with the library.
  UsbUninit(handle);
  // Closed only after the library is gone, so no late attach can set a closed event.
  OsEventClose(UsbAttachContext.AttachEvent);
  UsbAttachContext.AttachEvent = nullptr;
  UsbAttachContext.UsbDeviceHandle = nullptr;
  return 0;
}

int OpenProgrammerUsb() {
  // The first id that opens wins, and UsbProductId keeps it; if none opens, it holds the last id
  // tried.
  for (std::uint16_t pid : platform::ProgrammerProductIds()) {
    UsbProductId = pid;
    if (OpenUsbDevice()) return 1;
  }
  return 0;
}

unsigned UsbWriteFailures = 0;

int UsbBulkWrite(unsigned char* buffer, unsigned count) {
  std::uint32_t moved = 0;
  const std::uint32_t status =
      UsbTransfer(UsbAttachContext.UsbDeviceHandle.load(), 0x02, 0, 0, buffer, count, &moved, nullptr, 1000);
  NoteTransferStatus(status);
  if (status != 0) {
    ++UsbWriteFailures;
    return 0;
  }
  // A short write still returns its byte count but is counted, so an operation can see that its
  // stream fell short.
  if (moved < count) ++UsbWriteFailures;
  return static_cast<int>(moved);
}

int UsbBulkRead(unsigned char* buffer, unsigned count) {
  std::uint32_t moved = 0;
  const std::uint32_t status =
      UsbTransfer(UsbAttachContext.UsbDeviceHandle.load(), 0x82, 1, 0, buffer, count, &moved, nullptr, 1000);
  NoteTransferStatus(status);
  // Short reads are not counted; the caller compares the returned count itself.
  return status != 0 ? 0 : static_cast<int>(moved);
}

void ResetUsbTransport() {
  // Library handles go first, then the events they could signal, the same order as in
  // OpenUsbDevice.
  for (WDU_DRIVER_HANDLE h : g_openHandles) UsbUninit(h);
  g_openHandles.clear();
  if (UsbAttachContext.AttachEvent) OsEventClose(UsbAttachContext.AttachEvent);
  for (OsEvent e : g_keptEvents) OsEventClose(e);
  g_keptEvents.clear();
  UsbAttachContext.InterfaceNumber = 0;
  UsbAttachContext.AlternateSetting = 0;
  UsbAttachContext.UsbDeviceHandle = nullptr;
  UsbAttachContext.AttachEvent = nullptr;
  UsbAttachContext.AttachStatus = 0;
  if (g_checkHandle != platform::InvalidDriverHandle) platform::DriverClose(g_checkHandle);
  g_checkHandle = platform::InvalidDriverHandle;
  UsbVendorId = 0;
  UsbProductId = 0;
  UsbDriverHandle = nullptr;
  DriverVersion = 0;
  // Restores the defaults that tests may have lowered.
  DeviceListWaitSeconds = 30;
  AttachWaitSeconds = 1;
  ProgrammerUnplugged = false;
  UsbAttachCalls = 0;
}
