/*
 * Models I2C serial EEPROMs and the bus that frames the traffic for them. An I2cBus is fitted to
 * each programmer by the registered installer. OnCommand routes every normal command either to
 * Engine, while the i2c24c design is loaded, or to Pins, which follows SCL and SDA edges on the
 * socket pins. Both paths reduce the traffic to Start, Stop, SendByte, ReceiveByte and
 * master-acknowledge calls handed to every I2cTarget in the socket, and Record counts each
 * acknowledge. I2cEeprom answers those calls with a phase machine: device byte, address bytes,
 * then data into a page buffer committed at STOP, or reads from its address counter; a running
 * write cycle makes it refuse device bytes.
 */
#include "sim/memory/I2cEeprom.h"

#include <algorithm>
#include <cstring>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

namespace {

namespace i2ceeprom {
constexpr const char* kDesign = "i2c24c";
}  // namespace i2ceeprom

// Registered as an installer: fits an I2cBus to the programmer it is given, so the bus sees
// commands even when no I2C chip is placed.
void Fit(VirtualProgrammer& vp) { vp.Equip(std::make_shared<I2cBus>()); }
[[maybe_unused]] const bool fitted = VirtualProgrammer::RegisterInstaller(&Fit);

// One row of the chip table: socket name, protocol kind, size in bytes, write page in bytes and
// write-cycle time in microseconds.
struct Geometry {
  const char* name;
  I2cEeprom::Kind kind;
  int bytes;
  int pageBytes;
  long long writeUs;
};

// Sizes, pages and write-cycle times of the data sheets.
constexpr Geometry kChips[] = {
    {"24c01a", I2cEeprom::Kind::Standard, 128, 8, 5000},
    {"24c02", I2cEeprom::Kind::Standard, 256, 8, 5000},
    {"24c04", I2cEeprom::Kind::Standard, 512, 16, 5000},
    {"24c08", I2cEeprom::Kind::Standard, 1024, 16, 5000},
    {"24c16", I2cEeprom::Kind::Standard, 2048, 16, 5000},
    {"24c32", I2cEeprom::Kind::Standard, 4096, 32, 5000},
    {"24c64", I2cEeprom::Kind::Standard, 8192, 32, 5000},
    {"24c128", I2cEeprom::Kind::Standard, 16384, 64, 5000},
    {"24c256", I2cEeprom::Kind::Standard, 32768, 64, 5000},
    {"24c512", I2cEeprom::Kind::Standard, 65536, 128, 5000},
    {"24c1024", I2cEeprom::Kind::Standard, 131072, 256, 5000},
    {"x24c01", I2cEeprom::Kind::X24c01, 128, 4, 10000},
};

namespace i2ceeprom {
// Registers each table name as a socket chip during static initialisation; placing one builds a
// fresh erased chip through MakeI2cEeprom. The captured name points at a string literal, so it
// outlives the lambda.
[[maybe_unused]] const bool placed = [] {
  for (const Geometry& g : kChips)
    RegisterSocketChip(g.name, [name = g.name](VirtualProgrammer& vp) { Place(vp, MakeI2cEeprom(name)); });
  return true;
}();
}  // namespace i2ceeprom

}  // namespace

// Exact, case-sensitive match on the table names: "24C02" finds nothing and yields nullptr.
std::shared_ptr<I2cEeprom> MakeI2cEeprom(const std::string& name) {
  for (const Geometry& g : kChips) {
    if (name != g.name) continue;
    auto chip = std::make_shared<I2cEeprom>(g.kind, g.bytes, g.pageBytes);
    chip->writeUs = g.writeUs;
    return chip;
  }
  return nullptr;
}

// --- the bus ------------------------------------------------------------------------------------

I2cBus& I2cBusOf(VirtualProgrammer& vp) {
  // Returns the bus already fitted; only when none is found does it fit a new one, so callers
  // always get a bus.
  for (const auto& part : vp.equipment)
    if (auto* bus = dynamic_cast<I2cBus*>(part.get())) return *bus;
  auto bus = std::make_shared<I2cBus>();
  vp.Equip(bus);
  return *bus;
}

void I2cBus::ClearRecord() {
  starts = stops = acks = nacks = ackClocksMissing = 0;
  log.clear();
}

