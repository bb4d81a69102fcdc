#include "sim/VirtualProgrammer.h"

#include "protocol/CommandBytes.h"
#include "sim/ParallelMemory.h"

#include <cstdlib>
#include <sstream>

namespace sim {
namespace {

VirtualProgrammer* g_active = nullptr;

std::vector<VirtualProgrammer::Installer>& Installers() {
  static std::vector<VirtualProgrammer::Installer> list;
  return list;
}

constexpr int kPacket = 64;
constexpr int kBitstreamChunk = 60;

std::string HexSpaced(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Pause commands and how long the box waits on each, in microseconds.
long long PauseUs(std::uint8_t op) {
  switch (op) {
    case 0x00: return 30;
    case 0x1D: return 50;
    case 0x19: return 100;
    case 0x1A: return 1000;
    case 0x1B: return 10000;
    case 0x1C: return 100000;
    default: return 0;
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
    case Bitstream: return "bits[" + std::to_string(bytes.size()) + "]";
    case Unknown: return "?? " + HexSpaced(bytes);
    case Straddle: return "straddle " + HexSpaced(bytes);
    case Normal: break;
  }
  return HexSpaced(bytes);
}

VirtualProgrammer* Active() { return g_active; }
void SetActive(VirtualProgrammer* vp) { g_active = vp; }

VirtualProgrammer::VirtualProgrammer(int modelCode) : model(modelCode) {
  controls.fill(-1);
  registers.fill(-1);
  ports.fill(-1);
  driven.fill(-1);
  lengths_.fill(0);
  for (int op : {0x00, 0x02, 0x03, 0x04, 0x07, 0x0D, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x20, 0x2B}) lengths_[op] = 1;
  for (int op : {0x08, 0x09, 0x0B, 0x10, 0x11, 0x12, 0x13, 0x14, 0x17, 0x36}) lengths_[op] = 2;
  for (int op : {0x0A, 0x35}) lengths_[op] = 3;
  lengths_[0x0E] = 4;
  // The microcontroller designs' own bytes; the socket models answer those that read.
  for (int op = 0; op < 256; ++op)
    if (lengths_[op] == 0) lengths_[op] = Cmd::McuBitstreamCommandLength(static_cast<std::uint8_t>(op));
  InstallBaseBitstream(*this);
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

void VirtualProgrammer::DefineCommand(std::uint8_t op, int length, Handler handler) {
  lengths_[op] = length;
  handlers_[op] = std::move(handler);
}

void VirtualProgrammer::OnControl(std::uint8_t control, Handler handler) {
  controlHandlers_[control] = std::move(handler);
}

void VirtualProgrammer::SetReply(const std::vector<std::uint8_t>& bytes) { pendingReply_ = bytes; }

void VirtualProgrammer::AppendReply(std::uint8_t byte) { pendingReply_.push_back(byte); }

void VirtualProgrammer::QueueRead(const std::vector<std::uint8_t>& bytes) {
  readQueue_.insert(readQueue_.end(), bytes.begin(), bytes.end());
}

int VirtualProgrammer::BulkWrite(const std::uint8_t* data, int length) {
  if (length <= 0) return 0;
  Transfer t;
  t.write = true;
  t.requested = length;
  if (faults.detached || faults.refuseWrites) {
    transfers.push_back(std::move(t));
    if (traceFile_) {
      std::fputs("W\n", traceFile_);
      std::fflush(traceFile_);
    }
    return 0;
  }
  t.data.assign(data, data + length);
  transfers.push_back(std::move(t));
  if (traceFile_) {
    std::fprintf(traceFile_, "W %s\n", Hex(data, static_cast<std::size_t>(length)).c_str());
    std::fflush(traceFile_);
  }
  DecodeWrite(data, length, writes++);
  return length;
}

int VirtualProgrammer::BulkRead(std::uint8_t* data, int length) {
  Transfer t;
  t.write = false;
  t.requested = length;
  int n = 0;
  if (!faults.detached && length > 0) {
    while (n < length && !readQueue_.empty()) {
      data[n++] = readQueue_.front();
      readQueue_.pop_front();
    }
  }
  t.data.assign(data, data + n);
  if (traceFile_) {
    std::fprintf(traceFile_, "R %d%s%s\n", length, n ? " " : "", Hex(data, static_cast<std::size_t>(n)).c_str());
    std::fflush(traceFile_);
  }
  transfers.push_back(std::move(t));
  return n;
}

void VirtualProgrammer::DecodeWrite(const std::uint8_t* data, int length, int writeIndex) {
  for (int packet = 0; packet < length; packet += kPacket) {
    const int end = std::min(length, packet + kPacket);
    int i = packet;
    // A packet that opens with control 0x22 carries bitstream data, never commands.
    if (end - i >= 4 && data[i] == 0x0E && data[i + 1] == 0x22 && data[i + 2] == 0 && data[i + 3] == 0) {
      Command c;
      c.bytes.assign(data + i, data + i + 4);
      c.write = writeIndex;
      c.offset = i;
      Apply(c);
      i += 4;
      Command bits;
      bits.kind = Command::Bitstream;
      const int n = std::min(kBitstreamChunk, end - i);
      bits.bytes.assign(data + i, data + i + n);
      bits.write = writeIndex;
      bits.offset = i;
      bitstream.insert(bitstream.end(), bits.bytes.begin(), bits.bytes.end());
      commands.push_back(std::move(bits));
      continue;
    }
    while (i < end) {
      Command c;
      c.write = writeIndex;
      c.offset = i;
      const int len = lengths_[data[i]];
      if (len == 0) {
        c.kind = Command::Unknown;
        c.bytes.assign(data + i, data + i + 1);
        ++unknownCount;
        commands.push_back(std::move(c));
        ++i;
        continue;
      }
      if (i + len > end) {
        // The command would cross into the next packet: the box would misread it.
        c.kind = Command::Straddle;
        c.bytes.assign(data + i, data + end);
        ++unknownCount;
        commands.push_back(std::move(c));
        i = end;
        continue;
      }
      c.bytes.assign(data + i, data + i + len);
      i += len;
      Apply(c);
    }
  }
}

void VirtualProgrammer::Apply(const Command& c) {
  if (keepCommands) commands.push_back(c);
  const std::uint8_t op = c.op();
  elapsedUs += PauseUs(op);
  switch (op) {
    case 0x07:
    case 0x20: {
      const int size = op == 0x07 ? 64 : 256;
      for (const auto& m : socket) m->BeforeReply(*this, size);
      QueueReply(size);
      break;
    }
    case 0x08:
    case 0x09:
      if (c.arg(0) >= 1 && c.arg(0) <= 48) driven[c.arg(0)] = op == 0x08 ? 1 : 0;
      break;
    case 0x0A: registers[c.arg(0)] = c.arg(1); break;
    case 0x0D: SetReply(std::vector<std::uint8_t>(info.begin(), info.end())); break;
    case 0x0E: ApplyControl(c); break;
    case 0x17: AppendReply(static_cast<std::uint8_t>(PinLevel(c.arg(0)))); break;
    default:
      if (op >= 0x10 && op <= 0x14) ports[op - 0x10] = c.arg(0);
      break;
  }
  if (handlers_[op]) handlers_[op](*this, c);
  for (const auto& m : socket) m->OnCommand(*this, c);
  for (const auto& m : equipment) m->OnCommand(*this, c);
}

void VirtualProgrammer::ApplyControl(const Command& c) {
  const std::uint8_t r = c.arg(0);
  const std::uint8_t v = c.arg(1);
  controls[r] = v;
  switch (r) {
    case 0x11: {
      std::vector<std::uint8_t> text(idText.begin(), idText.end());
      SetReply(text);
      break;
    }
    case 0x1F: SetReply({static_cast<std::uint8_t>(faults.overCurrent ? 0 : 1)}); break;
    case 0x21:  // FPGA load start: a fresh configuration follows
      ++loads;
      bitstream.clear();
      SetReply({static_cast<std::uint8_t>(faults.noFpga ? 0 : 1)});
      break;
    case 0x23:  // FPGA load end: good when an FPGA took a configuration that opens with 0xFF
      SetReply({static_cast<std::uint8_t>(!faults.noFpga && !bitstream.empty() && bitstream[0] == 0xFF ? 1 : 0)});
      break;
    default: break;
  }
  if (controlHandlers_[r]) controlHandlers_[r](*this, c);
}

void VirtualProgrammer::QueueReply(int size) {
  std::vector<std::uint8_t> reply = pendingReply_;
  pendingReply_.clear();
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
    if (VccPin() == pin || VppPin() == pin) return 1;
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

std::vector<std::string> VirtualProgrammer::CommandTexts(bool withFillers) const {
  std::vector<std::string> out;
  for (const auto& c : commands) {
    if (!withFillers && c.kind == Command::Normal && c.bytes.size() == 1 && c.bytes[0] == 0) continue;
    out.push_back(c.Text());
  }
  return out;
}

std::vector<std::string> VirtualProgrammer::WriteTexts() const {
  std::vector<std::string> out;
  for (const auto& c : commands) {
    if (c.kind == Command::Normal && c.bytes.size() == 1 && c.bytes[0] == 0) {
      while (static_cast<int>(out.size()) <= c.write) out.emplace_back();
      continue;
    }
    while (static_cast<int>(out.size()) <= c.write) out.emplace_back();
    std::string& w = out[static_cast<std::size_t>(c.write)];
    if (!w.empty()) w += " | ";
    w += c.Text();
  }
  return out;
}

std::string VirtualProgrammer::TraceText() const {
  std::ostringstream os;
  os << "virtual programmer " << model << ": " << transfers.size() << " transfers, " << commands.size()
     << " commands\n";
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
  return os.str();
}

}  // namespace sim
