#pragma once
// TEm78p156: EM78P156, EM78P256, EM78P456 and the EM78P247/EM78P447 SA and SB
// parts on the serial EM78 bitstream; the oscillator in bits 12 and 7.
#include "families/othermcu/em78/Em78Frame.h"

class TEm78p156 : public TEm78SerialFrame {
  Q_OBJECT
 public:
  explicit TEm78p156(QWidget* parent = nullptr);
  void StartSession() override;
  void InitDeviceTable();

 protected:
  void ConfigWordShown() override;
};
