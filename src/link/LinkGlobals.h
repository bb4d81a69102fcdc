#pragma once
// Shared state of the programmer link that every operation and family window reads.
#include <cstdint>
#include <string>

// Non-zero: the running operation failed and must stop.
extern int OpAbort;

// Socket set-up of the 8051-family windows (pins from 1, 0 = none).
extern int SocketVppPin;
extern int SocketVccPin;
extern int SocketGndPin;
extern std::uint32_t ContactMaskLo;
extern std::uint32_t ContactMaskHi;

// The 64-bit pin mask of the contact check and the auto-run wait (bit i - 1 =
// socket pin i) from the two halves the 8051 and AVR windows keep.
constexpr std::uint64_t PinMask(std::uint32_t lo, std::uint32_t hi) { return (std::uint64_t{hi} << 32) | lo; }

// The refusals the link has told the user of (a reply that did not come, no
// chip in the socket, pins without contact, over-current, a bitstream that
// did not load), counted since the program started, and the text of the last
// as the message line shows it. An operation that ends failed after one of
// them says it, not what its window showed before.
extern unsigned LinkRefusals;
extern std::string LastLinkRefusal;
void NoteLinkRefusal(const std::string& text);

void ResetLinkGlobals();
