#pragma once
// TP16c8x: PIC16C83/84, PIC16F83/84/84A and two 2k rows, 18-pin DIP, plain
// command form, data EEPROM, four erase modes.
#include "families/pic/PicFrame.h"

class TP16c8x : public TPicTableFrame<8> {
  Q_OBJECT
 public:
  explicit TP16c8x(QWidget* parent = nullptr);
  ~TP16c8x() override;

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 public slots:
  void EraseClick() override { EraseByMode(); }

 protected:
  bool Guard(PicOp op) override;
  bool RunPrelude() override { return CheckSignature(false) != 0; }
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
  bool EraseProgram() override;
  bool EraseData() override;
};

extern TP16c8x* P16c8x;
