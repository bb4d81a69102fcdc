/*
 * Simulates serial memory chips on the programmer's serial engine. EngineChip::OnCommand turns
 * engine commands into control-line levels, select edges, shifted-out bytes and shifted-in bytes,
 * and passes them to the subclass hooks. BeforeReply keeps the bytes read for a reply so they can
 * be sent again. SpiMemory assembles opcode, address and data frames and commits writes when the
 * chip is deselected; Spi25Eeprom and Spi25Flash change its addressing, protection and extra
 * commands. ThreeWireEeprom frames whole bytes, while X5045 bit-bangs its protocol from line
 * edges. At startup every part name is registered with a factory that places a freshly built
 * model.
 */
#include "sim/memory/SerialEngineChips.h"

#include <algorithm>
#include <cctype>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {

namespace {

// Opcodes shared by the SPI memories and the X5045 bit-banged protocol.
constexpr std::uint8_t kWrsr = 0x01, kSpiWrite = 0x02, kSpiRead = 0x03, kWrdi = 0x04, kRdsr = 0x05, kWren = 0x06;
constexpr std::uint8_t kEwsr = 0x50, kReadId = 0x90;

// Returns a lowercase copy so the factory lookups ignore case; the unsigned char cast keeps
// tolower defined for bytes above 0x7F.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The default pinout taken by the Spi25Eeprom and Spi25Flash constructors.
EngineChipPins Dip8Pins() { return {24, 20, {17, 18, 19, 20, 21, 22, 23, 24}}; }

// --- the engine ------------------------------------------------------------------------------

EngineChip::EngineChip(std::string d, EngineChipPins p) : design(std::move(d)), pins(std::move(p)) {}

// Both the supply and ground pins must match the chip's and the supply must be at least 1800 mV;
// an unpowered chip still tracks line levels and select state, but none of its hooks run.
bool EngineChip::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == pins.vcc && vp.GndPin() == pins.gnd && vp.VccMv() >= 1800;
}

void EngineChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // Commands are only acted on while this chip's design is loaded.
  if (c.kind != Command::Normal || !vp.Speaks(design)) return;
  const bool powered = Powered(vp);
  switch (c.op()) {
    case Cmd::WriteRegister: {
      if (c.arg(0) != Reg::Lines) return;
      const int line = c.arg(1) & 0x7F;
      const bool high = (c.arg(1) & Reg::LineOn) != 0;
      if (line > 15) return;
      // The level is stored even when unpowered, so Line() is correct once power arrives.
      lines_ = high ? lines_ | (1u << line) : lines_ & ~(1u << line);
      // selected_ flips only on a real edge, so writing the same level twice does not restart a
      // frame.
      if (line == selectLine) {
        if (high && selected_) {
          selected_ = false;
          if (powered) Deselect(vp);
        } else if (!high && !selected_) {
          selected_ = true;
          if (powered) Select(vp);
        }
      }
      // Every line write reaches LineChanged, including the select line and repeated levels.
      if (powered) LineChanged(vp, line, high);
      return;
    }
    case SerialBits::ShiftOutByte:
      if (selected_ && powered) ByteIn(vp, c.arg(0));
      return;
    case SerialBits::ShiftInByte: {
      // An unselected or unpowered chip answers 0xFF, and the byte is still sampled and kept for
      // the reply image.
      const std::uint8_t b = selected_ && powered ? ByteOut(vp) : 0xFF;
      vp.Sample(b);
      image_.push_back(b);
      return;
    }
    default:
      return;
  }
}

// A reply with fresh bytes only records them as last_; a reply with none, when ReadBackBytes is
// zero, has its contents replaced by the previous image, so a second request after one read
// returns the same bytes.
void EngineChip::BeforeReply(VirtualProgrammer& vp, int /*size*/) {
  if (!vp.Speaks(design)) return;
  if (!image_.empty()) {
    last_ = image_;
    image_.clear();
  } else if (!last_.empty() && vp.ReadBackBytes() == 0) {
    vp.SetReply(last_);
  }
}

// --- SPI memories ------------------------------------------------------------------------------

