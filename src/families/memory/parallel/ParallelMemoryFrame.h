#pragma once
// The frame of the parallel-memory windows (29F/29C flash, 28C EEPROM, 28F
// flash, 27 EPROM, firmware hub, NVRAM): a DIP chip bottom-aligned in the
// 40-pin socket under the base bitstream, its low address byte on latch port 1,
// its high address bits on socket pins, data on latch port 2, 1 KB block reads.
// A family window states its device table, its pin list, its texts and its
// byte, erase and ID sequences; the frame holds the rest. Hooks for the
// families that differ: SetAddress and QueueBlockRead (the firmware hub drives
// ports 3-5 and reads with 0x37), ProgramBlock (page writes), BeforeRead
// (extra pin levels), AlignEditValue (page-aligned edits).
//
// Program and Verify cover the same chip bytes, ChipSpan(), and map chip
// address a to buffer offset BufferStart + (a - DeviceStart) (ChipToBuffer).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "families/kit/BlockWalker.h"
#include "families/kit/DeviceTable.h"
#include "families/kit/FamilyWindow.h"

class QGroupBox;
class QLabel;

// Texts a family shows in the frame's operations.
struct ParallelMemoryTexts {
  const char* readStart = "Read...";
  const char* readDone = "OK!";
  const char* blankStart = "Blank...";
  const char* blankDone = "OK";
  const char* blankError = "%06x:Not blank! (%02x)";     // chip address, byte read
  const char* verifyStart = "Verify...";
  const char* verifyDone = "OK";
  const char* verifyError = "%06x:Error! (file=%02x,chip=%02x)";  // buffer offset, buffer byte, chip byte
  const char* programStart = "Programming...";
  const char* programDone = "OK!";
  const char* runDone = "Achieved";

  // The texts of the windows that report a failure as "Error!!!" without an
  // address (the 28F and byte-write EEPROM windows), with their Run text.
  static ParallelMemoryTexts Terse(const char* runDone) {
    ParallelMemoryTexts t;
    t.readStart = "Read!";
    t.blankDone = "OK!";
    t.blankError = "Error!!!";
    t.verifyError = "Error!!!";
    t.programStart = "Programing...";
    t.runDone = runDone;
    return t;
  }
};

