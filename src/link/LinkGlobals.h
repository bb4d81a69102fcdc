#pragma once
// Shared state of the programmer link that every operation and family window reads.
#include <cstdint>

// Non-zero: the running operation failed and must stop.
extern int OpAbort;

// Socket set-up of the 8051-family windows (pins from 1, 0 = none).
extern int SocketVppPin;
extern int SocketVccPin;
extern int SocketGndPin;
extern std::uint32_t ContactMaskLo;
extern std::uint32_t ContactMaskHi;

void ResetLinkGlobals();
