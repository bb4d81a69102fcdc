#pragma once
// What the Philips P89C5x flash windows share: their device rows (name, four
// bytes nothing reads, last address, the XTAL pins), A8..A13 on P2.0..P2.5
// with A14 on P3.4 and A15 on P3.5, the four mode pins P2.6, P3.7, P3.0,
// P3.1 (driven in the order P2.6, P3.7, P3.1, P3.0), the form with its Run
// items, security boxes and control-byte group, the three-byte signature
// question, the status byte and boot vector taken from their edits, and the
// contact check with the chosen package's pins before every operation. Each
// window keeps its power-up, strobe, erase and security sequences.
#include <array>
#include <initializer_list>
#include <span>

#include "families/mcs51/Mcs51Frame.h"

class QLabel;

// A mode of the Philips flash parts as their tables list it: the levels of
// P2.6, P3.7, P3.0, P3.1 (driven P2.6, P3.7, P3.1, P3.0).
constexpr Mcs51Mode PhiMode(int p26, int p37, int p30, int p31) { return {{p26, p37, p31, p30, -1, -1}}; }

class TPhi89Frame : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TPhi89Frame(QWidget* parent = nullptr);

  struct PhiRow {
    const char* Name = "";
    std::uint8_t Unread[4] = {0, 0, 0, 0};
    int LastAddress = 0;
    int Xtal1Pin = 0;
    int Xtal2Pin = 0;
  };
  // A device row: the four unread bytes 12, 19, 1, 1, XTAL1 on 19, XTAL2 on 18.
  static constexpr PhiRow Device(const char* name, int lastAddress) { return {name, {12, 19, 1, 1}, lastAddress, 19, 18}; }
  DeviceTable<PhiRow, 13> Rows;
  // The rows a window's own rows are followed by: the Rx+ and Rx2 parts as rows
  // 5 to 12 (12 V and 4.5 V windows), or the Rx2 parts as rows 1 to 4.
  void FillRows(std::span<const PhiRow> own, bool rxRowsAfter);
  void FillRx2Rows();
  const PhiRow& PhiDevice() const { return Rows[CurrentRow()]; }
  bool DeviceRowFilled(int index) const override { return Rows.IsDevice(index); }
  int DeviceRowCount() const override { return Rows.Written(); }
  std::string DeviceRowName(int index) const override { return std::string(family::RowName(Rows[index])); }
  int RowLastAddress() const override { return PhiDevice().LastAddress; }

  // The older parts' modes.
  static constexpr Mcs51Mode ReadCode = PhiMode(0, 0, 0, 0);
  static constexpr Mcs51Mode ChipErase = PhiMode(0, 0, 1, 0);
  static constexpr Mcs51Mode ProgramCode = PhiMode(0, 0, 1, 1);
  static constexpr Mcs51Mode ReadSignature = PhiMode(1, 1, 1, 1);
  static constexpr Mcs51Mode ProgramSecurityBit = PhiMode(0, 1, 0, 1);
  static constexpr Mcs51Mode EraseControlBytes = PhiMode(1, 0, 0, 0);
  static constexpr Mcs51Mode ProgramControlBytes = PhiMode(1, 0, 0, 1);
  static constexpr Mcs51Mode Initialise = PhiMode(1, 1, 0, 1);
  static constexpr Mcs51Mode ReadControlBytes = PhiMode(1, 0, 1, 1);
  static constexpr Mcs51Mode ProgramClockBit = PhiMode(1, 1, 1, 0);
  static constexpr int P27 = 28, P33 = 13, P36 = 16;

  void SetModePins(const Mcs51Mode& mode) { SetMode(mode); }

  // --- published components beyond the frame's ---------------------------------
  // The frame's Run boxes under the names these forms give them.
  QCheckBox* CheckEra = nullptr;   // "Erase"
  QCheckBox* CheckBla = nullptr;   // "Blank"
  QCheckBox* CheckWri = nullptr;   // "Program"
  QCheckBox* CheckVer = nullptr;   // "Verify"
  QCheckBox* CheckSec = nullptr;   // "Security"
  QCheckBox* CheckCon = nullptr;   // "Config" (windows with control bytes)
  QGroupBox* GroupBox2 = nullptr;  // the security bits: CheckBox1 to CheckBox3
  QGroupBox* GroupBox3 = nullptr;  // the control bytes
  QLineEdit* Edit1 = nullptr;      // status byte
  QLineEdit* Edit2 = nullptr;      // boot vector
  QPushButton* Config = nullptr;   // "Config"
  QPushButton* Button2 = nullptr;  // "Read CFG"

  // The window's power-up into the read-code mode (sent).
  virtual void EnterProgramMode() = 0;
  virtual int GuardChip() = 0;
  // The window's sequence of ALE/PROG for the erase (without the mode); by
  // default the long pulse: P2.7 high, P3.3 low, ALE/PROG low for half a
  // second and high for another half.
  virtual void ErasePulse();
  // The window's read set-up of Blank (false) or Verify (true), sent, then
  // the current check (false: it failed).
  virtual bool ReadSetup(bool forVerify) = 0;

 public slots:
  void BlankClick() override;
  void VerifyClick() override;
  virtual void ConfigClick() {}
  virtual void Button2Click() {}
  // Parses Edit1 and keeps nothing.
  void Edit1Exit();

 protected:
  void StartControls() override;
  // Ground, then VPP at this level and VCC 5 V; 0: the ground alone.
  int StartVppMv = 0;
  void StartLevels() override;
  // The XTAL pins of the row handed to the chip and the check on them (1).
  int XtalCheck();
  // Calls write with 0, 1, 2 for the ticked security boxes, in order.
  void ForTickedSecurityBits(const std::function<void(int)>& write);
  // The security boxes (CheckBox1 .. CheckBox3 become these) under their group title.
  void BuildSecurityGroup(const char* title, std::initializer_list<const char*> captions);
  // The control-byte group: labels, Edit1, Edit2 ("00"), Config and, when
  // given, the clock box (CheckBox4 becomes it). Button2 stands in the group
  // or below it.
  void BuildControlGroup(const char* clockCaption, const char* readCaption, bool readInGroup);
  // A Run box added before the Run button.
  QCheckBox* AddRunBox(const char* caption, bool ticked);

  // The status byte and boot vector from their edits, "%x", low byte; text that
  // is no hexadecimal number refuses (message, OpAbort := 1) before anything is sent.
  bool TakeControlBytes(std::uint8_t& status, std::uint8_t& vector);

  // The signature question of these windows: the window's IDClick fills
  // ReadIdBytes; the three bytes are compared with the entry's. A No ends
  // the pass without counting a chip (the step's programming is skipped).
  int CheckSignature() override;
  const char* ProtectedQuestion = "Protected or no devoice on socket!\nContinue?";
  const char* WrongChipQuestion = "Type error!\nContinue?";
  // Program without a buffer window, in the 4.5 V windows.
  static constexpr const char* NoFileText = "No file in buffer!";
  static constexpr const char* SignatureText = "R=(%02x,%02x,%02x)  S=(%02x,%02x,%02x)";
  static constexpr const char* IdText = "ID= %02x,%02x,%02x";
  std::vector<FormatText> FormatTexts() const override;
  void ShowIdBytes(const char* format);
  // Reads the 256 bytes at the driven address into UsbReply.
  bool ReadReply();
  // The ID of the older parts: the signature mode, one 256-byte read at 0 and
  // the three bytes taken from these places in it.
  void SignatureBlockSequence(const int (&offsets)[3]);
  // The end of every signature read: P2.7 and P3.3 high, the supplies off,
  // the bytes shown with the window's text.
  void EndSignatureRead(const char* format);
  // The Read CFG text filled from UsbReply[0..3].
  void ShowReadBack(const char* format);

  // The older parts' Config: the control bytes erased, then the status byte at
  // 0 and the boot vector at 1 with the window's pulses; `after` adds the
  // window's own step before the supplies go off.
  void ConfigSequence(const std::function<void()>& after = nullptr);
  // The older parts' Read CFG: the first bytes of the control-byte read,
  // shown with the window's text.
  void ReadBackSequence(const char* format);
  // The first byte of a 256-byte read at the address; false when it came back short.
  bool ReadFirstByteAt(int address, std::uint8_t& byte);

  // Run: the steps in the window's order, each pass opened by the chip-swap
  // wait when "Auto run" is ticked.
  RunTable PhiRun(std::initializer_list<std::pair<QCheckBox*, std::function<void()>>> steps);
};