class TParallelMemoryFrame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TParallelMemoryFrame(QWidget* parent = nullptr);

  static constexpr int BlockSize = 1024;

  // The columns every parallel-memory device row has, in this order. Families
  // with columns of their own derive from it. (Nested: the USB library has a
  // record of the same name.) Rows are written with designated initialisers
  // and name only what differs from the frame's defaults:
  //   {.Name = "AM29f010", .LastAddress = 0x1FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0x0D}
  struct DeviceRecord {
    const char* Name = "";
    int LastAddress = 0;                     // highest chip address
    // OR-ed into every address so that the unused high address pins stay
    // high; unless a row says otherwise, minus the device size (~LastAddress).
    std::optional<std::uint32_t> SizeMask = std::nullopt;
    int VccPin = 36;                         // socket pin that receives VCC (36: a 32-pin chip)
    std::uint32_t PinMaskLo = 0;             // socket pins the chip occupies, for the contact check
    std::uint32_t PinMaskHi = 0;             // (0 and 0: no contact check)

    std::uint32_t AddressMask() const { return SizeMask ? *SizeMask : ~static_cast<std::uint32_t>(LastAddress); }
  };
  // A row by its size, for the families whose rows are written by function:
  // the size mask follows the last address; supply pin and masks are the
  // package's.
  static DeviceRecord SizedRow(const char* name, int last, int vcc, std::uint32_t lo, std::uint32_t hi) {
    DeviceRecord r;
    r.Name = name;
    r.LastAddress = last;
    r.SizeMask = ~static_cast<std::uint32_t>(last);
    r.VccPin = vcc;
    r.PinMaskLo = lo;
    r.PinMaskHi = hi;
    return r;
  }

  // --- published components ------------------------------------------------------
  QPushButton* ReadButton = nullptr;  // "Read"
  QPushButton* Blank = nullptr;       // "Blank"
  QPushButton* Erase = nullptr;       // "Erase"
  QPushButton* Write = nullptr;       // "Program"
  QPushButton* Verify = nullptr;      // "Verify"
  QPushButton* MFG = nullptr;         // "Read MFG"
  QGroupBox* GroupBox1 = nullptr;     // "Run item"
  QCheckBox* CheckBox1 = nullptr;     // "Erase"
  QCheckBox* CheckBox2 = nullptr;     // "Blank"
  QCheckBox* CheckBox3 = nullptr;     // "Program"
  QCheckBox* CheckBox4 = nullptr;     // "Verify"
  QPushButton* Button1 = nullptr;     // "Run"
  QLineEdit* Edit1 = nullptr;         // BufferStart
  QLineEdit* Edit2 = nullptr;         // DeviceStart
  QLineEdit* Edit3 = nullptr;         // DataLength
  QLineEdit* Edit4 = nullptr;         // ID bytes
  QLabel* Label1 = nullptr;           // "Buffer start"
  QLabel* Label2 = nullptr;           // "Device start"
  QLabel* Label3 = nullptr;           // "Length"
  QLabel* Label4 = nullptr;           // "MFG"

  // --- fields ---------------------------------------------------------------------
  int BufferStart = 0;  // buffer offset of Program and Verify
  int DeviceStart = 0;  // first chip address of Program and Verify
  int DataLength = 0;   // span of the operations
  int ReadBusMode = 12;
  int WriteBusMode = 15;

  // The common columns of the chosen row.
  virtual const DeviceRecord& Record() const = 0;

  void StartSession() override;
  virtual void InitDeviceTable() = 0;

  // Drives a chip address: low byte bit-reversed on port 1, the high bits on
  // the family's pin list, OR-ed with the row's SizeMask. Queued, not flushed.
  virtual void SetAddress(int address);
  // Queues the request of one block at the address that is set (0x27).
  virtual void QueueBlockRead();
  virtual void ResetSocketPins();

  // The family's pin list: socket pin of address bit 8, 9, ...
  std::vector<int> AddressPins;
  int CePin = 26;
  int OePin = 28;
  int WePin = 35;
  int GndPin = 20;
  // Pin driven high after the address (WE#), 0 for none.
  int HighAfterAddress = 35;
  int VppLevel = 12000;
  int VccLevel = 5000;  // "vcc=" at the last start
  int DefaultVccLevel = 5000;  // the level of an entry without "vcc="
  // Whether ResetSocketPins and the end of Program take VPP off its pin.
  bool UsesVppPin = true;
  ParallelMemoryTexts Texts;
  // Texts with the arguments the frame's walks pass them.
  std::vector<FormatText> FormatTexts() const override {
    return {{"readStart", Texts.readStart, ""},       {"readDone", Texts.readDone, ""},
            {"blankStart", Texts.blankStart, ""},     {"blankDone", Texts.blankDone, ""},
            {"blankError", Texts.blankError, "ii"},   // chip address, byte read
            {"verifyStart", Texts.verifyStart, ""},   {"verifyDone", Texts.verifyDone, ""},
            {"verifyError", Texts.verifyError, "iii"},  // buffer offset, buffer byte, chip byte
            {"programStart", Texts.programStart, ""}, {"programDone", Texts.programDone, ""},
            {"runDone", Texts.runDone, ""}};
  }

 public slots:
  virtual void ReadClick();
  virtual void BlankClick();
  virtual void VerifyClick();
  virtual void WriteClick();
  virtual void EraseClick() {}
  virtual void MFGClick();
  virtual void Button1Click();
  void OnExit1();
  void OnExit2();
  void OnExit3();
  void OnKeyDown1(int key);
  void OnKeyDown2(int key);
  void OnKeyDown3(int key);

 protected:
  long long ProgressMax() const override { return Record().LastAddress; }
  int ContactGndPin() const override { return GndPin; }
  std::uint64_t ContactMask() const override;
  // VCC on the row's pin (Operation::PowerUp adds the current check).
  void PowerUpChip() override;
  // Ground pin and supply levels as the start sets them.
  void AfterBitstreamReload() override;

  // The chip as one region: addresses 0 to LastAddress at buffer offset 0.
  MemoryRegion ChipRegion() const;
  // Buffer offset of chip address a for Program and Verify.
  long long ChipToBuffer(long long address) const { return static_cast<long long>(BufferStart) - DeviceStart + address; }
  // The frame's operations that open with the contact check (families that
  // check only in some leave the others out).
  enum class ChipOp : unsigned { Read = 1, Blank = 2, Verify = 4, Program = 8, Id = 16, Erase = 32, Sdp = 64 };
  unsigned ContactCheckedOps = ~0u;
  bool ContactCheckBefore(ChipOp op);
  // Extra pin levels before Read, Blank and Verify read (queued).
  virtual void BeforeRead() {}
  // Queues the program sequence of one block: the bytes at chip addresses
  // [first, last] (inside the block at blockAddress of BlockSize bytes). The
  // default queues ProgramByte for each; page-write families override it.
  virtual void ProgramBlock(int blockAddress, int first, int last);
  // Around each block of Program: before the frame drives its address (bus
  // mode, pin levels of families that set them per block), and after its
  // flush (a read-back); false ends Program.
  virtual void BeforeProgramBlock(int blockAddress) { (void)blockAddress; }
  virtual bool AfterProgramBlock(int blockAddress, int first, int last) {
    (void)blockAddress, (void)first, (void)last;
    return true;
  }
  // Reads back the block at blockAddress after it was programmed and compares
  // chip addresses [first, last] with the buffer; at the first difference the
  // text (a format of buffer offset, buffer byte, chip byte, or a plain text),
  // VCC off, OpAbort := 1, false. CE# goes high after a clean block.
  bool ReadBackBlock(int blockAddress, int first, int last, const char* errorText);
  // Why the chosen row cannot be worked in this window (a start refuses it
  // with this text), or nothing. The default refuses a row whose addresses
  // reach beyond the pins of AddressPins: its upper part would alias onto the
  // lower.
  virtual std::optional<QString> RowRefusal() const;
  // Whether the family's pins reach every address of a chip of `size` bytes.
  static bool PinsReach(std::size_t addressPins, long long size) { return size <= (1LL << (8 + addressPins)); }
  // Aligns a value typed into Edit1 (field 1), Edit2 (2) or Edit3 (3); the
  // default keeps it. See PageDown and PageOrMask.
  virtual int AlignEditValue(int field, int value) { (void)field; return value; }
  static int PageDown(int value, int page) { return value & ~(page - 1); }
  static int PageOrMask(int value, int page) { return value | (page - 1); }

  // The family's program step for one byte at a chip address (queued).
  virtual void ProgramByte(int address, unsigned char data) = 0;
  // Family supplies before the program loop (for example 12 V on a pin).
  virtual void ProgramSupplies() {}
  // Window title after a start; the default shows the chosen range.
  virtual QString SessionCaption() const;
  // What a start writes into Edit7 (a window without Edit7 leaves it hidden).
  virtual QString SessionDeviceText() const;
  // The VCC level of a start: the default takes "vcc=" (absent or 0: 5000 mV,
  // else 1800 to 6500 mV); false refuses the start (the reason shown).
  virtual bool StartVccLevel(int& vcc) { return DeviceLevel("vcc=", DefaultVccLevel, 1800, 6500, vcc); }
  // The rule of the families that take "vcc=" only from a floor up: below it
  // (or absent) 5000 mV, above the programmer's range refused.
  bool VccFromEntryAtLeast(int floor, int& vcc);
  // Steps of every memory start: "OK ", a new buffer window (the main
  // window's File New) and the window shown; later the buffer window sized to
  // the chosen row and redrawn.
  void OpenStartBuffer();
  void SizeBufferToRow();
  // Family options read at each start (protect buttons and the like).
  virtual void FamilyOptions() {}
  // Run: the default is Erase, Blank, Program, Verify, auto-run form, each
  // step a stop point, Texts.runDone.
  virtual RunTable RunItems();
  // The same items in the single-pass form: one pass, no chip-swap wait, and
  // with Program ticked a buffer window is needed.
  RunTable SinglePassRunItems();
  // The close of the windows that leave nothing on the socket: supplies off,
  // VPP level 0, no VPP pin, every pin low.
  void PowerDownSocket();

  // The inclusive chip range that Program and Verify may touch: from
  // DeviceStart over DataLength, never past the device's last address.
  // False (with a message) when DeviceStart or DataLength leave nothing.
  bool ChipSpan(int& first, int& last);

  // Reads the block at the address that is set (after QueueBlockRead); false on a short read.
  virtual bool ReadChipBlock(unsigned char* dest);
  // A block read into DataBuffer at chip address a: the address, progress,
  // the request and the reply, copied as far as DataBuffer reaches; false on
  // a short read.
  bool ReadBlockIntoBuffer(long long a);
  static void CopyBlockToBuffer(long long a, const unsigned char* block);

  // Layout: the window puts its own extra controls in this row.
  QWidget* ExtraRow = nullptr;
};

// The device table of a window with a row type of its own (RowT derives from
// the frame's DeviceRecord), over the window's constant rows (row 0 the
// placeholder): every start fills the table from them, and they are the rows
// the device lists may name. The window derives from it instead of its frame.
template <typename Frame, typename RowT, int Capacity>
class TMemoryTableWindow : public Frame {
 public:
  template <std::size_t N>
  TMemoryTableWindow(QWidget* parent, const std::array<RowT, N>& rows) : Frame(parent), rows_(rows) {
    static_assert(N <= Capacity, "more rows than the table holds");
  }

  DeviceTable<RowT, Capacity> Devices;
  const RowT& Row() const { return Devices[this->CurrentRow()]; }
  const typename Frame::DeviceRecord& Record() const override { return Row(); }
  void InitDeviceTable() override { Devices.Fill(rows_); }
  int DeviceRowCount() const override { return static_cast<int>(rows_.size()); }
  std::string DeviceRowName(int row) const override { return family::RowNameAt(rows_, row); }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }

 private:
  std::span<const RowT> rows_;
};
