#include "sim/othermcu/SonixChips.h"

#include <memory>
#include <utility>

#include "protocol/SonixBits.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// The shortest programming pulse that either kind accepts.
constexpr long long kPulseUs = 400;
constexpr int kVppMinMv = 11500;
// The VCC window is inclusive, 4000-5500 mV.
constexpr int kVccMinMv = 4000, kVccMaxMv = 5500;

// The entry's pairs before the last, and the two last pairs.
constexpr int kEntry[7][2] = {{0x69, 0x6A}, {0x96, 0x95}, {0x96, 0x95}, {0x69, 0x6A},
                              {0x96, 0x95}, {0x69, 0x6A}, {0x69, 0x6A}};
// An eighth pair equal to this selects reading.
constexpr int kReadLast[2] = {0x97, 0x94};
// An eighth pair equal to this selects programming.
constexpr int kProgramLast[2] = {0x96, 0x94};

std::uint64_t Legs(std::uint64_t mask, int vpp, int vcc, int gnd) {
  // Adds the supply pins to the leg mask; for sn8p1602 they already lie inside 0x1FFFF800 (pins
  // 12-29).
  for (int p : {vpp, vcc, gnd}) mask |= std::uint64_t{1} << (p - 1);
  return mask;
}

SonixPart Port(const char* name, const char* design, int words, int vpp, int vcc, int gnd, std::uint64_t mask,
               bool wordMode) {
  SonixPart p;
  p.name = name;
  p.design = design;
  p.words = words;
  p.vppPin = vpp, p.vccPin = vcc, p.gndPin = gnd;
  p.legs = Legs(mask, vpp, vcc, gnd);
  p.wordMode = wordMode;
  return p;
}

SonixPart Engine(const char* name, const char* design, int words, int vpp, int vcc, int gnd, std::uint64_t mask,
                 std::array<std::uint8_t, 2> id) {
  // Engine parts are built as port parts with word mode on, then flagged and given their ID bytes.
  SonixPart p = Port(name, design, words, vpp, vcc, gnd, mask, true);
  p.engine = true;
  p.id = id;
  return p;
}

