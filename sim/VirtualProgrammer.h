#pragma once
// The virtual programmer: the box as the USB cable sees it. It cuts every bulk
// write into 64-byte packets, decodes the commands with the vocabulary of the
// design loaded in its FPGA, keeps the state they set, answers replies from
// that state and, when asked, keeps a trace that tests assert on.
//
// For chip-model authors:
// - A bitstream design declares its commands once, by name:
//     const bool declared = sim::RegisterDesign("p51dip40", [](sim::Vocabulary& v) {
//       v.Take(BaseBits::CommandLength, BaseBits::IsSample);  // a group from protocol/CommandBytes.h
//       v.Command(0x21, 2);                                  // a byte of its own, with a handler if need be
//     });
//   The stand-in bitstream names its design in its data after the opening 0xFF;
//   the box speaks that design's vocabulary from the packet that carries the
//   name on (data packets hold no commands, so the switch takes effect when
//   the load is over). A load that names no registered design leaves the box
//   speaking the base design when it ends (control 0x23, or the first
//   commands after its data).
// - Sample commands (Vocabulary::Sample) feed the read-back stream: a model
//   answers with vp.Sample(byte) in OnCommand; a sample nobody answers reads
//   as the design's idle byte (0xFF).
// - Time: vp.NowUs() counts the pauses sent; a sim::WriteCycle (WriteCycle.h)
//   makes a chip busy for a while, so a wait that is too short fails.
// - A chip a user can put in the socket of the running program registers its
//   BURNIX_SOCKET name (SocketChips.h).
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/CommandBytes.h"

namespace sim {

class VirtualProgrammer;

// The bytes of one command: 1 to 4, held in place (no allocation per command).
class CommandBytes {
 public:
  static constexpr std::size_t Capacity = 4;
  CommandBytes() = default;
  CommandBytes(std::initializer_list<std::uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }
  void assign(const std::uint8_t* first, const std::uint8_t* last) {
    n_ = 0;
    while (first != last && n_ < Capacity) b_[n_++] = *first++;
  }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const std::uint8_t* data() const { return b_.data(); }
  const std::uint8_t* begin() const { return b_.data(); }
  const std::uint8_t* end() const { return b_.data() + n_; }
  std::uint8_t operator[](std::size_t i) const { return b_[i]; }
  operator std::vector<std::uint8_t>() const { return std::vector<std::uint8_t>(begin(), end()); }
  bool operator==(const CommandBytes& o) const {
    return n_ == o.n_ && std::equal(begin(), end(), o.begin());
  }

