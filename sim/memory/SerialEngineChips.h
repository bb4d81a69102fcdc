#pragma once
// Chips behind the serial engine of the bitstreams "at25spi.bit",
// "ak6420std.bit"/"ak6420af.bit" and "x5045dip08.bit"/"x5045dip14.bit".
//
// The engine: the control lines of register 0x12 (a write of n clears line n,
// of n | 0x80 sets it); line 4 is chip select (low = selected). 0x38 b shifts
// b out to the chip, 0x39 shifts one byte in, into the reply image. The image
// persists: a reply request with nothing new sends the last image again, which
// the 25xxx Verify relies on (its second request is the one compared).
//
// Chip models hear the engine only while their design is loaded and they are
// powered on the row's pins (VCC and ground where the window's row puts them):
//  - Spi25Eeprom: 25xxx EEPROM: WREN, WRDI, RDSR, WRSR (BP0, BP1, WPEN), READ,
//    WRITE with page wrap, A8 in the opcode for 512-byte parts, the
//    write-in-progress bit during the self-timed write (commands other than
//    RDSR are ignored while it runs), block protection;
//  - Spi25Flash: 25-series flash: byte or page program, chip erase (0x60,
//    0xC7 or 0x62 as the part has it), RDSR busy while erasing, EWSR/WRSR
//    (the SST parts power up with every block protected), ID 0x90;
//  - ThreeWireEeprom: 16-bit three-wire EEPROMs as the two windows send to
//    them: the AK64xx form (high byte first, byte address) and the BR90xx
//    form (every byte least significant bit first, the address's low bits in
//    the command byte);
//  - X5045: the supervisor EEPROM bit-banged on engine lines 1 (clock), 2
//    (data in) and 3 (chip select), its output read by sample 0x01 (bit 0):
//    READ/WRITE with A8 in bit 3, WREN, RDSR, WRSR with block lock and
//    watchdog bits, a 10 ms write cycle.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/VirtualProgrammer.h"
#include "sim/core/WriteCycle.h"

namespace sim {

// Socket pins of a chip: supply, ground and the legs that touch.
struct EngineChipPins {
  int vcc = 24;
  int gnd = 20;
  std::set<int> legs;  // for the contact check (supply and ground included)
};
// The 8-pin package in socket pins 17 to 24.
EngineChipPins Dip8Pins();

// The engine and its lines as a chip sees them.
class EngineChip : public SocketModel {
 public:
  EngineChip(std::string design, EngineChipPins pins);

  std::string design;  // the bitstream design it is wired to
  EngineChipPins pins;
  WriteCycle cycle;
  int ignoredCommands = 0;  // commands that came while a cycle ran or without write enable
  int selectLine = 4;       // the line whose low level selects the chip

  bool Powered(const VirtualProgrammer& vp) const;
  bool Line(int n) const { return (lines_ >> n) & 1u; }

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;
  void BeforeReply(VirtualProgrammer& vp, int size) override;
  bool Contacts(int pin) const override { return pins.legs.count(pin) != 0; }

 protected:
  // Chip select fell (line 4 low) / rose.
  virtual void Select(VirtualProgrammer& /*vp*/) {}
  virtual void Deselect(VirtualProgrammer& /*vp*/) {}
  // A byte from the engine while selected; the byte the chip sends.
  virtual void ByteIn(VirtualProgrammer& /*vp*/, std::uint8_t /*b*/) {}
  virtual std::uint8_t ByteOut(VirtualProgrammer& /*vp*/) { return 0xFF; }
  // A line changed (the bit-banged chips).
  virtual void LineChanged(VirtualProgrammer& /*vp*/, int /*line*/, bool /*high*/) {}
  bool selected_ = false;

 private:
  unsigned lines_ = 0xFFFF;  // every line high until driven
  std::vector<std::uint8_t> image_;  // bytes shifted in since the last reply
  std::vector<std::uint8_t> last_;   // the last reply image
};

// The SPI EEPROMs and flash: an opcode, address bytes, data.
class SpiMemory : public EngineChip {
 public:
  SpiMemory(std::string design, EngineChipPins pins, int bytes, int pageBytes);

  std::vector<std::uint8_t> cells;
  int pageBytes;
  std::uint8_t status = 0;  // BP and WPEN bits as written (WEL and WIP added on read)
  long long writeUs = 5000;
  bool writeEnabled = false;
  int pagesWritten = 0;

  std::uint8_t StatusRead(const VirtualProgrammer& vp) const;

