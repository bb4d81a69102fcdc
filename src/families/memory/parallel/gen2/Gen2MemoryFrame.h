#pragma once
// The frame of the second-generation memory windows (29F/29LV large flash,
// command-set block flash, page-program flash, 16-bit EPROM, parameter-driven
// flash): a bitstream per device row or package, the chip address in the
// programmer's registers 0x15-0x17 (loaded once per operation, advanced by the
// box), the chip's control signals as lines of register 0x12, numbered bus
// cycles run by the bitstream, 8192-byte block reads (0x41 128), and a
// contact-and-ID check (CheckSignature) before each data operation.
//
// It stands on the parallel-memory frame for what the two share: the buttons,
// the Run items, the address edits and their handlers, the texts. A window
// states its device table (Gen2Record rows), its parameters, its
// EnterProgramMode, its ID read and its own sequences.
//
// Address unit. On 16-bit rows the chip's address registers count words: the
// protect walks and the protection-register addresses are word addresses, and
// the data operations load DeviceStart / 2. The edits and DataBuffer stay in
// bytes, so DeviceStart must be even on a 16-bit row. With DeviceStart = 0
// both readings send the same bytes.
#include <array>
#include <cstdint>

#include "families/kit/DeviceTable.h"
#include "families/memory/parallel/ParallelMemoryFrame.h"

class TGen2MemoryFrame : public TParallelMemoryFrame {
  Q_OBJECT
 public:
  explicit TGen2MemoryFrame(QWidget* parent = nullptr);

  static constexpr int Gen2BlockSize = 8192;
  static constexpr int DensityCount = 8;

  // One row of a gen-2 device table. Rows are written with designated
  // initialisers; the sizes by density come from Densities(first, last).
  struct Gen2Record {
    const char* Name = "";  // the row's bitstream file: what tells the rows apart
    int AddressType = 0;    // unlock addresses of the window's command sequences (3: 0x555/0x2AA)
    int LastAddress = 0;    // set at start from LastAddressByDensity
    int DataWidth = 8;      // 8 or 16
    int VccPin = 0;         // socket pin, or the code 101
    int GndPin = 0;         // socket pin, or the code 100
    int VppPin = 0;         // high-voltage pin for in-system work, 0 = none
    int ProtectPinA = 0;
    int ProtectPinB = 0;
    std::array<int, DensityCount> LastAddressByDensity{};
    std::array<std::uint64_t, DensityCount> PinMaskByDensity{};
    int SmallBlockSize = 0;  // block geometry of the command-set rows, in address units
    int MainBlockSize = 0;
    int PulseLine = 0;       // the EPROM rows' program pulse line

    const char* BitstreamFile() const { return Name; }
  };
  // Density m holds 2^(base+m) bytes (base 16: m = 1 is 128 KB ... m = 7 is 8 MB).
  static constexpr std::array<int, DensityCount> Densities(int first, int last, int base = 16) {
    std::array<int, DensityCount> sizes{};
    for (int m = first; m <= last && m < DensityCount; ++m) sizes[static_cast<std::size_t>(m)] = (1 << (base + m)) - 1;
    return sizes;
  }
  static constexpr std::uint64_t Mask(std::uint32_t lo, std::uint32_t hi) { return (std::uint64_t{hi} << 32) | lo; }

  // The protection-register group the 29F/29LV and command-set windows share:
  // four word edits ("ffff"), Read, Write and the Lock box.
  struct ProtectionRegisterControls {
    QGroupBox* group = nullptr;
    QLineEdit* R1 = nullptr;
    QLineEdit* R2 = nullptr;
    QLineEdit* R3 = nullptr;
    QLineEdit* R4 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button6 = nullptr;
    QCheckBox* LockStatus = nullptr;
  };

  DeviceTable<Gen2Record, 20> Devices;
  // The chosen row with its LastAddress for the chosen density.
  Gen2Record Chip;