 private:
  std::array<std::uint8_t, Capacity> b_{};
  std::uint8_t n_ = 0;
};

// One decoded command (1 to 4 bytes), or a bitstream chunk, or an unknown byte.
struct Command {
  enum Kind { Normal, Bitstream, Unknown, Straddle };
  Kind kind = Normal;
  CommandBytes bytes;  // a bitstream chunk keeps its bytes in VirtualProgrammer::bitstream only
  int chunk = 0;       // bytes of a bitstream chunk
  int write = 0;       // index of the bulk write it arrived in
  int offset = 0;      // byte offset inside that write
  std::uint8_t op() const { return bytes.empty() ? 0 : bytes[0]; }
  std::uint8_t arg(int i) const { return i + 1 < static_cast<int>(bytes.size()) ? bytes[static_cast<std::size_t>(i + 1)] : 0; }
  // "0e 12 7d 00"; a bitstream chunk is "bits[60]"; an unknown byte "?? 5f".
  std::string Text() const;
};

// One bulk transfer as it crossed the cable.
struct Transfer {
  bool write = true;
  int requested = 0;               // bytes asked for (reads) or offered (writes)
  std::vector<std::uint8_t> data;  // bytes actually moved
};

// Command bytes, by the first byte of a command.
using CommandSet = std::bitset<256>;

// Something in the socket: a chip model, a logic IC, a test fixture.
// Family issues add their own; the core asks them about pins and tells them
// about the commands they take after applying each itself.
class SocketModel {
 public:
  virtual ~SocketModel() = default;
  // The commands, by their first byte, whose OnCommand may do anything: the
  // box hands the model only these. A model that does not say takes every
  // command. Asked when the model is put in or fitted, and not again.
  virtual CommandSet Takes() const { return CommandSet().set(); }
  virtual void OnCommand(VirtualProgrammer& /*vp*/, const Command& /*c*/) {}
  // Level this model drives on a socket pin (0/1), or -1 when it does not drive it.
  virtual int PinLevel(const VirtualProgrammer& /*vp*/, int /*pin*/) const { return -1; }
  // Runs before a 64- or 256-byte reply is queued: a model that answers the
  // reply's bytes itself sets them here (SetReply).
  virtual void BeforeReply(VirtualProgrammer& /*vp*/, int /*size*/) {}
  // Whether the model has a leg in this socket pin that touches its contact.
  virtual bool Contacts(int /*pin*/) const { return false; }
};

using Handler = std::function<void(VirtualProgrammer&, const Command&)>;

// What one command byte means in a design.
struct CommandSpec {
  int length = 0;       // 1 to 4; 0 = not a command
  bool sample = false;  // adds one byte to the read-back stream
  std::uint8_t idle = 0xFF;  // that byte when no model answers
  Handler handler;      // run after the core's own work, before the socket hears the command
};

// The commands a bitstream design adds to the firmware's own.
class Vocabulary {
 public:
  explicit Vocabulary(std::string design = std::string()) : design_(std::move(design)) {}
  const std::string& Design() const { return design_; }
  // A command of the design, with an optional handler.
  Vocabulary& Command(std::uint8_t op, int length, Handler handler = {});
  // A command that adds one byte to the read-back stream.
  Vocabulary& Sample(std::uint8_t op, int length = 1, Handler handler = {}, std::uint8_t idle = 0xFF);
  // Every byte of a group named in protocol/CommandBytes.h.
  Vocabulary& Take(int (*length)(std::uint8_t), bool (*isSample)(std::uint8_t));
  // Everything another registered design declares.
  Vocabulary& Include(const std::string& design);
  const CommandSpec& operator[](std::uint8_t op) const { return specs_[op]; }
  // Whether this is the design, or includes it.
  bool Has(std::string_view design) const;

 private:
  std::string design_;
  std::vector<std::string> included_;
  std::array<CommandSpec, 256> specs_{};
};

// Declares (or adds to) a design's vocabulary; true, for static registration.
// Several declarations of one design add up, in the order they run.
bool RegisterDesign(const std::string& design, std::function<void(Vocabulary&)> declare);
// Designs declared so far.
std::vector<std::string> RegisteredDesigns();
// The base bitstream's design: what the box speaks at power-up and after a
// load that names no registered design.
inline constexpr const char* kBaseDesign = "vela3100";

// Ways the box can misbehave, set by tests.
struct Faults {
  bool detached = false;      // every transfer fails (returns 0)
  bool noReply = false;       // reply requests answer nothing (the read times out)
  int shortReply = -1;        // >= 0: the next reply carries only this many bytes
  bool overCurrent = false;   // status reply bit 0 clear
  bool noFpga = false;        // the FPGA does not answer a load
  bool refuseWrites = false;  // bulk writes return 0 and are lost
  int loseWrites = 0;         // > 0: so many of the next bulk writes return 0 and are lost
};

class VirtualProgrammer {
 public:
  explicit VirtualProgrammer(int model = 3900);
  ~VirtualProgrammer();

  int model;  // programmer model code (617, 3200, ..., 5400)

  // --- the cable -------------------------------------------------------------
  int BulkWrite(const std::uint8_t* data, int length);
  int BulkRead(std::uint8_t* data, int length);

