#pragma once
// TP97c205x: the 20-pin 97C1051/2051 one-time-programmable parts at 12.5 V. The
// chip's address steps with each change of P3.0; the ports of the design are
// set to fixed patterns for the lock bits; each byte takes 25 pulses on P3.2.
// No contact check; Blank and Program ask before a chip whose signature is not
// the entry's; Run makes one pass.
#include "families/mcs51/twentypin/TwentyPinFrame.h"

class TP97c205x : public TMcs51TwentyPin {
  Q_OBJECT
 public:
  explicit TP97c205x(QWidget* parent = nullptr);
  ~TP97c205x() override;

  void InitDeviceTable() override;
  void EnterProgramMode();
  // P3.0 high on an even step, low on an odd one: one address further.
  void NextAddress();
  void ProgramLockBit(int lockBit);
  int CheckSignature() override;
  std::vector<FormatText> FormatTexts() const override;

  int ReadBusMode = 9;
  int StepCounter = 0;
  std::uint8_t PortLatch[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // ports 1 to 3

 public slots:
  void ReadRom() override;
  void BlankClick() override;
  void EraseClick() override {}
  void VerifyClick() override;
  void WriteClick() override;
  void SecrityClick() override;
  void IDClick() override;

 protected:
  void StartLevels() override;
  void StartControls() override {}
  void ReadStep(int address) override;
  void ProgramByte(std::uint8_t data) override;
  RunTable RunItems() override;

 private:
  void ReadSetUp();
  // The two signature bytes into ReadIdBytes and the message; false when the
  // reply came back short.
  bool ReadSignature();
};

extern TP97c205x* P97c205x;
