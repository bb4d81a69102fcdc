#pragma once
// The 89C51RA2 to RD2 page-mode windows' base: five mode pins (P2.6, P2.7,
// P3.6, P3.7, P3.3), every write at 5 V after the unlock bytes, 128-byte pages
// committed by a long PROG pulse, the hardware security byte from check boxes
// (a ticked box is a 0 bit) and the extra row (BSB, BSV, HSB, SSB, signature)
// read and written as one page. A window states its rows, boxes, texts and
// where its sequences differ.
#include <array>
#include <cstdint>

#include "families/mcs51/Mcs51Frame.h"

class QLabel;
class QLineEdit;

class TRd2Frame : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TRd2Frame(QWidget* parent = nullptr);
  // The frame's address set, which a window may extend; the frame's own
  // block walks add the same through AfterBlockAddress.
  virtual void SetAddress(int address) { TMcs51Frame::SetAddress(address); }

  // Patterns on P2.6, P2.7, P3.6, P3.7, P3.3.
  static constexpr Mcs51Mode ReadPattern{{0, 1, 1, 1, 1}};
  static constexpr Mcs51Mode UnlockPattern{{1, 0, 1, 0, 0}};
  static constexpr Mcs51Mode ErasePattern{{1, 0, 0, 0, 0}};
  static constexpr Mcs51Mode HsbWritePattern{{1, 1, 0, 0, 0}};
  static constexpr Mcs51Mode PageLoadPattern{{0, 1, 0, 1, 0}};
  static constexpr Mcs51Mode PageCommitPattern{{0, 1, 1, 1, 0}};
  static constexpr Mcs51Mode RowLoadPattern{{1, 1, 0, 1, 1}};
  static constexpr Mcs51Mode RowCommitPattern{{1, 1, 0, 1, 0}};
  static constexpr Mcs51Mode SignatureReadPattern{{0, 0, 0, 0, 1}};
  static constexpr Mcs51Mode ExtraRowReadPattern{{0, 0, 0, 0, 0}};
  static constexpr Mcs51Mode HsbReadPattern{{0, 0, 0, 1, 1}};
  // The key that keyed parts want after every power-up, before any write.
  static constexpr Mcs51Mode KeyPattern{{1, 1, 0, 0, 1}};
  static constexpr std::uint8_t KeyByte = 0x69;
  static constexpr int PageSize = 128;
  // Every row's clock pins.
  static constexpr int Xtal1Pin = 19, Xtal2Pin = 18;

  // Run items (the frame's boxes under this window's names, and Config).
  QCheckBox* CheckEra = nullptr;
  QCheckBox* CheckBla = nullptr;
  QCheckBox* CheckWri = nullptr;
  QCheckBox* CheckCon = nullptr;
  QCheckBox* CheckVer = nullptr;
  QCheckBox* CheckSec = nullptr;
  // The HSB boxes, in the order of HsbBits. They take the names CheckBox1 to
  // CheckBox8 here; the frame's Run boxes go by the names above.
  std::vector<QCheckBox*> HsbBoxes;
  QGroupBox* HsbGroup = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  QPushButton* RdSec = nullptr;     // "Read Secu"
  QPushButton* WrConfig = nullptr;  // "Config"
  QPushButton* ReadXAF = nullptr;   // "Read Config"
  QPushButton* RdIDSub = nullptr;
  QLineEdit* Edit1 = nullptr;  // BSB
  QLineEdit* Edit2 = nullptr;  // BSV
  QLineEdit* Edit3 = nullptr;  // HSB, shown only
  QLineEdit* Edit4 = nullptr;  // SSB (hidden where the window has none)
  QGroupBox* SoftRegGroup = nullptr;  // "Soft Reg Config"
  std::uint8_t Hsb = 0xFF;

  void InitDeviceTable() override;
  void EnterProgramMode();
  int GuardChip();
  // Always 1: the windows never compare the signature.
  int CheckSignature() override;
  void SetModePins(const Mcs51Mode& mode) { SetMode(mode); }
  void WriteUnlock();
  // The HSB the boxes give: a ticked, enabled box clears its bit.
  std::uint8_t HsbFromBoxes() const;
  std::vector<FormatText> FormatTexts() const override;

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;
  void CheckBox1Click();
  void WrConfigClick();
  void ReadXAFClick();
  void RdSecClick();
  void RdIDSubClick();

 protected:
  void StartLevels() override;
  void ProgramByte(std::uint8_t data) override;
  RunTable RunItems() override;

  // What a window states.
  int LastRow = 4;                        // rows 1 to LastRow of the table
  // The keyed power-up: the auxiliary supply on EA, P3.1 high, and the key
  // byte in the key pattern once the read set-up stands.
  bool KeyedPowerUp = false;
  int CommitPulses = 1;                   // commit pulses that end a page
  const char* ReadText = "Read...";
  const char* ProgramText = "Programing...";
  const char* SecurityText = "Security...";  // nullptr: Security shows no step text
  const char* IdText = "ID...";              // nullptr: MFG shows no step text
  const char* IdShownText = "ID= %02x,%02x,%02x,%02x";
  std::vector<int> HsbBits;               // the bit of each HSB box
  bool SsbEdit = true;                    // the SSB edit; without it byte 5 goes back as read
  // The HSB group: caption, then each box's caption, bit and whether a click
  // shows the HSB; the boxes in HsbBoxes.
  struct HsbBox {
    const char* caption;
    int bit;
    bool clickShows = true;
  };
  QGroupBox* AddHsbGroup(const char* caption, std::initializer_list<HsbBox> boxes);
  QLabel* SsbLabel = nullptr;
  const char* NoFileText = "No file in buffer!";
  bool NoFileInBox = false;               // the kit's box instead of the message dialog
  // The contact check that opens every chip operation: the package's pins,
  // so that a 44-pin part on the adapter is taken as well as a DIP40.
  bool ChipContact();
  // The program commit and the long PROG pulse.
  void CommitPulse();
  void LongProgPulse();
  // The commit pulses that end a page, then the page goes out.
  void CommitPage();
  // Bytes into the chip's page latch from the driven address on.
  void LoadBytes(const std::uint8_t* bytes, int count);

  // A window's own sequences, each from where the handler's common head ends:
  // the erase once the chip is powered at address 0 in bus mode 15; the HSB
  // write after the unlock; the extra row's write from the power-up on (the
  // row's bytes in UsbReply); the set-up of Read Secu's read after its power-up.
  virtual void EraseSequence();
  virtual void WriteHsb(std::uint8_t hsb);
  virtual void WriteRow();
  virtual void HsbReadSetUp();
  // The walk's read set-up: the read pattern, ALE/PROG high, P2.7 low.
  void ReadPatternSet();

 private:
  // The signature row (the extra row as the signature read gives it) into
  // UsbReply, supplies off; false when the reply was short.
  bool ReadSignatureRow();
};
