#pragma once
// What the 16-bit three-wire EEPROM windows (TAk6420x, TBr9016x) share on
// the engine frame: the two package rows with a bitstream each, the power-up
// without a contact check, Read and Verify from word 0, and Program word by
// word after the write enable. A window states how it sends the command and
// address, how a word goes out and how received bytes become buffer bytes.
#include "families/memory/serial/engine/EngineMemoryFrame.h"

class TThreeWireFrame : public TEngineMemoryFrame {
  Q_OBJECT
 public:
  explicit TThreeWireFrame(QWidget* parent = nullptr);
  void InitDeviceTable() override;

  static constexpr std::uint8_t ReadOp = 0xA8;
  static constexpr std::uint8_t WriteOp = 0xA4;
  static constexpr std::uint8_t EnableOp = 0xA3;

 public slots:
  void ReadRom() override;
  void VerifyClick() override;
  void WriteClick() override;

 protected:
  void AfterBitstreamLoaded() override;
  void PowerUpEngine() override;
  bool EnterProgramMode() override;
  RunTable RunItems() override;
  // The WRITE command, the address of the word at byte offset b and its two bytes.
  virtual void SendWord(long long b) = 0;
  // Received bytes to buffer order, in place.
  virtual void Shape(unsigned char* bytes, int n) const = 0;
};
