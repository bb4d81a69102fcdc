#pragma once
// The soft-security serial that the one-time-programmable windows stamp into
// the image before programming: r x r + 1234 (32-bit), r from the window's
// generator modulo 0x7FFF, its four bytes least significant first into the
// low bytes of four consecutive program words (at, at + 2, at + 4, at + 6).
#include <functional>

// False, with nothing written and the generator not asked, when the four
// bytes would not all lie inside DataBuffer.
bool StampSoftSerial(long long at, const std::function<int()>& random);