std::vector<SonixPart> Parts() {
  // Fields are name, design, words, VPP, VCC and ground pins, the leg mask and word mode; sn8p1604
  // is the only byte-mode part here.
  return {Port("sn8p1602", "sn8p1602", 1024, 15, 25, 16, 0x1FFFF800, true),
          Port("sn8p1702", "sn8p1702", 1024, 29, 21, 16, 0x01FFF800, true),
          Port("sn8p1702a", "sn8p1702a", 1024, 13, 21, 16, 0x01FFF800, true),
          Port("sn8p160x", "sn8p1602pin20", 1024, 14, 25, 16, 0x03FFFC00, true),
          Port("sn8p1604", "sn8p1604", 4096, 9, 8, 10, 0x3'FFFFFFC0ull, false),
          Engine("sn8p2602", "sn8p2602a", 1024, 15, 25, 16, 0x01FFF800, kSn8p2602Id),
          Engine("sn2501", "sn8p25pin14_16", 1024, 20, 17, 24, 0x07FFE000, kSn2501Id),
          Engine("sn2501ax", "sn8p25pin14_16", 1024, 20, 17, 24, 0x0FFFF000, kSn2501axId),
          Engine("sn2604", "sn8p2604pin28", 4096, 34, 8, 10, 0x3'FFFFFFC0ull, kSn2604Id)};
}

[[maybe_unused]] const bool designs = [] {
  // Registers vocabularies for the five port designs only.
  for (const char* name : {"sn8p1602", "sn8p1702", "sn8p1702a", "sn8p1602pin20", "sn8p1604"})
    RegisterDesign(name, [](Vocabulary& v) { v.Take(SonixBits::PortCommandLength, SonixBits::PortIsSample); });
  return true;
}();

// The engine's set-up is the box's, not the chip's: a chip put in the socket
// later finds the engine as the last set-up left it. It holds for the design
// that was spoken when it came, until the next load.
class EngineSetup : public SocketModel {
 public:
  CommandSet Takes() const override {
    // Claims the two set-up commands so this model sees them.
    return CommandSet().set(SerialBits::EngineSetup1).set(SerialBits::EngineSetup2);
  }
  void OnCommand(VirtualProgrammer& vp, const Command& c) override {
    if (c.kind != Command::Normal || c.arg(0) != SerialBits::EngineSetupValue) return;
    // Records the design and load count at the time of each set-up command, so any later load
    // makes it stale.
    if (c.op() == SerialBits::EngineSetup1) first_ = {vp.Design(), vp.loads};
    if (c.op() == SerialBits::EngineSetup2) second_ = {vp.Design(), vp.loads};
  }
  bool Ready(const VirtualProgrammer& vp, const std::string& design) const {
    // Ready only when both set-ups arrived under this design during the current load and that
    // design is still the one spoken.
    return first_.first == design && second_.first == design && first_.second == vp.loads &&
           second_.second == vp.loads && vp.Design() == design;
  }

 private:
  std::pair<std::string, int> first_{"", -1}, second_{"", -1};
};

// Installed on every programmer, whatever chip is in the socket, so the set-up outlives chip
// changes.
[[maybe_unused]] const bool equipped = VirtualProgrammer::RegisterInstaller(
    [](VirtualProgrammer& vp) { vp.Equip(std::make_shared<EngineSetup>()); });

[[maybe_unused]] const bool placed = [] {
  for (const SonixPart& p : Parts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) {
      if (p.engine)
        Place(vp, std::make_shared<SonixEngineChip>(p));
      else
        Place(vp, std::make_shared<SonixPortChip>(p));
    });
  return true;
}();

}  // namespace

// Matches names exactly; on a miss it leaves part unchanged and returns false.
bool FindSonixPart(const std::string& name, SonixPart& part) {
  for (const SonixPart& p : Parts())
    if (p.name == name) {
      part = p;
      return true;
    }
  return false;
}

std::vector<std::string> SonixPartNames() {
  std::vector<std::string> names;
  for (const SonixPart& p : Parts()) names.push_back(p.name);
  return names;
}

// --- shared ----------------------------------------------------------------------------

SonixChip::SonixChip(SonixPart p) : part(std::move(p)) {
  // One 16-bit cell per word, all erased.
  cells.assign(static_cast<std::size_t>(part.words), 0xFFFF);
  lines_.fill(-1);
}

std::uint8_t SonixChip::Byte(int i) const {
  // Byte i lives in word i / 2, with even indexes holding the high byte; i = 5 is the low byte of
  // word 2. Out-of-range indexes read 0xFF.
  if (i < 0 || i / 2 >= static_cast<int>(cells.size())) return 0xFF;
  const std::uint16_t w = cells[static_cast<std::size_t>(i / 2)];
  return static_cast<std::uint8_t>(i % 2 == 0 ? w >> 8 : w & 0xFF);
}

bool SonixChip::Supplied(const VirtualProgrammer& vp) const {
  return vp.VccPin() == part.vccPin && vp.GndPin() == part.gndPin && vp.VccMv() >= kVccMinMv &&
         vp.VccMv() <= kVccMaxMv;
}

bool SonixChip::VppOn(const VirtualProgrammer& vp) const {
  return Supplied(vp) && vp.VppPin() == part.vppPin && vp.VppMv() >= kVppMinMv;
}

void SonixChip::ProgramByte(int i, std::uint8_t value) {
  if (i < 0 || i / 2 >= static_cast<int>(cells.size())) return;
  const int shift = i % 2 == 0 ? 8 : 0;
  // Clears bits only in the chosen byte: i = 0 with value 0x12 gives the mask 0x12FF, which leaves
  // the low byte alone.
  cells[static_cast<std::size_t>(i / 2)] &= static_cast<std::uint16_t>(~(0xFF << shift) | (value << shift));
}

void SonixChip::ProgramWord(int w, std::uint16_t value) {
  if (w < 0 || w >= static_cast<int>(cells.size())) return;
  // Out-of-range words are ignored; otherwise the value is ANDed in.
  cells[static_cast<std::size_t>(w)] &= value;
}

// --- the port parts ----------------------------------------------------------------------

SonixPortChip::SonixPortChip(SonixPart p) : SonixChip(std::move(p)) {}

void SonixPortChip::Line(VirtualProgrammer& vp, int n, bool high) {
  using namespace SonixBits;
  // The caller makes sure n < 16.
  const int before = lines_[static_cast<std::size_t>(n)];
  lines_[static_cast<std::size_t>(n)] = high ? 1 : 0;
  // A write at the same level is dropped; the first write of a line (-1 before) counts as a
  // change.
  if (before == (high ? 1 : 0)) return;
  // Entry happens on a fall of LineEnter with VPP on, only while out of the mode, and starts at
  // address 0.
  if (n == LineEnter && !high && !inMode && VppOn(vp)) {
    inMode = true;
    ++entries;
    address = 0;
    pulseStart_ = -1;
    return;
  }
  if (!inMode) return;
  // LineRead never written (-1) counts as not writing.
  const bool writing = lines_[LineRead] == 0;
  // Only a rise from low steps the address, so a first write high does not step it.
  if (n == LineStep && high && before == 0) ++address;
  // In word mode every change of LineSecond latches the bus: a rise stores the second byte and a
  // fall the first.
  if (n == LineSecond && writing && part.wordMode) (high ? second_ : first_) = vp.ports[DataPort] & 0xFF;
  // The programming pulse is the time LineProgram stays low.
  if (n == LineProgram && !high) pulseStart_ = vp.NowUs();
  if (n == LineProgram && high && pulseStart_ >= 0) {
    const long long length = vp.NowUs() - pulseStart_;
    pulseStart_ = -1;
    // A pulse in read mode is used up without being counted.
    if (!writing) return;
    if (length < kPulseUs) {
      ++shortPulses;
      return;
    }
    ++pulses;
    // Word mode programs both bytes of the pair at the address, so address 3 writes bytes 6 and 7,
    // which is word 3; byte mode programs the bus into byte address.
    if (part.wordMode) {
      ProgramByte(2 * address, static_cast<std::uint8_t>(first_));
      ProgramByte(2 * address + 1, static_cast<std::uint8_t>(second_));
    } else {
      ProgramByte(address, static_cast<std::uint8_t>(vp.ports[DataPort] & 0xFF));
    }
  }
}

void SonixPortChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  using namespace SonixBits;
  // Losing VPP ends the mode even while another design is spoken.
  if (!VppOn(vp)) inMode = false;
  if (!vp.Speaks(part.design)) return;
  if (c.op() == Cmd::WriteRegister && c.arg(0) == Reg::Lines) {
    const int n = c.arg(1) & 0x7F;
    if (n < 16) Line(vp, n, (c.arg(1) & Reg::LineOn) != 0);
    return;
  }
  if (c.op() == PortSample && inMode && lines_[LineRead] == 1 && lines_[LineSample] == 0) {
    // In word mode the sample index is 2 * address plus 1 when LineSecond is high; in byte mode it
    // is the address itself.
    const int i = part.wordMode ? 2 * address + (lines_[LineSecond] == 1 ? 1 : 0) : address;
    vp.Sample(Byte(i));
  }
}