// Under the engine design WP follows the engine's register line; on the pins WP counts as high
// only when its pin is driven to 1, and a pin outside 1..48 reads low.
bool I2cBus::WriteProtect(const VirtualProgrammer& vp, int wpPin) const {
  if (vp.Speaks(i2ceeprom::kDesign)) return Line(I2cBits::LineWp);
  // The chips pull an open WP input low.
  return wpPin >= 1 && wpPin <= 48 && vp.driven[static_cast<std::size_t>(wpPin)] == 1;
}

// Rebuilt on every call from the socket's models, so a chip placed or removed takes effect at the
// next bus event.
std::vector<I2cTarget*> I2cBus::Targets(VirtualProgrammer& vp) const {
  std::vector<I2cTarget*> targets;
  for (const auto& m : vp.socket)
    if (auto* t = dynamic_cast<I2cTarget*>(m.get())) targets.push_back(t);
  return targets;
}

// A START clears both the engine's ninth-clock state and the bit-bang state and releases SDA
// before every target hears it, so a repeated START inside a frame begins cleanly.
void I2cBus::Start(VirtualProgrammer& vp) {
  ++starts;
  ninth_ = Ninth::None;
  phase_ = Phase::MasterBits;
  bits_ = 0;
  shift_ = 0;
  slaveSda_ = 1;
  reading_ = false;
  for (I2cTarget* t : Targets(vp)) t->BusStart(vp);
}

void I2cBus::Stop(VirtualProgrammer& vp) {
  ++stops;
  ninth_ = Ninth::None;
  phase_ = Phase::Idle;
  slaveSda_ = 1;
  for (I2cTarget* t : Targets(vp)) t->BusStop(vp);
}

// The call comes before "|| ack", so every target sees the byte even after an earlier one
// acknowledged it.
bool I2cBus::SendByte(VirtualProgrammer& vp, std::uint8_t b) {
  bool ack = false;
  for (I2cTarget* t : Targets(vp)) ack = t->BusWrite(vp, b) || ack;
  return ack;
}

void I2cBus::Record(std::uint8_t b, bool ack) {
  ++(ack ? acks : nacks);
  if (keepLog) log.emplace_back(b, ack);
}

// Wired-AND of every sending target: one chip sending 0x5A gives 0x5A, and with no sender the byte
// stays 0xFF.
std::uint8_t I2cBus::ReceiveByte(VirtualProgrammer& vp) {
  std::uint8_t b = 0xFF;  // SDA pulled up where nobody drives it
  for (I2cTarget* t : Targets(vp))
    if (t->Sending()) b &= t->BusRead(vp);
  return b;
}

// The bytes the bus acts on, in the engine's design or on the pins. The bus
// is fitted in every box: every other command of every chip passes it by.
CommandSet I2cBus::Takes() const {
  // The union of the ops either path reacts to; Engine and Pins still filter each command
  // themselves.
  CommandSet takes;
  for (const std::uint8_t op : {Cmd::WriteRegister, I2cBits::Start, SerialBits::ShiftOutByte, I2cBits::AckClock,
                                SerialBits::ShiftInByte, Cmd::PinHigh, Cmd::PinLow, Cmd::WriteControl,
                                BaseBits::DataSample})
    takes.set(op);
  return takes;
}

void I2cBus::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  if (vp.Speaks(i2ceeprom::kDesign))
    Engine(vp, c);
  else
    Pins(vp, c);
}

// --- the engine of "i2c24c.bit" -----------------------------------------------------------------

