#pragma once
// The programmer's command vocabulary: every command byte, control, register
// and pause that the program sends, named once. The program (src/) queues
// these bytes and the virtual programmer (sim/) decodes them, so this header
// depends on nothing and both sides include it.
//
// A command is 1 to 4 bytes: the command byte, then its operands. What a byte
// means beyond the firmware's own set depends on the bitstream loaded in the
// FPGA; each bitstream's bytes have their own namespace below. Family windows
// add the bytes of their bitstreams here, in a namespace named after it.
#include <cstdint>

namespace Cmd {

// --- the firmware's own commands (every bitstream) ---------------------------
inline constexpr std::uint8_t Filler = 0x00;        // also a pause of about 30 us
inline constexpr std::uint8_t Reply64 = 0x07;       // send a 64-byte reply
inline constexpr std::uint8_t PinHigh = 0x08;       // p: drive socket pin p high
inline constexpr std::uint8_t PinLow = 0x09;        // p: drive socket pin p low
inline constexpr std::uint8_t WriteRegister = 0x0A; // r v: register r := v
inline constexpr std::uint8_t PinLevelByte = 0x0B;  // n: pin-level byte n (22..27) into the reply
inline constexpr std::uint8_t InfoBlock = 0x0D;     // information block into the reply
inline constexpr std::uint8_t WriteControl = 0x0E;  // r v 0: control r := v
inline constexpr std::uint8_t WritePort0 = 0x10;    // 0x10 + n, v: port n := v
inline constexpr std::uint8_t PinLevel = 0x17;      // p: level of socket pin p into the next reply
inline constexpr std::uint8_t PauseStrobe = 0x18;   // the short wait inside programming strobes
inline constexpr std::uint8_t Pause100us = 0x19;
inline constexpr std::uint8_t Pause1ms = 0x1A;      // queued before status reads
inline constexpr std::uint8_t Pause10ms = 0x1B;     // queued after each supply or supply-pin change
inline constexpr std::uint8_t Pause100ms = 0x1C;
inline constexpr std::uint8_t Pause50us = 0x1D;
inline constexpr std::uint8_t Reply256 = 0x20;      // send a 256-byte reply
inline constexpr std::uint8_t PortStrobe = 0x2B;    // strobe after a port 2 write
inline constexpr std::uint8_t ShiftOut = 0x35;      // v n: shift the n low bits of v out
inline constexpr std::uint8_t ShiftIn = 0x36;       // n: shift n bits in, into the next reply

inline constexpr int PortCount = 6;                 // ports 0 to 5
constexpr std::uint8_t WritePort(int port) { return static_cast<std::uint8_t>(WritePort0 + port); }

// Length in bytes (command byte included) of the firmware's own commands;
// 0 for a byte the firmware alone does not define (a bitstream may).
constexpr int FirmwareCommandLength(std::uint8_t op) {
  switch (op) {
    case Filler: case Reply64: case InfoBlock: case PauseStrobe:
    case Pause100us: case Pause1ms: case Pause10ms: case Pause100ms: case Pause50us:
    case Reply256: case PortStrobe:
      return 1;
    case PinHigh: case PinLow: case PinLevelByte: case PinLevel: case ShiftIn:
      return 2;
    case WriteRegister: case ShiftOut:
      return 3;
    case WriteControl:
      return 4;
    default:
      return op >= WritePort0 && op < WritePort0 + PortCount ? 2 : 0;
  }
}

// How long the programmer pauses on a pause byte, in microseconds; 0 for a
// byte that is no pause. The strobe wait's length is not published: the
// virtual programmer counts it as 50 us.
constexpr int PauseMicroseconds(std::uint8_t op) {
  switch (op) {
    case Filler: return 30;
    case PauseStrobe: return 50;
    case Pause50us: return 50;
    case Pause100us: return 100;
    case Pause1ms: return 1000;
    case Pause10ms: return 10000;
    case Pause100ms: return 100000;
    default: return 0;
  }
}

}  // namespace Cmd

