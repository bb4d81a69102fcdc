#pragma once
// The virtual programmer: the box as the USB cable sees it. It cuts every bulk
// write into 64-byte packets, decodes the commands, keeps the state they set,
// answers replies from that state and keeps a trace that tests assert on.
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class VirtualProgrammer;

// One decoded command (1 to 4 bytes), or a bitstream chunk, or an unknown byte.
struct Command {
  enum Kind { Normal, Bitstream, Unknown, Straddle };
  Kind kind = Normal;
  std::vector<std::uint8_t> bytes;
  int write = 0;   // index of the bulk write it arrived in
  int offset = 0;  // byte offset inside that write
  std::uint8_t op() const { return bytes.empty() ? 0 : bytes[0]; }
  std::uint8_t arg(int i) const { return i + 1 < static_cast<int>(bytes.size()) ? bytes[i + 1] : 0; }
  // "0e 12 7d 00"; a bitstream chunk is "bits[60]"; an unknown byte "?? 5f".
  std::string Text() const;
};

// One bulk transfer as it crossed the cable.
struct Transfer {
  bool write = true;
  int requested = 0;               // bytes asked for (reads) or offered (writes)
  std::vector<std::uint8_t> data;  // bytes actually moved
};

// Something in the socket: a chip model, a logic IC, a test fixture.
// Family issues add their own; the core asks them about pins and tells them
// about every command after applying it itself.
class SocketModel {
 public:
  virtual ~SocketModel() = default;
  virtual void OnCommand(VirtualProgrammer& /*vp*/, const Command& /*c*/) {}
  // Level this model drives on a socket pin (0/1), or -1 when it does not drive it.
  virtual int PinLevel(const VirtualProgrammer& /*vp*/, int /*pin*/) const { return -1; }
  // Runs before a 64- or 256-byte reply is queued: a model that answers the
  // reply's bytes itself sets them here (SetReply).
  virtual void BeforeReply(VirtualProgrammer& /*vp*/, int /*size*/) {}
  // Whether the model has a leg in this socket pin that touches its contact.
  virtual bool Contacts(int /*pin*/) const { return false; }
};

// Ways the box can misbehave, set by tests.
struct Faults {
  bool detached = false;      // every transfer fails (returns 0)
  bool noReply = false;       // reply requests answer nothing (the read times out)
  int shortReply = -1;        // >= 0: the next reply carries only this many bytes
  bool overCurrent = false;   // status reply bit 0 clear
  bool noFpga = false;        // the FPGA does not answer a load
  bool refuseWrites = false;  // bulk writes return 0 and are lost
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
  using Handler = std::function<void(VirtualProgrammer&, const Command&)>;
  // Declares a command byte with its length (1 to 4) and an optional handler
  // run after the core's own. Families declare the bytes they add.
  void DefineCommand(std::uint8_t op, int length, Handler handler = {});
  int CommandLength(std::uint8_t op) const { return lengths_[op]; }
  // Handler run after a control write (0x0E r v 0) for control r.
  void OnControl(std::uint8_t control, Handler handler);

  // --- replies ---------------------------------------------------------------
  // Replaces what the next 0x07/0x20 reply will hold (from its byte 0).
  void SetReply(const std::vector<std::uint8_t>& bytes);
  // Appends one byte to what the next reply will hold.
  void AppendReply(std::uint8_t byte);
  // Bytes a later bulk read returns as they are (block reads of chip data).
  void QueueRead(const std::vector<std::uint8_t>& bytes);
  std::size_t PendingReadBytes() const { return readQueue_.size(); }

  // --- state the commands set -----------------------------------------------
  std::array<int, 256> controls{};   // -1 = never written
  std::array<int, 256> registers{};  // -1 = never written
  std::array<int, 16> ports{};       // -1 = never written
  std::array<int, 49> driven{};      // per socket pin 1..48: -1 undriven, 0 low, 1 high
  int VppMv() const { return controls[0x12] < 0 ? 0 : controls[0x12] * 100; }
  int VccMv() const { return controls[0x13] < 0 ? 0 : controls[0x13] * 100; }
  int VppPin() const { return controls[0x14] < 0 ? 0 : controls[0x14]; }
  int VccPin() const { return controls[0x15] < 0 ? 0 : controls[0x15]; }
  int GndPin() const { return controls[0x16] < 0 ? 0 : controls[0x16]; }
  int ClockPin() const { return controls[0x17] < 0 ? 0 : controls[0x17]; }
  int HvPin() const { return controls[0x20] < 0 ? 0 : controls[0x20]; }
  int BusMode() const { return controls[0x19]; }
  long long elapsedUs = 0;                  // pauses, counted as time
  std::vector<std::uint8_t> bitstream;      // bitstream bytes received since the last load start
  std::string idText;                       // identification text (after control 0x11)
  std::array<std::uint8_t, 64> info{};      // information block (after 0x0D)
  int loads = 0;                            // FPGA loads started (control 0x21)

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
  std::vector<Command> commands;
  bool keepCommands = true;  // false: decode and apply, but keep no command trace (long streams)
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
  void DecodeWrite(const std::uint8_t* data, int length, int writeIndex);
  void Apply(const Command& c);
  void ApplyControl(const Command& c);
  void QueueReply(int size);

  std::array<int, 256> lengths_{};
  std::array<Handler, 256> handlers_{};
  std::array<Handler, 256> controlHandlers_{};
  std::vector<std::uint8_t> pendingReply_;
  std::deque<std::uint8_t> readQueue_;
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
