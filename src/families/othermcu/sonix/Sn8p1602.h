#pragma once
// TSn8p160x: the Sonix SN8P1602, SN8P1702, SN8P1702A, SN8P160X and SN8P1604.
// The chip's bytes travel on port 0, strobed by lines of register 0x12; in
// word mode ("hls=" not 0) a byte pair shares one address and line 3 picks
// the byte, in byte mode every byte has its own.
#include "families/othermcu/sonix/SonixFrame.h"

class TSn8p160x : public TSonixTableFrame<6> {
  Q_OBJECT
 public:
  explicit TSn8p160x(QWidget* parent = nullptr);
  void StartSession() override;
  void InitDeviceTable();

  int WordMode = 0;

  // The port protocol.
  void SelectDirection(bool reading);
  // Returns 1 to go on, 0 when the contact check refused.
  int EnterProgramMode();
  // Two samples: the pair's bytes in buffer order.
  void ReadPair();
  void WritePair(int first, int second);

 protected:
  bool OpenForRead(Use use) override;
  bool ReadBlockAt(int a, unsigned char* dest) override;
  bool OpenForProgram() override;
  void ProgramWord(int i) override;
  void AfterBitstreamReload() override;
};