// Controls, written with 0x0E r v 0 (SetControl, SetBusMode).
namespace Ctl {
inline constexpr std::uint8_t Identify = 0x11;
inline constexpr std::uint8_t VppLevel = 0x12;      // tenths of a volt
inline constexpr std::uint8_t VccLevel = 0x13;      // tenths of a volt
inline constexpr std::uint8_t VppPin = 0x14;
inline constexpr std::uint8_t VccPin = 0x15;
inline constexpr std::uint8_t GndPin = 0x16;
inline constexpr std::uint8_t ClockPin = 0x17;
inline constexpr std::uint8_t Control18 = 0x18;
inline constexpr std::uint8_t BusMode = 0x19;
inline constexpr std::uint8_t PinControlOn = 0x1A;
inline constexpr std::uint8_t PinControlOff = 0x1B;
// 0x0E 0x1D p n with n non-zero: hold the commands that follow until socket
// pin p reports ready (high); the virtual programmer gives up after n ms.
inline constexpr std::uint8_t HoldUntilReady = 0x1D;
inline constexpr std::uint8_t Status = 0x1F;        // reply byte 0 bit 0: supply current good
inline constexpr std::uint8_t HvPin = 0x20;
inline constexpr std::uint8_t FpgaLoadStart = 0x21;
inline constexpr std::uint8_t FpgaData = 0x22;      // opens a packet of bitstream data
inline constexpr std::uint8_t FpgaLoadEnd = 0x23;
inline constexpr std::uint8_t SupplyMonitor = 0x24;
inline constexpr std::uint8_t BoardId = 0x25;
inline constexpr std::uint8_t LoadPulse = 0x27;     // contact measurement and power test
inline constexpr std::uint8_t Supplies = 0x28;      // supplies off/on (not 3200, 3300, 3800)

// The ground-pin control's codes beyond plain pins.
inline constexpr int GndPin3900Pair = 100;          // pin 100 on a 3900: two ground pins
}  // namespace Ctl

// Registers, written with 0x0A r v (SetRegister).
namespace Reg {
inline constexpr std::uint8_t SupplySwitch = 0x04;  // 3200/3300/3800: 4 on, 0 off, 12 contact measurement
inline constexpr std::uint8_t Lines = 0x12;         // line n off, n | 0x80 on
inline constexpr std::uint8_t IcTesterPorts = 0x15; // IC tester: port direction
inline constexpr std::uint8_t Reg1B = 0x1B;         // 0xFF on, 0 off
inline constexpr std::uint8_t Lines2 = 0x1D;        // second line register
inline constexpr std::uint8_t LineOn = 0x80;        // flag of the line registers

inline constexpr int SupplyOn = 4;
inline constexpr int SupplyOff = 0;
inline constexpr int SupplyContactMeasure = 12;
inline constexpr int GndDeselected = 0x86;          // Lines2 when the ground pin is deselected
}  // namespace Reg

// The bytes of each bitstream design beyond the firmware's own. A design's
// CommandLength gives the length of each byte it adds (0: not one of its
// commands) and IsSample tells the bytes that add one byte to the read-back
// stream, which the next reply (0x07 or 0x20) returns from its byte 0, in the
// order the bytes were sent. A bitstream file names its design in its data,
// after the 0xFF that opens them.