// --- the engine parts ----------------------------------------------------------------------

SonixEngineChip::SonixEngineChip(SonixPart p) : SonixChip(std::move(p)) {}

bool SonixEngineChip::EngineReady(const VirtualProgrammer& vp) const {
  // The first EngineSetup in the equipment decides; with none present the engine is never ready.
  for (const auto& part : vp.equipment)
    if (const auto* setup = dynamic_cast<const EngineSetup*>(part.get())) return setup->Ready(vp, this->part.design);
  return false;
}

void SonixEngineChip::Line(VirtualProgrammer& vp, int n, bool high) {
  using namespace SonixBits;
  const int before = lines_[static_cast<std::size_t>(n)];
  lines_[static_cast<std::size_t>(n)] = high ? 1 : 0;
  if (before == (high ? 1 : 0)) return;
  if (mode == Mode::Entering && n == EngineLineClock && high) {
    // During entry each clock rise shifts one bit of line A and one of line B into 8-bit
    // registers, and eight rises complete one pair.
    a_ = (a_ << 1 | (lines_[EngineLineA] == 1)) & 0xFF;
    b_ = (b_ << 1 | (lines_[EngineLineB] == 1)) & 0xFF;
    if (++entryBits_ < 8) return;
    entryBits_ = 0;
    if (entryPairs_ < 7) {
      // A mismatch sets Refused, which stops the shifting above. Only a VPP drop (to Out) followed
      // by VPP again (to Entering) lets the sequence restart.
      mode = a_ == kEntry[entryPairs_][0] && b_ == kEntry[entryPairs_][1] ? Mode::Entering : Mode::Refused;
      ++entryPairs_;
      return;
    }
    if (a_ == kReadLast[0] && b_ == kReadLast[1])
      mode = Mode::Reading;
    else if (a_ == kProgramLast[0] && b_ == kProgramLast[1])
      mode = Mode::Programming;
    else
      mode = Mode::Refused;
    // entries counts only a last pair that picked reading or programming.
    if (mode != Mode::Refused) ++entries;
    return;
  }
  if (mode != Mode::Programming || n != EngineLineB) return;
  if (high) {
    // Timing starts only once both the address and the data word have arrived.
    pulseStart_ = words_.size() == 2 ? vp.NowUs() : -1;
    return;
  }
  if (pulseStart_ < 0) return;
  if (vp.NowUs() - pulseStart_ >= kPulseUs) {
    // words_[0] is the address and words_[1] the data; ProgramWord ignores an out-of-range
    // address.
    ProgramWord(words_[0], static_cast<std::uint16_t>(words_[1]));
    ++pulses;
  } else {
    ++shortPulses;
  }
  pulseStart_ = -1;
  // The words are dropped after every completed pulse, short or not.
  words_.clear();
}

