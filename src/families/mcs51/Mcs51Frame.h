#pragma once
// The frame of the 8051-family windows: a DIP40 8051 in the 40-pin socket (or
// a PLCC44 on the 44-pin adapter) under an 8051 design; low address byte on
// port 0, high address bits on the window's pins, data out with [0x21, d], a
// 256-byte reply per block of chip bytes. The chip's modes are patterns on the
// window's mode pins. A window states its device table, texts, pins, modes and
// its own power-up, strobe, erase and lock sequences; the frame holds the
// package set-up, the address, the block walks, the program loop, the
// signature question and Run.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QGroupBox;
struct BlockWalk;
class QVBoxLayout;
class TRadioGroup;

// A mode of the chip: the level of each mode pin in the window's drive order
// (1 high, 0 low, -1 not driven: keeps its last level). Levels past the
// window's last mode pin are unused.
struct Mcs51Mode {
  std::array<int, 10> levels{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The modes of the AT89 flash parts that program under designs of their own
// (AT89S5x, AT8xC5xWD): P3.3 is driven low when reading.
namespace at89flash {
inline constexpr Mcs51Mode ReadCode{{0, 0, 0, 1, 1}};
inline constexpr Mcs51Mode ReadSignature{{0, 0, 0, 0, 0}};
inline constexpr Mcs51Mode ProgramCode{{0, 1, 1, 1, 1}};
inline constexpr Mcs51Mode ChipErase{{1, 0, 1, 0, 0}};
}  // namespace at89flash

// Where a package puts the chip: its design and the socket globals.
struct Mcs51Package {
  const char* bitstream;
  int gndPin, vccPin, vppPin;
  std::uint32_t maskLo, maskHi;
};

// Texts of the frame's walks and questions.
struct Mcs51Texts {
  const char* readDone = "OK";
  const char* blankDone = "Blank OK";
  const char* blankError = "Not a blank device!";
  const char* verifyDone = "OK";
  const char* verifyError = "%04x:Error at (File=%02x,Device=%02x)";  // address, buffer byte, chip byte
  const char* runDone = "Achieved!";
};

class TMcs51Frame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TMcs51Frame(QWidget* parent = nullptr);

  static constexpr int BlockSize = 256;
  // The socket pins of a DIP40 8051, which the windows drive for both packages.
  static constexpr int RstPin = 9, PsenPin = 29, ProgPin = 30, EaVppPin = 31, XtalPin = 19;

  // Row of the AT89-type tables: name, three bytes nothing reads (12, 19, 1),
  // the inclusive last code address and the one-time-programmable flag.
  struct DeviceRow {
    const char* Name = "";
    std::uint8_t Unread[3] = {0, 0, 0};
    int LastAddress = 0;
    int Otp = 0;
  };

  // --- published components --------------------------------------------------
  QPushButton* Read1 = nullptr;    // "Read"
  QPushButton* Blank = nullptr;    // "Blank"
  QPushButton* Erase = nullptr;    // "Erase"
  QPushButton* Verify = nullptr;   // "Verify"
  QPushButton* Write = nullptr;    // "Programe"
  QPushButton* Secrity = nullptr;  // "Security"
  QPushButton* ID = nullptr;       // "MFG"
  QGroupBox* GroupBox1 = nullptr;  // "Run item"
  QCheckBox* CheckBox1 = nullptr;  // "Erase"
  QCheckBox* CheckBox2 = nullptr;  // "Blank"
  QCheckBox* CheckBox3 = nullptr;  // "Programe"
  QCheckBox* CheckBox4 = nullptr;  // "Verify"
  QCheckBox* CheckBox5 = nullptr;  // "Security"
  QPushButton* Button1 = nullptr;  // "Run"
  TRadioGroup* RadioGroup1 = nullptr;  // the security choice

  // The AT89-type table; windows whose rows hold other fields keep a table
  // of their own and override the row accessors below.
  DeviceTable<DeviceRow, 16> Devices;
  const DeviceRow& Row() const { return Devices[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Devices[index])); }
  // What the frame reads of the chosen row: its inclusive last code address.
  virtual int RowLastAddress() const { return Row().LastAddress; }
  // Blank and Verify cover the blocks that start below this address: the
  // row's last address, unless the window keeps an area out of its checks.
  virtual int CheckBound() const { return RowLastAddress(); }
  // Whether Verify compares the byte at this address (a window that keeps a
  // lock location out of its Verify says no there).
  virtual bool Verified(long long /*address*/) const { return true; }

