#pragma once
// Bulk transfers to the programmer: pipe 0x02 out, 0x82 in, 1000 ms time-out.
// Both return the bytes moved, or 0 on any failure (no device, time-out).

// 0 = driver present with version 603; 1 = driver missing; 2 = another version.
int CheckUsbDriver();
// Runs the driver installer, tells the user to restart, ends the program.
[[noreturn]] void InstallUsbDriver();
// 1 = the programmer is open, 0 = not found under any of the product ids.
int OpenProgrammerUsb();

int UsbBulkWrite(unsigned char* buffer, unsigned count);
int UsbBulkRead(unsigned char* buffer, unsigned count);
