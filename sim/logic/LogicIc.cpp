// Behavioural models of the logic ICs the tester's libraries cover, written
// from the parts' pinouts and function tables, and the port/pin wiring of the
// stand-in "ictest.bit".
#include "sim/logic/LogicIc.h"

#include <map>

#include "protocol/CommandBytes.h"

namespace sim {

int IcTestPortPin(int port, int bit) {
  if (bit < 0 || bit > 7) return 0;
  switch (port) {
    case 1: return 9 + bit;
    case 2: return bit < 3 ? 17 + bit : 18 + bit;
    case 3: return bit < 7 ? 26 + bit : 0;
    default: return 0;
  }
}

namespace {

using Pins = LogicIc::Pins;
using State = std::vector<int>;
using Logic = LogicIc::Logic;

struct PartSpec {
  int pins;
  Logic logic;
};

// --- combinational gates ------------------------------------------------------

// Each gate lists its input pins, then its output pin.
Logic Gates(std::vector<std::vector<int>> gates, std::function<int(const std::vector<int>&)> f) {
  return [gates = std::move(gates), f = std::move(f)](const Pins& in, Pins& out, State&) {
    for (const auto& g : gates) {
      std::vector<int> levels;
      for (std::size_t i = 0; i + 1 < g.size(); ++i) levels.push_back(in[g[i]]);
      out[g.back()] = f(levels) ? 1 : 0;
    }
  };
}

int And(const std::vector<int>& v) {
  for (int x : v)
    if (!x) return 0;
  return 1;
}
int Or(const std::vector<int>& v) {
  for (int x : v)
    if (x) return 1;
  return 0;
}
int Xor(const std::vector<int>& v) {
  int r = 0;
  for (int x : v) r ^= x;
  return r;
}
int Nand(const std::vector<int>& v) { return !And(v); }
int Nor(const std::vector<int>& v) { return !Or(v); }
int Xnor(const std::vector<int>& v) { return !Xor(v); }
int Not(const std::vector<int>& v) { return !v[0]; }

// --- sequential parts ------------------------------------------------------

// State layout helper: the first call (power-up) sizes the state and stores
// the current clock levels, so that power-up itself is no edge.
bool Rising(State& s, int slot, int level) {
  const bool rise = s[static_cast<std::size_t>(slot)] == 0 && level == 1;
  s[static_cast<std::size_t>(slot)] = level;
  return rise;
}
bool Falling(State& s, int slot, int level) {
  const bool fall = s[static_cast<std::size_t>(slot)] == 1 && level == 0;
  s[static_cast<std::size_t>(slot)] = level;
  return fall;
}

struct DFlop {
  int clk, d, set, reset, q, qn;
  bool activeLow;  // set/reset active low (7474) or high (4013)
};

Logic DualDFlop(DFlop a, DFlop b) {
  return [a, b](const Pins& in, Pins& out, State& s) {
    const DFlop ff[2] = {a, b};
    if (s.empty()) s = {in[a.clk], 0, in[b.clk], 0};  // clock, q per flip-flop
    for (int k = 0; k < 2; ++k) {
      const DFlop& f = ff[k];
      int& q = s[static_cast<std::size_t>(2 * k + 1)];
      const bool rise = Rising(s, 2 * k, in[f.clk]);
      const bool set = f.activeLow ? in[f.set] == 0 : in[f.set] == 1;
      const bool reset = f.activeLow ? in[f.reset] == 0 : in[f.reset] == 1;
      if (set && reset) {
        q = 1;
        out[f.q] = 1;
        out[f.qn] = 1;
        continue;
      }
      if (set)
        q = 1;
      else if (reset)
        q = 0;
      else if (rise)
        q = in[f.d];
      out[f.q] = q;
      out[f.qn] = !q;
    }
  };
}

void Decode138(const Pins& in, Pins& out) {
  static const int y[8] = {15, 14, 13, 12, 11, 10, 9, 7};
  const bool enabled = in[6] == 1 && in[4] == 0 && in[5] == 0;
  const int sel = in[1] | (in[2] << 1) | (in[3] << 2);
  for (int i = 0; i < 8; ++i) out[y[i]] = (enabled && i == sel) ? 0 : 1;
}

void Counter161(const Pins& in, Pins& out, State& s) {
  // CLR 1, CLK 2, A-D 3-6, ENP 7, LOAD 9, ENT 10, QD 11, QC 12, QB 13, QA 14, RCO 15
  if (s.empty()) s = {in[2], 0};
  int& q = s[1];
  const bool rise = Rising(s, 0, in[2]);
  if (in[1] == 0) {
    q = 0;
  } else if (rise) {
    if (in[9] == 0)
      q = in[3] | (in[4] << 1) | (in[5] << 2) | (in[6] << 3);
    else if (in[7] && in[10])
      q = (q + 1) & 15;
  }
  out[14] = q & 1;
  out[13] = (q >> 1) & 1;
  out[12] = (q >> 2) & 1;
  out[11] = (q >> 3) & 1;
  out[15] = (in[10] && q == 15) ? 1 : 0;
}

void Transceiver245(const Pins& in, Pins& out) {
  // DIR 1, A1-A8 2-9, B8-B1 11-18, OE 19 (active low); 1 = A to B.
  for (int k = 1; k <= 8; ++k) {
    const int a = 1 + k;
    const int b = 19 - k;
    out[a] = -1;
    out[b] = -1;
    if (in[19] != 0) continue;
    if (in[1])
      out[b] = in[a];
    else
      out[a] = in[b];
  }
}

void Decade4017(const Pins& in, Pins& out, State& s) {
  // Q5 1, Q1 2, Q0 3, Q2 4, Q6 5, Q7 6, Q3 7, Q8 9, Q4 10, Q9 11, CO 12,
  // CLOCK INHIBIT 13, CLOCK 14, RESET 15.
  static const int q[10] = {3, 2, 4, 7, 10, 1, 5, 6, 9, 11};
  if (s.empty()) s = {in[14], in[13], 0};
  int& count = s[2];
  const bool clockRise = Rising(s, 0, in[14]);
  const bool inhibitFall = Falling(s, 1, in[13]);
  if (in[15] == 1)
    count = 0;
  else if ((clockRise && in[13] == 0) || (inhibitFall && in[14] == 1))
    count = (count + 1) % 10;
  for (int i = 0; i < 10; ++i) out[q[i]] = i == count ? 1 : 0;
  out[12] = count < 5 ? 1 : 0;
}

void Decoder4511(const Pins& in, Pins& out, State& s) {
  // B 1, C 2, LT 3, BL 4, LE 5, D 6, A 7; segments e 9, d 10, c 11, b 12, a 13, g 14, f 15.
  // Segment patterns a..g of the digits 0-9 (6 without its top bar, 9 without its bottom bar).
  static const char* digits[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "cdefg", "abc", "abcdefg", "abcfg"};
  static const int segPin[7] = {13, 12, 11, 10, 9, 15, 14};  // a b c d e f g
  if (s.empty()) s = {0};
  int& latched = s[0];
  if (in[5] == 0) latched = in[7] | (in[1] << 1) | (in[2] << 2) | (in[6] << 3);
  int on[7] = {0, 0, 0, 0, 0, 0, 0};
  if (in[3] == 0) {
    for (int& x : on) x = 1;
  } else if (in[4] == 1 && latched <= 9) {
    for (const char* c = digits[latched]; *c; ++c) on[*c - 'a'] = 1;
  }
  for (int i = 0; i < 7; ++i) out[segPin[i]] = on[i];
}

// Dual up counters 4518 (BCD) and 4520 (binary): CLOCK 1/9, ENABLE 2/10,
// Q1-Q4 3-6/11-14, RESET 7/15.
Logic DualUpCounter(int modulus) {
  return [modulus](const Pins& in, Pins& out, State& s) {
    static const int clk[2] = {1, 9}, en[2] = {2, 10}, q1[2] = {3, 11}, rst[2] = {7, 15};
    if (s.empty()) s = {in[1], in[2], 0, in[9], in[10], 0};
    for (int k = 0; k < 2; ++k) {
      const int base = 3 * k;
      int& count = s[static_cast<std::size_t>(base + 2)];
      const bool clockRise = Rising(s, base, in[clk[k]]);
      const bool enableFall = Falling(s, base + 1, in[en[k]]);
      if (in[rst[k]] == 1)
        count = 0;
      else if ((clockRise && in[en[k]] == 1) || (enableFall && in[clk[k]] == 0))
        count = count + 1 >= modulus ? 0 : count + 1;
      for (int b = 0; b < 4; ++b) out[q1[k] + b] = (count >> b) & 1;
    }
  };
}

// Dual 1-of-4 decoders 4555 (outputs high when selected) and 4556 (low).
Logic DualDecoder(bool activeLow) {
  return [activeLow](const Pins& in, Pins& out, State&) {
    struct Half {
      int enable, a0, a1, o[4];
    };
    static const Half halves[2] = {{1, 2, 3, {4, 5, 6, 7}}, {15, 14, 13, {12, 11, 10, 9}}};
    for (const Half& h : halves) {
      const bool enabled = in[h.enable] == 0;
      const int sel = in[h.a0] | (in[h.a1] << 1);
      for (int i = 0; i < 4; ++i) {
        const bool on = enabled && i == sel;
        out[h.o[i]] = (on != activeLow) ? 1 : 0;
      }
    }
  };
}

Logic Combinational(void (*f)(const Pins&, Pins&)) {
  return [f](const Pins& in, Pins& out, State&) { f(in, out); };
}

const std::map<std::string, PartSpec>& Catalogue() {
  // The pinouts stand here, not beside the gates: the socket registry asks
  // for the catalogue while the program's statics are still being built, and
  // a table at namespace scope in this file may not be built by then.
  // Quad 2-input gates: 7400/7408/7432/7486 pinout.
  static const std::vector<std::vector<int>> kQuad74 = {{1, 2, 3}, {4, 5, 6}, {9, 10, 8}, {12, 13, 11}};
  // Quad 2-input gates: 4001/4011/4070/4071/4077/4081/4093 pinout.
  static const std::vector<std::vector<int>> kQuad40 = {{1, 2, 3}, {5, 6, 4}, {8, 9, 10}, {12, 13, 11}};
  // Hex inverters: 7404/4069/4584 pinout.
  static const std::vector<std::vector<int>> kHex = {{1, 2}, {3, 4}, {5, 6}, {9, 8}, {11, 10}, {13, 12}};
  static const std::map<std::string, PartSpec> parts = {
      {"7400", {14, Gates(kQuad74, Nand)}},
      {"7402", {14, Gates({{2, 3, 1}, {5, 6, 4}, {8, 9, 10}, {11, 12, 13}}, Nor)}},
      {"7404", {14, Gates(kHex, Not)}},
      {"7408", {14, Gates(kQuad74, And)}},
      {"7410", {14, Gates({{1, 2, 13, 12}, {3, 4, 5, 6}, {9, 10, 11, 8}}, Nand)}},
      {"7420", {14, Gates({{1, 2, 4, 5, 6}, {9, 10, 12, 13, 8}}, Nand)}},
      {"7432", {14, Gates(kQuad74, Or)}},
      {"7474", {14, DualDFlop({3, 2, 4, 1, 5, 6, true}, {11, 12, 10, 13, 9, 8, true})}},
      {"7486", {14, Gates(kQuad74, Xor)}},
      {"74138", {16, Combinational(Decode138)}},
      {"74161", {16, Counter161}},
      {"74245", {20, Combinational(Transceiver245)}},
      {"4001", {14, Gates(kQuad40, Nor)}},
      {"4011", {14, Gates(kQuad40, Nand)}},
      {"4013", {14, DualDFlop({3, 5, 6, 4, 1, 2, false}, {11, 9, 8, 10, 13, 12, false})}},
      {"4017", {16, Decade4017}},
      {"4069", {14, Gates(kHex, Not)}},
      {"4070", {14, Gates(kQuad40, Xor)}},
      {"4071", {14, Gates(kQuad40, Or)}},
      {"4077", {14, Gates(kQuad40, Xnor)}},
      {"4081", {14, Gates(kQuad40, And)}},
      {"4093", {14, Gates(kQuad40, Nand)}},
      {"4511", {16, Decoder4511}},
      {"4518", {16, DualUpCounter(10)}},
      {"4520", {16, DualUpCounter(16)}},
      {"4555", {16, DualDecoder(false)}},
      {"4556", {16, DualDecoder(true)}},
      {"4584", {14, Gates(kHex, Not)}},
  };
  return parts;
}

}  // namespace

std::shared_ptr<LogicIc> LogicIc::Make(const std::string& part) {
  const auto& parts = Catalogue();
  const auto it = parts.find(part);
  if (it == parts.end()) return nullptr;
  return std::make_shared<LogicIc>(part, it->second.pins, it->second.pins, it->second.logic);
}

std::shared_ptr<LogicIc> LogicIc::Empty() { return std::make_shared<LogicIc>("", 0, 0, Logic{}); }

std::vector<std::string> LogicIc::Parts() {
  std::vector<std::string> names;
  for (const auto& [name, spec] : Catalogue()) names.push_back(name);
  return names;
}

LogicIc::LogicIc(std::string part, int pins, int vccPin, Logic logic)
    : part_(std::move(part)), pins_(pins), vccPin_(vccPin), logic_(std::move(logic)) {
  drive_.fill(0);
  outputs_.fill(-1);
}

int LogicIc::SupplySocketPin() const { return pins_ ? vccPin_ + 20 - pins_ / 2 : 0; }

int LogicIc::ChipPin(int socketPin) const {
  if (pins_ == 0) return 0;
  const int p = socketPin - 20 + pins_ / 2;
  return (p >= 1 && p <= pins_) ? p : 0;
}

bool LogicIc::Contacts(int socketPin) const { return ChipPin(socketPin) != 0; }

bool LogicIc::Powered(const VirtualProgrammer& vp) const {
  return pins_ != 0 && vp.VccPin() == SupplySocketPin() && vp.GndPin() == 20 && vp.VccMv() > 0;
}

void LogicIc::Apply(const VirtualProgrammer& vp) {
  ++applied;
  for (int port = 1; port <= 3; ++port) {
    const int value = vp.ports[static_cast<std::size_t>(port)] < 0 ? 0 : vp.ports[static_cast<std::size_t>(port)];
    for (int bit = 0; bit < 8; ++bit)
      if (const int pin = IcTestPortPin(port, bit)) drive_[static_cast<std::size_t>(pin)] = (value >> bit) & 1;
  }
  if (!Powered(vp)) {
    wasPowered_ = false;
    outputs_.fill(-1);
    return;
  }
  if (!wasPowered_) state_.clear();  // a chip comes up from power-on
  wasPowered_ = true;
  Pins in{};
  for (int p = 1; p <= pins_; ++p) in[static_cast<std::size_t>(p)] = drive_[static_cast<std::size_t>(p + 20 - pins_ / 2)];
  Pins out;
  out.fill(-1);
  logic_(in, out, state_);
  outputs_ = out;
}

int LogicIc::SocketLevel(const VirtualProgrammer& vp, int socketPin) const {
  if (socketPin < 1 || socketPin > 48) return 0;
  if (vp.VccPin() == socketPin) return 1;
  if (vp.GndPin() == socketPin) return 0;
  if (Powered(vp)) {
    const int p = ChipPin(socketPin);
    if (p && outputs_[static_cast<std::size_t>(p)] >= 0) return outputs_[static_cast<std::size_t>(p)];
  }
  return drive_[static_cast<std::size_t>(socketPin)];
}

int LogicIc::ReadPort(const VirtualProgrammer& vp, int port) const {
  int value = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (const int pin = IcTestPortPin(port, bit)) value |= SocketLevel(vp, pin) << bit;
  return value;
}

namespace {
// An empty tester reads nothing back: the reply keeps its zeros.
[[maybe_unused]] const bool declared = RegisterDesign(kIcTestDesign, [](Vocabulary& v) {
  for (std::uint8_t op : {IcTestBits::ReadPort1, IcTestBits::ReadPort2, IcTestBits::ReadPort3})
    v.Sample(op, IcTestBits::CommandLength(op), {}, 0x00);
});
}  // namespace

void LogicIc::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal) return;
  switch (c.op()) {
    case Cmd::WriteRegister:
      if (c.arg(0) == Reg::IcTesterPorts) Apply(vp);
      break;
    case IcTestBits::ReadPort1:
    case IcTestBits::ReadPort2:
    case IcTestBits::ReadPort3:
      if (vp.Speaks(kIcTestDesign)) vp.Sample(static_cast<std::uint8_t>(ReadPort(vp, c.op() - IcTestBits::ReadPort1 + 1)));
      break;
    case Cmd::WriteControl:
      // Supply or ground moved: a chip that loses power forgets its state.
      if ((c.arg(0) == Ctl::VccLevel || c.arg(0) == Ctl::VccPin || c.arg(0) == Ctl::GndPin) && !Powered(vp)) {
        wasPowered_ = false;
        outputs_.fill(-1);
      }
      break;
    default: break;
  }
}

}  // namespace sim
