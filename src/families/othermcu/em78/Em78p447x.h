#pragma once
// TEm78p447: the EM78P247/EM78P447 SA and SB parts on their own bitstream; the
// oscillator in bit 12, "Low pow " in bit 7 and "TYP(SA/SB)" in bit 6.
#include "families/othermcu/em78/Em78Frame.h"

class TEm78p447 : public TEm78SerialFrame {
  Q_OBJECT
 public:
  explicit TEm78p447(QWidget* parent = nullptr);
  void StartSession() override;
  void InitDeviceTable();

  QCheckBox* CheckTYP = nullptr;

 public slots:
  void CheckTYPClick() { BuildConfigWord(); }
};
