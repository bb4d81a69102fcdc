#pragma once
// Where bulk transfers go: the virtual programmer for now.
namespace platform {
int BulkTransfer(unsigned pipe, unsigned char* buffer, unsigned count, unsigned timeoutMs);
}