SpiMemory::SpiMemory(std::string d, EngineChipPins p, int bytes, int page)
    : EngineChip(std::move(d), std::move(p)), cells(static_cast<std::size_t>(bytes), 0xFF), pageBytes(page) {}

std::uint8_t SpiMemory::StatusRead(const VirtualProgrammer& vp) const {
  // WEL (0x02) and busy (0x01) are computed at each read, so status itself never holds them.
  return static_cast<std::uint8_t>(status | (writeEnabled ? 0x02 : 0) | (cycle.Busy(vp) ? 0x01 : 0));
}

int SpiMemory::AddressBytes() const { return 3; }

bool SpiMemory::Protected(long long address) const {
  const long long size = static_cast<long long>(cells.size());
  // Block-protect bits 3..2 choose the protected range; for an 8192-byte part, setting 1 protects
  // from 6144 and setting 2 protects from 4096.
  switch ((status >> 2) & 3) {
    case 1: return address >= size - size / 4;
    case 2: return address >= size / 2;
    case 3: return true;
    default: return false;
  }
}

void SpiMemory::Select(VirtualProgrammer& /*vp*/) {
  // count_ of -1 means the next byte is an opcode.
  count_ = -1;
  page_.clear();
  ignored_ = false;
}

void SpiMemory::ByteIn(VirtualProgrammer& vp, std::uint8_t b) {
  if (count_ < 0) {
    opcode_ = b;
    count_ = 0;
    // The opcode's own address bit seeds address_, so later shifts put it above the address bytes:
    // on a 512-byte part, opcode 0x0B followed by 0x20 gives 0x120.
    address_ = OpcodeAddress(b);
    // While a write or erase runs only the status can be read.
    if (cycle.Busy(vp) && b != kRdsr) {
      // An ignored frame skips every later byte and its Deselect; a WREN sent while busy does not
      // set the enable.
      ignored_ = true;
      ++ignoredCommands;
      return;
    }
    if (b == kWren) writeEnabled = true;
    if (b == kWrdi) writeEnabled = false;
    const std::uint8_t base = BaseOpcode(b);
    // Extra's return value is not used here; every opcode other than the core ones goes to it.
    if (base != kSpiRead && base != kSpiWrite && b != kRdsr && b != kWrsr && b != kWren && b != kWrdi) Extra(vp, b);
    return;
  }
  if (ignored_) return;
  ++count_;
  const std::uint8_t base = BaseOpcode(opcode_);
  // Address bytes 1..AddressBytes() are accumulated most significant first.
  if ((base == kSpiRead || base == kSpiWrite) && count_ <= AddressBytes()) {
    address_ = (address_ << 8) | b;
    return;
  }
  if (base == kSpiWrite) {
    // A write takes its position from how many data bytes came before it and wraps inside the
    // page: with 32-byte pages and address 0x1E, the bytes land at 0x1E, 0x1F, then 0x00.
    const long long at = address_ % static_cast<long long>(cells.size());
    const long long pageStart = at / pageBytes * pageBytes;
    const long long offset = (at - pageStart + static_cast<long long>(page_.size())) % pageBytes;
    page_.push_back({pageStart + offset, b});
  } else if (opcode_ == kWrsr && count_ == 1) {
    // WRSR keeps only its first data byte.
    page_.push_back({0, b});
  }
}

std::uint8_t SpiMemory::ByteOut(VirtualProgrammer& vp) {
  if (ignored_ || count_ < 0) return 0xFF;
  if (opcode_ == kRdsr) return StatusRead(vp);
  // Data flows only after all address bytes have arrived; address_ advances on each byte and wraps
  // modulo the array size.
  if (BaseOpcode(opcode_) == kSpiRead && count_ >= AddressBytes()) {
    const std::uint8_t b = cells[static_cast<std::size_t>(address_ % static_cast<long long>(cells.size()))];
    ++address_;
    return b;
  }
  return ExtraOut(opcode_);
}

