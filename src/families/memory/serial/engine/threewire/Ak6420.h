#pragma once
// TAk6420x: 16-bit three-wire EEPROMs whose words come high byte first.
#include "families/memory/serial/engine/threewire/ThreeWireFrame.h"

class TAk6420x : public TThreeWireFrame {
  Q_OBJECT
 public:
  explicit TAk6420x(QWidget* parent = nullptr);

 protected:
  void StartStream() override;
  void SendWord(long long b) override;
  void Shape(unsigned char* bytes, int n) const override;
};
