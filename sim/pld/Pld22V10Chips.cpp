/*
 * Simulates 22V10-class logic chips sitting in a virtual programmer's socket. A shared base holds
 * the fuse map as 44 columns of 132 terms, 20 macrocell fuses, a UES row and a security flag.
 * Programming only ANDs bits in, erasing sets everything to 1, and a secured chip reads ones.
 * Atf22V10Chip collects bytes shifted out by the engine design and acts when a strobe-line pulse
 * on the register lines ends: it programs, erases, or loads a row that later shift-ins read back.
 * Cv22V10Chip tracks port writes and pin edges, clocks in data and address bits, times its
 * strobes, and answers the base design's samples from the selected column and term group.
 */
#include "sim/pld/Pld22V10Chips.h"

#include <memory>

#include "protocol/CommandBytes.h"
#include "protocol/Pld22V10Bits.h"
#include "sim/SocketChips.h"

namespace sim {

namespace {
// Atf22V10Chip ignores every command unless the programmer speaks this design.
constexpr const char* kEngineDesign = "atf22v10b";
// The last this-many clocks of a Cv22V10Chip transfer form the row address; any earlier clocks are
// the row's data.
constexpr int kAddressBits = 6;
// An erase strobe on a Cv22V10Chip erases only when it is addressed to this row; any other row
// counts as refused.
constexpr int kEraseRow = 63;
constexpr int kFirstMacrocellFuse = Pld22V10Chip::Columns * Pld22V10Chip::Terms;  // 5808
constexpr int kFirstUesFuse = kFirstMacrocellFuse + Pld22V10Chip::MacrocellBits;   // 5828
// The UES covers fuses 5828-5891, which are the first 64 of the 132 cells in ues.
constexpr int kUesFuses = 64;

// The base design's port sample, which the 22CV10 reads its inputs with.
[[maybe_unused]] const bool declared =
    RegisterDesign(kBaseDesign, [](Vocabulary& v) { v.Sample(Pld22V10Bits::InputSample); });
}  // namespace

// --- the fuse map ------------------------------------------------------------------------

Pld22V10Chip::Pld22V10Chip(int vpp, int level) : vppPin(vpp), vppMv(level) {
  // Erase() increments the counter, so it is zeroed afterwards and a fresh chip reports no
  // erasures.
  Erase();
  erases = 0;
}

void Pld22V10Chip::Erase() {
  // A cell value of 1 means erased; programming can only turn a 1 into a 0.
  array.assign(Columns, std::vector<std::uint8_t>(Terms, 1));
  macrocell.assign(MacrocellBits, 1);
  ues.assign(Terms, 1);
  secured = false;
  ++erases;
}

int Pld22V10Chip::Fuse(int n) const {
  // JEDEC fuse n = 44 t + j is term t of column j, so the column is n % 44 and the term is n / 44;
  // for example, n = 90 gives column 2, term 2.
  if (n >= 0 && n < kFirstMacrocellFuse) return array[static_cast<std::size_t>(n % Columns)][static_cast<std::size_t>(n / Columns)];
  if (n >= kFirstMacrocellFuse && n < kFirstUesFuse) return macrocell[static_cast<std::size_t>(n - kFirstMacrocellFuse)];
  if (n >= kFirstUesFuse && n < kFirstUesFuse + kUesFuses) return ues[static_cast<std::size_t>(n - kFirstUesFuse)];
  // Negative fuse numbers and numbers past 5891 read as erased.
  return 1;
}

bool Pld22V10Chip::Powered(const VirtualProgrammer& vp) const {
  // Power needs VCC on pin 32 at 4500 mV or more and ground on pin 20; a supply wired to any other
  // pins counts as unpowered.
  return vp.VccPin() == VccPin && vp.VccMv() >= 4500 && vp.GndPin() == GndPin;
}

std::vector<std::uint8_t> Pld22V10Chip::RowBits(int row) const {
  // Rows other than 0-43 and 44 (including the security row), and every row of a secured chip,
  // read as 132 ones.
  if (!secured && row >= 0 && row < Columns) return array[static_cast<std::size_t>(row)];
  if (!secured && row == UesRow) return ues;
  return std::vector<std::uint8_t>(Terms, 1);
}

bool Pld22V10Chip::ProgramRow(int row, const std::vector<std::uint8_t>& bits) {
  const auto take = [&bits](std::vector<std::uint8_t>& cells) {
    // This is an AND: a 0 in bits clears the cell and a 1 leaves it alone. Cells beyond
    // bits.size() stay as they were, and extra bits are ignored.
    for (std::size_t i = 0; i < cells.size() && i < bits.size(); ++i) cells[i] &= bits[i];
  };
  // On the security row, a 0 in the first bit secures the chip, and it stays secured until Erase.
  // An empty bits vector for that row falls through to the final branch and returns false.
  if (row >= 0 && row < Columns) take(array[static_cast<std::size_t>(row)]);
  else if (row == UesRow) take(ues);
  else if (row == SecurityRow && !bits.empty()) secured = secured || bits[0] == 0;
  else return false;
  // The counter and rowsWritten record only rows the chip accepted.
  ++programmed;
  rowsWritten.push_back(row);
  return true;
}

void Pld22V10Chip::ProgramMacrocell(const std::vector<std::uint8_t>& bits) {
  for (std::size_t k = 0; k < macrocell.size() && k < bits.size(); ++k) macrocell[k] &= bits[k];
  ++programmed;
  // -1 marks a macrocell write in rowsWritten.
  rowsWritten.push_back(-1);
}

// --- the engine chip -------------------------------------------------------------------

Atf22V10Chip::Atf22V10Chip(int level) : Pld22V10Chip(10, level) {}

// Flattens the first `bytes` shifted bytes, taking each byte's top `width` bits starting from bit
// 7. For example, 0xA8 with width 6 gives 1,0,1,0,1,0.
std::vector<std::uint8_t> Atf22V10Chip::DataBits(std::size_t bytes) const {
  std::vector<std::uint8_t> bits;
  for (std::size_t n = 0; n < bytes && n < shifted_.size(); ++n)
    for (int j = 0; j < shifted_[n].width; ++j) bits.push_back((shifted_[n].byte >> (7 - j)) & 1);
  return bits;
}

void Atf22V10Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal || !vp.Speaks(kEngineDesign)) return;
  const bool powered = Powered(vp);
  switch (c.op()) {
    // A requested width above 8 is clamped to 8.
    case SerialBits::EngineSetup1: outWidth_ = c.arg(0) > 8 ? 8 : c.arg(0); return;
    case SerialBits::EngineSetup2: inWidth_ = c.arg(0) > 8 ? 8 : c.arg(0); return;
    case SerialBits::ShiftOutByte:
      // Bytes shifted while the chip is unpowered are dropped.
      if (powered) shifted_.push_back({c.arg(0), outWidth_});
      return;
    case SerialBits::ShiftInByte: {
      // An unpowered chip still answers, and its answer is 0xFF.
      std::uint8_t b = 0xFF;
      if (powered) {
        b = 0;
        for (int j = 0; j < inWidth_; ++j, ++outPos_) {
          // Past the end of the loaded bits, the chip answers 1. The first bit lands in the top
          // bit of the group: with inWidth_ 4, bit j goes to position 3 - j.
          const int bit = outPos_ < out_.size() ? out_[outPos_] : 1;
          if (bit) b = static_cast<std::uint8_t>(b | (1 << (inWidth_ - 1 - j)));
        }
      }
      vp.Sample(b);
      return;
    }
    case Cmd::WriteRegister: {
      if (c.arg(0) != Reg::Lines) return;
      // The low 7 bits of arg 1 pick the line and the LineOn flag sets it high; lines above 15 are
      // ignored.
      const int line = c.arg(1) & 0x7F;
      if (line > 15) return;
      const bool high = (c.arg(1) & Reg::LineOn) != 0;
      // The previous level is kept so that falling and rising edges of the strobe line can be told
      // apart.
      const bool was = Line(line);
      lines_ = high ? lines_ | (1u << line) : lines_ & ~(1u << line);
      if (line != Pld22V10Bits::LineStrobe) return;
      // A fall of the strobe line starts the pulse, but only if the chip is powered at that
      // moment. The matching rise ends the pulse and acts only if the chip is still powered.
      if (was && !high) {
        pulse_ = powered;
        pulseFrom_ = vp.elapsedUs;
      } else if (!was && high && pulse_) {
        pulse_ = false;
        if (powered) PulseEnds(vp, vp.elapsedUs - pulseFrom_);
      }
      return;
    }
    default: return;
  }
}