void SpiMemory::Deselect(VirtualProgrammer& vp) {
  // Frames that were ignored, and selects with no opcode, commit nothing.
  if (ignored_ || count_ < 0) return;
  const std::uint8_t base = BaseOpcode(opcode_);
  if (base == kSpiWrite && !page_.empty()) {
    // Without write enable the whole page is dropped and counted once.
    if (!writeEnabled) {
      ++ignoredCommands;
      return;
    }
    // Later bytes for the same cell (a page that wrapped) win.
    for (const auto& [at, data] : page_)
      if (!Protected(at)) cells[static_cast<std::size_t>(at)] = Programmed(cells[static_cast<std::size_t>(at)], data);
    // WEL clears after each accepted program, and the timed cycle makes later non-RDSR commands
    // ignored until it ends.
    writeEnabled = false;
    ++pagesWritten;
    cycle.Start(vp, writeUs);
  } else if (opcode_ == kWrsr && !page_.empty()) {
    if (!StatusWriteAllowed()) {
      ++ignoredCommands;
      return;
    }
    // Only the subclass's mask bits are stored, so WEL and WIP can never be written.
    status = static_cast<std::uint8_t>(page_[0].second & StatusMask());
    writeEnabled = false;
    StatusWritten();
    cycle.Start(vp, writeUs);
  } else {
    // All other frames, such as WREN, RDSR or READ, reach ExtraDone, which does nothing in the
    // base class.
    ExtraDone(vp, opcode_);
  }
}

// --- 25xxx EEPROM ----------------------------------------------------------------------------

Spi25Eeprom::Spi25Eeprom(int bytes, int page, EngineChipPins p) : SpiMemory("at25spi", std::move(p), bytes, page) {}

int Spi25Eeprom::AddressBytes() const {
  const std::size_t size = cells.size();
  // A 512-byte part takes 1 byte (its A8 is in the opcode), parts up to 64 KiB take 2, and larger
  // parts take 3.
  return size <= 512 ? 1 : size <= 0x10000 ? 2 : 3;
}

// Only 512-byte parts carry address bit 8 in opcode bit 3.
int Spi25Eeprom::OpcodeAddress(std::uint8_t opcode) const { return cells.size() == 512 && (opcode & 0x08) ? 1 : 0; }

std::uint8_t Spi25Eeprom::BaseOpcode(std::uint8_t opcode) const {
  // Bit 3 is stripped only when what remains is WRSR, WRITE or READ: 0x0B becomes 0x03 and 0x0A
  // becomes 0x02, while 0x0D stays as it is.
  return cells.size() == 512 && (opcode & 0xF7) <= kSpiRead ? static_cast<std::uint8_t>(opcode & 0xF7) : opcode;
}

// --- 25-series flash ---------------------------------------------------------------------------

Spi25Flash::Spi25Flash(int bytes, int page, std::vector<std::uint8_t> erase, std::uint8_t m, std::uint8_t d,
                       EngineChipPins p)
    : SpiMemory("at25spi", std::move(p), bytes, page), eraseOpcodes(std::move(erase)), maker(m), device(d) {
  // Byte-program parts (page of 1) take a 20 µs write; page parts take 3000 µs.
  writeUs = page == 1 ? 20 : 3000;
}

// Protection ignores the address: any BP bit in 0x1C blocks every write and every erase.
bool Spi25Flash::Protected(long long /*address*/) const { return (status & 0x1C) != 0; }

// EWSR arms a single status write and READ ID restarts the maker/device alternation; erase opcodes
// act only at deselect.
bool Spi25Flash::Extra(VirtualProgrammer& /*vp*/, std::uint8_t opcode) {
  if (opcode == kEwsr) {
    statusWriteEnabled = true;
    return true;
  }
  if (opcode == kReadId) {
    idIndex_ = 0;
    return true;
  }
  return std::find(eraseOpcodes.begin(), eraseOpcodes.end(), opcode) != eraseOpcodes.end();
}

