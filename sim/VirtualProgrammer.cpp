#include "sim/VirtualProgrammer.h"

#include <cstdlib>
#include <sstream>

#include "protocol/CommandBytes.h"

namespace sim {
namespace {

VirtualProgrammer* g_active = nullptr;

std::vector<VirtualProgrammer::Installer>& Installers() {
  static std::vector<VirtualProgrammer::Installer> list;
  return list;
}

std::map<std::string, std::vector<std::function<void(Vocabulary&)>>>& Designs() {
  static std::map<std::string, std::vector<std::function<void(Vocabulary&)>>> designs;
  return designs;
}

constexpr int kPacket = 64;
constexpr int kBitstreamChunk = 60;

std::string HexSpaced(const std::uint8_t* bytes, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

void Declare(Vocabulary& v, const std::string& design, int depth) {
  // A design that includes itself, directly or not, stops here.
  if (depth > 8) return;
  const auto it = Designs().find(design);
  if (it == Designs().end()) return;
  for (const auto& declare : it->second) declare(v);
}

using Models = std::vector<std::shared_ptr<SocketModel>>;

// Whether the models are those the list of takers was made for, in order.
bool SameModels(const Models& madeFor, const Models& socket, const Models& equipment) {
  if (madeFor.size() != socket.size() + equipment.size()) return false;
  return std::equal(socket.begin(), socket.end(), madeFor.begin()) &&
         std::equal(equipment.begin(), equipment.end(), madeFor.begin() + static_cast<std::ptrdiff_t>(socket.size()));
}

// Lists, for each command byte, the models that take it: the socket's, then
// the equipment, each in its order. The models are held, so that a new model
// cannot take the place of one that left.
// Kept out of line: the check before every command stays small.
[[gnu::noinline, gnu::cold]] void FindTakers(std::array<std::vector<SocketModel*>, 256>& takers, Models& madeFor,
                                             const Models& socket, const Models& equipment) {
  madeFor.clear();
  for (auto& list : takers) list.clear();
  for (const Models* models : {&socket, &equipment})
    for (const auto& m : *models) {
      madeFor.push_back(m);
      const CommandSet takes = m->Takes();
      for (std::size_t b = 0; b < takes.size(); ++b)
        if (takes[b]) takers[b].push_back(m.get());
    }
}

}  // namespace

std::string Hex(const std::uint8_t* data, std::size_t length) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::string Command::Text() const {
  switch (kind) {
    case Bitstream: return "bits[" + std::to_string(chunk) + "]";
    case Unknown: return "?? " + HexSpaced(bytes.data(), bytes.size());
    case Straddle: return "straddle " + HexSpaced(bytes.data(), bytes.size());
    case Normal: break;
  }
  return HexSpaced(bytes.data(), bytes.size());
}

// --- vocabularies ---------------------------------------------------------------

Vocabulary& Vocabulary::Command(std::uint8_t op, int length, Handler handler) {
  CommandSpec& s = specs_[op];
  s.length = length;
  s.sample = false;
  s.handler = std::move(handler);
  return *this;
}

Vocabulary& Vocabulary::Sample(std::uint8_t op, int length, Handler handler, std::uint8_t idle) {
  CommandSpec& s = specs_[op];
  s.length = length;
  s.sample = true;
  s.idle = idle;
  s.handler = std::move(handler);
  return *this;
}

Vocabulary& Vocabulary::Take(int (*length)(std::uint8_t), bool (*isSample)(std::uint8_t)) {
  for (int op = 0; op < 256; ++op) {
    const auto b = static_cast<std::uint8_t>(op);
    if (const int n = length(b)) {
      if (isSample && isSample(b))
        Sample(b, n);
      else
        Command(b, n);
    }
  }
  return *this;
}

bool Vocabulary::Has(std::string_view design) const {
  if (design == design_) return true;
  return std::find(included_.begin(), included_.end(), design) != included_.end();
}

Vocabulary& Vocabulary::Include(const std::string& design) {
  static thread_local int depth = 0;
  included_.push_back(design);
  ++depth;
  Declare(*this, design, depth);
  --depth;
  return *this;
}

bool RegisterDesign(const std::string& design, std::function<void(Vocabulary&)> declare) {
  Designs()[design].push_back(std::move(declare));
  return true;
}

std::vector<std::string> RegisteredDesigns() {
  std::vector<std::string> names;
  for (const auto& [name, declares] : Designs()) names.push_back(name);
  return names;
}

// --- the box ------------------------------------------------------------------

VirtualProgrammer* Active() { return g_active; }
void SetActive(VirtualProgrammer* vp) { g_active = vp; }

VirtualProgrammer::VirtualProgrammer(int modelCode) : model(modelCode) {
  controls.fill(-1);
  registers.fill(-1);
  ports.fill(-1);
  driven.fill(-1);
  UseDesign(kBaseDesign);
  idText = ModelIdText(model);
  info = ModelInfoBlock(model);
  if (const char* path = std::getenv("BURNIX_TRACE"); path && *path) traceFile_ = std::fopen(path, "a");
  for (Installer install : Installers()) install(*this);
}

bool VirtualProgrammer::RegisterInstaller(Installer installer) {
  Installers().push_back(installer);
  return true;
}

VirtualProgrammer::~VirtualProgrammer() {
  if (g_active == this) g_active = nullptr;
  if (traceFile_) std::fclose(traceFile_);
}

void VirtualProgrammer::UseDesign(const std::string& design) {
  const std::string name = Designs().count(design) ? design : std::string(kBaseDesign);
  design_ = name;
  if (!vocabularies_.count(name)) {
    Vocabulary v(name);
    Declare(v, name, 0);
    vocabularies_.emplace(name, std::move(v));
  }
  Rebuild();
}

void VirtualProgrammer::Rebuild() {
  const Vocabulary& v = vocabularies_.at(design_);
  vocabulary_ = &v;
  for (int op = 0; op < 256; ++op) {
    const auto b = static_cast<std::uint8_t>(op);
    Entry e;
    e.length = Cmd::FirmwareCommandLength(b);
    // The port reads are one byte long in every design; only the IC tester's
    // gives them something to read back.
    if (!e.length) e.length = IcTestBits::CommandLength(b);
    // The engine set-up too: the engine windows send it before they load
    // their own bitstream, so whatever design runs then takes its two bytes;
    // only an engine design acts on it.
    if (!e.length && (b == SerialBits::EngineSetup1 || b == SerialBits::EngineSetup2)) e.length = 2;
    if (v[b].length) {
      e.length = v[b].length;
      e.sample = v[b].sample;
      e.idle = v[b].idle;
      if (v[b].handler) e.handler = &v[b].handler;
    }
    if (overrides_[b].length) {
      e.length = overrides_[b].length;
      e.sample = overrides_[b].sample;
      e.idle = overrides_[b].idle;
      if (overrides_[b].handler) e.handler = &overrides_[b].handler;
    }
    table_[b] = e;
  }
}

void VirtualProgrammer::DefineCommand(std::uint8_t op, int length, Handler handler, bool sample) {
  overrides_[op].length = length;
  overrides_[op].sample = sample;
  overrides_[op].handler = std::move(handler);
  Rebuild();
}

void VirtualProgrammer::OnControl(std::uint8_t control, Handler handler) {
  controlHandlers_[control] = std::move(handler);
}

void VirtualProgrammer::SetReply(const std::vector<std::uint8_t>& bytes) { pendingReply_ = bytes; }

void VirtualProgrammer::AppendReply(std::uint8_t byte) {
  if (pendingReply_.size() < kReadBackLimit) pendingReply_.push_back(byte);
}

void VirtualProgrammer::QueueRead(const std::vector<std::uint8_t>& bytes) {
  readQueue_.insert(readQueue_.end(), bytes.begin(), bytes.end());
}

void VirtualProgrammer::WakeAt(long long us) {
  std::erase_if(wakes_, [this](long long t) { return t <= elapsedUs; });
  if (us > elapsedUs) wakes_.push_back(us);
}

int VirtualProgrammer::BulkWrite(const std::uint8_t* data, int length) {
  if (length <= 0) return 0;
  bool lost = faults.detached || faults.refuseWrites;
  if (!lost && faults.loseWrites > 0) {
    --faults.loseWrites;
    lost = true;
  }
  if (keepTransfers) {
    Transfer t;
    t.write = true;
    t.requested = length;
    if (!lost) t.data.assign(data, data + length);
    transfers.push_back(std::move(t));
  }
  if (traceFile_) {
    if (lost)
      std::fputs("W\n", traceFile_);
    else
      std::fprintf(traceFile_, "W %s\n", Hex(data, static_cast<std::size_t>(length)).c_str());
    std::fflush(traceFile_);
  }
  if (lost) return 0;
  DecodeWrite(data, length, writes++);
  return length;
}

int VirtualProgrammer::BulkRead(std::uint8_t* data, int length) {
  int n = 0;
  if (!faults.detached && length > 0) {
    while (n < length && !readQueue_.empty()) {
      data[n++] = readQueue_.front();
      readQueue_.pop_front();
    }
  }
  if (traceFile_) {
    std::fprintf(traceFile_, "R %d%s%s\n", length, n ? " " : "", Hex(data, static_cast<std::size_t>(n)).c_str());
    std::fflush(traceFile_);
  }
  if (keepTransfers) {
    Transfer t;
    t.write = false;
    t.requested = length;
    t.data.assign(data, data + n);
    transfers.push_back(std::move(t));
  }
  return n;
}

void VirtualProgrammer::Keep(const Command& c) {
  if (keepCommands) commands.push_back(c);
}

void VirtualProgrammer::DecodeWrite(const std::uint8_t* data, int length, int writeIndex) {
  // The socket and the equipment are open to tests and placements.
  if (!SameModels(takersFor_, socket, equipment)) FindTakers(takers_, takersFor_, socket, equipment);
  Command c;
  c.write = writeIndex;
  for (int packet = 0; packet < length; packet += kPacket) {
    const int end = std::min(length, packet + kPacket);
    int i = packet;
    // A packet that opens with control 0x22 carries bitstream data, never commands.
    if (end - i >= 4 && data[i] == Cmd::WriteControl && data[i + 1] == Ctl::FpgaData && data[i + 2] == 0 &&
        data[i + 3] == 0) {
      c.kind = Command::Normal;
      c.chunk = 0;
      c.offset = i;
      c.bytes.assign(data + i, data + i + 4);
      Apply(c, table_[Cmd::WriteControl]);
      i += 4;
      const int n = std::min(kBitstreamChunk, end - i);
      bitstream.insert(bitstream.end(), data + i, data + i + n);
      if (loading_) RecogniseDesign();
      c.kind = Command::Bitstream;
      c.bytes = CommandBytes();
      c.chunk = n;
      c.offset = i;
      Keep(c);
      continue;
    }
    // The first commands after a load's data: the FPGA runs the new design.
    if (loading_ && !bitstream.empty()) LoadEnded();
    c.chunk = 0;
    while (i < end) {
      c.offset = i;
      const Entry& e = table_[data[i]];
      const int len = e.length;
      if (len == 0) {
        c.kind = Command::Unknown;
        c.bytes.assign(data + i, data + i + 1);
        ++unknownCount;
        Keep(c);
        ++i;
        continue;
      }
      if (i + len > end) {
        // The command would cross into the next packet: the box would misread it.
        c.kind = Command::Straddle;
        c.bytes.assign(data + i, data + end);
        ++unknownCount;
        Keep(c);
        i = end;
        continue;
      }
      c.kind = Command::Normal;
      c.bytes.assign(data + i, data + i + len);
      i += len;
      Apply(c, e);
    }
  }
}

void VirtualProgrammer::Apply(const Command& c, const Entry& e) {
  if (keepCommands) Keep(c);
  const std::uint8_t op = c.op();
  elapsedUs += Cmd::PauseMicroseconds(op);
  switch (op) {
    case Cmd::Reply64:
    case Cmd::Reply256: {
      const int size = op == Cmd::Reply64 ? 64 : 256;
      for (const auto& m : socket) m->BeforeReply(*this, size);
      QueueReply(size);
      break;
    }
    case Cmd::PinHigh:
    case Cmd::PinLow:
      if (c.arg(0) >= 1 && c.arg(0) <= 48) driven[c.arg(0)] = op == Cmd::PinHigh ? 1 : 0;
      break;
    case Cmd::WriteRegister: registers[c.arg(0)] = c.arg(1); break;
    case Cmd::InfoBlock: SetReply(std::vector<std::uint8_t>(info.begin(), info.end())); break;
    case Cmd::WriteControl: ApplyControl(c); break;
    case Cmd::PinLevel: AppendReply(static_cast<std::uint8_t>(PinLevel(c.arg(0)))); break;
    default:
      if (op >= Cmd::WritePort0 && op < Cmd::WritePort0 + Cmd::PortCount && e.length == 2)
        ports[op - Cmd::WritePort0] = c.arg(0);
      break;
  }
  const std::size_t before = pendingReply_.size();
  if (e.handler) (*e.handler)(*this, c);
  for (SocketModel* m : Takers(op)) m->OnCommand(*this, c);
  // A sample nobody answered reads the idle bus.
  if (e.sample && pendingReply_.size() == before) AppendReply(e.idle);
}

const std::vector<SocketModel*>& VirtualProgrammer::Takers(std::uint8_t op) {
  // A model put in or taken out between two commands (a handler may pull
  // the chip) changes the count; any other change is seen as a write starts.
  if (takersFor_.size() != socket.size() + equipment.size()) FindTakers(takers_, takersFor_, socket, equipment);
  return takers_[op];
}

void VirtualProgrammer::ApplyControl(const Command& c) {
  const std::uint8_t r = c.arg(0);
  const std::uint8_t v = c.arg(1);
  if (r == Ctl::VccPin && model == 5100) {
    // Bit 7 routes the VPP level to the pin through the VCC selector and
    // leaves VCC where it is; a plain write (none included) releases it.
    if (v & 0x80) {
      auxSupplyPin = v & 0x7F;
      if (controlHandlers_[r]) controlHandlers_[r](*this, c);
      return;
    }
    auxSupplyPin = 0;
  }
  controls[r] = v;
  switch (r) {
    case Ctl::Identify: {
      std::vector<std::uint8_t> text(idText.begin(), idText.end());
      SetReply(text);
      break;
    }
    case Ctl::Status: SetReply({static_cast<std::uint8_t>(faults.overCurrent ? 0 : 1)}); break;
    case Ctl::FpgaLoadStart:  // a fresh configuration follows; the old design is gone
      ++loads;
      // The pin drivers are the design's outputs: while the FPGA takes a new
      // configuration every socket pin floats, and the new design drives none
      // until it is told to. (The start-up self-test leaves its VCC pins
      // driven high; the next window's load releases them.)
      driven.fill(-1);
      bitstream.clear();
      loading_ = true;
      loadDesign_.clear();
      scanned_ = 0;
      UseDesign(kBaseDesign);
      SetReply({static_cast<std::uint8_t>(faults.noFpga ? 0 : 1)});
      break;
    case Ctl::FpgaLoadEnd:  // good when an FPGA took a configuration that opens with 0xFF
      SetReply({static_cast<std::uint8_t>(ConfigurationTaken() ? 1 : 0)});
      if (loading_) LoadEnded();
      break;
    case Ctl::HoldUntilReady:
      if (c.arg(2) != 0) Hold(v, 1000LL * c.arg(2));
      break;
    default: break;
  }
  if (controlHandlers_[r]) controlHandlers_[r](*this, c);
}

bool VirtualProgrammer::ConfigurationTaken() const {
  return !faults.noFpga && !bitstream.empty() && bitstream[0] == 0xFF;
}

void VirtualProgrammer::RecogniseDesign() {
  // Look at what arrived since the last chunk, overlapping it by the longest
  // name, so that a name split across packets is found too. The design is the
  // longest registered name in the data after the opening 0xFF.
  std::size_t longest = 0;
  for (const auto& [name, declares] : Designs()) longest = std::max(longest, name.size());
  const std::size_t from = std::max<std::size_t>(1, scanned_ > longest ? scanned_ - longest : 1);
  scanned_ = bitstream.size();
  if (bitstream.empty() || bitstream[0] != 0xFF || from >= bitstream.size()) return;
  for (const auto& [name, declares] : Designs()) {
    if (name.empty() || name.size() <= loadDesign_.size()) continue;
    const auto begin = bitstream.begin() + static_cast<std::ptrdiff_t>(from);
    if (std::search(begin, bitstream.end(), name.begin(), name.end()) != bitstream.end()) loadDesign_ = name;
  }
  if (!loadDesign_.empty() && loadDesign_ != design_) UseDesign(loadDesign_);
}

void VirtualProgrammer::LoadEnded() {
  loading_ = false;
  // A load that names no design, or that the FPGA did not take, leaves the
  // base design.
  UseDesign(ConfigurationTaken() && !loadDesign_.empty() ? loadDesign_ : std::string(kBaseDesign));
}

void VirtualProgrammer::Hold(int pin, long long limitUs) {
  ++holds;
  const long long deadline = elapsedUs + limitUs;
  while (PinLevel(pin) == 0) {
    long long next = deadline;
    for (long long t : wakes_)
      if (t > elapsedUs && t < next) next = t;
    elapsedUs = next;
    if (next >= deadline) {
      if (PinLevel(pin) == 0) ++holdTimeouts;
      break;
    }
  }
  std::erase_if(wakes_, [this](long long t) { return t <= elapsedUs; });
}

void VirtualProgrammer::QueueReply(int size) {
  std::vector<std::uint8_t> reply;
  reply.swap(pendingReply_);
  if (faults.noReply) return;
  reply.resize(static_cast<std::size_t>(size), 0);
  if (faults.shortReply >= 0) {
    reply.resize(static_cast<std::size_t>(std::min(faults.shortReply, size)));
    faults.shortReply = -1;
  }
  readQueue_.insert(readQueue_.end(), reply.begin(), reply.end());
}

int VirtualProgrammer::PinLevel(int pin) const {
  for (const auto& m : socket) {
    const int level = m->PinLevel(*this, pin);
    if (level >= 0) return level;
  }
  for (const auto& m : equipment) {
    const int level = m->PinLevel(*this, pin);
    if (level >= 0) return level;
  }
  if (pin >= 1 && pin <= 48) {
    if (GndPin() == pin) return 0;
    if (VccPin() == pin || VppPin() == pin || auxSupplyPin == pin) return 1;
    if (driven[pin] >= 0) return driven[pin];
  }
  return 0;
}

void VirtualProgrammer::ClearTrace() {
  commands.clear();
  transfers.clear();
  writes = 0;
  unknownCount = 0;
}

namespace {
bool IsFiller(const Command& c) {
  return c.kind == Command::Normal && c.bytes.size() == 1 && c.bytes[0] == Cmd::Filler;
}
}  // namespace

std::vector<std::string> VirtualProgrammer::CommandTexts(bool withFillers) const {
  std::vector<std::string> out;
  for (const auto& c : commands) {
    if (!withFillers && IsFiller(c)) continue;
    out.push_back(c.Text());
  }
  return out;
}

std::vector<std::string> VirtualProgrammer::WriteTexts() const {
  std::vector<std::string> out;
  for (const auto& c : commands) {
    while (static_cast<int>(out.size()) <= c.write) out.emplace_back();
    if (IsFiller(c)) continue;
    std::string& w = out[static_cast<std::size_t>(c.write)];
    if (!w.empty()) w += " | ";
    w += c.Text();
  }
  return out;
}

std::string VirtualProgrammer::TraceText() const {
  std::ostringstream os;
  os << "virtual programmer " << model << " (" << design_ << "): " << transfers.size() << " transfers, "
     << commands.size() << " commands\n";
  std::size_t ci = 0;
  int w = 0;
  for (const auto& t : transfers) {
    if (t.write) {
      os << "  W[" << t.requested << "]";
      if (t.data.empty()) os << " (lost)";
      os << "\n";
      if (!t.data.empty()) {
        while (ci < commands.size() && commands[ci].write == w) {
          os << "      " << commands[ci].Text() << "\n";
          ++ci;
        }
        ++w;
      }
    } else {
      os << "  R " << t.requested << " -> " << t.data.size() << " bytes";
      if (!t.data.empty()) os << ": " << Hex(t.data.data(), std::min<std::size_t>(t.data.size(), 16)) << (t.data.size() > 16 ? "..." : "");
      os << "\n";
    }
  }
  if (transfers.empty()) {
    for (const auto& c : commands) os << "      " << c.Text() << "\n";
  }
  return os.str();
}

}  // namespace sim