 protected:
  void Select(VirtualProgrammer& vp) override;
  void Deselect(VirtualProgrammer& vp) override;
  void ByteIn(VirtualProgrammer& vp, std::uint8_t b) override;
  std::uint8_t ByteOut(VirtualProgrammer& vp) override;
  // Address bytes after the opcode; the opcode's own address bits.
  virtual int AddressBytes() const;
  virtual int OpcodeAddress(std::uint8_t /*opcode*/) const { return 0; }
  virtual std::uint8_t BaseOpcode(std::uint8_t opcode) const { return opcode; }
  // Whether the cell may be written (block protection).
  virtual bool Protected(long long address) const;
  // Commands of the chip's own (erase, ID); true when taken.
  virtual bool Extra(VirtualProgrammer& /*vp*/, std::uint8_t /*opcode*/) { return false; }
  virtual void ExtraDone(VirtualProgrammer& /*vp*/, std::uint8_t /*opcode*/) {}
  virtual std::uint8_t ExtraOut(std::uint8_t /*opcode*/) { return 0xFF; }
  // What a program does to a cell (an EEPROM overwrites, flash clears bits).
  virtual std::uint8_t Programmed(std::uint8_t /*old*/, std::uint8_t data) const { return data; }
  // WRSR: whether it is taken now, the bits it writes, what it ends.
  virtual bool StatusWriteAllowed() const { return writeEnabled; }
  virtual std::uint8_t StatusMask() const { return 0x8C; }
  virtual void StatusWritten() {}

  std::uint8_t opcode_ = 0;
  int count_ = 0;  // bytes of the frame after the opcode
  long long address_ = 0;
  std::vector<std::pair<long long, std::uint8_t>> page_;
  bool ignored_ = false;
};

class Spi25Eeprom : public SpiMemory {
 public:
  Spi25Eeprom(int bytes, int pageBytes, EngineChipPins pins = Dip8Pins());

 protected:
  int AddressBytes() const override;
  int OpcodeAddress(std::uint8_t opcode) const override;
  std::uint8_t BaseOpcode(std::uint8_t opcode) const override;
};

class Spi25Flash : public SpiMemory {
 public:
  // eraseOpcodes: the chip-erase commands the part takes; id: the bytes 0x90
  // answers from address 0 (maker, device), repeated.
  Spi25Flash(int bytes, int pageBytes, std::vector<std::uint8_t> eraseOpcodes, std::uint8_t maker, std::uint8_t device,
             EngineChipPins pins = Dip8Pins());
  std::vector<std::uint8_t> eraseOpcodes;
  std::uint8_t maker, device;
  long long eraseUs = 100000;
  bool statusWriteEnabled = false;  // EWSR (SST)
  int erases = 0;

 protected:
  bool Extra(VirtualProgrammer& vp, std::uint8_t opcode) override;
  void ExtraDone(VirtualProgrammer& vp, std::uint8_t opcode) override;
  std::uint8_t ExtraOut(std::uint8_t opcode) override;
  std::uint8_t Programmed(std::uint8_t old, std::uint8_t data) const override { return old & data; }
  bool Protected(long long address) const override;
  bool StatusWriteAllowed() const override { return writeEnabled || statusWriteEnabled; }
  std::uint8_t StatusMask() const override { return 0x9C; }
  void StatusWritten() override { statusWriteEnabled = false; }
  int idIndex_ = 0;
};

class ThreeWireEeprom : public EngineChip {
 public:
  enum class Form { Ak, Br };
  ThreeWireEeprom(Form form, std::string design, EngineChipPins pins, int bytes);
  Form form;
  std::vector<std::uint8_t> cells;  // word w: cells[2w] low, cells[2w+1] high
  long long writeUs = 5000;
  bool writeEnabled = false;
  int wordsWritten = 0;
  static std::uint8_t Reverse(std::uint8_t b);

 protected:
  void Select(VirtualProgrammer& vp) override;
  void ByteIn(VirtualProgrammer& vp, std::uint8_t b) override;
  std::uint8_t ByteOut(VirtualProgrammer& vp) override;

 private:
  int Words() const { return static_cast<int>(cells.size()) / 2; }
  std::vector<std::uint8_t> frame_;
  int readWord_ = 0;
  bool readHigh_ = true;  // the next byte out is the word's first
  bool reading_ = false;
};

class X5045 : public EngineChip {
 public:
  X5045(std::string design, EngineChipPins pins);
  std::vector<std::uint8_t> cells;  // 512 bytes
  std::uint8_t status = 0;          // WD1 WD0 BL1 BL0 (bits 5..2)
  long long writeUs = 8000;
  bool writeEnabled = false;
  int bytesWritten = 0;

  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 protected:
  void LineChanged(VirtualProgrammer& vp, int line, bool high) override;

 private:
  void Bit(VirtualProgrammer& vp, int bit);
  void End(VirtualProgrammer& vp);
  bool Protected(int address) const;
  bool active_ = false;
  int bits_ = 0;
  unsigned shift_ = 0;
  std::vector<std::uint8_t> bytes_;
  int out_ = 1;         // level on the data output
  unsigned outByte_ = 0xFF;
  int outBits_ = 0;
  int readAddress_ = 0;
  bool readingData_ = false, readingStatus_ = false;
};

// Chips by BURNIX_SOCKET name, wired for the design their window loads.
std::shared_ptr<Spi25Eeprom> MakeSpi25Eeprom(const std::string& name);  // "25c080", "25640", ...
std::shared_ptr<Spi25Flash> MakeSpi25Flash(const std::string& name);    // "sst25vf020", "at25f512", ...

}  // namespace sim