void Spi25Flash::ExtraDone(VirtualProgrammer& vp, std::uint8_t opcode) {
  // Chip erase ignores any address bytes, sets the whole array to 0xFF, and needs write enable
  // with no protection.
  if (std::find(eraseOpcodes.begin(), eraseOpcodes.end(), opcode) == eraseOpcodes.end()) return;
  if (!writeEnabled || Protected(0)) {
    ++ignoredCommands;
    return;
  }
  std::fill(cells.begin(), cells.end(), 0xFF);
  writeEnabled = false;
  ++erases;
  cycle.Start(vp, eraseUs);
}

std::uint8_t Spi25Flash::ExtraOut(std::uint8_t opcode) {
  // After the opcode and three address bytes, reads alternate between maker and device: 0x90 00 00
  // 00 then reads give maker, device, maker and so on.
  if (opcode != kReadId || count_ < 3) return 0xFF;
  return (idIndex_++ & 1) == 0 ? maker : device;
}

// --- three-wire 16-bit EEPROMs --------------------------------------------------------------------

ThreeWireEeprom::ThreeWireEeprom(Form f, std::string d, EngineChipPins p, int bytes)
    : EngineChip(std::move(d), std::move(p)), form(f), cells(static_cast<std::size_t>(bytes), 0xFF) {}

std::uint8_t ThreeWireEeprom::Reverse(std::uint8_t b) {
  std::uint8_t r = 0;
  // Reverses the bit order: 0x01 becomes 0x80 and 0xA8 becomes 0x15.
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r << 1 | ((b >> i) & 1));
  return r;
}

void ThreeWireEeprom::Select(VirtualProgrammer& /*vp*/) {
  // Each select starts a new frame whose first byte is the opcode.
  frame_.clear();
  reading_ = false;
}

void ThreeWireEeprom::ByteIn(VirtualProgrammer& vp, std::uint8_t b) {
  frame_.push_back(b);
  const std::uint8_t op = frame_[0];
  // While busy, bytes are still collected so frame positions stay aligned, but nothing acts on
  // them and only the first byte counts as ignored.
  if (frame_.size() == 1 && cycle.Busy(vp)) ++ignoredCommands;
  if (cycle.Busy(vp)) return;
  // Opcode 0xA3 enables writes once its second byte arrives.
  if (op == 0xA3 && frame_.size() == 2) {
    writeEnabled = true;
    return;
  }
  // The word address: AK sends the word's byte offset (bits 9 and 8 in the
  // command byte); BR the word number least significant bit first, its low
  // bits in the command byte when the chip has more than 256 words.
  auto word = [&]() -> int {
    // AK: opcode bits 1..0 are byte-address bits 9..8; opcode 0xA5 with 0x10 gives byte 0x110,
    // word 136.
    if (form == Form::Ak) return (((op & 3) << 8) | frame_[1]) / 2 % Words();
    const int high = Reverse(frame_[1]);
    // With 512 words, opcode bit 0 is the word's low bit: a reversed byte of 3 and bit 0 set give
    // word 7.
    if (Words() == 512) return (high * 2 + (op & 1)) % Words();
    // With 1024 words, opcode bit 1 weighs 1 and bit 0 weighs 2 because the address travels least
    // significant bit first.
    if (Words() == 1024) return (high * 4 + ((op >> 1) & 1) + ((op & 1) << 1)) % Words();
    return high % Words();
  };
  // AK reads need exactly 0xA8; BR accepts 0xA8 to 0xAB because the low bits carry address.
  const bool read = form == Form::Ak ? op == 0xA8 : (op & 0xFC) == 0xA8;
  if (read && frame_.size() == 2) {
    reading_ = true;
    readWord_ = word();
    // AK sends the high byte first, BR the low byte.
    readHigh_ = form == Form::Ak;
    return;
  }
  // A write acts on its fourth byte: opcode, address, then two data bytes.
  if ((op & 0xFC) == 0xA4 && frame_.size() == 4) {
    if (!writeEnabled) {
      ++ignoredCommands;
      return;
    }
    const int w = word();
    // AK data arrives high then low; BR data arrives low then high, each byte bit-reversed.
    const std::uint8_t low = form == Form::Ak ? frame_[3] : Reverse(frame_[2]);
    const std::uint8_t high = form == Form::Ak ? frame_[2] : Reverse(frame_[3]);
    cells[static_cast<std::size_t>(2 * w)] = low;
    cells[static_cast<std::size_t>(2 * w + 1)] = high;
    ++wordsWritten;
    cycle.Start(vp, writeUs);
  }
}

