#pragma once
// Bulk transfers to the programmer: pipe 0x02 out, 0x82 in, 1000 ms time-out.
// Both return the bytes moved, or 0 on any failure (no device, time-out).

int UsbBulkWrite(unsigned char* buffer, unsigned count);
int UsbBulkRead(unsigned char* buffer, unsigned count);
