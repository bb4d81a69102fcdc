#pragma once
// TSn8p260x: the Sonix SN8P2602, SN2501, SN2501AX and SN2604K/S, 16-bit words
// through the serial engine of their bitstreams (0x38 bytes carrying one
// nibble each, every bit doubled), entered into programming mode by eight bit
// pairs clocked out on lines of register 0x12; besides the frame's operations
// it reads the chip's two ID bytes.
#include <cstdint>

#include "families/othermcu/sonix/SonixFrame.h"

class QPushButton;

class TSn8p260x : public TSonixTableFrame<5> {
  Q_OBJECT
 public:
  explicit TSn8p260x(QWidget* parent = nullptr);
  void StartSession() override;
  void InitDeviceTable();

  QPushButton* ReadID = nullptr;

  // The engine protocol.
  static void SendByte(int v);
  static void SendWord16(int v);
  static void SendEntryBits(int a, int b);
  static void QueueMsWaits(int n);
  // The fixed pairs and the last one, which tells reading from programming.
  static void SendEntrySequence(bool programming);
  // Returns 1 to go on, 0 when the contact or current check refused.
  int EnterProgramMode();
  void ReadPreamble();
  void ReadWord(int k);

 public slots:
  void ReadRom() { ReadToFileClick(); }
  void ReadIDClick();
  void Button1Click() { Button2Click(); }

 protected:
  bool OpenForRead(Use use) override;
  bool ReadBlockAt(int a, unsigned char* dest) override;
  bool OpenForProgram() override;
  void ProgramWord(int i) override;
  void AfterStartLoad() override;
  void AfterBitstreamReload() override;
  std::vector<FormatText> FormatTexts() const override;
};

// The entry's bit pairs (a on line 1, b on line 5) before the last one.
extern const std::uint8_t Sn8p2602EntryPairs[7][2];
