#pragma once
// The bytes of the PIC18 serial bitstreams and the PIC18 serial programming
// protocol, beside the firmware's and the other designs' bytes in
// CommandBytes.h.
#include <cstdint>

#include "protocol/CommandBytes.h"

// The PIC18 serial bitstreams ("pic18dip40.bit", "pic18dip28.bit",
// "pic18f2331dip28.bit", "pic18dip18.bit", "pic18tqfp44.bit", and the 44-pin
// "pic18plcc44.bit"/"pic18qfp44.bit", which also speak the 14-bit bytes): a
// 4-bit command and its 16-bit operand are clocked into the chip on the rise
// of line 1 from three ports; a read command shifts one byte in from the chip,
// which the sample byte then adds to the read-back stream. Line 4 held over a
// NOP command is the programming hold (or the OTP parts' program pulse).
namespace Pic18Bits {
inline constexpr int ClockLine = 1;      // register 0x12 line: a command on its rise
inline constexpr int SendLine = 3;       // set before commands that only send, cleared before reads
inline constexpr int HoldLine = 4;       // set over a NOP: the programming hold
inline constexpr int CommandPort = 0;    // the 4-bit command
inline constexpr int OperandLowPort = 1; // operand bits 7-0
inline constexpr int OperandHighPort = 3;// operand bits 15-8
inline constexpr std::uint8_t ReadSample = 0x03;  // the byte the last read shifted in, into the read-back stream

constexpr int CommandLength(std::uint8_t op) { return op == ReadSample ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return op == ReadSample; }
}  // namespace Pic18Bits

// The 4-bit commands of the PIC18 serial programming protocol and the core
// instruction words the windows have the chip execute.
namespace Pic18 {
inline constexpr int CoreInstruction = 0x0;
inline constexpr int ShiftOutTablat = 0x2;
inline constexpr int TableRead = 0x9;          // post-increment
inline constexpr int TableWrite = 0xC;
inline constexpr int TableWriteInc2 = 0xD;     // post-increment by 2
inline constexpr int TableWriteProgram = 0xF;  // start programming

inline constexpr int Nop = 0x0000;
inline constexpr int MovlwBase = 0x0E00;       // MOVLW kk: 0x0E00 | kk
constexpr int Movlw(int k) { return MovlwBase | (k & 0xFF); }
inline constexpr int MovwfTblptrU = 0x6EF8;
inline constexpr int MovwfTblptrH = 0x6EF7;
inline constexpr int MovwfTblptrL = 0x6EF6;
inline constexpr int MovwfEeadr = 0x6EA9;
inline constexpr int MovwfEeadrh = 0x6EAA;
inline constexpr int MovwfEedata = 0x6EA8;
inline constexpr int MovwfEecon2 = 0x6EA7;
inline constexpr int MovwfTablat = 0x6EF5;
inline constexpr int MovfEedataW = 0x50A8;
inline constexpr int MovfEecon1W = 0x50A6;
inline constexpr int IncfTblptrL = 0x2AF6;
inline constexpr int Goto100000First = 0xEF00;  // GOTO 0x100000, two words
inline constexpr int Goto100000Second = 0xF800;
inline constexpr int BsfEepgd = 0x8EA6;
inline constexpr int BcfEepgd = 0x9EA6;
inline constexpr int BsfCfgs = 0x8CA6;
inline constexpr int BcfCfgs = 0x9CA6;
inline constexpr int BsfEecon1Bit3 = 0x86A6;
inline constexpr int BsfWren = 0x84A6;
inline constexpr int BcfWren = 0x94A6;
inline constexpr int BsfWr = 0x82A6;
inline constexpr int BsfRd = 0x80A6;

// Chip addresses.
inline constexpr int IdBase = 0x200000;
inline constexpr int ConfigBase = 0x300000;
inline constexpr int EraseControlHigh = 0x3C0005;
inline constexpr int EraseControl = 0x3C0004;
inline constexpr int PanelControl = 0x3C0006;
inline constexpr int DeviceIdAddress = 0x3FFFFE;
}  // namespace Pic18
