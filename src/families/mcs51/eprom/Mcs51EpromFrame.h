#pragma once
// What the 8051 EPROM/OTP windows share (87C5x, 87C591, V87C5x): their device
// rows, A8..A13 on P2.0..P2.5 with A14 and A15 on P3.4 and P3.5, the mode pins
// P2.6, P2.7, P3.6, P3.7, P3.1, P3.3 and the three lock bits on them, a byte
// programmed by a train of 100 us PROG pulses in whole 256-byte blocks, the
// signature question, the security choices, and the read by strobes (P2.7
// low, a sample, P2.7 high; 64 samples to a reply) of the windows that read
// byte by byte.
#include <utility>

#include "families/mcs51/Mcs51Frame.h"

class TMcs51EpromFrame : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TMcs51EpromFrame(QWidget* parent = nullptr);

  // Row of the EPROM tables: name, four bytes nothing reads (13, 19, 0, 1),
  // the part's signature (kept in the row, never read), the inclusive last
  // code address, and the window's own flag.
  struct EpromRow {
    const char* Name = "";
    std::uint8_t Unread[4] = {0, 0, 0, 0};
    std::uint8_t Signature[3] = {0, 0, 0};
    int LastAddress = 0;
    int Flag = 0;
  };
  DeviceTable<EpromRow, 18> Rows;
  const EpromRow& EpromDevice() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return EpromDevice().LastAddress; }

  static constexpr int P26 = 27, P27 = 28, P36 = 16, P37 = 17, P31 = 11, P33 = 13;
  // The lock bits as levels of P2.6, P2.7, P3.6, P3.7, with P3.1 and P3.3 high.
  static constexpr Mcs51Mode LockBit1{{1, 1, 1, 1, 1, 1}};  // "No write again" / "No program"
  static constexpr Mcs51Mode LockBit2{{1, 1, 0, 0, 1, 1}};  // "No read" / "Security"
  static constexpr Mcs51Mode LockBit3{{1, 0, 1, 0, 1, 1}};  // "No ext code"

  // --- published components beyond the frame's --------------------------------
  QGroupBox* GroupBox2 = nullptr;  // the security choices, CheckBox5 to CheckBox7
  QCheckBox* CheckBox6 = nullptr;
  QCheckBox* CheckBox7 = nullptr;


 public slots:
  // No erase on these parts: the frame's button stays hidden.
  void EraseClick() override {}

 protected:
  QString DeviceLabel() const override;
  void StartControls() override {}
  // PROG pulses of 100 us per byte.
  virtual int PulsesPerByte() const { return 5; }
  void ProgramByte(std::uint8_t data) override;
  // ALE/PROG low, the 100 us wait, ALE/PROG high.
  static void ProgPulse();
  // Levels on pins, in the order given.
  static void DrivePins(std::initializer_list<std::pair<int, int>> levels);
  // Reads the signature (IDClick) and asks before a chip that does not match
  // the entry: 1 go on, 0 refused (OpAbort as it was) or not read.
  int CheckSignature() override;
  // Whether the last IDClick read the chip.
  bool IdRead = false;
  static constexpr const char* SignatureText = "R=(%02x,%02x)  S=(%02x,%02x)";  // read 2, expected 2
  std::vector<FormatText> FormatTexts() const override;
  const char* BlankChipQuestion = "可能已经加了密，继续吗?";
  const char* WrongChipQuestion = "Typr Error!\nContinue?";

  // The groups of the window: the security choices take CheckBox5 from the Run items.
  void BuildSecurityGroup(const char* title, std::initializer_list<const char*> captions);
};

// The windows that read byte by byte with strobes (87C591, V87C5x): 64
// strobes to a reply, the DIP40 pins for every contact check, and the steps
// in which they differ only by their pins, guard and lock-bit pulse.
class TMcs51StrobeFrame : public TMcs51EpromFrame {
  Q_OBJECT
 public:
  // Their form: texts, the Exit button, Run items Blank, Program, Verify
  // ticked and Security not, the security choices.
  TMcs51StrobeFrame(const char* idCaption, const char* programCaption, QWidget* parent = nullptr);

  // P2.7 low, a sample of the data port, P2.7 high.
  void ReadStrobe();
  // Sends what is queued and reads the 64-byte reply of the samples into
  // UsbReply; a short reply fails the operation.
  bool ReadReply64();

 protected:
  std::uint64_t ContactMask() const override { return Dip40Mask(); }
  // 64-byte blocks, each address strobed and stepped.
  BlockWalk ChipWalk() override;
  // RST level in every mode.
  int RstLevel = 1;
  // The read-mode pins after power-up (Blank and Verify may add pins).
  virtual void ReadModePins(bool blankOrVerify) = 0;
  // Clock, ground, a fresh VCC, RST, PSEN low, ALE/PROG and EA/VPP high, the
  // read-mode pins; sent.
  void StrobeProgramMode(bool blankOrVerify = false);
  // The window's guard, with its contact check: 0 ends the handler.
  virtual int StrobeGuard() = 0;
  // What the window adds to the program-code mode.
  virtual void ProgramModeExtras() {}
  // Before the first block of a read walk; false when its reply failed.
  virtual bool BeforeFirstBlock() { return true; }
  // Write and Verify as both windows do them.
  void StrobeWrite();
  void StrobeVerify();
  // Run: the guard once, then Blank, Program, Verify, Security with the
  // chip-swap wait on the DIP40 pins.
  RunTable StrobeRunItems();
  // The lock bit: power-up, the data step, the mode, VPP on and the window's pulse.
  bool StrobeLockBit(const Mcs51Mode& lockBit);
  virtual void LockBitDataStep() {}
  // False when the current check failed (it has reported).
  virtual bool LockBitPulse() = 0;
};