std::uint8_t ThreeWireEeprom::ByteOut(VirtualProgrammer& /*vp*/) {
  if (!reading_) return 0xFF;
  const std::uint8_t low = cells[static_cast<std::size_t>(2 * readWord_)];
  const std::uint8_t high = cells[static_cast<std::size_t>(2 * readWord_ + 1)];
  std::uint8_t b;
  bool wordDone;
  if (form == Form::Ak) {
    b = readHigh_ ? high : low;
    wordDone = !readHigh_;
    readHigh_ = !readHigh_;
  } else {
    b = Reverse(readHigh_ ? high : low);
    wordDone = readHigh_;
    readHigh_ = !readHigh_;
  }
  // The word advances after its second byte and wraps at the end of the array.
  if (wordDone) readWord_ = (readWord_ + 1) % Words();
  return b;
}

// --- X5045 -----------------------------------------------------------------------------------------

namespace {
constexpr int kClockLine = 1, kDataLine = 2, kX5045Select = 3;
}

X5045::X5045(std::string d, EngineChipPins p) : EngineChip(std::move(d), std::move(p)), cells(512, 0xFF) {}

bool X5045::Protected(int address) const {
  switch ((status >> 2) & 3) {
    case 1: return address >= 0x180;
    case 2: return address >= 0x100;
    case 3: return true;
    default: return false;
  }
}

// The engine base handles the lines; a PinSample then reports the chip's data output, which is 1
// when the chip is not selected.
void X5045::OnCommand(VirtualProgrammer& vp, const Command& c) {
  EngineChip::OnCommand(vp, c);
  if (c.kind == Command::Normal && c.op() == SerialBits::PinSample && vp.Speaks(design) && Powered(vp))
    vp.Sample(static_cast<std::uint8_t>(active_ ? out_ : 1));
}

void X5045::LineChanged(VirtualProgrammer& vp, int line, bool high) {
  if (line == kX5045Select) {
    // A falling select resets the frame and the output; a rising select ends the frame through
    // End.
    if (high && active_) End(vp);
    if (!high && !active_) {
      active_ = true;
      bits_ = 0;
      shift_ = 0;
      bytes_.clear();
      readingData_ = readingStatus_ = false;
      out_ = 1;
    }
    return;
  }
  if (line != kClockLine || !active_) return;
  if (high) {
    // Input bits are taken on the rising clock only while the chip is not sending.
    if (!readingData_ && !readingStatus_) Bit(vp, Line(kDataLine) ? 1 : 0);
    return;
  }
  // The output changes after the falling edge.
  if ((readingData_ || readingStatus_) && outBits_ == 0) {
    if (readingStatus_) {
      // Status bits are read live here, as in StatusRead; data reads advance and wrap at 512.
      outByte_ = static_cast<unsigned>(status | (writeEnabled ? 0x02 : 0) | (cycle.Busy(vp) ? 0x01 : 0));
    } else {
      outByte_ = cells[static_cast<std::size_t>(readAddress_)];
      readAddress_ = (readAddress_ + 1) % 512;
    }
    outBits_ = 8;
  }
  // Bits go out most significant first, one per falling edge.
  if (outBits_ > 0) out_ = static_cast<int>((outByte_ >> --outBits_) & 1u);
}

