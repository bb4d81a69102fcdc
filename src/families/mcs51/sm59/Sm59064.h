#pragma once
// TSm59064x: SyncMOS SM59064-type flash 8051s up to 64 KB. Writes on a pulse
// of P3.7 with ALE/PROG and EA low and PSEN high; program in mode 0, chip
// erase in mode 3, security in mode 1; the ISP size register cleared at 100h
// with P3.3 high and written at 100h + 2n with P3.3, P3.1 and P3.0 high; read
// back in mode 1. Reads at 4.4 V, writes at 5 V, no VPP.
#include "families/mcs51/sm59/Sm59Frame.h"

class TSm59064x : public TSm59Frame {
  Q_OBJECT
 public:
  explicit TSm59064x(QWidget* parent = nullptr);
  ~TSm59064x() override;

  void InitDeviceTable() override;
  // Ground, VCC off, the clock on XTAL1, the control pins high and P3.0 to
  // P3.3 low, VCC on and a reset pulse (sent).
  void EnterProgramMode();

 public slots:
  void EraseClick() override;
  void SecrityClick() override;
  void Button2Click() override;  // "Erase ISP"
  void Button3Click() override;  // "Set ISP"
  void Button4Click() override;  // "Read ISP"

 protected:
  void StartLevels() override;
  void ProgramByte(std::uint8_t data) override;
  void Open(const char* text, int mv) override;
  void ReadSetup() override { ReadSetup(0); }
  void ProgramSetup() override;
  // EA and ALE/PROG high.
  void ReleaseControlPins() override;
  RunTable RunItems() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // The read set-up: ALE/PROG, PSEN, VPP pin none, EA low, the mode.
  void ReadSetup(int mode);
  // The write set-up of the ISP register at the address, up to mode 0.
  void IspWriteSetup(int address);
  // The strobe of a write: P3.7 low, then high.
  void Strobe();
  // EA and ALE/PROG high, VCC off.
  void EndWrite();
};

extern TSm59064x* Sm59064x;
