#pragma once
// The dsPIC30F serial execution layer: SIX packets that have the chip execute
// one 24-bit instruction, REGOUT packets that clock its VISI register out, the
// packed form in which four instructions travel as six 16-bit words, and the
// instruction runs every dsPIC30F operation is made of. Everything here only
// queues commands (no flush, no reply read) or is pure.
#include <array>

// One packet: the serial command, then 24 bits, bits 7-0 first. The 50 us
// wait after it on the 5100 and 5400, whose bitstreams clock faster than
// the chip takes a packet.
void SixPacket(int command, int b0, int b1, int b2);
// One instruction word.
void SixInstruction(int w);
// Clocks VISI out: two bytes in the next reply, bits 7-0 then 15-8.
void RegOutRead();

// Two NOPs, then GOTO 0x100 and its second word.
void SixResetVector();
// GOTO 0x100 and its second word.
void SixGoto100();
// TBLPAG and W6 to program address a.
void SetReadPointer(int a);
// Four instructions at W6 into W0-W5 and out through VISI: twelve reply bytes.
void ReadInstructionGroup();
// Sixteen 16-bit words at W6, four at a time: thirty-two reply bytes.
void ReadDataWords16();
// Six packed literals into W0-W5, then into the write latches at W7.
void WriteLatchesRow(const std::array<int, 6>& literals);
// NVMKEY unlock, WR set, the NOPs and the waits the operation takes, WR clear.
void FlashStart(int nops, int waits, unsigned char wait);
// The literal of a MOV for a word stored high byte first.
int BigEndianLiteral(const unsigned char* p);

// Pure: sixteen image bytes (four instructions, bits 7-0, 15-8, 23-16, pad)
// to the six words W0-W5 that carry them.
std::array<int, 6> PackInstructionRow(const unsigned char* image);
// Pure: the twelve reply bytes of W0-W5 (each low byte first) back to sixteen
// image bytes, every pad 0.
void UnpackInstructionGroup(const unsigned char* reply, unsigned char* image);
