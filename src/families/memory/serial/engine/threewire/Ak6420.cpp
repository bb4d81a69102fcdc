#include "families/memory/serial/engine/threewire/Ak6420.h"

#include <utility>

#include "buffer/DataBuffer.h"

BURNIX_FAMILY_WINDOW("AK64SCI", TAk6420x)

TAk6420x::TAk6420x(QWidget* parent) : TThreeWireFrame(parent) {
  setWindowTitle("Ak6420x");
  Texts.readStart = "读...";
  Texts.verifyError = "Verify Error!";
}

void TAk6420x::StartStream() {
  EngineOut(ReadOp);
  EngineOut(0x00);
}

// The address is the word's byte offset: its bits 9 and 8 ride in the
// command byte. The high byte goes first.
void TAk6420x::SendWord(long long b) {
  const long long a = Size() == 255 ? 2 * b : b;
  EngineOut(static_cast<std::uint8_t>((a / 256) | WriteOp));
  EngineOut(static_cast<std::uint8_t>(a & 0xFF));
  EngineOut(DataBuffer[b + 1]);
  EngineOut(DataBuffer[b]);
}

// The first byte of each word received is its high byte.
void TAk6420x::Shape(unsigned char* bytes, int n) const {
  for (int i = 0; i + 1 < n; i += 2) std::swap(bytes[i], bytes[i + 1]);
}
