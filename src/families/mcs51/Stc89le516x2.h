#pragma once
// TStc516x2ad: the STC89LE51AD/X2 to STC89LE516X2 in parallel mode. Address
// and data share the data port: the low address byte is latched by a pulse
// on pin 8, the high byte sits on P3 (pins 10 to 17), and P2.0 to P2.7, P1.2
// and P1.6 select the mode. Every byte read is fetched by its own strobe on
// P2.4 and a sample; every byte programmed gets its own address latch and a
// strobe on P2.6. Two option bytes: lock, encryption, MOVC lock, hardware
// ISP and the ISP size; the 6-clock mode.
#include <array>
#include <cstdint>

#include "families/mcs51/Mcs51Frame.h"

class QComboBox;
class QLabel;

class TStc516x2ad : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TStc516x2ad(QWidget* parent = nullptr);
  ~TStc516x2ad() override;

  static constexpr int ChunkSize = 64;
  static constexpr int LatchPin = 8, ReadStrobePin = 25, ProgramPin = 27, ErasePin = 21;

  // Modes on pins 28, 27, 26, 25, 24, 23, 22, 21, 3, 7.
  static constexpr Mcs51Mode ReadCode{{1, 1, 1, 1, 0, 0, 0, 1, 1, 0}};
  static constexpr Mcs51Mode ChipErase{{1, 0, 0, 1, 0, 1, 1, 1, 1, 1}};
  static constexpr Mcs51Mode ProgramCode{{1, 0, 0, 1, 1, 0, 0, 0, 1, 0}};
  static constexpr Mcs51Mode WriteOptions{{1, 0, 0, 1, 1, 0, 0, 0, 1, 1}};
  static constexpr Mcs51Mode ReadOptions{{1, 1, 1, 1, 0, 0, 0, 1, 1, 1}};
  static constexpr Mcs51Mode ReadId0{{0, 0, 0, 1, 0, 0, 0, 1, 1, 0}};
  static constexpr Mcs51Mode ReadId1{{0, 0, 0, 1, 0, 0, 0, 1, 1, 1}};

  // --- published components (beside the frame's) -------------------------------
  QPushButton* Button2 = nullptr;  // "Read Opt"
  QPushButton* Button3 = nullptr;  // "ID" (the frame's ID button)
  QGroupBox* GroupBox2 = nullptr;  // the option boxes
  QCheckBox* CheckBox6 = nullptr;  // "Loke"
  QCheckBox* CheckBox7 = nullptr;  // "ENCRYTP "
  QCheckBox* CheckBox8 = nullptr;  // "MOVCL"
  QCheckBox* CheckBox9 = nullptr;  // "HWEN_ISP"
  QCheckBox* CheckBox10 = nullptr; // "EN6T "
  QLabel* Label1 = nullptr;        // "ISP空间："
  QComboBox* ComboBox1 = nullptr;  // the ISP size

  void InitDeviceTable() override;
  std::vector<FormatText> FormatTexts() const override;

  int GuardChip();
  int EnterProgramMode();
  void SetModePins(const Mcs51Mode& mode) { SetMode(mode); }
  // High byte on P3, low byte through the latch (queued).
  void SetAddress(int address);
  // One byte into the next reply (queued).
  void ReadByteAt(int address);
  // The byte on the data port and three strobe waits with P2.6 high (queued).
  void ProgramByte(std::uint8_t data) override;
  // The two option bytes the boxes and the ISP list give.
  std::uint8_t OptionByte0() const;
  std::uint8_t OptionByte1() const;

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;  // "Option"
  void IDClick() override;       // "ID"
  void Button2Click();           // "Read Opt"

 protected:
  bool AdaptRow() override;
  void StartLevels() override;
  void AfterBitstreamReload() override;
  BlockWalk ChipWalk() override;
  void CompareFailedSupplies(bool) override;

 private:
  void LatchPulse();
  // The samples queued since the last reply into UsbReply, then VCC off;
  // false after a short reply.
  bool ReadSampledBytes();
  // Blank and Verify after a walk that passed.
  void ChecksPassed(const char* text);
  int chunkAddress_ = 0;  // the chunk the walk fetches next
};

extern TStc516x2ad* Stc516x2ad;
