#include "link/UsbTransport.h"

#include "platform/UsbPipe.h"

int UsbBulkWrite(unsigned char* buffer, unsigned count) {
  return platform::BulkTransfer(0x02, buffer, count, 1000);
}

int UsbBulkRead(unsigned char* buffer, unsigned count) {
  return platform::BulkTransfer(0x82, buffer, count, 1000);
}