// The base bitstream "vela3100.bit" (and "vela3100at51plcc44.bit"; the
// stand-in "testpin.bit" carries the same commands): parallel memories
// bottom-aligned in the 40-pin socket, low address on latch port 1, data on
// latch port 2; the 40-pin 8051 windows drive the data port with 0x21.
namespace BaseBits {
inline constexpr std::uint8_t DataSample = 0x03;    // the data port's byte into the read-back stream
inline constexpr std::uint8_t DataOut = 0x21;       // d: put d on the data port (8051 windows)
inline constexpr std::uint8_t StrobeSample = 0x22;  // the data port's byte, strobed, into the read-back stream
inline constexpr std::uint8_t ReadStep = 0x25;      // the data bus into the read-back stream (20-pin windows)
inline constexpr std::uint8_t BusByte = 0x26;       // d: put d on the data bus (20-pin windows)
inline constexpr std::uint8_t ReadBlock1K = 0x27;   // 1024 chip bytes from the set address, bulk read
inline constexpr std::uint8_t AddressStep = 0x28;   // the address counter steps by one
inline constexpr std::uint8_t Cycle5555 = 0x29;     // d: write cycle of d at 0x5555
inline constexpr std::uint8_t Cycle2AAA = 0x2A;     // d: write cycle of d at 0x2AAA
inline constexpr std::uint8_t WriteStrobe = 0x2B;   // WE# low pulse with the set address and data
// The same pulse on another socket pin (the RAM windows' WE#; on pin 7 it is also
// the 28-pin page-write flash's page-load strobe).
inline constexpr std::uint8_t WriteStrobe33 = 0x2C;
inline constexpr std::uint8_t WriteStrobe5 = 0x2D;
inline constexpr std::uint8_t WriteStrobe7 = 0x2E;
inline constexpr std::uint8_t PageLoad = 0x53;      // d: page load of d at the counter's address, then the counter steps
inline constexpr int BlockSize = 1024;

constexpr int CommandLength(std::uint8_t op) {
  switch (op) {
    case DataSample: case StrobeSample: case ReadStep: case ReadBlock1K: case AddressStep: case WriteStrobe:
    case WriteStrobe33: case WriteStrobe5: case WriteStrobe7:
      return 1;
    case DataOut: case BusByte: case Cycle5555: case Cycle2AAA: case PageLoad:
      return 2;
    default:
      return 0;
  }
}
constexpr bool IsSample(std::uint8_t op) { return op == DataSample || op == StrobeSample || op == ReadStep; }
// The socket pin a write strobe pulses (0x2B to 0x2E), 0 for another command.
constexpr int StrobedPin(std::uint8_t op) {
  switch (op) {
    case WriteStrobe: return 35;
    case WriteStrobe33: return 33;
    case WriteStrobe5: return 5;
    case WriteStrobe7: return 7;
    default: return 0;
  }
}
// The strobe command of a WE# pin (0x2B for pin 35 and any other pin).
constexpr std::uint8_t StrobeFor(int wePin) {
  switch (wePin) {
    case 33: return WriteStrobe33;
    case 5: return WriteStrobe5;
    case 7: return WriteStrobe7;
    default: return WriteStrobe;
  }
}
}  // namespace BaseBits

// The 8051 designs "p51dip40.bit" and "p51plcc44.bit", and the 40-pin 8051
// use of the base designs: low address byte on port 0, data D0..D7 on the
// data port. A 256-byte reply (0x20) answers the 256 chip bytes from the
// driven address, the box stepping the low byte itself.
namespace Mcs51Bits {
inline constexpr std::uint8_t DataOut = BaseBits::DataOut;            // d: put d on the data port
inline constexpr std::uint8_t StrobeSample = BaseBits::StrobeSample;  // the data port's byte into the read-back stream
inline constexpr int AddressPort = 0;
inline constexpr int BlockSize = 256;
constexpr int CommandLength(std::uint8_t op) { return op == DataOut ? 2 : op == StrobeSample ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return op == StrobeSample; }
}  // namespace Mcs51Bits

// The IC tester's bitstream "ictest.bit": three ports on the socket pins; each
// read puts the levels of one port's pins into the read-back stream.
namespace IcTestBits {
inline constexpr std::uint8_t ReadPort1 = 0x02;
inline constexpr std::uint8_t ReadPort2 = 0x03;
inline constexpr std::uint8_t ReadPort3 = 0x04;

constexpr int CommandLength(std::uint8_t op) { return op >= ReadPort1 && op <= ReadPort3 ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return CommandLength(op) != 0; }
}  // namespace IcTestBits

