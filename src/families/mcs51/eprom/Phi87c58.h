#pragma once
// TPhi875x: the 8751/87C5x EPROM and OTP parts and the 97C5x with 12.5 V on
// EA/VPP and 5 or 25 PROG pulses per byte; signature at 30h, 31h, 60h; three
// lock bits chosen by boxes; the one-time 6-clock bit of the parts whose entry
// gives "clk=6". No erase.
#include "families/mcs51/eprom/Mcs51EpromFrame.h"

class TPhi875x : public TMcs51EpromFrame {
  Q_OBJECT
 public:
  explicit TPhi875x(QWidget* parent = nullptr);
  ~TPhi875x() override;

  // Modes on P2.6, P2.7, P3.6, P3.7, P3.1, P3.3.
  static constexpr Mcs51Mode ReadCode{{0, 0, 1, 1, 1, 0}};
  static constexpr Mcs51Mode ReadSignature{{0, 0, 0, 0, -1, -1}};
  static constexpr Mcs51Mode ProgramCode{{0, 1, 1, 1, 1, 1}};
  static constexpr Mcs51Mode ReadConfig{{0, 0, 1, 0, -1, 1}};
  static constexpr Mcs51Mode WriteSixClock{{0, 0, 0, 1, 1, 0}};

  QPushButton* Button3 = nullptr;    // "Read cfg"
  QPushButton* Config = nullptr;     // "Config"
  QCheckBox* CheckBox8 = nullptr;    // Run item "Config"

  void InitDeviceTable() override;
  void EnterProgramMode();
  int GuardChip();
  // One lock bit; false when the current check failed.
  bool ProgramLockBit(const Mcs51Mode& lockBit);

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;
  void Button3Click();
  void ConfigClick();

 protected:
  bool AdaptRow() override;
  void StartControls() override;
  void StartLevels() override;
  int PulsesPerByte() const override { return EpromDevice().Flag == 1 ? 5 : 25; }
  std::vector<FormatText> FormatTexts() const override;
  RunTable RunItems() override;

 private:
  // Bus mode 7, control pins idle, the read-code mode, bus mode 7, address 0; sent.
  void ReadSetup();
  int vcc_ = 5000;
};

extern TPhi875x* Phi875x;