void X5045::Bit(VirtualProgrammer& vp, int bit) {
  shift_ = (shift_ << 1) | static_cast<unsigned>(bit);
  // Every eighth bit completes a byte and appends it to bytes_.
  if (++bits_ % 8 != 0) return;
  bytes_.push_back(static_cast<std::uint8_t>(shift_ & 0xFF));
  const std::uint8_t op = bytes_[0];
  if (bytes_.size() == 1) {
    if (cycle.Busy(vp) && op != kRdsr) {
      ++ignoredCommands;
      bytes_.push_back(0xFF);  // marks the frame ignored
      return;
    }
    if (op == kRdsr) {
      readingStatus_ = true;
      outBits_ = 0;
    }
    return;
  }
  if (bytes_.size() == 2 && (op & 0xF7) == kSpiRead) {
    // Bit 3 of a READ opcode is A8: 0x0B followed by 0x20 reads from 0x120.
    readAddress_ = ((op & 0x08) ? 0x100 : 0) | bytes_[1];
    readingData_ = true;
    outBits_ = 0;
  }
}

void X5045::End(VirtualProgrammer& vp) {
  active_ = false;
  readingData_ = readingStatus_ = false;
  out_ = 1;
  // Empty frames and frames ending mid-byte are discarded.
  if (bytes_.empty() || bits_ % 8 != 0) return;
  const std::uint8_t op = bytes_[0];
  if (cycle.Busy(vp)) return;
  if (op == kWren && bytes_.size() == 1) {
    writeEnabled = true;
  } else if (op == kWrdi && bytes_.size() == 1) {
    writeEnabled = false;
  } else if (op == kWrsr && bytes_.size() == 2) {
    if (!writeEnabled) {
      ++ignoredCommands;
      return;
    }
    // Only bits 5..2 (watchdog and block lock) are stored.
    status = static_cast<std::uint8_t>(bytes_[1] & 0x3C);
    writeEnabled = false;
    cycle.Start(vp, writeUs);
  } else if ((op & 0xF7) == kSpiWrite && bytes_.size() >= 3) {
    if (!writeEnabled) {
      ++ignoredCommands;
      return;
    }
    const int address = ((op & 0x08) ? 0x100 : 0) | bytes_[1];
    for (std::size_t i = 2; i < bytes_.size(); ++i) {
      // Bytes wrap inside the 16-byte page.
      const int at = (address & ~15) | ((address + static_cast<int>(i) - 2) & 15);
      if (!Protected(at)) cells[static_cast<std::size_t>(at)] = bytes_[i];
    }
    // Counts write frames, not bytes.
    ++bytesWritten;
    writeEnabled = false;
    cycle.Start(vp, writeUs);
  }
}

// --- by name ---------------------------------------------------------------------------------------

