#pragma once
// The command-packet buffer: the one entry of command bytes into the transport.
// Commands of 2 to 4 bytes never straddle a 64-byte packet; zero bytes fill.
#include <cstdint>

constexpr int UsbCmdBufferSize = 65536;
constexpr int UsbReplySize = 65536;

extern unsigned char UsbCmdBuffer[UsbCmdBufferSize];
extern int UsbCmdCount;
extern unsigned char UsbReply[UsbReplySize];

void UsbPut1(unsigned char b1);
void UsbPut2(unsigned char b1, unsigned char b2);
void UsbPut3(unsigned char b1, unsigned char b2, unsigned char b3);
void UsbPut4(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4);
void UsbFlush();
// Sends what is queued with a 64-byte (256-byte) reply request and reads the
// reply into dest; a short reply ends the program. Returns dest[0].
unsigned char UsbRead64(unsigned char* dest);
unsigned char UsbRead256(unsigned char* dest);
// The same requests and bytes, but a short reply is the caller's to report
// (the family kit's block walker fails the operation, not the program):
// false when fewer bytes than asked came back. The failure is counted all the
// same (NoteReadFailure), so the operation fails whatever the caller does next.
bool UsbTryRead64(unsigned char* dest);
bool UsbTryRead256(unsigned char* dest);
// Reads that did not come back in full (replies of every read above, and the
// family windows' block reads), since the program started. What the caller
// got then is no answer of the programmer's: an operation or a check compares
// the count after a read with the count before it, and does not take those
// bytes for a status.
extern unsigned UsbReadFailures;
// What a short read says ("Read USB bad!").
extern const char* const ShortReplyText;
// Counts a read that came back short, and keeps what the operation it belongs
// to ends with: the text, or "No programmer!" once the programmer has left
// (from then on the next operation refuses as not connected).
void NoteReadFailure(const char* text);

// Start values, for tests.
void ResetUsbCmdGlobals();
