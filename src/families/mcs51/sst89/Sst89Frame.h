#pragma once
// What the SST89 host-mode windows share (SST89E564, P89V51RD2, SST89E554,
// SST89C5X): every operation powers the chip from scratch and enters the host
// mode anew (a RST pulse with PSEN high, then PSEN low, and the signature
// read); every one-byte command (block select, SC0/SC1, clock, SB1 to SB3,
// RB0/RB1) gets its own entry. The command is a pattern on P3.7, P3.6, P2.7,
// P2.6 with an address; a byte is programmed by [0x21, d], a PROG pulse and a
// 100 us wait; reads strobe P3.6 (64 samples to a reply) or take 256-byte
// replies. The chip's code is walked in spans: the fixed two-block range with
// the block select at 0x10000, the row's two blocks, or the main block and
// the second block with the gap between them skipped.
#include <cstdint>
#include <vector>

#include "families/mcs51/Mcs51Frame.h"

class QLabel;

class TSst89Frame : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TSst89Frame(QWidget* parent = nullptr);

  // A host-mode command: levels of P3.7, P3.6, P2.7, P2.6.
  struct Pattern {
    int p37, p36, p27, p26;
  };
  static constexpr Pattern SignaturePattern{0, 0, 0, 0};
  static constexpr Pattern ReadPattern{1, 1, 0, 0};
  static constexpr Pattern ProgramPattern{1, 1, 1, 0};
  static constexpr Pattern ChipErasePattern{0, 0, 0, 1};
  // Block select, SC0 and SC1 share one pattern and differ by their address.
  static constexpr Pattern BlockSelectPattern{1, 0, 0, 1};
  static constexpr Pattern Sc0Pattern{1, 0, 0, 1};
  static constexpr Pattern ClockPattern{1, 0, 0, 0};
  static constexpr Pattern Sb1Pattern{1, 1, 1, 1};
  static constexpr Pattern Sb2Pattern{0, 0, 1, 1};
  static constexpr Pattern Sb3Pattern{0, 1, 0, 1};
  static constexpr Pattern Rb0Pattern{1, 0, 0, 0};
  static constexpr Pattern Rb1Pattern{1, 0, 0, 1};
  static constexpr int Sc0Address = 0x5A00, Sc1Address = 0xAA00, ClockAddress = 0x5500;
  static constexpr int SignatureAddress = 0x30;
  // One-byte commands whose pattern needs no address: the entry's stays.
  static constexpr int EntryAddress = -1;
  static constexpr int StrobePin = 16;  // P3.6

  // Row of the SST tables: name, the last address of the main block, the
  // first address of the second block, the supply in millivolts.
  struct Sst89Row {
    const char* Name = "";
    int LastAddress = 0;
    int Block1Start = 0;
    int VccLevel = 0;
  };
  DeviceTable<Sst89Row, 8> Rows;
  const Sst89Row& SstRow() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return static_cast<int>(ProgressMax()); }

  // --- published components beyond the frame's --------------------------------
  QPushButton* ReadID = nullptr;     // the frame's "MFG" button
  QPushButton* Config = nullptr;     // "Config"
  QGroupBox* GroupBox2 = nullptr;    // "Config(v =1)": SC0, (SC1,) clock
  QGroupBox* GroupBox3 = nullptr;    // "Secu mode": SB1 to SB3
  QCheckBox* CheckBox6 = nullptr;    // SB1
  QCheckBox* CheckBox7 = nullptr;    // SB2
  QCheckBox* CheckBox8 = nullptr;    // SB3
  QCheckBox* CheckBox9 = nullptr;    // SC0
  QCheckBox* CheckBox10 = nullptr;   // SC1, or the Run item "Security" (SST89E564)
  QCheckBox* CheckBox11 = nullptr;   // "Clock (6/12)"
  QLabel* Label1 = nullptr;          // block 0
  QLabel* Label2 = nullptr;          // block 1

  // --- the host-mode sequences -------------------------------------------------
  // All pins low, the clock, VCC on the package's pin, RST high with EA and
  // PROG high (queued); 1.
  int EnterProgramMode();
  // The contact check on ground pin 20 and the package's pins; then the ground. 0 ends the handler.
  int CheckSocket();
  // The entry into the host mode and the signature read; false when the reply came back short.
  bool ReadIdInMode();
  void SetModePins(const Pattern& pattern);
  // [0x21, d], a PROG pulse, the 100 us wait.
  void ProgramByte(std::uint8_t data) override;
  // Entry, pattern, address (EntryAddress: the entry's), ProgramByte(0xFF).
  bool OneByteCommand(const Pattern& pattern, int address);
  // The block-select command for block n, where the window sends one.
  bool SelectBlock(int n);
  // 64 strobes on P3.6 from the address, one reply into dest.
  bool StrobeRead64(int address, unsigned char* dest);

  // One stretch of the walk over the chip's code; `reselect`: block 1 and the
  // operation's pattern again before it.
  struct Span {
    int first, end;  // end exclusive
    bool reselect;
  };
  virtual std::vector<Span> Spans() const;
  // The gap-skipping walk: 0 to the main block's end, then the second block to 0xFFFF.
  static std::vector<Span> GapWalk(int lastAddress, int block1Start);

 public slots:
  void ReadRom() override;
  void EraseClick() override;
  void BlankClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  virtual void ConfigClick();
  virtual void SecuClick();
  virtual void ReadIDClick();
  void SecrityClick() override { SecuClick(); }
  void IDClick() override { ReadIDClick(); }

 protected:
  // --- what a window states ----------------------------------------------------
  // The two-block windows re-select the block before every operation and
  // after the entry (Read, Verify, Program); the gap-skipping windows never do.
  bool TwoBlockWindow = true;
  // Address of the block-select command for block 0 and block 1.
  int Block0SelectAddress = 0xA500, Block1SelectAddress = 0x5500;
  // Where the auxiliary supply goes on EA.
  bool AuxSupplyForErase = true, AuxSupplyForBlank = true, AuxSupplyForProgram = true;
  // Read and Verify by 256-byte replies instead of strobes.
  bool ReadsByReplies = false;
  // The entry shows the signature ("MFG: %02x,%02x") instead of storing it.
  bool EntryShowsSignature = false;
  struct SstTexts {
    const char* reading = "Reading...";
    const char* programming = "Programming...";
    const char* securityStep = "Security...";  // nullptr: none
    const char* idShown = "ID = %02x,%02x";
    bool idAfterVccOff = false;
  } Sst;
  static constexpr const char* EntryShownText = "MFG: %02x,%02x";

  // Whether the window sends a block-select command for the chosen row.
  virtual bool SendsBlockSelect() const { return true; }
  // The Config commands the ticked boxes ask for, in order.
  struct ConfigCommand {
    const Pattern* pattern;
    int address;
  };
  virtual std::vector<ConfigCommand> ConfigCommands() const;
  std::vector<ConfigCommand> SecurityCommands() const;
  // The supply levels after the start: ground, VPP and VCC.
  void StartLevels() override;
  // The end of the walk: the progress bar and the buffer window's extent.
  long long ProgressMax() const override;
  int VppLevel = 0, VccLevel = 5000;
  void StartControls() override {}
  std::vector<FormatText> FormatTexts() const override;
  std::uint64_t ContactMask() const override;
  RunTable RunItems() override;

  // Groups of the forms.
  QGroupBox* AddBoxGroup(const char* title, std::initializer_list<QCheckBox**> boxes,
                         std::initializer_list<const char*> captions);
  QCheckBox* AddRunBox(const char* caption);

  // The operation's pattern and walk: block 0 selected where the window
  // does, the pattern, address 0.
  bool OperationPattern(const Pattern& pattern, bool selectBlock0);
  // Walks the spans in blocks of blockSize: before each span after a
  // reselect, block 1 and the pattern again; per block the fetch or the
  // program step. False when a block failed.
  bool WalkSpans(int blockSize, const Pattern& pattern, const std::function<bool(int a)>& block);
  bool CompareBlock(int a, const unsigned char* data, int length, bool blank, const char* text);
  void AuxSupplyOn();
  // A box the form has and the user ticked.
  static bool Ticked(const QCheckBox* box);
  // The commands of a group, each with its own entry; false when one failed.
  bool SendCommands(const std::vector<ConfigCommand>& commands);
};