namespace {

struct EngineEepromPart {
  const char* name;
  int bytes, page;
};
constexpr EngineEepromPart kEeproms[] = {
    {"at25010", 128, 8},    {"at25020", 256, 8},    {"at25040", 512, 8},     {"at25080", 1024, 32},
    {"at25160", 2048, 32},  {"at25320", 4096, 32},  {"at25640", 8192, 32},   {"at25128", 16384, 64},
    {"at25256", 32768, 64}, {"25c040", 512, 16},    {"25c080", 1024, 16},    {"25c160", 2048, 16},
    {"25c320", 4096, 32},   {"25c640", 8192, 32},
};

struct FlashPart {
  const char* name;
  int bytes, page;
  std::uint8_t erase1, erase2, maker, device;
};
// Each flash part takes two erase opcodes (they may be equal) and the two ID bytes 0x90 returns.
constexpr FlashPart kFlash[] = {
    {"sst25vf512", 0x10000, 1, 0x60, 0xC7, 0xBF, 0x48},   {"sst25vf010", 0x20000, 1, 0x60, 0xC7, 0xBF, 0x49},
    {"sst25vf020", 0x40000, 1, 0x60, 0xC7, 0xBF, 0x43},   {"sst25vf040", 0x80000, 1, 0x60, 0xC7, 0xBF, 0x44},
    {"ac25lv512", 0x10000, 256, 0xC7, 0x60, 0x37, 0x05},  {"ac25lv010", 0x20000, 256, 0xC7, 0x60, 0x37, 0x10},
    {"ac25lv020", 0x40000, 256, 0xC7, 0x60, 0x37, 0x11},  {"ac25lv040", 0x80000, 256, 0xC7, 0x60, 0x37, 0x12},
    {"at25f512", 0x10000, 128, 0x62, 0x62, 0x1F, 0x65},   {"at25f1024", 0x20000, 256, 0x62, 0x62, 0x1F, 0x60},
    {"at25f2048", 0x40000, 256, 0x62, 0x62, 0x1F, 0x63},  {"at25f4096", 0x80000, 256, 0x62, 0x62, 0x1F, 0x64},
};

struct ThreeWirePart {
  const char* name;
  ThreeWireEeprom::Form form;
  int bytes;
  bool af;
};
// af selects both the AF package pinout and the AF design.
constexpr ThreeWirePart kThreeWire[] = {
    {"ak6420", ThreeWireEeprom::Form::Ak, 256, false},  {"ak6440", ThreeWireEeprom::Form::Ak, 512, false},
    {"ak6480", ThreeWireEeprom::Form::Ak, 1024, false}, {"ak6420af", ThreeWireEeprom::Form::Ak, 256, true},
    {"br9010", ThreeWireEeprom::Form::Br, 128, false},  {"br9020", ThreeWireEeprom::Form::Br, 256, false},
    {"br9040", ThreeWireEeprom::Form::Br, 512, false},  {"br9080", ThreeWireEeprom::Form::Br, 1024, false},
    {"br9016", ThreeWireEeprom::Form::Br, 2048, false},
};

EngineChipPins ThreeWirePins(bool af) {
  // The AF package: VCC on 27, ground on 14 (the placement picture's row 12 on).
  if (af) return {27, 14, {12, 13, 14, 15, 26, 27, 28, 29}};
  return {24, 21, {17, 18, 19, 20, 21, 22, 23, 24}};
}

namespace serialenginechips {
// Runs at static initialization and registers one socket factory per part name; each lambda
// captures its name or part by value.
[[maybe_unused]] const bool placed = [] {
  for (const EngineEepromPart& p : kEeproms)
    RegisterSocketChip(p.name, [name = p.name](VirtualProgrammer& vp) { Place(vp, MakeSpi25Eeprom(name)); });
  for (const FlashPart& p : kFlash)
    RegisterSocketChip(p.name, [name = p.name](VirtualProgrammer& vp) { Place(vp, MakeSpi25Flash(name)); });
  for (const ThreeWirePart& p : kThreeWire)
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) {
      Place(vp, std::make_shared<ThreeWireEeprom>(p.form, p.af ? "ak6420af" : "ak6420std", ThreeWirePins(p.af),
                                                  p.bytes));
    });
  // x5045 and x5043 share one model and pinout.
  for (const char* name : {"x5045", "x5043"})
    RegisterSocketChip(name, [](VirtualProgrammer& vp) {
      Place(vp, std::make_shared<X5045>("x5045dip08", EngineChipPins{24, 20, {17, 18, 19, 20, 21, 22, 24}}));
    });
  RegisterSocketChip("x5045dip14", [](VirtualProgrammer& vp) {
    Place(vp, std::make_shared<X5045>("x5045dip14", EngineChipPins{27, 20, {14, 15, 19, 20, 21, 22, 27}}));
  });
  return true;
}();
}  // namespace serialenginechips

}  // namespace

std::shared_ptr<Spi25Eeprom> MakeSpi25Eeprom(const std::string& name) {
  // Matches the whole name exactly after lowercasing and returns nullptr for an unknown name; the
  // chip uses the default pinout.
  for (const EngineEepromPart& p : kEeproms)
    if (Lower(name) == p.name) return std::make_shared<Spi25Eeprom>(p.bytes, p.page);
  return nullptr;
}

std::shared_ptr<Spi25Flash> MakeSpi25Flash(const std::string& name) {
  for (const FlashPart& p : kFlash) {
    if (Lower(name) != p.name) continue;
    auto chip = std::make_shared<Spi25Flash>(p.bytes, p.page, std::vector<std::uint8_t>{p.erase1, p.erase2}, p.maker,
                                             p.device);
    // The SST parts power up with every block protected.
    if (p.page == 1) chip->status = 0x1C;
    return chip;
  }
  return nullptr;
}

}  // namespace sim
