#pragma once
// I2C serial EEPROMs (24C01A ... 24C1024, X24C01) and the bus that reaches
// them, in two forms:
//
//  - the engine of "i2c24c.bit": 0x1E makes a START, 0x38 b clocks b out on
//    SDA, 0x1F gives the ninth clock (the chip's acknowledge after a byte the
//    box sent, the box's after a byte it read), 0x39 clocks a byte in and
//    adds it to the read-back stream; register 0x12 line 1 is SDA and line 2
//    SCL (SDA rising while SCL is high is a STOP), line 3 the chip's WP;
//  - socket-pin bit-bang (the 617): one pin command per edge on SDA and SCL
//    (socket pins 21 and 22), WP on socket pin 23, SDA read back by the
//    sample 0x03 in bit 3 while the window has made SDA an input
//    (SetPinControl on). SDA is wired-AND: a chip pulling it low wins over
//    the box driving it high.
//
// The bus (I2cBus, fitted to every virtual programmer) frames the traffic
// into START, bytes, acknowledges and STOP, hands them to every I2C target in
// the socket and records each acknowledge and NACK, so that a test can see a
// write go to a chip that is not there. A byte nobody acknowledges reads back
// as 0xFF (SDA pulled up).
//
// The EEPROM (I2cEeprom) answers as the data sheets of the 24Cxx series
// describe: the device byte 1010 with the chip-select inputs A2 A1 A0 in bits
// 3..1, the high address bits in their place for the parts up to 2 KB (one
// address byte) and for the 128 KB part (A16 in bit 1, two address bytes),
// two address bytes above 2 KB; a page buffer whose address wraps inside the
// page; the write committed at STOP, after which the chip is busy for its
// write-cycle time and acknowledges nothing (so a window that waits too little
// loses the next page); random, current-address and sequential reads, the
// address counter rolling over at the end of the chip. A START in the middle
// of a write drops the bytes taken so far. The X24C01 has no device byte: the
// first byte after START is the 7-bit address and the R/W bit; its page is 4
// bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/VirtualProgrammer.h"
#include "sim/core/WriteCycle.h"

namespace sim {

// A chip on the I2C bus, as the bus frames the traffic for it.
class I2cTarget {
 public:
  virtual ~I2cTarget() = default;
  virtual void BusStart(VirtualProgrammer& vp) = 0;
  virtual void BusStop(VirtualProgrammer& vp) = 0;
  // A byte from the box; true when the chip acknowledges it.
  virtual bool BusWrite(VirtualProgrammer& vp, std::uint8_t b) = 0;
  // Whether the chip is sending: the last acknowledged address byte asked for a read.
  virtual bool Sending() const = 0;
  // The next byte the chip sends (0xFF when it does not drive SDA).
  virtual std::uint8_t BusRead(VirtualProgrammer& vp) = 0;
  // The box's acknowledge after a byte it read; a NACK ends the read.
  virtual void BusMasterAck(VirtualProgrammer& vp, bool ack) = 0;
};

// The bus: the engine's commands or the pin edges, framed for the targets.
class I2cBus : public SocketModel {
 public:
  // Socket pins of the bit-banged bus.
  int sdaPin = 21;
  int sclPin = 22;

  // What the bus has seen. Every byte the box sent is acknowledged or not;
  // ackClocksMissing counts bytes the engine sent without the ninth clock.
  int starts = 0, stops = 0;
  int acks = 0, nacks = 0;
  int ackClocksMissing = 0;
  // With keepLog, each byte the box sent and whether a chip acknowledged it.
  bool keepLog = false;
  std::vector<std::pair<std::uint8_t, bool>> log;
  void ClearRecord();

  // Level of the engine's register-0x12 line (lines start high).
  bool Line(int n) const { return (lines_ >> n) & 1u; }
  // The level the chip's WP input sees: engine line 3 under "i2c24c", else
  // the socket pin.
  bool WriteProtect(const VirtualProgrammer& vp, int wpPin) const;

  CommandSet Takes() const override;
  void OnCommand(VirtualProgrammer& vp, const Command& c) override;

