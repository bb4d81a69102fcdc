#pragma once
// TSm59128x: SyncMOS SM59128-type flash 8051s from 4 KB to 128 KB; A16 of the
// 128 KB part on ALE (pin 30). EA low around a P3.7 pulse writes, the
// operation chosen by P3.0 to P3.5: all low program, P3.0 and P3.1 high chip
// erase, P3.0 high protect, P3.0, P3.1 and P3.5 high ISP clear at 100h, P3.0
// to P3.3 and P3.5 high the ISP size at 100h + 2n. Reads at 4.4 V, writes at 5 V.
#include "families/mcs51/sm59/Sm59Frame.h"
#include "link/Ep3.h"

class TSm59128x : public TSm59Frame {
  Q_OBJECT
 public:
  explicit TSm59128x(QWidget* parent = nullptr);
  ~TSm59128x() override;

  // The row of the 128 KB part, whose A16 goes out on pin 30.
  static constexpr int Row128K = 7;
  static constexpr int A16Pin = 30;

  void InitDeviceTable() override;
  // Clock on XTAL1, control pins high, P3.0 to P3.3 low, mode 3, VCC on
  // inside a reset (sent); the start method selected the ground pin.
  void EnterProgramMode();

 public slots:
  void EraseClick() override;
  void SecrityClick() override;  // "Protect"
  void Button2Click() override;  // "Clr ISP"
  void Button3Click() override;  // "Pro ISP"
  void Button4Click() override;  // "Read ISP"

 protected:
  bool AdaptRow() override;
  void StartLevels() override;
  void ProgramByte(std::uint8_t data) override;
  void Open(const char* text, int mv) override;
  // EA and PSEN low, VPP pin none, mode 0.
  void ReadSetup() override;
  void ProgramSetup() override;
  // EA high.
  void ReleaseControlPins() override { Ep3->PinHigh(EaVppPin); }
  RunTable RunItems() override;
  std::vector<FormatText> FormatTexts() const override;

 private:
  // The strobe of an ISP write after its pattern, then EA high (sent).
  void IspStrobe();
};

extern TSm59128x* Sm59128x;
