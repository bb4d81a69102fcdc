#pragma once
// TP12f508x: the flash PIC12F508/509/510 in 8-pin packages, on the 12-bit
// layer: VCC before VPP, a 1 or 2 ms programming pulse, the last word (the
// factory calibration) never programmed, and an Erase that keeps it; Run
// repeats for chip after chip with "Auto run".
#include "families/pic/pic12/Pic12Frame.h"

class TP12f508x : public TPic12TableFrame {
  Q_OBJECT
 public:
  explicit TP12f508x(QWidget* parent = nullptr);

  void StartSession() override;
  void InitDeviceTable() override;
  void EnterProgramMode() override { StartThenSupplies(); }
  void ProgramWord(int word) override;

 protected:
  bool Guard(PicOp op) override { return op == PicOp::Config || CheckSocket() != 0; }
  bool RunPrelude() override { return CheckSocket() != 0; }
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
  void AfterBitstreamReload() override;
};
