#pragma once
// TP12fxxx: catalogue-driven 12F629/675 (and their 14-pin kin) that keep the
// calibration word; Program stops before it.
#include "families/pic/catalogue/calibration/PicCalibration.h"

class TP12fxxx : public TPicCalibrationFrame {
  Q_OBJECT
 public:
  explicit TP12fxxx(QWidget* parent = nullptr);
  ~TP12fxxx() override;

  void StartSession() override;
};

extern TP12fxxx* P12fxxx;
