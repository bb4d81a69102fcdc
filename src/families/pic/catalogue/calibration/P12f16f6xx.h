#pragma once
// TP12f16f6xx1: catalogue-driven 12F683 and 16F684/688/690, self-timed bulk
// erases, the calibration word left out of Blank and Verify, auto-run.
#include "families/pic/catalogue/calibration/PicCalibration.h"

class TP12f16f6xx1 : public TPicCalibrationFrame {
  Q_OBJECT
 public:
  explicit TP12f16f6xx1(QWidget* parent = nullptr);
  ~TP12f16f6xx1() override;

  QCheckBox* CheckBox17 = nullptr;  // "Quick Programe"

  void StartSession() override;
};

extern TP12f16f6xx1* P12f16f6xx1;
