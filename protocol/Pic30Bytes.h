#pragma once
// The bytes of the dsPIC30F bitstreams and the instruction words of the
// dsPIC30F serial execution protocol, beside the firmware's bytes in
// CommandBytes.h.
#include <cstdint>

#include "protocol/CommandBytes.h"

// The dsPIC30F bitstreams ("pic30plcc44.bit", "pic30qfp44.bit",
// "pic30dip40.bit", "pic30dip28.bit", "pic30dip18.bit"): a packet of a 4-bit
// serial command and 24 bits is clocked into the chip on the rise of line 1
// after port 0 := 1; line 3 set has the programmer drive the data pin (the
// chip drives it for REGOUT while line 3 is clear). The two port reads add the
// bytes the last REGOUT shifted out to the next reply.
namespace Pic30Bits {
inline constexpr int ClockLine = 1;    // a packet on its rise
inline constexpr int IdleLine = 2;     // cleared at power-up
inline constexpr int DriveLine = 3;    // set: the programmer drives the data pin
inline constexpr int ResetLine = 4;    // cleared at power-up
inline constexpr int StartPort = 0;    // 1 before each packet
inline constexpr int CommandPort = 1;  // the 4-bit serial command
inline constexpr int BitsLowPort = 3;  // bits 7-0
inline constexpr int BitsMidPort = 4;  // bits 15-8
inline constexpr int BitsHighPort = 5; // bits 23-16
inline constexpr std::uint8_t ReadLow = 0x03;   // VISI bits 7-0 into the read-back stream
inline constexpr std::uint8_t ReadHigh = 0x04;  // VISI bits 15-8 into the read-back stream
inline constexpr int Six = 0;     // serial command: execute the 24 bits
inline constexpr int RegOut = 1;  // serial command: shift VISI out

constexpr int CommandLength(std::uint8_t op) { return op == ReadLow || op == ReadHigh ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return op == ReadLow || op == ReadHigh; }
}  // namespace Pic30Bits

// dsPIC30F instruction words the windows have the chip execute, its
// registers and its memory.
namespace Pic30 {
inline constexpr int Nop = 0x000000;
inline constexpr int Goto100 = 0x040100;  // GOTO 0x100; its second word is a NOP
constexpr int MovLiteral(int k, int n) { return 0x200000 | (k & 0xFFFF) << 4 | (n & 0xF); }  // MOV #k, Wn
inline constexpr int MovW0Tblpag = 0x880190;
inline constexpr int MovW10Nvmcon = 0x883B0A;
inline constexpr int MovW8Nvmkey = 0x883B38;
inline constexpr int MovW9Nvmkey = 0x883B39;
constexpr int MovToVisi(int n) { return 0x883C20 + n; }  // MOV Wn, VISI
inline constexpr int BsetNvmconWr = 0xA8E761;
inline constexpr int BclrNvmconWr = 0xA9E761;
inline constexpr int ClrW6 = 0xEB0300;
inline constexpr int ClrW7 = 0xEB0380;
inline constexpr int TblrdlW6ToW7Inc = 0xBA1B96;       // TBLRDL [W6], [W7++]
inline constexpr int TblrdlW6IncToW7Inc = 0xBA1BB6;    // TBLRDL [W6++], [W7++]
inline constexpr int TblrdlW6IncToW7 = 0xBA0BB6;       // TBLRDL [W6++], [W7]
inline constexpr int TblrdhBW6IncToW7Inc = 0xBADBB6;   // TBLRDH.B [W6++], [W7++]
inline constexpr int TblrdhBPreW6ToW7Inc = 0xBADBD6;   // TBLRDH.B [++W6], [W7++]
inline constexpr int TblrdlW0ToW1 = 0xBA0890;          // TBLRDL [W0], [W1]
inline constexpr int TblwtlW6IncToW7 = 0xBB0BB6;       // TBLWTL [W6++], [W7]
inline constexpr int TblwtlW6IncToW7Inc = 0xBB1BB6;    // TBLWTL [W6++], [W7++]
inline constexpr int TblwthBW6IncToW7Inc = 0xBBDBB6;   // TBLWTH.B [W6++], [W7++]
inline constexpr int TblwthBW6IncToPreW7 = 0xBBEBB6;   // TBLWTH.B [W6++], [++W7]
inline constexpr int TblwtlW6ToW7Inc = 0xBB1B86;       // TBLWTL W6, [W7++]

// NVMCON operations.
inline constexpr int ProgramRow = 0x4001;    // 32 instructions from the write latches
inline constexpr int EraseAll = 0x407F;      // program memory and data EEPROM
inline constexpr int WriteConfig = 0x4008;   // one configuration word
inline constexpr int ProgramEeRow = 0x4005;  // 16 words of data EEPROM
inline constexpr int Unlock1 = 0x55;
inline constexpr int Unlock2 = 0xAA;

// Data-space addresses of the registers.
inline constexpr int Tblpag = 0x0032;
inline constexpr int Nvmcon = 0x0760;
inline constexpr int Nvmkey = 0x0766;
inline constexpr int Visi = 0x0784;

// Program-space pages and addresses.
inline constexpr int ConfigPage = 0xF8;
inline constexpr int EepromPage = 0x7F;
inline constexpr int DeviceIdPage = 0xFF;
inline constexpr int ExecutivePage = 0x80;
inline constexpr int ExecutiveMarker = 0x05BE;  // 0x8005BE, bits 7-0 0xBB with the executive
inline constexpr int ExecutivePresent = 0xBB;
inline constexpr int ConfigBase = 0xF80000;
inline constexpr int ConfigWords = 7;
inline constexpr int DeviceIdAddress = 0xFF0000;  // the revision at 0xFF0002
}  // namespace Pic30
