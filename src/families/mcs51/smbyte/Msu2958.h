#pragma once
// TMsu2958x: MSU2951 to MSU2958 (4 KB to 32 KB). The parts are clocked by
// hand: the power-up gives 48 pulses on XTAL1 after the reset. EA/VPP gets
// 4.5 V; a byte is written by a pulse of P3.7 with ALE/PROG low and P3.4,
// P3.5 high; the erase follows a pre-erase, for the time the user picks.
#include "families/mcs51/smbyte/SmByteFrame.h"

class TMsu2958x : public TSmByteFrame {
  Q_OBJECT
 public:
  explicit TMsu2958x(QWidget* parent = nullptr);
  ~TMsu2958x() override;

  static constexpr int VppMv = 4500;
  static constexpr int EntryClocks = 48;

  void InitDeviceTable() override;
  // Ground, VCC on, P3.7 and ALE/PROG high, PSEN and P3.0 to P3.5 low, EA
  // high, a reset pulse and the 48 clock pulses (sent).
  void EnterProgramMode();
  void ProgramByte(std::uint8_t data) override;
  // The strobe of a write: P3.7 low, then high (queued).
  void Strobe();
  // Its own power-up, then a strobe of 0x00 at address 0 held 1 ms (sent).
  void PreErase();
  // Waits of 100 ms of the chosen "Time": 5, 10 or 20.
  int EraseWaits() const;

 public slots:
  void WriteClick() override;
  void EraseClick() override;
  void SecrityClick() override;

 protected:
  void StartLevels() override;
  // Socket pins 1 to 32 only (of those the package has).
  bool ContactCheck() override;
  void ReadPowerUp() override { EnterProgramMode(); }
  void ReadPins(Access access) override { AuxSupplyReadPins(access); }
};

extern TMsu2958x* Msu2958x;
