#pragma once
// TBr9016x: 16-bit three-wire EEPROMs that take every byte least significant
// bit first: the window reverses the bits of what it sends and receives.
#include "families/memory/serial/engine/threewire/ThreeWireFrame.h"

class TBr9016x : public TThreeWireFrame {
  Q_OBJECT
 public:
  explicit TBr9016x(QWidget* parent = nullptr);

  static std::uint8_t ReverseBits(std::uint8_t b);
  // The opcode and the word address of byte offset `offset`, least
  // significant bit first: its low one or two bits in the opcode's last bits.
  void SendAddress(std::uint8_t opcode, long long offset) override;

 protected:
  bool StartParameters() override;
  bool SizeAddressable(int size) override;
  void StartStream() override { SendAddress(ReadOp, 0); }
  void SendWord(long long b) override;
  void Shape(unsigned char* bytes, int n) const override;
};