void Atf22V10Chip::PulseEnds(VirtualProgrammer& vp, long long lengthUs) {
  using namespace Pld22V10Bits;
  if (Line(LineProgram)) {
    if (!VppOn(vp)) {
      ++refused;
    } else if (Line(LineErase)) {
      // Erasing needs the macrocell line set as well; with it clear, the pulse is refused.
      if (Line(LineMacrocell) && lengthUs >= MinEraseUs) Erase();
      else ++refused;
    } else if (lengthUs < MinProgramUs) {
      ++refused;
    } else if (Line(LineMacrocell)) {
      // Transfer position p carries macrocell fuse p xor 1.
      const std::vector<std::uint8_t> sent = DataBits(shifted_.size());
      std::vector<std::uint8_t> jedec(MacrocellBits, 1);
      for (int p = 0; p < MacrocellBits && p < static_cast<int>(sent.size()); ++p)
        jedec[static_cast<std::size_t>(p ^ 1)] = sent[static_cast<std::size_t>(p)];
      ProgramMacrocell(jedec);
    } else if (shifted_.empty()) {
      ++refused;
    } else {
      const Shifted& a = shifted_.back();
      int row = 0;
      // The address byte's first shifted bit (bit 7) becomes address bit 0. With width 6, 0x80
      // gives row 1 and 0x04 gives row 32.
      for (int j = 0; j < a.width; ++j) row |= ((a.byte >> (7 - j)) & 1) << j;
      // Every byte before the address byte is row data; a row that ProgramRow rejects counts as
      // refused.
      if (!ProgramRow(row, DataBits(shifted_.size() - 1))) ++refused;
    }
  } else {
    out_.clear();
    if (Line(LineMacrocell)) {
      // A secured chip reads all ones; otherwise the same pair swap as programming applies.
      for (int p = 0; p < MacrocellBits; ++p) out_.push_back(secured ? 1 : macrocell[static_cast<std::size_t>(p ^ 1)]);
    } else if (!shifted_.empty()) {
      const Shifted& a = shifted_.back();
      int row = 0;
      for (int j = 0; j < a.width; ++j) row |= ((a.byte >> (7 - j)) & 1) << j;
      out_ = RowBits(row);
    }
    // Rewinding the position makes the next ShiftInByte start from the first loaded bit.
    outPos_ = 0;
  }
  // Every ended pulse consumes the shifted bytes, whether it programmed, read or was refused.
  shifted_.clear();
}

