#pragma once
// TP16f630x: catalogue-driven 16F630/676 and 12F629/675, which keep their
// calibration word and band-gap bits through Erase, Program and Config.
#include "families/pic/catalogue/calibration/PicCalibration.h"

class TP16f630x : public TPicCalibrationFrame {
  Q_OBJECT
 public:
  explicit TP16f630x(QWidget* parent = nullptr);
  ~TP16f630x() override;

  void StartSession() override;
};

extern TP16f630x* P16f630x;

// The caption table of the windows that keep the calibration word.
extern const PicCaptionTable CalibratedCaptions;