  // --- the command vocabulary ------------------------------------------------
  using Handler = sim::Handler;
  // Gives a command byte a length (1 to 4) and a handler on this box, whatever
  // design is loaded; it wins over the design's own meaning of the byte. A
  // sample adds one byte to the read-back stream (0xFF when nobody answers).
  void DefineCommand(std::uint8_t op, int length, Handler handler = {}, bool sample = false);
  int CommandLength(std::uint8_t op) const { return table_[op].length; }
  bool IsSample(std::uint8_t op) const { return table_[op].sample; }
  // Handler run after a control write (0x0E r v 0) for control r.
  void OnControl(std::uint8_t control, Handler handler);
  // The design the box speaks now, and a switch to another (as a load of its
  // bitstream would do); an unknown name switches to the base design.
  const std::string& Design() const { return design_; }
  void UseDesign(const std::string& design);
  // Whether the design spoken now is this one or includes it: a chip model
  // asks before it takes a byte in the meaning that design gives it.
  bool Speaks(std::string_view design) const { return vocabulary_ && vocabulary_->Has(design); }

  // --- replies ---------------------------------------------------------------
  // Replaces what the next 0x07/0x20 reply will hold (from its byte 0).
  void SetReply(const std::vector<std::uint8_t>& bytes);
  // Appends one byte to the read-back stream: what the next reply will hold.
  void AppendReply(std::uint8_t byte);
  void Sample(std::uint8_t byte) { AppendReply(byte); }
  // Bytes waiting in the read-back stream for the next reply.
  std::size_t ReadBackBytes() const { return pendingReply_.size(); }
  // The stream holds at most this many bytes (the largest reply); more are lost.
  static constexpr std::size_t kReadBackLimit = 256;
  // Bytes a later bulk read returns as they are (block reads of chip data).
  void QueueRead(const std::vector<std::uint8_t>& bytes);
  std::size_t PendingReadBytes() const { return readQueue_.size(); }

  // --- state the commands set -----------------------------------------------
  std::array<int, 256> controls{};   // -1 = never written
  std::array<int, 256> registers{};  // -1 = never written
  std::array<int, 16> ports{};       // -1 = never written
  std::array<int, 49> driven{};      // per socket pin 1..48: -1 undriven, 0 low, 1 high
  int VppMv() const { return controls[Ctl::VppLevel] < 0 ? 0 : controls[Ctl::VppLevel] * 100; }
  int VccMv() const { return controls[Ctl::VccLevel] < 0 ? 0 : controls[Ctl::VccLevel] * 100; }
  int VppPin() const { return controls[Ctl::VppPin] < 0 ? 0 : controls[Ctl::VppPin]; }
  int VccPin() const { return controls[Ctl::VccPin] < 0 ? 0 : controls[Ctl::VccPin]; }
  int GndPin() const { return controls[Ctl::GndPin] < 0 ? 0 : controls[Ctl::GndPin]; }
  int ClockPin() const { return controls[Ctl::ClockPin] < 0 ? 0 : controls[Ctl::ClockPin]; }
  int HvPin() const { return controls[Ctl::HvPin] < 0 ? 0 : controls[Ctl::HvPin]; }
  // A 5100's auxiliary supply: the pin written to the VCC selector with bit 7
  // set, which carries the VPP level (0: none). VCC stays on its own pin.
  int auxSupplyPin = 0;
  int BusMode() const { return controls[Ctl::BusMode]; }
  std::vector<std::uint8_t> bitstream;      // bitstream bytes received since the last load start
  std::string idText;                       // identification text (after control 0x11)
  std::array<std::uint8_t, 64> info{};      // information block (after 0x0D)
  int loads = 0;                            // FPGA loads started (control 0x21)

  // --- time ------------------------------------------------------------------
  // The box's time in microseconds: the pauses it has run (pause bytes,
  // fillers, holds). Other commands take no time here.
  long long elapsedUs = 0;
  long long NowUs() const { return elapsedUs; }
  // Tells a hold (control 0x1D) that a pin may change at this time.
  void WakeAt(long long us);
  int holds = 0;         // holds run (control 0x1D with a limit)
  int holdTimeouts = 0;  // holds that ran out before the pin reported ready

  // Level of a socket pin as a 0x17 read would see it.
  int PinLevel(int pin) const;

  Faults faults;