void SonixEngineChip::EngineByte(std::uint8_t b) {
  int nibble = 0;
  // Each nibble bit is sent as two equal bits, most significant first: 0xC3 is 11 00 00 11, which
  // gives nibble 1001 = 9. A mixed pair refuses the byte and throws away the partial word.
  for (int bit = 3; bit >= 0; --bit) {
    const int pair = (b >> (2 * bit)) & 3;
    if (pair == 1 || pair == 2) {
      ++refusedBytes;
      nibbles_ = 0;
      return;
    }
    nibble = nibble << 1 | (pair == 3);
  }
  if (mode == Mode::Reading && lead_ < 8) {
    // The opening zeros; anything else is no part of them.
    if (b == 0) ++lead_;
    return;
  }
  // Once an address word has arrived, every valid byte counts as a clock for sending out the two
  // halves.
  if (mode == Mode::Reading && addressed_) {
    ++clocks_;
    return;
  }
  // Nibbles arrive most significant first, and the first one starts a new word: nibbles 0, 1, 2, 3
  // give 0x0123.
  word_ = (nibbles_ == 0 ? 0 : word_ << 4) | nibble;
  if (++nibbles_ < 4) return;
  nibbles_ = 0;
  if (mode == Mode::Reading) {
    // While reading, a complete word is the address to read.
    readAddress_ = word_;
    addressed_ = true;
    clocks_ = 0;
    halvesOut_ = 0;
    return;
  }
  // Programming: an address word, then a data word; a third starts anew.
  if (words_.size() == 2) words_.clear();
  words_.push_back(word_);
}

void SonixEngineChip::OnSample(VirtualProgrammer& vp) {
  if (mode != Mode::Reading) return;
  if (lead_ < 8) {
    // During the lead-in, a sample after exactly two zero bytes gives ID byte 0 and one after four
    // gives ID byte 1; samples at other counts return nothing.
    if (lead_ == 2 || lead_ == 4) vp.Sample(part.id[static_cast<std::size_t>(lead_ / 2 - 1)]);
    return;
  }
  if (!addressed_) return;
  // The high byte goes out after two clocks and the low byte after four. Clearing addressed_ then
  // makes the next four nibbles a new address; samples at other counts return nothing.
  if (clocks_ == 2 && halvesOut_ == 0) {
    vp.Sample(Byte(2 * readAddress_));
    halvesOut_ = 1;
  } else if (clocks_ == 4 && halvesOut_ == 1) {
    vp.Sample(Byte(2 * readAddress_ + 1));
    addressed_ = false;
  }
}

void SonixEngineChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const bool vppOn = VppOn(vp);
  // Losing VPP returns the chip to Out from any mode, and VPP coming back from Out clears all
  // entry, read and programming state.
  if (!vppOn) {
    mode = Mode::Out;
  } else if (mode == Mode::Out) {
    mode = Mode::Entering;
    entryBits_ = entryPairs_ = a_ = b_ = 0;
    lead_ = nibbles_ = clocks_ = halvesOut_ = 0;
    addressed_ = false;
    words_.clear();
    pulseStart_ = -1;
  }
  if (!vp.Speaks(part.design)) return;
  switch (c.op()) {
    case SerialBits::ShiftOutByte:
      // Bytes that arrive before set-up are counted even when the chip is not reading or
      // programming.
      if (!EngineReady(vp)) {
        ++ignoredBytes;
        return;
      }
      // Bytes outside Reading and Programming are dropped without being counted.
      if (mode == Mode::Reading || mode == Mode::Programming) EngineByte(c.arg(0));
      return;
    case SerialBits::PinSample: OnSample(vp); return;
    case Cmd::WriteRegister:
      if (c.arg(0) == Reg::Lines && (c.arg(1) & 0x7F) < 16)
        Line(vp, c.arg(1) & 0x7F, (c.arg(1) & Reg::LineOn) != 0);
      return;
    default: return;
  }
}

}  // namespace sim