// --- the pin-driven chip ----------------------------------------------------------------

Cv22V10Chip::Cv22V10Chip(int level) : Pld22V10Chip(9, level) {}

int Cv22V10Chip::ReadByte(const VirtualProgrammer& vp) const {
  // For example, port 2 bits 2-0 = 1 with pin 16 high and pin 15 low gives group 4 + 2 = 6, which
  // covers terms 48-55.
  const int group = ((port2_ & 0x07) << 2) | (Level(vp, 16) << 1) | Level(vp, 15);
  int v = 0;
  for (int k = 0; k < 8; ++k) {
    const int t = 8 * group + k;
    int bit = 1;
    // Terms of 132 and above, columns past 43, and any secured chip all read as 1.
    if (!secured && t < Terms && column_ < Columns) bit = array[static_cast<std::size_t>(column_)][static_cast<std::size_t>(t)];
    v |= bit << k;
  }
  return v;
}

void Cv22V10Chip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // Port and pin commands are tracked whatever design is loaded; only the samples below need the
  // base design.
  if (c.kind != Command::Normal) return;
  const bool powered = Powered(vp);
  const std::uint8_t op = c.op();
  if (op == Cmd::WritePort(1)) {
    const int before = port1_;
    port1_ = c.arg(0);
    // A new mode starts a new transfer; the macrocell's program enable does not.
    if ((before & ~0x04) != (port1_ & ~0x04)) clocked_.clear();
    return;
  }
  if (op == Cmd::WritePort(2)) {
    const int before = port2_;
    port2_ = c.arg(0);
    // Every port 2 write rewinds reading to column 0.
    column_ = 0;
    if ((before & 0x08) && !(port2_ & 0x08)) {
      // A fall of bit 3 in mode 0x86 while powered starts timing a macrocell pulse; -1 means no
      // pulse is pending.
      macrocellFrom_ = powered && port1_ == 0x86 ? vp.elapsedUs : -1;
    } else if (!(before & 0x08) && (port2_ & 0x08) && macrocellFrom_ >= 0) {
      if (powered) MacrocellPulseEnds(vp, vp.elapsedUs - macrocellFrom_);
      macrocellFrom_ = -1;
    }
    return;
  }
  if (op == Cmd::PinHigh || op == Cmd::PinLow) {
    const int pin = c.arg(0);
    const int level = op == Cmd::PinHigh ? 1 : 0;
    if (pin == 18) {
      // Only a rising edge while powered clocks, recording pin 19 as data and bit 2 of port 2 as
      // the address bit.
      if (level && !pin18_ && powered)
        clocked_.push_back({static_cast<std::uint8_t>(Level(vp, 19)), static_cast<std::uint8_t>((port2_ >> 2) & 1)});
      pin18_ = level;
    }
    if (pin == 11 || pin == 21) {
      // The strobe: pin 21 low while pin 11 is high.
      const bool active = Level(vp, 11) && !Level(vp, 21);
      if (active && !strobe_) {
        strobe_ = powered;
        strobeFrom_ = vp.elapsedUs;
      } else if (!active && strobe_) {
        strobe_ = false;
        if (powered) StrobeEnds(vp, vp.elapsedUs - strobeFrom_);
      }
    }
    if (pin == 12) {
      // The column is not bounded here, so stepping past column 43 makes ReadByte return ones.
      if (pin12_ && !level && pin14_) ++column_;
      pin12_ = level;
    }
    if (pin == 14) pin14_ = level;
    return;
  }
  // An unpowered chip, or one not on the base design, gives no sample at all for these commands.
  if (!vp.Speaks(kBaseDesign) || !powered) return;
  // Bits 1 and 0 of ReadByte go to bits 7 and 6; bits 5-0 of the answer are 1.
  if (op == Pld22V10Bits::InputSample) vp.Sample(static_cast<std::uint8_t>(0x3F | ((ReadByte(vp) & 0x03) << 6)));
  else if (op == BaseBits::DataSample) vp.Sample(static_cast<std::uint8_t>(0xC0 | ((ReadByte(vp) >> 2) & 0x3F)));
}

