#pragma once
// The USB transport: checks and installs the driver, opens the programmer by
// its vendor and product ids through the USB device library, keeps the
// device handle that the attach callback delivers, and offers the bulk
// transfers (pipe 0x02 out, 0x82 in, 1000 ms time-out).
#include <atomic>
#include <cstdint>

#include "link/UsbLib.h"

struct TUsbAttachContext {
  std::uint32_t InterfaceNumber;
  std::uint32_t AlternateSetting;
  // Written by the library's event thread, read by the GUI thread.
  std::atomic<WDU_DEVICE_HANDLE> UsbDeviceHandle;
  OsEvent AttachEvent;
  std::uint32_t AttachStatus;
};

extern TUsbAttachContext UsbAttachContext;
extern std::uint16_t UsbVendorId;
extern std::uint16_t UsbProductId;
extern WDU_DRIVER_HANDLE UsbDriverHandle;
extern int DriverVersion;

// 0 = driver present with version 603; 1 = driver missing; 2 = another version.
int CheckUsbDriver();
// Runs the driver installer, tells the user to restart, ends the program.
[[noreturn]] void InstallUsbDriver();
// 1 = the programmer is open, 0 = not found under any of the product ids.
int OpenProgrammerUsb();
// One attempt with UsbProductId: 1 = opened, 0 = failed.
int OpenUsbDevice();

// Bytes moved, or 0 on any failure (no device, time-out).
int UsbBulkWrite(unsigned char* buffer, unsigned count);
// Bulk writes that moved fewer bytes than asked, since the program started.
// The command flush goes on regardless; an operation compares the count at its
// end with the count at its start to learn that its stream did not arrive.
extern unsigned UsbWriteFailures;
int UsbBulkRead(unsigned char* buffer, unsigned count);

// One driver request: the driver's status word (0 = success), or -1 when the
// driver cannot be opened. With openFlag set a handle is opened for the call.
int UsbIoctl(std::uint32_t code, platform::DriverHandle handle, void* record, std::uint32_t size, int openFlag);

// Set once the programmer taken at start-up has left the bus (its detach, or a
// transfer that finds no device). Nothing reconnects: an attach after it is
// refused until the program starts again, and the hardware-control object
// stops counting the programmer as connected (NoteProgrammerUnplugged).
extern std::atomic<bool> ProgrammerUnplugged;
// Attach callbacks received (diagnostics and tests).
extern std::atomic<int> UsbAttachCalls;

int DeviceAttach(WDU_DEVICE_HANDLE device, WDU_DEVICE* info, void* userData);
void DeviceDetach(WDU_DEVICE_HANDLE device, void* userData);

// Seconds an open attempt waits for the attach (1). Tests that expect no
// programmer may set 0 to fail at once; ResetUsbTransport restores it.
extern int AttachWaitSeconds;

// Closes every library handle this unit opened and clears its state (tests).
void ResetUsbTransport();
