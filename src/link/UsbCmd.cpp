#include "link/UsbCmd.h"

#include <cstring>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

unsigned char UsbCmdBuffer[UsbCmdBufferSize];
int UsbCmdCount = 0;
unsigned char UsbReply[UsbReplySize];
unsigned UsbReadFailures = 0;
const char* const ShortReplyText = "Read USB bad!";

namespace {

// Whether the user has been told that the programmer left.
bool g_unplugShown = false;

[[noreturn]] void BufferFull() { platform::FatalExit("usb buffer fill!", 1); }

// Places a command of k bytes (2..4) so that it stays inside one packet.
void PutCommand(const unsigned char* bytes, int k) {
  if (static_cast<unsigned>(UsbCmdCount) > 65535u) BufferFull();
  // One zero per position that would leave the command straddling, tested on
  // the count each previous filler left.
  for (int pos = 65 - k; pos <= 63; ++pos) {
    if (UsbCmdCount % 64 == pos) UsbCmdBuffer[UsbCmdCount++] = 0;
  }
  if (static_cast<unsigned>(UsbCmdCount) + static_cast<unsigned>(k) > static_cast<unsigned>(UsbCmdBufferSize))
    BufferFull();
  std::memcpy(UsbCmdBuffer + UsbCmdCount, bytes, static_cast<size_t>(k));
  UsbCmdCount += k;
}

bool ReadFullReply(unsigned char request, unsigned char* dest, int size) {
  UsbPut1(request);
  UsbFlush();
  return UsbBulkRead(dest, static_cast<unsigned>(size)) >= size;
}

unsigned char ReadReply(unsigned char request, unsigned char* dest, int size, const char* shortText) {
  if (ReadFullReply(request, dest, size)) return dest[0];
  // A reply that did not come ends the operation, not the program: the
  // user's buffer stays. What the caller gets reads as nothing (zeros).
  std::memset(dest, 0, static_cast<std::size_t>(size));
  NoteReadFailure(shortText);
  const bool firstOfOperation = OpAbort == 0;
  OpAbort = 1;
  if (ProgrammerUnplugged.load()) {
    if (!g_unplugShown) {
      g_unplugShown = true;
      platform::ShowBox("No programmer!");
    }
    return 0;
  }
  // Still on the bus (a time-out, a glitch): the supplies leave the socket,
  // and the operation's loop, which reads on until it sees OpAbort, says it
  // once. Only their pins are released: most windows set the levels once,
  // when the device is picked, and a level taken to 0 here would leave the
  // next operation working an unpowered chip (and its Program saying "OK").
  if (Ep3 && Ep3->Connected) {
    Ep3->SelectVppPin(0);
    Ep3->SelectVccPin(0);
    UsbFlush();
  }
  if (firstOfOperation) platform::ShowBox(shortText);
  return 0;
}

}  // namespace

void UsbPut1(unsigned char b1) {
  if (static_cast<unsigned>(UsbCmdCount) > 65535u) BufferFull();
  UsbCmdBuffer[UsbCmdCount++] = b1;
}

void UsbPut2(unsigned char b1, unsigned char b2) {
  const unsigned char c[2] = {b1, b2};
  PutCommand(c, 2);
}

void UsbPut3(unsigned char b1, unsigned char b2, unsigned char b3) {
  const unsigned char c[3] = {b1, b2, b3};
  PutCommand(c, 3);
}

void UsbPut4(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4) {
  const unsigned char c[4] = {b1, b2, b3, b4};
  PutCommand(c, 4);
}

void UsbFlush() {
  if (UsbCmdCount == 0) return;
  if (static_cast<unsigned>(UsbCmdCount) > 65535u) return;
  UsbBulkWrite(UsbCmdBuffer, static_cast<unsigned>(UsbCmdCount));
  UsbCmdCount = 0;
}

unsigned char UsbRead64(unsigned char* dest) { return ReadReply(Cmd::Reply64, dest, 64, "Read USB bad!"); }

unsigned char UsbRead256(unsigned char* dest) { return ReadReply(Cmd::Reply256, dest, 256, "Read error"); }

bool UsbTryRead64(unsigned char* dest) {
  if (ReadFullReply(Cmd::Reply64, dest, 64)) return true;
  NoteReadFailure(ShortReplyText);
  return false;
}

bool UsbTryRead256(unsigned char* dest) {
  if (ReadFullReply(Cmd::Reply256, dest, 256)) return true;
  NoteReadFailure(ShortReplyText);
  return false;
}

void NoteReadFailure(const char* text) {
  ++UsbReadFailures;
  // The next operation refuses as not connected.
  if (ProgrammerUnplugged.load()) {
    NoteProgrammerUnplugged();
    NoteLinkRefusal("No programmer!");
    return;
  }
  NoteLinkRefusal(text);
}

void ResetUsbCmdGlobals() {
  std::memset(UsbCmdBuffer, 0, sizeof UsbCmdBuffer);
  std::memset(UsbReply, 0, sizeof UsbReply);
  UsbCmdCount = 0;
  UsbReadFailures = 0;
  g_unplugShown = false;
}
