/*
 * Drives 16-bit three-wire EEPROMs that shift each byte least significant bit first, so every
 * opcode, address, data and received byte passes through ReverseBits. The frame calls StartStream
 * before reads, SendWord for each programmed word and Shape on each received block.
 * SizeAddressable, checked at start, admits only the word counts SendAddress can encode.
 */
#include "families/memory/serial/engine/threewire/Br9016.h"

#include "buffer/DataBuffer.h"

BURNIX_FAMILY_WINDOW("BR90", TBr9016x)

TBr9016x::TBr9016x(QWidget* parent) : TThreeWireFrame(parent) {
  setWindowTitle("Br9016x");
  Texts.readStart = "读...";
  Texts.verifyError = "Error！";
  Texts.programStart = "Programe...";
}

// Bit i of b becomes bit 7 - i of the result: 0x01 gives 0x80, and 0x06 gives 0x60.
std::uint8_t TBr9016x::ReverseBits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r << 1 | ((b >> i) & 1));
  return r;
}

bool TBr9016x::StartParameters() {
  if (!TThreeWireFrame::StartParameters()) return false;
  Start.connectedText = CurrentRow() == 2 ? QString() : QStringLiteral("OK ");
  return true;
}

// Up to 256 words fit the address byte; 512 and 1024 put one or two bits in
// the opcode. Other counts would send no address at all.
bool TBr9016x::SizeAddressable(int size) {
  const int words = size / 2;
  if (words <= 256 || words == 512 || words == 1024) return true;
  RefuseStart(QString::asprintf("len=%d: the chip cannot be addressed", size));
  return false;
}

void TBr9016x::SendAddress(std::uint8_t opcode, long long offset) {
  const long long w = offset / 2;
  const int words = Size() / 2;
  if (words <= 256) {
    EngineOut(opcode);
    EngineOut(ReverseBits(static_cast<std::uint8_t>(w)));
  } else if (words == 512) {
    EngineOut(static_cast<std::uint8_t>((opcode & ~1) | (w & 1)));
    EngineOut(ReverseBits(static_cast<std::uint8_t>(w / 2)));
  } else if (words == 1024) {
    // The two low word bits go in swapped order: word 6 clears opcode bit 1, sets bit 0, then
    // sends ReverseBits(6 / 4) = 0x80.
    EngineOut(static_cast<std::uint8_t>((opcode & ~3) | (w & 1) << 1 | (w >> 1 & 1)));
    EngineOut(ReverseBits(static_cast<std::uint8_t>(w / 4)));
  }
}

void TBr9016x::SendWord(long long b) {
  SendAddress(WriteOp, b);
  // The byte at b leaves before the one at b + 1.
  EngineOut(ReverseBits(DataBuffer[b]));
  EngineOut(ReverseBits(DataBuffer[b + 1]));
}

void TBr9016x::Shape(unsigned char* bytes, int n) const {
  for (int i = 0; i < n; ++i) bytes[i] = ReverseBits(bytes[i]);
}
