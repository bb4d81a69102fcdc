#pragma once
// TP16f628a1: catalogue-driven 16F627A/628A/648A; nothing to keep, every word
// programmed and compared.
#include "families/pic/catalogue/calibration/PicCalibration.h"

class TP16f628a1 : public TPicCalibrationFrame {
  Q_OBJECT
 public:
  explicit TP16f628a1(QWidget* parent = nullptr);
  ~TP16f628a1() override;

  void StartSession() override;
};

extern TP16f628a1* P16f628a1;