void I2cBus::Engine(VirtualProgrammer& vp, const Command& c) {
  const std::uint8_t op = c.op();
  // A missing ninth clock only shows when the next START or shift arrives; the pending byte is
  // then recorded with the answer the chip gave and counted in ackClocksMissing.
  if (ninth_ == Ninth::AfterWrite && op != I2cBits::AckClock &&
      (op == I2cBits::Start || op == SerialBits::ShiftOutByte || op == SerialBits::ShiftInByte)) {
    // The byte went out without its ninth clock: the chip never gave its answer.
    ++ackClocksMissing;
    Record(pendingByte_, pendingAck_);
    ninth_ = Ninth::None;
  }
  switch (op) {
    case Cmd::WriteRegister: {
      // Only writes to the line register count: the low 7 bits of the second argument name the
      // line, the LineOn bit its level, and lines above 15 are ignored. sdaRises is taken before
      // lines_ changes, so SDA going from low to high while SCL stays high makes a STOP.
      if (c.arg(0) != Reg::Lines) return;
      const int line = c.arg(1) & 0x7F;
      if (line > 15) return;
      const bool high = (c.arg(1) & Reg::LineOn) != 0;
      const bool sdaRises = line == I2cBits::LineSda && high && !Line(I2cBits::LineSda);
      lines_ = high ? lines_ | (1u << line) : lines_ & ~(1u << line);
      if (sdaRises && Line(I2cBits::LineScl)) Stop(vp);
      return;
    }
    case I2cBits::Start: Start(vp); return;
    case SerialBits::ShiftOutByte:
      pendingByte_ = c.arg(0);
      pendingAck_ = SendByte(vp, pendingByte_);
      ninth_ = Ninth::AfterWrite;
      return;
    case I2cBits::AckClock:
      // After a byte the box read, the engine always acknowledges, so targets never see a NACK
      // from this path; a read ends only at STOP or START.
      if (ninth_ == Ninth::AfterWrite) Record(pendingByte_, pendingAck_);
      if (ninth_ == Ninth::AfterRead)
        for (I2cTarget* t : Targets(vp)) t->BusMasterAck(vp, true);
      ninth_ = Ninth::None;
      return;
    case SerialBits::ShiftInByte:
      // The received byte joins the read-back stream and then waits for its ninth clock.
      vp.Sample(ReceiveByte(vp));
      ninth_ = Ninth::AfterRead;
      return;
    default: return;
  }
}

// --- the bit-banged bus ---------------------------------------------------------------------------

int I2cBus::MasterSda(const VirtualProgrammer& vp) const {
  // With SDA made an input the box releases the line, which reads 1; otherwise any drive state
  // except 0 counts as high.
  if (sdaInput_) return 1;
  return vp.driven[static_cast<std::size_t>(sdaPin)] == 0 ? 0 : 1;
}

int I2cBus::WireSda(const VirtualProgrammer& vp) const { return MasterSda(vp) & slaveSda_; }

void I2cBus::Pins(VirtualProgrammer& vp, const Command& c) {
  const std::uint8_t op = c.op();
  // On the 617 the data sample returns the wired SDA level in bit 3, but only while an I2C target
  // is in the socket.
  if (op == BaseBits::DataSample && vp.model == 617 && vp.IsSample(op) && !Targets(vp).empty()) {
    vp.Sample(static_cast<std::uint8_t>(WireSda(vp) << 3));
    return;
  }
  // Only pin commands on SDA or SCL and SDA's pin-control changes move the bus; a control change
  // can release SDA, which is itself an edge on the wire.
  const bool pinCommand = (op == Cmd::PinHigh || op == Cmd::PinLow) && (c.arg(0) == sdaPin || c.arg(0) == sclPin);
  const bool control = op == Cmd::WriteControl && c.arg(1) == sdaPin &&
                       (c.arg(0) == Ctl::PinControlOn || c.arg(0) == Ctl::PinControlOff);
  if (!pinCommand && !control) return;
  if (control) sdaInput_ = c.arg(0) == Ctl::PinControlOn;
  const int scl = vp.driven[static_cast<std::size_t>(sclPin)] == 0 ? 0 : 1;
  // SCL edges: a rising edge samples SDA, a falling edge is where the chips change what they put
  // on SDA.
  if (scl != sclLevel_) {
    sclLevel_ = scl;
    if (scl)
      PinClockRises(vp, WireSda(vp) != 0);
    else
      PinClockFalls(vp);
  } else {
    const int sda = WireSda(vp);
    // Only the box changes SDA while SCL is high: a START or a STOP.
    if (scl && sda != sdaWire_) {
      if (sda)
        Stop(vp);
      else
        Start(vp);
    }
  }
  // Remembers the wire level after this command, including what the chips now drive after a
  // falling edge, so the next SDA change is compared against it.
  sdaWire_ = WireSda(vp);
}

void I2cBus::PinClockRises(VirtualProgrammer& /*vp*/, bool sda) {
  switch (phase_) {
    case Phase::MasterBits:
      // Bits past the eighth are counted but not shifted; the falling edge after the eighth bit
      // hands the byte over.
      if (bits_ < 8) shift_ = (shift_ << 1 | (sda ? 1u : 0u)) & 0xFF;
      ++bits_;
      return;
    // The chip's acknowledge is SDA low on the ninth rising edge.
    case Phase::SlaveAck: Record(static_cast<std::uint8_t>(shift_), !sda); return;
    case Phase::SlaveBits: ++bits_; return;
    case Phase::MasterAck: ackGiven_ = !sda; return;
    case Phase::Idle: return;
  }
}