 private:
  std::vector<I2cTarget*> Targets(VirtualProgrammer& vp) const;
  void Start(VirtualProgrammer& vp);
  void Stop(VirtualProgrammer& vp);
  bool SendByte(VirtualProgrammer& vp, std::uint8_t b);  // to the targets; whether one acknowledged
  void Record(std::uint8_t b, bool ack);
  std::uint8_t ReceiveByte(VirtualProgrammer& vp);
  void Engine(VirtualProgrammer& vp, const Command& c);
  void Pins(VirtualProgrammer& vp, const Command& c);
  void PinClockRises(VirtualProgrammer& vp, bool sda);
  void PinClockFalls(VirtualProgrammer& vp);
  int MasterSda(const VirtualProgrammer& vp) const;
  int WireSda(const VirtualProgrammer& vp) const;

  unsigned lines_ = 0xFFFF;
  // Engine: the byte the box sent last waits for its ninth clock.
  enum class Ninth { None, AfterWrite, AfterRead } ninth_ = Ninth::None;
  bool pendingAck_ = false;
  std::uint8_t pendingByte_ = 0;

  // Bit-bang.
  enum class Phase { Idle, MasterBits, SlaveAck, SlaveBits, MasterAck } phase_ = Phase::Idle;
  bool sdaInput_ = false;  // the window made SDA an input
  int sclLevel_ = 1;
  int sdaWire_ = 1;
  int bits_ = 0;
  unsigned shift_ = 0;
  int slaveSda_ = 1;     // what the chips put on SDA
  bool ackGiven_ = false;
  bool reading_ = false;  // the chips send the bytes after this acknowledge
};

// The bus fitted to this virtual programmer.
I2cBus& I2cBusOf(VirtualProgrammer& vp);

// Socket pins of the 8-pin chip (socket pins 17 to 24).
struct I2cPins {
  int a0 = 17, a1 = 18, a2 = 19, gnd = 20, sda = 21, scl = 22, wp = 23, vcc = 24;
};

class I2cEeprom : public SocketModel, public I2cTarget {
 public:
  enum class Kind { Standard, X24c01 };
  // bytes: the chip's size; pageBytes: its write page.
  I2cEeprom(Kind kind, int bytes, int pageBytes, I2cPins pins = {});

  Kind kind;
  I2cPins pins;
  std::vector<std::uint8_t> cells;
  int pageBytes;
  long long writeUs = 5000;
  WriteCycle cycle;
  int pagesWritten = 0;     // write cycles started
  int protectedWrites = 0;  // pages dropped at STOP because WP was high
  int droppedWrites = 0;    // pages a START cut off before their STOP

  int AddressBytes() const;  // after the device byte
  bool Powered(const VirtualProgrammer& vp) const;

  void BusStart(VirtualProgrammer& vp) override;
  void BusStop(VirtualProgrammer& vp) override;
  bool BusWrite(VirtualProgrammer& vp, std::uint8_t b) override;
  bool Sending() const override { return phase_ == Phase::Read; }
  std::uint8_t BusRead(VirtualProgrammer& vp) override;
  void BusMasterAck(VirtualProgrammer& vp, bool ack) override;
  bool Contacts(int pin) const override { return pin >= pins.a0 && pin <= pins.vcc; }

 private:
  enum class Phase { Idle, Device, Address, Data, Read };
  bool Selected(const VirtualProgrammer& vp, std::uint8_t deviceByte) const;
  // The address bits the device byte carries (block bits), already in place.
  long long DeviceByteAddress(std::uint8_t deviceByte) const;
  Phase phase_ = Phase::Idle;
  int addressLeft_ = 0;
  long long address_ = 0;  // the address counter
  std::vector<std::pair<long long, std::uint8_t>> page_;
};

// 24C01A, 24C02 ... 24C1024 and X24C01 by name ("24c02", "x24c01"), erased.
std::shared_ptr<I2cEeprom> MakeI2cEeprom(const std::string& name);

}  // namespace sim
