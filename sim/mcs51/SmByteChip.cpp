/*
 * Simulates byte-programmed flash 8051s under three schemes chosen by spec.table. The SM8951,
 * SM89516 and SM2951 tables are level-held: HeldOp reads the pins at each command. Hold applies
 * the previous operation only when the pins change, and only if it was held long enough. The
 * MSU2958 starts a cycle on each P3.7 rise once its entry clocks are counted, and Settle finishes
 * it later; the MSU2964 runs a command-sequence state machine on the same edge. All paths end in
 * Apply, and OnCommand stores RST, XTAL1 and P3.7 last so the next command sees edges.
 */
#include "sim/mcs51/SmByteChip.h"

#include <algorithm>
#include <array>

#include "protocol/CommandBytes.h"
#include "protocol/SyncMosBits.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/SocketLevels.h"

namespace sim {
namespace {

constexpr int Rst = 9, Xtal = 19, Strobe = 17, Psen = 29, Ale = 30, Ea = 31;
constexpr int Unlock1 = 0x5555, Unlock2 = 0x2AAA;

// The patterns of P3.0 to P3.5 (bits 0 to 5) of each level-held table.
struct HeldPatterns {
  int read, program, erase, security;
  bool erasePsen;  // PSEN level of the erase
};
// Each value is a P3.0 to P3.5 pattern: 0x1A sets bits 1, 3 and 4, so the SM8951 program needs
// P3.1, P3.3 and P3.4 high and the rest low.
constexpr HeldPatterns kSm8951{0x38, 0x1A, 0x11, 0x1B, true};
constexpr HeldPatterns kSm89516{0x3F, 0x17, 0x1E, 0x0F, true};
constexpr HeldPatterns kSm2951{0x3F, 0x17, 0x1F, 0x0F, false};

const HeldPatterns& PatternsOf(SmByteTable table) {
  switch (table) {
    case SmByteTable::Sm89516: return kSm89516;
    case SmByteTable::Sm2951: return kSm2951;
    default: return kSm8951;
  }
}

// MSU2958 patterns; MSU2964 patterns of P3.0 to P3.6.
constexpr int kMsu2958Program = 0x30, kMsu2958Erase = 0x00, kMsu2958Security = 0x20;
constexpr int kMsu2964Cycle = 0x70, kMsu2964Unprotect = 0x79, kMsu2964Security = 0x7A;

}  // namespace

SmByteSpec SmBytePart(const char* name, int size, SmByteTable table) {
  SmByteSpec s;
  s.name = name;
  s.size = size;
  s.table = table;
  // One erase pulse per KB, but never fewer than eight: 64 KB needs 64 pulses, while 4 KB gets 8.
  s.erasePulses = std::max(8, size / 1024);
  return s;
}

void SmByteOnPlcc44(SmByteSpec& spec) {
  spec.vcc = 42;
  spec.vpp = 33;
  // The adapter leaves socket pins 10, 21 and 32 without a leg.
  spec.legs = 0xFF7FEFFDFFull;
}

SmByteChip::SmByteChip(SmByteSpec chipSpec)
    : spec(std::move(chipSpec)), cells(static_cast<std::size_t>(spec.size), 0xFF) {}

int SmByteChip::Level(const VirtualProgrammer& vp, int pin) const { return SocketLevel(vp, pin); }

bool SmByteChip::Powered(const VirtualProgrammer& vp) const {
  return vp.GndPin() == spec.gnd && vp.VccPin() == spec.vcc && vp.VccMv() >= ReadMinMv;
}

int SmByteChip::Port3(const VirtualProgrammer& vp) const {
  int bits = 0;
  // Pins 10 to 16 carry P3.0 to P3.6; callers mask with 0x3F when P3.6 must not matter.
  for (int i = 0; i < 7; ++i)
    if (Level(vp, 10 + i)) bits |= 1 << i;
  return bits;
}

// For the MSU2964, an upper byte of 0x55 with data_ 0x55 gives 0x5555.
int SmByteChip::Address(const VirtualProgrammer& vp) const {
  const int a = DrivenAddress(vp, {21, 22, 23, 24, 25, 26, 27, 28});
  // The MSU2964 takes its low byte from the data port.
  return spec.table == SmByteTable::Msu2964 ? (a & 0xFF00) | data_ : a;
}

bool SmByteChip::HighVpp(const VirtualProgrammer& vp) const { return VppOnPin(vp, spec.vpp) >= HighVppMinMv; }

// The MSU2958's low supply must lie between LowVppMinMv and LowVppMaxMv, so 12 V fails here.
bool SmByteChip::LowVpp(const VirtualProgrammer& vp) const {
  const int mv = VppOnPin(vp, spec.vpp);
  return mv >= LowVppMinMv && mv <= LowVppMaxMv;
}

std::uint8_t SmByteChip::ReadAt(const VirtualProgrammer& vp, int address) const {
  if (!Powered(vp)) return NoPowerByte;
  // Every table reads only with RST high and PSEN and ALE low; otherwise it answers 0xFF.
  if (!Level(vp, Rst) || Level(vp, Psen) || Level(vp, Ale)) return 0xFF;
  const int p3 = Port3(vp);
  bool code = false;
  switch (spec.table) {
    // The MSU2958 also needs its entry clocks, P3.7 high and the low supply; the held tables
    // accept EA high or 12 V on the supply pin.
    case SmByteTable::Msu2958: code = Entered() && (p3 & 0x3F) == 0 && Level(vp, Strobe) && LowVpp(vp); break;
    case SmByteTable::Msu2964: code = p3 == kMsu2964Cycle; break;
    default: code = (p3 & 0x3F) == PatternsOf(spec.table).read && (Level(vp, Ea) || HighVpp(vp)); break;
  }
  if (!code || secured) return 0xFF;
  return address >= 0 && address < spec.size ? cells[static_cast<std::size_t>(address)] : 0xFF;
}

SmByteChip::Op SmByteChip::HeldOp(const VirtualProgrammer& vp) const {
  // A missing condition reads as None, which in Hold ends any held operation.
  if (!Powered(vp) || vp.VccMv() < WriteMinMv || !Level(vp, Rst) || Level(vp, Ale) || !HighVpp(vp)) return Op::None;
  const HeldPatterns& t = PatternsOf(spec.table);
  const int p3 = Port3(vp) & 0x3F;
  const bool psen = Level(vp, Psen) != 0;
  // Erase is tested first with its own PSEN level, since the SM2951 erases with PSEN low; every
  // other operation needs PSEN high.
  if (p3 == t.erase && psen == t.erasePsen) return spec.table == SmByteTable::Sm8951 ? Op::ErasePulse : Op::Erase;
  if (!psen) return Op::None;
  if (p3 == t.program) return Op::Program;
  if (p3 == t.security) return Op::Security;
  return Op::None;
}

void SmByteChip::Apply(const Pending& p) {
  switch (p.op) {
    case Op::Program:
      // Programming is refused on a secured chip or outside the array; otherwise it ANDs and
      // clears bits only.
      if (secured || p.address < 0 || p.address >= spec.size) {
        ++refused;
        return;
      }
      cells[static_cast<std::size_t>(p.address)] &= p.data;
      ++programmed;
      break;
    case Op::ErasePulse:
      // SM8951 pulses accumulate; the pulse that reaches spec.erasePulses resets the count and
      // falls through into a full erase, e.g. the eighth pulse on a 4 KB part.
      if (++erasePulses < spec.erasePulses) break;
      erasePulses = 0;
      [[fallthrough]];
    case Op::Erase:
      std::fill(cells.begin(), cells.end(), 0xFF);
      // An erase also lifts security and uses up the pre-erase.
      secured = false;
      preErased = false;
      ++erases;
      break;
    case Op::PreErase: preErased = true; break;
    case Op::Security: secured = true; break;
    default: break;
  }
}

namespace {
long long HeldTime(SmByteTable table, SmByteChip::Op op) {
  // A zero time marks an operation applied when it starts rather than when it ends.
  switch (op) {
    case SmByteChip::Op::Program: return SmByteChip::ProgramUs;
    case SmByteChip::Op::ErasePulse: return SmByteChip::ErasePulseUs;
    case SmByteChip::Op::Erase: return table == SmByteTable::Sm2951 ? SmByteChip::Sm2951EraseUs : SmByteChip::EraseUs;
    // The SM2951 type takes its security byte at once.
    case SmByteChip::Op::Security: return table == SmByteTable::Sm2951 ? 0 : SmByteChip::ConfigUs;
    default: return 0;
  }
}
}  // namespace

void SmByteChip::Hold(VirtualProgrammer& vp) {
  const Op op = HeldOp(vp);
  // While the pins ask for the same operation nothing happens, so a held operation is judged only
  // when the pattern changes.
  if (op == held_.op) return;
  if (held_.op != Op::None) {
    const bool immediate = HeldTime(spec.table, held_.op) == 0;
    if (!immediate) {
      // A program pattern held from 1000 us and changed at 1020 us falls short of ProgramUs and
      // counts as lost.
      if (vp.NowUs() - held_.since >= HeldTime(spec.table, held_.op))
        Apply(held_);
      else
        ++lost;
    }
  }
  // The new operation keeps the address and data byte as they stand at its start.
  held_ = {op, Address(vp), data_, vp.NowUs()};
  if (op == Op::Security && HeldTime(spec.table, op) == 0) {
    // The instant security takes effect only with data byte 0x00; any other byte is refused.
    if (data_ == 0x00)
      Apply(held_);
    else
      ++refused;
  }
}

void SmByteChip::Settle(VirtualProgrammer& vp) {
  if (cycle_.op == Op::None) return;
  long long length = ConfigUs;
  switch (cycle_.op) {
    // Only the MSU2958 times its program, and other operations default to ConfigUs.
    case Op::Program: length = spec.table == SmByteTable::Msu2958 ? Msu2958ProgramUs : 0; break;
    case Op::PreErase: length = PreEraseUs; break;
    case Op::Erase: length = EraseUs; break;
    default: break;
  }
  // Power lost before the cycle ends drops the cycle and counts it as lost.
  if (!Powered(vp)) {
    ++lost;
    cycle_.op = Op::None;
    return;
  }
  // Until its time passes the cycle stays in cycle_, so new strobes are refused as busy.
  if (vp.NowUs() - cycle_.since < length) return;
  Apply(cycle_);
  cycle_.op = Op::None;
}

void SmByteChip::Msu2958Strobe(VirtualProgrammer& vp) {
  // Strobes before the entry clocks, without RST and PSEN high and ALE low, or below 4.5 V are
  // ignored without counting.
  if (!Entered() || !Level(vp, Rst) || !Level(vp, Psen) || Level(vp, Ale) || vp.VccMv() < WriteMinMv) return;
  if (cycle_.op != Op::None) {
    ++refused;
    return;
  }
  const int p3 = Port3(vp) & 0x3F;
  Op op = Op::None;
  // 0x30 is P3.4 and P3.5 high. An all-low port pre-erases with data 0x00 and erases with 0xFF
  // only after a pre-erase, and 0x20 secures.
  if (p3 == kMsu2958Program && LowVpp(vp))
    op = Op::Program;
  else if (p3 == kMsu2958Erase && data_ == 0x00)
    op = Op::PreErase;
  else if (p3 == kMsu2958Erase && data_ == 0xFF && preErased)
    op = Op::Erase;
  else if (p3 == kMsu2958Security)
    op = Op::Security;
  if (op == Op::None) {
    ++refused;
    return;
  }
  cycle_ = {op, Address(vp), data_, vp.NowUs()};
}

void SmByteChip::Msu2964Cycle(VirtualProgrammer& vp, int address, std::uint8_t data) {
  if (cycle_.op != Op::None) {
    ++refused;
    return;
  }
  const int a = address & 0xFFFF;
  // jedec_ counts accepted cycles: 0xAA at 0x5555 and 0x55 at 0x2AAA reach state 2, where 0xA0
  // leads to 3 and 0x80 to 4. A mismatch returns to 0 without retrying that cycle as a first step.
  switch (jedec_) {
    case 0: jedec_ = a == Unlock1 && data == 0xAA ? 1 : 0; break;
    case 1: jedec_ = a == Unlock2 && data == 0x55 ? 2 : 0; break;
    case 2: jedec_ = a == Unlock1 && data == 0xA0 ? 3 : a == Unlock1 && data == 0x80 ? 4 : 0; break;
    case 3:
      jedec_ = 0;
      // State 3 programs this very cycle's byte at once, through Apply's security and range
      // checks.
      Apply({Op::Program, a, data, vp.NowUs()});
      break;
    case 4: jedec_ = a == Unlock1 && data == 0xAA ? 5 : 0; break;
    case 5: jedec_ = a == Unlock2 && data == 0x55 ? 6 : 0; break;
    case 6:
      jedec_ = 0;
      // The second unlock with 0x10 at 0x5555 starts an erase cycle that Settle finishes after
      // EraseUs.
      if (a == Unlock1 && data == 0x10) cycle_ = {Op::Erase, a, data, vp.NowUs()};
      break;
    default: jedec_ = 0; break;
  }
}

void SmByteChip::Msu2964Strobe(VirtualProgrammer& vp) {
  if (!Level(vp, Rst) || !Level(vp, Psen) || Level(vp, Ale) || vp.VccMv() < WriteMinMv) return;
  const int p3 = Port3(vp);
  // This is how long P3.7 stayed low before this rise, timed from the falling edge recorded in
  // OnCommand.
  const long long low = vp.NowUs() - strobeLowSince_;
  if (p3 == kMsu2964Cycle) {
    Msu2964Cycle(vp, Address(vp), static_cast<std::uint8_t>(vp.ports[Mcs51Bits::AddressPort] & 0xFF));
  } else if (p3 == kMsu2964Security && low >= ConfigUs) {
    secured = true;
  } else if (p3 == kMsu2964Unprotect && low >= UnprotectUs) {
    secured = false;
  } else {
    ++refused;
  }
}

void SmByteChip::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  const bool base = vp.Speaks(kBaseDesign);
  // Only the base design's two-byte DataOut updates data_.
  if (base && c.op() == Mcs51Bits::DataOut && vp.CommandLength(c.op()) == 2) data_ = c.arg(0);
  const bool powered = Powered(vp);
  if (!powered) {
    // Power gone: the clocks counted and a command sequence are forgotten.
    clocks = 0;
    jedec_ = 0;
  }
  const int rst = Level(vp, Rst), xtal = Level(vp, Xtal), strobe = Level(vp, Strobe);
  const bool msu2958 = spec.table == SmByteTable::Msu2958, msu2964 = spec.table == SmByteTable::Msu2964;
  if (msu2958 || msu2964) {
    // Settle runs before the strobe check, so a cycle that has just finished frees the chip for a
    // strobe in the same command.
    Settle(vp);
    // A RST rise restarts the entry count, and XTAL1 rises count only while RST is high.
    if (msu2958 && powered && !rst_ && rst) clocks = 0;
    if (msu2958 && powered && rst && !xtal_ && xtal) ++clocks;
    if (strobe_ && !strobe) strobeLowSince_ = vp.NowUs();
    if (powered && !strobe_ && strobe) {
      if (msu2958)
        Msu2958Strobe(vp);
      else
        Msu2964Strobe(vp);
    }
    if (msu2964 && base && c.op() == SyncMosBits::BusSample && vp.IsSample(c.op()))
      vp.Sample(ReadAt(vp, Address(vp)));
  } else {
    // The held tables judge the pins on every command, edge or not.
    Hold(vp);
  }
  rst_ = rst;
  xtal_ = xtal;
  strobe_ = strobe;
}