void I2cBus::PinClockFalls(VirtualProgrammer& vp) {
  switch (phase_) {
    case Phase::MasterBits:
      if (bits_ < 8) return;
      // After the eighth falling edge the byte goes to the targets, and an acknowledging chip
      // pulls SDA low for the ninth clock.
      ackGiven_ = SendByte(vp, static_cast<std::uint8_t>(shift_));
      slaveSda_ = ackGiven_ ? 0 : 1;
      phase_ = Phase::SlaveAck;
      return;
    // After the ninth clock the chips release SDA. If the byte was acknowledged and a target now
    // sends, the first byte is loaded and its top bit driven; otherwise the box's next byte
    // follows.
    case Phase::SlaveAck: {
      slaveSda_ = 1;
      bool sending = false;
      for (I2cTarget* t : Targets(vp)) sending = sending || t->Sending();
      reading_ = ackGiven_ && sending;
      bits_ = 0;
      if (!reading_) {
        phase_ = Phase::MasterBits;
        shift_ = 0;
        return;
      }
      shift_ = ReceiveByte(vp);
      slaveSda_ = (shift_ >> 7) & 1;
      phase_ = Phase::SlaveBits;
      return;
    }
    // One bit per falling edge, top bit first, with bits_ counted on rising edges: 0xA5 goes out
    // 1,0,1,0,0,1,0,1, and after the eighth rise SDA is released.
    case Phase::SlaveBits:
      if (bits_ < 8) {
        slaveSda_ = (shift_ >> (7 - bits_)) & 1;
        return;
      }
      slaveSda_ = 1;  // SDA released for the box's acknowledge
      phase_ = Phase::MasterAck;
      return;
    // A NACK leaves the bus idle until the next START; an acknowledge loads the next byte and
    // drives its top bit.
    case Phase::MasterAck:
      for (I2cTarget* t : Targets(vp)) t->BusMasterAck(vp, ackGiven_);
      if (!ackGiven_) {
        phase_ = Phase::Idle;
        return;
      }
      shift_ = ReceiveByte(vp);
      bits_ = 0;
      slaveSda_ = (shift_ >> 7) & 1;
      phase_ = Phase::SlaveBits;
      return;
    case Phase::Idle: return;
  }
}

// --- the EEPROM ---------------------------------------------------------------------------------

I2cEeprom::I2cEeprom(Kind k, int bytes, int page, I2cPins p)
    : kind(k), pins(p), cells(static_cast<std::size_t>(bytes), 0xFF), pageBytes(page) {}

// Parts up to 2048 bytes take one address byte, larger ones two: 24c16 one, 24c32 two.
int I2cEeprom::AddressBytes() const { return cells.size() <= 2048 ? 1 : 2; }

bool I2cEeprom::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == pins.vcc && vp.GndPin() == pins.gnd && vp.VccMv() >= 1800;
}

// Bits 1..3 of the device byte are A0..A2 unless the chip takes them as
// address bits (from bit 1 up). Open chip-select inputs read low.
bool I2cEeprom::Selected(const VirtualProgrammer& vp, std::uint8_t b) const {
  // blockBits of the chip-select inputs are skipped because those device-byte bits carry address:
  // 24c04 skips A0, 24c08 A0 and A1, 24c16 all three, 24c1024 A0. Parts of 256 bytes or less, and
  // those from 4096 to 65536 bytes, compare all three.
  if ((b & 0xF0) != 0xA0) return false;
  const std::size_t size = cells.size();
  int blockBits = 0;
  if (size > 0x10000) blockBits = 1;
  else if (size > 256 && size <= 2048) blockBits = size == 512 ? 1 : size == 1024 ? 2 : 3;
  const int inputs[3] = {pins.a0, pins.a1, pins.a2};
  for (int k = blockBits; k < 3; ++k) {
    // A chip-select input reads high only when its pin is driven to 1; open or low reads 0.
    const int level = vp.driven[static_cast<std::size_t>(inputs[k])] == 1 ? 1 : 0;
    if (((b >> (k + 1)) & 1) != level) return false;
  }
  return true;
}