  // --- what a window states ---------------------------------------------------
  Mcs51Package Dip40{"vela3100.bit", 20, 40, 31, 0xFFFFFFFF, 0xFF};
  Mcs51Package Plcc44{"vela3100at51plcc44.bit", 20, 42, 33, 0x7FEFFDFF, 0xFF};
  bool TestsPackage = true;             // false: DIP40 whatever the title
  std::vector<int> AddressPins;         // socket pin of A8, A9, ...
  std::array<int, 10> ModePins{27, 28, 13, 16, 17};  // P2.6, P2.7, P3.3, P3.6, P3.7 (0: no pin)
  const char* ConnectedText = "OK ";
  Mcs51Texts Texts;
  // Texts with the arguments the frame's walks pass them: a failing walk
  // passes address, buffer (or erased) byte, chip byte to either error text.
  std::vector<FormatText> FormatTexts() const override {
    return {{"readDone", Texts.readDone, ""},          {"blankDone", Texts.blankDone, ""},
            {"blankError", Texts.blankError, "iii"},   {"verifyDone", Texts.verifyDone, ""},
            {"verifyError", Texts.verifyError, "iii"}, {"runDone", Texts.runDone, ""},
            {"ConnectedText", ConnectedText, ""}};
  }

  // The package of the chosen device: PLCC44 when the title carries "*P44"
  // or "*Q44" (case-sensitive).
  static bool IsPlcc44(const std::string& title);
  const Mcs51Package& ChosenPackage() const;

  void StartSession() override;
  virtual void InitDeviceTable() = 0;