// The parallel AVR bitstreams ("at90s8515dip40.bit", "atmega8dip28.bit", ...):
// a bus sample, a capture of the chip's output, and the line-step byte sent
// before each control-line change.
namespace AvrBits {
inline constexpr std::uint8_t BusSample = 0x01;     // the data bus into the read-back stream
inline constexpr std::uint8_t Capture = 0x02;       // the chip's output into the read-back stream
inline constexpr std::uint8_t LineStep = 0x34;
inline constexpr int DataPort = 0;                  // the chip's data bus

// Control lines (register 0x12: n | 0x80 sets line n, n clears it) and the
// signals of the chip's parallel programming interface they carry.
inline constexpr int LineBusRead = 1;  // set: the chip drives the bus, the box samples
inline constexpr int LineOe = 2;
inline constexpr int LineWr = 3;
inline constexpr int LineBs1 = 4;
inline constexpr int LineXa0 = 5;
inline constexpr int LineXa1 = 6;
inline constexpr int LineXtal1 = 7;
inline constexpr int LineReset = 8;    // the RESET level around VPP
inline constexpr int LinePagel = 9;    // page-mode chips: latches a word into the page buffer
inline constexpr int LineBs2 = 10;     // page-mode chips: byte select 2 (extended fuse)

// The commands the chip latches on XTAL1 with XA1 high and XA0 low.
inline constexpr std::uint8_t ChipErase = 0x80;
inline constexpr std::uint8_t WriteFuse = 0x40;
inline constexpr std::uint8_t WriteLock = 0x20;
inline constexpr std::uint8_t WriteFlash = 0x10;
inline constexpr std::uint8_t WriteEeprom = 0x11;
inline constexpr std::uint8_t ReadSignature = 0x08;
inline constexpr std::uint8_t ReadFuseLock = 0x04;
inline constexpr std::uint8_t ReadFlash = 0x02;
inline constexpr std::uint8_t ReadEeprom = 0x03;

constexpr int CommandLength(std::uint8_t op) {
  return op == BusSample || op == Capture || op == LineStep ? 1 : 0;
}
constexpr bool IsSample(std::uint8_t op) { return op == BusSample || op == Capture; }
}  // namespace AvrBits

// Bitstreams with the serial engine (SPI, three-wire, I2C, AVR and LPC serial
// programming): shift a byte out, shift one in, set the engine up; the
// bit-bang windows sample the data line, the high-voltage and in-circuit
// windows capture the chip's output.
namespace SerialBits {
inline constexpr std::uint8_t PinSample = 0x01;     // the data line into the read-back stream
inline constexpr std::uint8_t Capture = 0x02;       // the chip's output into the read-back stream
inline constexpr std::uint8_t ShiftOutByte = 0x38;  // b: shift b out, most significant bit first
inline constexpr std::uint8_t ShiftInByte = 0x39;   // one byte shifted in, into the read-back stream
inline constexpr std::uint8_t EngineSetup1 = 0x4A;  // 8: engine set-up
inline constexpr std::uint8_t EngineSetup2 = 0x4B;  // 8: engine set-up
inline constexpr int EngineSetupValue = 8;

constexpr int CommandLength(std::uint8_t op) {
  switch (op) {
    case PinSample: case Capture: case ShiftInByte: return 1;
    case ShiftOutByte: case EngineSetup1: case EngineSetup2: return 2;
    default: return 0;
  }
}
constexpr bool IsSample(std::uint8_t op) { return op == PinSample || op == Capture || op == ShiftInByte; }
}  // namespace SerialBits

// The I2C bitstream "i2c24c.bit": the serial engine of SerialBits (0x38 b puts
// a byte on SDA, 0x39 takes one into the read-back stream) plus the bus
// conditions. The engine's lines of register 0x12: line 1 is SDA, line 2 SCL
// (a STOP is SDA low, SCL high, SDA high), line 3 the chip's WP input.
namespace I2cBits {
inline constexpr std::uint8_t Start = 0x1E;     // START condition
inline constexpr std::uint8_t AckClock = 0x1F;  // the ninth clock after a byte; nothing is read back
inline constexpr int LineSda = 1;
inline constexpr int LineScl = 2;
inline constexpr int LineWp = 3;

constexpr int CommandLength(std::uint8_t op) {
  return op == Start || op == AckClock ? 1 : SerialBits::CommandLength(op);
}
constexpr bool IsSample(std::uint8_t op) { return SerialBits::IsSample(op); }
}  // namespace I2cBits

// The P87LP76x bitstream "lp76x.bit": a serial programming engine driven by
// sub-commands, and the read of one cell.
namespace Lp76xBits {
inline constexpr std::uint8_t Engine = 0x2F;        // b: engine sub-command b
inline constexpr std::uint8_t ReadCell = 0x30;      // the cell read into the read-back stream

constexpr int CommandLength(std::uint8_t op) { return op == Engine ? 2 : op == ReadCell ? 1 : 0; }
constexpr bool IsSample(std::uint8_t op) { return op == ReadCell; }
}  // namespace Lp76xBits