// For 24c08 (1024 bytes) the mask is 3: device byte 0xA6 gives (0x53 & 3) << 8 = 0x300. For
// 24c1024 bit 1 becomes A16.
long long I2cEeprom::DeviceByteAddress(std::uint8_t b) const {
  const long long size = static_cast<long long>(cells.size());
  if (size > 0x10000) return static_cast<long long>((b >> 1) & 1) << 16;
  if (size <= 256 || size > 2048) return 0;
  return (static_cast<long long>(b >> 1) & (size / 256 - 1)) << 8;
}

void I2cEeprom::BusStart(VirtualProgrammer& vp) {
  // A START while data bytes are buffered counts a dropped write; the buffer is cleared either
  // way, and an unpowered chip stays idle for the whole frame.
  if (phase_ == Phase::Data && !page_.empty()) ++droppedWrites;
  page_.clear();
  phase_ = Powered(vp) ? Phase::Device : Phase::Idle;
}

void I2cEeprom::BusStop(VirtualProgrammer& vp) {
  // Only a frame that reached data bytes while powered writes; a frame that only sent address
  // bytes just sets the counter for a following read. Only standard parts check WP.
  const bool write = phase_ == Phase::Data && !page_.empty() && Powered(vp);
  phase_ = Phase::Idle;
  if (!write) return;
  if (kind == Kind::Standard && I2cBusOf(vp).WriteProtect(vp, pins.wp)) {
    ++protectedWrites;
    page_.clear();
    return;
  }
  // Later bytes for one cell (a page that wrapped) win.
  for (const auto& [at, data] : page_) cells[static_cast<std::size_t>(at)] = data;
  page_.clear();
  ++pagesWritten;
  // Starts the write cycle during which BusWrite refuses device bytes.
  cycle.Start(vp, writeUs);
}

bool I2cEeprom::BusWrite(VirtualProgrammer& vp, std::uint8_t b) {
  if (!Powered(vp)) return false;
  const long long size = static_cast<long long>(cells.size());
  if (phase_ == Phase::Device) {
    // Idle is set first, so a refused or unselected device byte leaves the chip deaf until the
    // next START.
    phase_ = Phase::Idle;
    // During its write cycle the chip answers nothing (acknowledge polling).
    if (cycle.Busy(vp)) return false;
    // No select check: the X24c01 answers any first byte. 0x15 sets address 0x0A and starts a
    // read.
    if (kind == Kind::X24c01) {
      address_ = (b >> 1) & 0x7F;
      phase_ = (b & 1) ? Phase::Read : Phase::Data;
      return true;
    }
    if (!Selected(vp, b)) return false;
    // A read right after the device byte starts at the address counter; a random read is an
    // address write followed by a repeated START with this bit set.
    if (b & 1) {
      phase_ = Phase::Read;  // from the address counter
      return true;
    }
    address_ = DeviceByteAddress(b);
    addressLeft_ = AddressBytes();
    phase_ = Phase::Address;
    return true;
  }
  switch (phase_) {
    case Phase::Address: {
      const int shift = 8 * --addressLeft_;
      // Address bytes arrive high first and are ORed onto the block bits, then masked to the chip
      // size: 24c256 with 0x81, 0x23 gives 0x8123 & 0x7FFF = 0x0123; 24c08 after device byte 0xA6
      // and 0x45 gives 0x345.
      address_ = (address_ | static_cast<long long>(b) << shift) & (size - 1);
      if (addressLeft_ == 0) phase_ = Phase::Data;
      return true;
    }
    case Phase::Data: {
      // The counter wraps inside the page: with 16-byte pages, address 0x1F is followed by 0x10,
      // not 0x20.
      page_.emplace_back(address_, b);
      const long long pageStart = address_ / pageBytes * pageBytes;
      address_ = pageStart + (address_ - pageStart + 1) % pageBytes;
      return true;
    }
    default: return false;
  }
}

std::uint8_t I2cEeprom::BusRead(VirtualProgrammer& vp) {
  // Only the read phase drives SDA; the counter rolls over at the end of the chip, so on a 24c02
  // address 0xFF is followed by 0x00.
  if (phase_ != Phase::Read || !Powered(vp)) return 0xFF;
  const std::uint8_t b = cells[static_cast<std::size_t>(address_)];
  address_ = (address_ + 1) % static_cast<long long>(cells.size());
  return b;
}

void I2cEeprom::BusMasterAck(VirtualProgrammer& /*vp*/, bool ack) {
  // Only a NACK ends the read; an acknowledge keeps the chip sending.
  if (!ack && phase_ == Phase::Read) phase_ = Phase::Idle;
}

}  // namespace sim
