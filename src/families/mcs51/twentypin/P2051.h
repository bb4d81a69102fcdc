#pragma once
// TP2051x: the 20-pin AT89C1051/2051/4051 flash parts. The chip steps its own
// address on each XTAL1 pulse from 0 after RST rises; bytes are read with the
// read step and programmed with the bus byte and a pulse on P3.2, 12 V on
// RST/VPP; two lock bits and the two signature bytes.
#include "families/mcs51/twentypin/TwentyPinFrame.h"

class TP2051x : public TMcs51TwentyPin {
  Q_OBJECT
 public:
  explicit TP2051x(QWidget* parent = nullptr);
  ~TP2051x() override;

  void InitDeviceTable() override;
  bool CheckSocket();
  int EnterProgramMode();
  // Lock bit 1 or 2 in a power-up of its own; false when its entry or its
  // current check did not let it run.
  bool ProgramLockBit(int lockBit);
  std::vector<FormatText> FormatTexts() const override;

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override;
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;

 protected:
  void StartLevels() override;
  void ReadStep(int address) override;
  void ProgramByte(std::uint8_t data) override;
  RunTable RunItems() override;

 private:
  // Read mode: P3.3 and P3.4 low, P3.5 and P3.7 high (queued).
  void ReadSetUp();
};

extern TP2051x* P2051x;
