#pragma once
// The in-circuit programming interfaces of the LPC9xx flash 8051s as their
// bitstreams present them to the program (the windows and the chip models
// share these names).
#include <cstdint>

// "p89lpc932.bit" (P89LPC93x/92x): three control lines of register 0x12 and
// two ports. Port 0 selects one of the chip's four registers; a clock pulse
// with the frame line low writes port 1 into it, with the frame line high it
// steps the chip's read-out (a capture 0x02 takes the selected register).
namespace P89IcpBits {
inline constexpr int LineFrame = 1;  // low while registers are written, high after the command
inline constexpr int LineEntry = 2;  // pulsed after power-up to enter programming mode
inline constexpr int LineClock = 3;  // one pulse: high, then low
inline constexpr int SelectPort = 0;
inline constexpr int DataPort = 1;

inline constexpr int RegAddressLow = 0;  // also the configuration index and the load position
inline constexpr int RegAddressHigh = 1;
inline constexpr int RegData = 2;
inline constexpr int RegCommand = 3;  // the status when read

inline constexpr std::uint8_t CmdLoad = 0x00;
inline constexpr std::uint8_t CmdProgramPage = 0x48;
inline constexpr std::uint8_t CmdEraseAll = 0x72;
inline constexpr std::uint8_t CmdConfig = 0x6C;
inline constexpr std::uint8_t CmdRead = 0x80;
inline constexpr std::uint8_t CmdCrc = 0x1A;

inline constexpr std::uint8_t StatusBusy = 0x80;
inline constexpr int EntryPulses = 5;
inline constexpr int LoadClocks = 4;   // pulses per byte of a page load
inline constexpr int ReadClocks = 2;   // pulses per byte of a flash read
inline constexpr int ReadChunk = 64;   // bytes per reply
}  // namespace P89IcpBits

// Configuration space of the LPC9xx parts (both interfaces), by index.
namespace LpcConfig {
inline constexpr int Ucfg1 = 0;
inline constexpr int BootVector = 1;
inline constexpr int BootStatus = 2;
inline constexpr int Sec0 = 8;
inline constexpr int Id0 = 16;  // 16, 17, 18: manufacturer, device, derivative
inline constexpr int Count = 19;
}  // namespace LpcConfig

// "lpc901.bit" / "lpc910.bit" (LPC90x/91x): the serial engine (0x38 b shifts
// b out most significant bit first, 0x39 shifts one byte in). The chip takes
// its bytes least significant bit first, so every byte is reversed on the
// way out and back. Bytes come as register/value pairs and one-byte reads.
namespace Lpc90xBits {
inline constexpr std::uint8_t PairCommand = 0x0E;
inline constexpr std::uint8_t PairAddressLow = 0x08;  // also the configuration index
inline constexpr std::uint8_t PairAddressHigh = 0x0A;
inline constexpr std::uint8_t PairPageData = 0x04;
inline constexpr std::uint8_t PairConfigValue = 0x0C;
inline constexpr std::uint8_t ReadStatus = 0x0F;
inline constexpr std::uint8_t ReadConfigByte = 0x0D;
inline constexpr std::uint8_t ReadCheck = 0x05;

inline constexpr std::uint8_t CmdLoad = 0x00;
inline constexpr std::uint8_t CmdProgramPage = 0x48;
inline constexpr std::uint8_t CmdEraseAll = 0x72;
inline constexpr std::uint8_t CmdCheck = 0x19;
inline constexpr std::uint8_t CmdConfig = 0x6C;

inline constexpr std::uint8_t StatusGood = 0xF0;  // as the chip means it (0x0F on the wire)
inline constexpr int EntryPulses = 7;
inline constexpr int LineClock = 3;  // the entry pulses
inline constexpr int PageSize = 16;
inline constexpr int CheckBlock = 32;

// Bit 0 with bit 7, 1 with 6, 2 with 5, 3 with 4.
constexpr std::uint8_t Reverse(std::uint8_t b) {
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
}  // namespace Lpc90xBits
