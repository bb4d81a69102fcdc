/*
 * Writes a pseudo-random serial into DataBuffer only after checking that the seven bytes from at
 * through at + 6 lie inside it.
 */
#include "families/kit/SoftSerial.h"

#include <cstdint>

#include "buffer/DataBuffer.h"

bool StampSoftSerial(long long at, const std::function<int()>& random) {
  if (!InDataBuffer(at, 7)) return false;
  const int r = random() % 0x7FFF;
  const std::uint32_t value = static_cast<std::uint32_t>(r) * static_cast<std::uint32_t>(r) + 1234u;
  for (int k = 0; k < 4; ++k) DataBuffer[at + 2 * k] = static_cast<unsigned char>(value >> (8 * k));
  return true;
}