  // --- the socket ------------------------------------------------------------
  void Insert(std::shared_ptr<SocketModel> model) { socket.push_back(std::move(model)); }
  void ClearSocket() { socket.clear(); }
  std::vector<std::shared_ptr<SocketModel>> socket;

  // --- the box's own parts ---------------------------------------------------
  // Parts of the programmer itself (supply monitor, board id, pin electronics)
  // seen through the same interface as socket models. They hear every command
  // after the socket models, and answer pin levels after them and before the
  // core's plain levels. ClearSocket leaves them in place.
  void Equip(std::shared_ptr<SocketModel> part) { equipment.push_back(std::move(part)); }
  std::vector<std::shared_ptr<SocketModel>> equipment;
  // Every new virtual programmer is fitted by each registered installer, so a
  // part defined in its own file is present in tests and at run time alike.
  using Installer = void (*)(VirtualProgrammer&);
  static bool RegisterInstaller(Installer installer);

  // --- the trace -------------------------------------------------------------
  // The box keeps no history unless asked: the running program sends millions
  // of commands per chip. Tests ask (the fixture does) and turn it off again
  // for long streams. BURNIX_TRACE names a file that gets every transfer.
  std::vector<Command> commands;
  bool keepCommands = false;   // keep every decoded command
  bool keepTransfers = false;  // keep every transfer with its bytes
  void KeepHistory(bool keep) { keepCommands = keepTransfers = keep; }
  std::vector<Transfer> transfers;
  int writes = 0;  // bulk writes seen
  int unknownCount = 0;
  void ClearTrace();
  // Every command in order, fillers (0x00) left out unless asked for.
  std::vector<std::string> CommandTexts(bool withFillers = false) const;
  // The commands of each bulk write, fillers left out: one string per write,
  // commands joined by " | ".
  std::vector<std::string> WriteTexts() const;
  // Readable dump of transfers and decoded commands, for failure messages.
  std::string TraceText() const;

 private:
  struct Entry {
    int length = 0;
    bool sample = false;
    std::uint8_t idle = 0xFF;
    const Handler* handler = nullptr;
  };
  void DecodeWrite(const std::uint8_t* data, int length, int writeIndex);
  void Apply(const Command& c, const Entry& e);
  // The models that take each command byte: the socket's, then the box's own,
  // each in its order.
  const std::vector<SocketModel*>& Takers(std::uint8_t op);
  void ApplyControl(const Command& c);
  void QueueReply(int size);
  void Hold(int pin, long long limitUs);
  void LoadEnded();
  void RecogniseDesign();
  bool ConfigurationTaken() const;
  void Rebuild();
  void Keep(const Command& c);

  std::array<Entry, 256> table_{};          // what each byte means now
  std::array<std::vector<SocketModel*>, 256> takers_;
  // The socket and equipment takers_ was made for, held so that a new model
  // cannot take the place of one that left.
  std::vector<std::shared_ptr<SocketModel>> takersFor_;
  std::array<CommandSpec, 256> overrides_{};  // DefineCommand's, over any design
  std::array<Handler, 256> controlHandlers_{};
  std::string design_;
  std::map<std::string, Vocabulary> vocabularies_;  // built on first use
  const Vocabulary* vocabulary_ = nullptr;         // the one spoken now
  std::vector<std::uint8_t> pendingReply_;
  std::deque<std::uint8_t> readQueue_;
  std::vector<long long> wakes_;
  bool loading_ = false;    // a load started and has not ended
  std::string loadDesign_;  // the design its data name so far
  std::size_t scanned_ = 0; // bitstream bytes looked at for the name
  std::FILE* traceFile_ = nullptr;
};

// The identification text a box of the model answers ("vela3900"; the 3400
// answers "vela3400", the 617 "vela617").
std::string ModelIdText(int model);
// The information block a box answers: 'i' then its details.
std::array<std::uint8_t, 64> ModelInfoBlock(int model);

// The programmer the transport talks to (nullptr: none attached).
VirtualProgrammer* Active();
void SetActive(VirtualProgrammer* vp);

std::string Hex(const std::uint8_t* data, std::size_t length);  // "0e1200" (no spaces)

}  // namespace sim