// The firmware-hub bitstream "i82802.bit": the chip address on ports 3 (bits
// 0-7), 4 (8-15) and 5 (16-23), loaded into an address counter; the data of a
// write cycle on port 0; the bus's control lines on the lines of register 0x12
// (Reg::Lines), where values with 9 in the low nibble ask for a write cycle:
// the first value of a pair names where (CycleAtSet, CycleAt5555,
// CycleAt2AAA), the second (the same with bit 4 clear) lets it run, and line 4
// going off and on again strobes it with the byte on port 0.
namespace FwhBits {
inline constexpr std::uint8_t ReadBlock1K = 0x37;   // 1024 bytes from the counter on, bulk read; the counter steps past them
inline constexpr std::uint8_t ProgramJedec = 0x3C;  // d: program d at the counter (JEDEC cycles), step the counter
inline constexpr std::uint8_t ProgramSingle = 0x3D; // d: program d at the counter (single-cycle command), step the counter
inline constexpr std::uint8_t WriteCycle = 0x4C;    // d: one write cycle of d at the counter
inline constexpr int AddressPortLow = 3;            // ports 3, 4, 5: address bits 0-7, 8-15, 16-23
inline constexpr int DataPort = 0;
inline constexpr int BlockSize = 1024;

// Control lines of register 0x12.
inline constexpr int LineRead = 1;    // on with LineWrite off: read mode
inline constexpr int LineStrobe2 = 2;
inline constexpr int LineWrite = 3;   // on with LineRead off: write mode
inline constexpr int LineStrobe = 4;  // off and on again: the write cycle that is let run
inline constexpr int Line5 = 5;
inline constexpr int LineReset = 6;   // off and on again: the chip resets
inline constexpr int Line7 = 7;

// Register 0x12 values of the write-cycle pairs.
inline constexpr int CycleAtSet = 0x19;   // then 0x09: at the address that is set
inline constexpr int CycleAt5555 = 0x39;  // then 0x29: at chip address 0x5555
inline constexpr int CycleAt2AAA = 0x59;  // then 0x49: at chip address 0x2AAA
inline constexpr int CycleGo = 0x10;      // the bit the second value of a pair clears
constexpr bool IsCycleValue(int v) { return (v & 0x8F) == 0x09; }

constexpr int CommandLength(std::uint8_t op) {
  switch (op) {
    case ReadBlock1K: return 1;
    case ProgramJedec: case ProgramSingle: case WriteCycle: return 2;
    default: return 0;
  }
}
constexpr bool IsSample(std::uint8_t) { return false; }
}  // namespace FwhBits

// The IC tester window's names for its port reads.
namespace Cmd {
inline constexpr std::uint8_t ReadPort2 = IcTestBits::ReadPort1;
inline constexpr std::uint8_t ReadPort3 = IcTestBits::ReadPort2;
inline constexpr std::uint8_t ReadPort4 = IcTestBits::ReadPort3;
}  // namespace Cmd

// The serial PIC bitstreams ("pic16dip18.bit", "pic16dip28.bit",
// "pic16dip40.bit" and their "...c.bit" one-time-programmable forms): the
// programmer clocks 6-bit commands and 16-bit data frames into the chip on its
// clock and data pins.
namespace PicBits {
inline constexpr std::uint8_t Command = 0x31;   // c: shift the 6-bit command c into the chip
inline constexpr std::uint8_t ReadWord = 0x32;  // c: command c, then clock one word out into the next reply
inline constexpr std::uint8_t LoadWord = 0x33;  // c lo hi: command c, then the frame (word << 1) lo first
inline constexpr std::uint8_t Start = 0x34;     // serial programming from here on
// The programmer's switch that routes the serial lines to the chip, written
// right after the VPP pin is chosen.
inline constexpr std::uint8_t IcspRegister = 0x14;
inline constexpr std::uint8_t IcspOn = 0x84;
// Windows of the 0xF0 form send command | 0xF0 in place of the plain code.
inline constexpr std::uint8_t FormF0 = 0xF0;

constexpr int CommandLength(std::uint8_t op) {
  switch (op) {
    case Start: return 1;
    case Command: case ReadWord: return 2;
    case LoadWord: return 4;
    default: return 0;
  }
}
// A word read adds two bytes to the read-back stream (its chip answers them).
constexpr bool IsSample(std::uint8_t) { return false; }
}  // namespace PicBits

