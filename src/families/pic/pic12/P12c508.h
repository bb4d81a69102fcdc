#pragma once
// TP12c508x: the one-time-programmable PIC12C508/509 in 8-pin packages, on
// the 12-bit layer; program mode given twice before the supplies, VPP before
// VCC, and a programming pulse of one to three 100 us waits ("Speed").
#include "families/pic/pic12/Pic12Frame.h"

class TP12c508x : public TPic12TableFrame {
  Q_OBJECT
 public:
  explicit TP12c508x(QWidget* parent = nullptr);

  void StartSession() override;
  void InitDeviceTable() override;
  void EnterProgramMode() override;
  void ProgramWord(int word) override;

 protected:
  bool Guard(PicOp) override { return CheckSocket() != 0; }
  bool RunPrelude() override { return CheckSocket() != 0; }
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
};
