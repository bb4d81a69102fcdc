#pragma once
// TSm2952: SM2951 to SM2954 (4 KB to 16 KB). 12 V on EA/VPP; a byte is
// written with P3.3, P3.5 and ALE/PROG low for 100 us, the chip erased by
// pulses of 200 ms with ALE/PROG, P3.5 low and P3.0 high, secured with the
// data byte 0x00. Run makes one pass.
#include "families/mcs51/smbyte/SmByteFrame.h"

class TSm2952 : public TSmByteFrame {
  Q_OBJECT
 public:
  explicit TSm2952(QWidget* parent = nullptr);
  ~TSm2952() override;

  void InitDeviceTable() override;
  // Ground, the clock on XTAL1, a pulse of ALE/PROG, PSEN low, P3.0 to P3.5
  // high, P3.6 and P3.7 low, EA high, VCC on and a reset pulse (sent).
  void EnterProgramMode();
  void ProgramByte(std::uint8_t data) override;
  // One erase pulse (sent).
  void ErasePulse();
  // Pulses of the chosen "Erase" time: 0.2 s one, 0.4 s two, 0.8 s four.
  int ErasePulses() const;

 public slots:
  void WriteClick() override;
  void EraseClick() override;
  void SecrityClick() override;

 protected:
  RunTable RunItems() override;
  void ReadPowerUp() override { EnterProgramMode(); }
  // P3.5 high, a pulse of ALE/PROG, PSEN low.
  void ReadPins(Access access) override;
};

extern TSm2952* Sm2952;