  // --- fields ---------------------------------------------------------------------
  int DeviceEnd = 0x200;  // inclusive last chip address (Edit3), or
  bool EndIsLength = false;  // Edit3 is DataLength, counted from DeviceStart
  int DensityIndex = 0;   // "mem="

  // --- the frame's start ----------------------------------------------------------------
  void StartSession() override;
  const DeviceRecord& Record() const override { return view_; }
  int DeviceRowCount() const override { return Devices.Written(); }
  std::string DeviceRowName(int row) const override;
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }

  // --- bus helpers (queued, not flushed) -----------------------------------------
  void SetControlBit(int line);
  void ClearControlBit(int line);
  // Bus cycle n of the bitstream, then the strobe on line 4.
  void JedecCycle(int n);
  // The chip address into registers 0x15-0x17 (an address unit: a word on 16-bit rows).
  void SetAddress(int address) override;
  // A word on the data bus, written at the current address by a strobe on line 4.
  void WriteCommandWord(int word);
  void ReadState();   // set 1, clear 3, clear 2
  void WriteState();  // clear 1, set 3, clear 2
  void ReleaseBus();  // set 2

  // Address unit of a byte address on the chosen row.
  int UnitOf(int byteAddress) const { return Chip.DataWidth == 16 ? byteAddress / 2 : byteAddress; }

  // VCC on, the current check, bus cycle 0 and the idle lines; false when the
  // current check failed (it has reported and set OpAbort).
  virtual bool EnterProgramMode() = 0;
  // The contact check and the ID compare before an operation; false stops it.
  // Inside Run (RunActive) it passes: Run made it once.
  bool CheckSignature();

 public slots:
  void ReadClick() override;
  void BlankClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  // The window's ID read, shown; no check before it.
  void MFGClick() override;
  void OnClose() override;

 protected:
  // --- what a window states ---------------------------------------------------------
  // Its parameters, read after the density; false refuses the start.
  virtual bool ReadWindowParams() { return true; }
  // The VCC level of its start (default: "vcc=", which no default suits).
  virtual bool ReadVccLevel(int& vcc);
  // The bitstream of the chosen row.
  virtual std::string RowBitstream() const { return Chip.BitstreamFile(); }
  // Whether the check tests the contacts, and whether Run checks once for all
  // its steps (else each step checks).
  virtual bool ContactCheckWanted() const { return true; }
  virtual bool CheckOnceInRun() const { return true; }
  // Bytes of each block Read fetches.
  virtual int ReadBlockSize() const { return Gen2BlockSize; }
  // The program mode most windows share: VCC on the row's pin (switched off
  // first when vccOffFirst), the current check, cycle 0, lines 2, 4, 3, 5 set
  // and line 6 set (1), cleared (0) or left (-1), address 0, line 1 set, 3
  // cleared, bus mode 0.
  bool ProgramModeSequence(bool vccOffFirst, int line6);
  // The chip erase of the 29-series rows, after the write state: cycles 1, 2,
  // 4, 1, 2, 5, `delay` waits of 100 ms each shown by ShowEraseWait, the bus
  // released (unless releaseBus is false), the supplies off, "OK".
  void ChipEraseAndWait(Operation& op, int delay, bool releaseBus = true);
  virtual void ShowEraseWait(int i, int delay) { ShowEraseSeconds(i, delay); }
  void ShowEraseSeconds(int i, int delay);
  // What opens Read, Blank and Verify once the span is taken: the check; a
  // window adds its supply level or a second ID compare.
  enum class Gen2Op { Read, Blank, Verify };
  virtual bool OpeningCheck(Gen2Op) { return CheckSignature(); }
  // The message of a start that accepted its row (nullptr: the message stays).
  const char* StartText = "OK ";
  // Its supplies and lines after the bitstream is loaded.
  virtual void StartSupplies() {}
  // Reads the chip's ID into ReadIdBytes and shows it (inside an operation);
  // false when it failed on the way.
  virtual bool ReadChipId() = 0;
  // ID bytes compared with ExpectedIdBytes: 4 on 16-bit rows, 2 on 8-bit rows.
  virtual int IdBytesCompared() const { return Chip.DataWidth == 16 ? 4 : 2; }
  // Whether the check runs at all (a window may skip it by its settings).
  virtual bool SignatureCheckWanted() const { return true; }
  // The question of an ID that does not match.
  const char* TypeErrorQuestion = "Type error\nContinue?";
  // Shows ReadIdBytes: four bytes on 16-bit rows, two on 8-bit rows.
  void ShowIdBytes();

  // Program: what opens the loop after the check and the message (power,
  // address, write state; false stops), each step of two bytes at a byte
  // address (the window's progress and commands), and what follows the loop
  // before the frame's closing. The defaults are the 29F/29LV window's.
  virtual bool ProgramOpening(int first);
  virtual void ProgramStep(long long i, long long address, const unsigned char* bytes, bool secondByte) = 0;
  virtual void ProgramClosing(long long address);
  // The end of every Program, after the window's closing: VCC off its pin, pins 28 and 26 low.
  void ProgramEnd();

  // The protection-register group, the words of its edits (a text that is
  // no hex word is refused with a message), the confirmation of the lock
  // (false when the user says No), the words' writes by bus width, and the
  // text of the first n bytes read.
  const ProtectionRegisterControls& MakeProtectionRegister(QWidget* parent);
  bool TakeRegisterWords(int words[4]);
  bool ConfirmRegisterLock(bool& lock);
  // The register write of the windows that have the group (their Button6):
  // the words, the lock's confirmation and the check; `text`; the window's
  // RegisterWriteOpening (false stops); the words, then the lock word when the
  // lock was asked for and confirmed; the bus released, the supplies off, "OK!".
  void WriteProtectionRegister(const char* text, int lockWord);
  // Power, current check, write state and high voltage of the register
  // write; false when the current check failed.
  virtual bool RegisterWriteOpening() { return false; }
  // One word of the protection register at a register address (8-bit rows:
  // one byte), as the window's command set programs it.
  virtual void ProgramProtectionWord(int /*address*/, int /*value*/) {}
  // The end of an ID read once the window's ID command is written: the read
  // state at `address`, the 512 bytes, VCC off, the first four bytes kept in
  // ReadIdBytes and shown; false on a short read.
  bool ReadIdAfterCommand(int address);
  static QString RegisterBytesText(int n);

  // The check itself, without the RunActive gate (Run's once-only check).
  bool SignatureCheck();
  // Loads the chosen row's bitstream again (the contact check of the older
  // models loaded "chkpin.bit" in between); false when it did not take (the
  // link's text shown, OpAbort set): the chip would meet the wrong design.
  bool LoadRowBitstream();
  // The inclusive byte span of Read, Blank, Verify (forProgram false) and
  // Program: DeviceStart to SpanEnd, never past the chip; false (message,
  // OpAbort) when it leaves nothing. Edit1 to Edit3 are taken first.
  bool Gen2Span(int& first, int& last, bool forProgram = false);
  // The last chip address the edits ask for.
  virtual int SpanEnd(bool forProgram) const;
  // The block read at the current address: 0x41 128, one bulk read of 8192 bytes.
  std::function<bool(unsigned char*, int)> Gen2BlockRead();
  // The ID-sized read (0x41 8) into UsbReply; false on a short read.
  bool ReadIdBlock();

  long long ProgressMax() const override { return Chip.LastAddress; }
  int ContactGndPin() const override { return Chip.GndPin; }
  std::uint64_t ContactMask() const override;
  void AfterBitstreamReload() override;
  void ProgramByte(int, unsigned char) override {}  // gen-2 rows program in steps of two bytes
  int VccSetting = 0;  // "vcc=" at the last start (set before ReadWindowParams)
  ProtectionRegisterControls RegisterControls;  // the group, when the window has one

 private:
  DeviceRecord view_;
};