bool SmByteChip::Contacts(int pin) const { return HasLeg(spec.legs, pin); }

void SmByteChip::BeforeReply(VirtualProgrammer& vp, int size) {
  // The MSU2964 gives no block reply; its bytes come through samples.
  if (size != Mcs51Bits::BlockSize || spec.table == SmByteTable::Msu2964) return;
  vp.SetReply(Block256(Address(vp), [&](int a) { return ReadAt(vp, a); }));
}

namespace {

struct Part {
  const char* socket;
  const char* name;
  int size;
  SmByteTable table;
};

constexpr std::array<Part, 20> kParts = {{
    {"sm8951a", "SM8951A", 0x1000, SmByteTable::Sm8951},
    {"sm8952a", "SM8952A", 0x2000, SmByteTable::Sm8951},
    {"sm8954c", "SM8954C", 0x4000, SmByteTable::Sm8951},
    {"sm8958c", "SM8958C", 0x8000, SmByteTable::Sm8951},
    {"sm89516c", "SM89516C", 0x10000, SmByteTable::Sm8951},
    {"sm8958", "SM8958", 0x8000, SmByteTable::Sm89516},
    {"sm89516", "SM89516", 0x10000, SmByteTable::Sm89516},
    {"sm2951", "SM2951", 0x1000, SmByteTable::Sm2951},
    {"sm2952", "SM2952", 0x2000, SmByteTable::Sm2951},
    {"sm2953", "SM2953", 0x2000, SmByteTable::Sm2951},
    {"sm2954", "SM2954", 0x4000, SmByteTable::Sm2951},
    {"msu2951", "MSU2951", 0x1000, SmByteTable::Msu2958},
    {"msu2952", "MSU2952", 0x2000, SmByteTable::Msu2958},
    {"msu2953", "MSU2953", 0x2000, SmByteTable::Msu2958},
    {"msu2954", "MSU2954", 0x4000, SmByteTable::Msu2958},
    {"msu2955", "MSU2955", 0x4000, SmByteTable::Msu2958},
    {"msu2956", "MSU2956", 0x6000, SmByteTable::Msu2958},
    {"msu2957", "MSU2957", 0x6000, SmByteTable::Msu2958},
    {"msu2958", "MSU2958", 0x8000, SmByteTable::Msu2958},
    {"msu2964", "MSU2964", 0x10000, SmByteTable::Msu2964},
}};

// Erased parts.
[[maybe_unused]] const bool placed = [] {
  for (const Part& part : kParts) {
    for (const bool plcc : {false, true}) {
      // Each part registers twice, plain and with p44 for the 44-pin pinout, e.g. msu2964 and
      // msu2964p44.
      RegisterSocketChip(std::string(part.socket) + (plcc ? "p44" : ""), [part, plcc](VirtualProgrammer& vp) {
        SmByteSpec spec = SmBytePart(part.name, part.size, part.table);
        if (plcc) SmByteOnPlcc44(spec);
        Place(vp, std::make_shared<SmByteChip>(spec));
      });
    }
  }
  return true;
}();

// The MSU2964 mode of the base design samples the data port with 0x01.
[[maybe_unused]] const bool declared =
    RegisterDesign(kBaseDesign, [](Vocabulary& v) { v.Sample(SyncMosBits::BusSample); });

}  // namespace
}  // namespace sim