// The 6-bit commands of the 14-bit PIC serial programming algorithms.
namespace Pic14 {
inline constexpr std::uint8_t LoadConfiguration = 0x00;  // address to 0x2000, then a data word
inline constexpr std::uint8_t EraseSetup1 = 0x01;        // sent as the pair 1, 7
inline constexpr std::uint8_t LoadProgram = 0x02;
inline constexpr std::uint8_t LoadData = 0x03;
inline constexpr std::uint8_t ReadProgram = 0x04;
inline constexpr std::uint8_t ReadData = 0x05;
inline constexpr std::uint8_t Increment = 0x06;
inline constexpr std::uint8_t EraseSetup2 = 0x07;
inline constexpr std::uint8_t BeginEraseProgram = 0x08;  // erase and program (internally timed), or begin a pulse
inline constexpr std::uint8_t BulkEraseProgram = 0x09;
inline constexpr std::uint8_t BulkEraseData = 0x0B;
inline constexpr std::uint8_t EndProgramming = 0x0E;
inline constexpr std::uint8_t EndProgrammingF88x = 0x0A;  // the 16F88x's End Programming
inline constexpr std::uint8_t EndProgrammingF87xA = 0x17; // the 16F87xA's End Programming
inline constexpr std::uint8_t BeginProgramOnly = 0x18;
inline constexpr std::uint8_t ChipErase = 0x1F;           // 16F87xA: then 8 erases the chip
// Where the configuration area sits in the chip's address space.
inline constexpr int ConfigBase = 0x2000;
inline constexpr int DeviceIdAddress = 0x2006;
inline constexpr int ConfigWordAddress = 0x2007;
}  // namespace Pic14

// The second-generation memory bitstreams ("tsop48p29.bit", "sop44p29.bit",
// "mbm29f080sop44.bit", ... one per package and bus): the chip address sits in
// three registers that the box advances itself, the chip's control signals are
// lines of register 0x12, and whole bus sequences run inside the box.
namespace Gen2Bits {
inline constexpr std::uint8_t AddressLow = 0x15;    // registers: address bits 0-7,
inline constexpr std::uint8_t AddressMid = 0x16;    //   8-15
inline constexpr std::uint8_t AddressHigh = 0x17;   //   16-23
inline constexpr std::uint8_t Lines = Reg::Lines;   // n | 0x80 sets line n, n clears it, n*16+7 runs bus cycle n
inline constexpr std::uint8_t LineOn = Reg::LineOn;
inline constexpr int CycleCode = 7;                 // low nibble of a line value that runs a bus cycle
inline constexpr int StrobeLine = 4;                // the write strobe: clear, then set

inline constexpr std::uint8_t Status = 0x03;        // the chip's status byte into the read-back stream
inline constexpr std::uint8_t EpromIdRead = 0x37;   // 1024 bytes of the EPROM ID cycle, bulk read
inline constexpr std::uint8_t ReadBlocks = 0x41;    // n: n x 64 bytes from the address, advancing; bulk read
inline constexpr std::uint8_t ProgramWord = 0x42;   // lo hi: program a 16-bit word, advance
inline constexpr std::uint8_t ProgramByte = 0x43;   // b: program a byte, advance
inline constexpr std::uint8_t Timing = 0x44;        // v: a timing value of the design
inline constexpr std::uint8_t BusWord = 0x45;       // lo hi: put a word on the data bus (a strobe follows)
inline constexpr std::uint8_t EpromStepEnd = 0x46;  // close one EPROM program step
inline constexpr std::uint8_t CommandWord = 0x47;   // lo hi: command-set program of a word, advance
inline constexpr std::uint8_t CommandByte = 0x48;   // b: command-set program of a byte, advance

inline constexpr int ReadUnit = 64;                 // bytes per unit of ReadBlocks
inline constexpr int DataBlocks = 128;              // ReadBlocks operand of the data reads (8192 bytes)
inline constexpr int IdBlocks = 8;                  // ReadBlocks operand of the ID reads (512 bytes)

constexpr int CommandLength(std::uint8_t op) {
  switch (op) {
    case Status: case EpromIdRead: case EpromStepEnd: return 1;
    case ReadBlocks: case ProgramByte: case Timing: case CommandByte: return 2;
    case ProgramWord: case BusWord: case CommandWord: return 3;
    default: return 0;
  }
}
constexpr bool IsSample(std::uint8_t op) { return op == Status; }
}  // namespace Gen2Bits