  // --- hardware helpers ------------------------------------------------------
  // Low byte on the address port, the high bits on AddressPins (queued).
  void SetAddress(int address);
  // The next low byte on the address port; the high pins stay.
  void NextAddress();
  void SetMode(const Mcs51Mode& mode);
  // Bus mode `mode` with XTAL2 and XTAL1 handed to the design (queued).
  void SetBusWithXtal(int mode);
  // Bus mode 7, control pins idle, the mode, address 0; sent.
  void EnterReadMode(const Mcs51Mode& mode);
  // RST high, PSEN low, ALE/PROG high, EA/VPP at logic high.
  void IdleControlPins();
  // VPP pin and VCC pin none.
  void SuppliesOff();
  // Ground and VCC on the chip's pins, then a pulse on RST (queued).
  void ResetPulse();
  // The clock and pins of the programming state: bus mode 7, XTAL2 and XTAL1
  // to the design, the clock on XTAL1, VPP pin none, control pins idle; sent.
  void ClockChip();
  // The AT89 lock bits 1, 2, 3 as levels of P2.7, P3.6, P3.7.
  static constexpr int LockBitLevels[3][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}};
  void SetLockBitPins(int lockBit);
  std::uint8_t LowAddress = 0;

 public slots:
  virtual void ReadRom() = 0;
  virtual void BlankClick() = 0;
  virtual void EraseClick() = 0;
  virtual void VerifyClick() = 0;
  virtual void WriteClick() = 0;
  virtual void SecrityClick() = 0;
  virtual void IDClick() = 0;
  virtual void Button1Click();

 protected:
  long long ProgressMax() const override { return RowLastAddress(); }
  int ContactGndPin() const override;
  // The mask of the contact check and the auto-run wait: the socket globals
  // unless the window passes the DIP40 mask whatever the package.
  std::uint64_t ContactMask() const override;
  // An operation that found another window's design loaded: the design is
  // back, the levels of the start go with it.
  void AfterBitstreamReload() override { StartLevels(); }

  // Start hooks: the row from the entry's parameters (false refuses the
  // start), and the levels left programmed for the operations.
  virtual bool AdaptRow() { return true; }
  // The package's pins and mask into the socket globals (windows with fixed
  // pins leave the globals to the other windows).
  virtual void TakeSocketSetUp(const Mcs51Package& package);
  virtual void StartLevels();
  // What the start shows in Edit7 (the device title) and the controls it sets
  // for the row (Erase and its Run step only for a row that can be erased).
  virtual QString DeviceLabel() const;
  virtual void StartControls();

  std::uint64_t Dip40Mask() const;
  // Program and Verify need the buffer window; false (the window's message in
  // a box, OpAbort) without one.
  bool NeedBufferWindow(const char* text = NoBufferWindowText);
  static constexpr const char* NoBufferWindowText = "必须打开文件才能执行写操作！";
  // Refuses an erase of a one-time-programmable row; false ends the handler.
  bool ErasableRow();

  // The last address the walks reach: the row's, bounded by the buffer window's.
  int WalkLimit() const;
  // Sends what is queued with a 256-byte reply request and reads the chip's
  // 256 bytes from the driven address; a short reply fails the operation.
  bool ReadChip256(unsigned char* dest);
  // Read walk into DataBuffer and its ending (progress at the row's end,
  // supplies off, "OK", buffer window redrawn). False when a read failed.
  // vppOff false: only the VCC pin is set to none at the end (the windows
  // that never select VPP for a read).
  bool ReadBlocks(bool vppOff = true);
  // The read walks alone: the chip's areas into DataBuffer, nothing after;
  // StoredLast is then the last buffer byte they filled (-1 for none): a walk
  // bounded by the buffer window's end stops short of the row's.
  bool ReadIntoBuffer();
  long long StoredLast = -1;
  // Blank and verify walks: false at the first byte that is not 0xFF (or
  // not the buffer's), with the text, OpAbort := 1, the progress at that
  // address and the supplies off; blocks are compared whole.
  bool BlankBlocks();
  bool VerifyBlocks();
  // The supplies a failing blank check or verify takes off (VPP and VCC).
  virtual void CompareFailedSupplies(bool /*blank*/) { SuppliesOff(); }
  // The Verify of the AT89 flash windows: buffer window, "Verify...", the
  // window's program mode (false ends), the read mode, the walk, and VCC
  // set to 5 V again whatever the walk found.
  void VerifyFlash(const std::function<bool()>& enterProgramMode);
  // After a walk that passed: supplies off, the text, OpAbort := 0, progress
  // at the row's end.
  void WalkPassed(const char* text);
  // The program loop: flush, progress and address at each 256-byte boundary,
  // ProgramByte and NextAddress per byte, up to the row's last address and
  // no further than the buffer window's.
  void ProgramBlocks();
  // Where the program loop goes on from an address: the address itself,
  // or the start of the next area where a window leaves a gap unwritten.
  virtual int NextAreaStart(int address) const { return address; }
  // The program loop of the windows that program whole 256-byte blocks: for
  // each block that starts below the row's last address and at or below the
  // buffer window's, progress, address, ProgramByte and NextAddress per byte,
  // one flush per block; progress at the row's end.
  void ProgramWholeBlocks();
  // The pages of pageSize bytes from first that start at or below last and
  // at or below the buffer window's end: progress, address, ProgramByte and
  // NextAddress per byte, then afterPage (the chip's write wait) and a flush.
  // False when a bulk write did not arrive (the rest would not either).
  bool ProgramPages(int first, int last, int pageSize, const std::function<void()>& afterPage);
  virtual void ProgramByte(std::uint8_t data) = 0;
  // The program step of the AT89 flash parts: the byte out, P2.7 high, a
  // 100 us pulse on ALE/PROG, then `waits` times `pause` before P2.7 goes
  // low again (queued).
  void StrobeFlashByte(std::uint8_t data, int waits, void (*pause)());

  // Signature reads in signature mode, into ReadIdBytes[0..2]: the bytes at
  // 30h, 31h, 32h of one reply; or the bytes at 000h, 100h, 200h, one reply
  // each (after a first reply that settles the chip), landing one byte
  // further on in UsbReply. False when a reply was short.
  bool ReadSignatureAt30h();
  bool ReadSignaturePages();
  // Reads the signature and asks before a chip that does not match: 1 go on,
  // 0 refused.
  virtual int CheckSignature();
  // IDClick for a step that acts on the signature: false when a reply of it
  // was lost. The operation has then failed (OpAbort); the zeros in the
  // reply's place are no signature to compare, ask about or program after.
  bool SignatureCame();
  // Title, items and chosen item of a radio group.
  static void SetChoices(TRadioGroup* group, const char* title, std::initializer_list<const char*> items, int chosen);

  // Confirmation with Yes and No; true for Yes.
  static bool Confirmed(const char* text);

  // Run: Erase, Blank, Programe, Verify, Security, each pass opened by the
  // chip-swap wait when "Auto run" is ticked.
  virtual RunTable RunItems();

  // Puts a window's own option group (speed and the like) under RadioGroup1.
  void AddOptionGroup(QWidget* group);
  // RadioGroup1 again with another number of items, in the same place.
  void ReplaceRadioGroup1(const char* title, std::initializer_list<const char*> items, int chosen);

  // The walk over the chip's code in 256-byte replies, up to the buffer
  // window's end; windows that read otherwise give their own fetch and step.
  virtual BlockWalk ChipWalk();
  // The walks over the chip's areas, in order: one, unless a window keeps a
  // gap between two areas out of its reads and checks.
  virtual std::vector<BlockWalk> ChipWalks();
  // The walk over the chip's code in blocks of blockSize bytes, each fetched by
  // fetch after its progress and address: every block that starts at or below
  // the buffer window's last address, whole.
  BlockWalk ChipWalkOf(int blockSize, std::function<bool(unsigned char*, int)> fetch);
  // The walk over the chip addresses first to last, which DataBuffer holds at
  // the same offsets, in blocks of blockSize bytes from first: every block
  // that starts at or below limit, whole.
  BlockWalk AreaWalkOf(int first, int last, long long limit, int blockSize,
                       std::function<bool(unsigned char*, int)> fetch);
  // The same in 256-byte replies.
  BlockWalk AreaWalk(int first, int last, long long limit);
  // A blank or verify walk over any area, failing with `text` (address,
  // buffer or erased byte, chip byte) as BlankBlocks and VerifyBlocks do.
  bool CompareWalk(BlockWalk walk, bool blank, const char* text);
  // After the address of a block in the walks and the program loop (the
  // windows that switch a bank pin where the buffer's next area begins).
  virtual void AfterBlockAddress(int /*address*/) {}

 private:
  bool CompareBlocks(bool blank);
  QVBoxLayout* optionColumn_ = nullptr;
};
