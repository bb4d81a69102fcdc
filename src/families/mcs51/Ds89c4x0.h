#pragma once
// The Dallas 8051s in parallel programming mode: TDs89c4xx works the flash
// DS89C420/430/440/450 at 5 V with EA at logic level, TDs87c520x the one-time
// DS87C520 with 12.5 V on EA/VPP. Both power the chip up anew for every step
// (VCC off and all pins low for 100 ms first) and select the chip's modes on
// P2.6, P2.7, P3.6, P3.7; A8 to A13 sit on P2.0 to P2.5, A14 and A15 on P3.4
// and P3.5. The watchdog option lives at FCh and reads back in the ID mode.
#include <cstdint>

#include "families/mcs51/Mcs51Frame.h"

// What tells the two windows apart.
struct DallasVariant {
  const char* caption;
  bool flash;                // the DS89C4x0: erase, 5 V on EA, one pulse a byte
  int vppMv;                 // level programmed for EA/VPP at the start
  const char* programText;   // Program's running text
  const char* verifyError;   // a difference: address, buffer byte, chip byte
  const char* runDone;
  const char* dip40Bitstream;
  const char* plcc44Bitstream;
};

class TDallas51 : public TMcs51Frame {
  Q_OBJECT
 public:
  TDallas51(const DallasVariant& variant, QWidget* parent);

  // P2.6, P2.7, P3.6, P3.7 of each mode.
  struct Pins4 {
    int p26, p27, p36, p37;
  };
  static constexpr Pins4 EntryMode{0, 0, 0, 0};  // also the ID mode
  static constexpr Pins4 ReadMode{0, 0, 1, 1};
  static constexpr Pins4 ProgramMode{0, 1, 1, 1};
  static constexpr Pins4 EraseCodeMode{1, 0, 0, 0};
  static constexpr Pins4 EraseOptionMode{1, 0, 0, 1};
  static constexpr Pins4 OptionMode{0, 1, 0, 0};
  // "2.No MOVC", "3.and no read", "4.and no ext code": lock bits 1, 2, 3.
  static constexpr Pins4 LockModes[3] = {{1, 1, 1, 1}, {1, 1, 0, 0}, {1, 0, 1, 0}};
  static constexpr int OptionAddress = 0xFC;
  static constexpr std::uint8_t WatchdogOn = 0xF7;
  static constexpr int IdAddresses[4] = {0x30, 0x31, 0x60, OptionAddress};
  static constexpr int OptionPulses = 25, OtpBytePulses = 5;
  static constexpr int EraseSteps = 10;  // 100 ms each, with PROG held low

  const DallasVariant& Variant;

  // --- published components beyond the frame's --------------------------------
  QPushButton* Config = nullptr;   // "Option"
  QPushButton* Button2 = nullptr;  // "Read OPT"
  QCheckBox* CheckEra = nullptr;   // the frame's Run boxes under the form's names
  QCheckBox* CheckBla = nullptr;
  QCheckBox* CheckWri = nullptr;
  QCheckBox* CheckCon = nullptr;   // "Option"
  QCheckBox* CheckVer = nullptr;
  QCheckBox* CheckSec = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // "Option"
  QCheckBox* Watchdog = nullptr;   // CheckBox4 of the form: "Enable Watchdog"

  std::uint8_t OptionByte = 0xFF;  // the last option byte read

  void EnterProgramMode();
  void SetModePins(const Pins4& mode);
  void ProgramByte(std::uint8_t data) override;
  // The byte out and `pulses` 100 us pulses on ALE/PROG (queued).
  void PulseByte(std::uint8_t data, int pulses);
  void ProgramOptionByte(std::uint8_t data) { PulseByte(data, OptionPulses); }
  // The lock mode of a "Security mode" item; item 0 leaves the entry mode.
  void SetSecurityMode(int item);
  // P2.7 low around a one-byte sample of the data port (queued).
  void ReadSample();

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;
  void ConfigClick();

 protected:
  void StartLevels() override;
  int CheckSignature() override;
  RunTable RunItems() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // EA for a write: logic high on the flash parts, VPP on the one-time part.
  void RaiseEa();
  // After a write: VPP off the one-time part's EA, VCC off.
  void LowerEa();
  // The byte of the option and lock writes: one pulse or the one-time part's 25.
  void WriteControlByte(std::uint8_t data);
  // The read steps of Blank and Verify up to the current check; false ends.
  bool EnterCompare(bool eaHigh);
  void IdByStrobes();
  void IdByBlock();
  // PROG held low in an erase mode for ten steps of 100 ms, counted on RdBar.
  void HoldErase(const Pins4& mode);
};

class TDs89c4xx : public TDallas51 {
  Q_OBJECT
 public:
  explicit TDs89c4xx(QWidget* parent = nullptr);
  ~TDs89c4xx() override;
  static constexpr const char* ModelRefusedText = "Vela3200/3300 not suport this chip!";
  void InitDeviceTable() override;
  void StartSession() override;
};

class TDs87c520x : public TDallas51 {
  Q_OBJECT
 public:
  explicit TDs87c520x(QWidget* parent = nullptr);
  ~TDs87c520x() override;
  void InitDeviceTable() override;
};

extern TDs89c4xx* Ds89c4xx;
extern TDs87c520x* Ds87c520x;