void Cv22V10Chip::StrobeEnds(VirtualProgrammer& vp, long long lengthUs) {
  const std::size_t n = clocked_.size();
  int row = -1;
  if (n >= kAddressBits) {
    row = 0;
    // The first of the last six clocks is address bit 0. For example, address bits 1,0,0,0,0,0
    // select row 1. With fewer than six clocks, row stays -1 and the strobe is refused.
    for (int k = 0; k < kAddressBits; ++k) row |= clocked_[n - kAddressBits + static_cast<std::size_t>(k)].address << k;
  }
  const bool erase = port1_ == 0xEA;
  const long long needed = erase ? MinEraseUs : MinProgramUs;
  // Any mode other than 0x02 or 0xEA is refused, as is a pulse shorter than the mode's minimum.
  if (row < 0 || !VppOn(vp) || lengthUs < needed || (port1_ != 0x02 && !erase)) {
    ++refused;
  } else if (erase) {
    if (row == kEraseRow) Erase();
    else ++refused;
  } else {
    std::vector<std::uint8_t> bits;
    // The data bits are the clocks before the address, kept in clock order.
    for (std::size_t i = 0; i + kAddressBits < n; ++i) bits.push_back(clocked_[i].data);
    if (!ProgramRow(row, bits)) ++refused;
  }
  // Every strobe end consumes the clocked bits.
  clocked_.clear();
}

void Cv22V10Chip::MacrocellPulseEnds(VirtualProgrammer& vp, long long lengthUs) {
  // At least 20 clocks are needed. The first 20 are taken in JEDEC order, with no pair swap.
  if (!VppOn(vp) || lengthUs < MinProgramUs || clocked_.size() < static_cast<std::size_t>(MacrocellBits)) {
    ++refused;
  } else {
    std::vector<std::uint8_t> bits;
    for (int k = 0; k < MacrocellBits; ++k) bits.push_back(clocked_[static_cast<std::size_t>(k)].data);
    ProgramMacrocell(bits);
  }
  clocked_.clear();
}

namespace {
namespace pld22v10chips {
// Erased, in the 24-pin place of the 40-pin socket.
[[maybe_unused]] const bool placed =
    RegisterSocketChip("atf22v10b", [](VirtualProgrammer& vp) { Place(vp, std::make_shared<Atf22V10Chip>(12000)); }) &&
    RegisterSocketChip("gal22v10", [](VirtualProgrammer& vp) { Place(vp, std::make_shared<Atf22V10Chip>(12000)); }) &&
    RegisterSocketChip("22cv10", [](VirtualProgrammer& vp) { Place(vp, std::make_shared<Cv22V10Chip>(14500)); }) &&
    RegisterSocketChip("22cv10a", [](VirtualProgrammer& vp) { Place(vp, std::make_shared<Cv22V10Chip>(14500)); }) &&
    RegisterSocketChip("22cv10z", [](VirtualProgrammer& vp) { Place(vp, std::make_shared<Cv22V10Chip>(14500)); });
}  // namespace pld22v10chips
}  // namespace

}  // namespace sim
